// The import dialog model over a session: choosing and reading a file, the preview it
// shows, the mapping, the import as the session sees it, and the template download.

#include "records/import/importdialogmodel.h"
#include "tests/support/pagefixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// The same bytes every run.
QByteArray randomBytes(int n)
{
    QByteArray out;
    quint32 x = 2463534242u;
    for (int i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out += char(x & 0xFF);
    }
    return out;
}

// Drives the import dialog model from file choice to saved document, with a scripted chooser and a
// fake desktop in place of the platform. A test opens the chooser through choose(), which answers
// it at once, and the model then either moves from the select step to the preview or reports a
// message. What an import did is read back from the saves and the document of the session and from
// the list of dialogs shown. The last tests cover the template download and an answer that
// outlives the dialog.
const QString kTemplate = QStringLiteral(KAVRI_FIXTURES "/import/kavri-template.xlsx");

class ImportDialog : public PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        // This student is the only one stored, so the one duplicate the template test expects has
        // to match it in spite of the leading spaces and lower case. The first imported student
        // takes id 7 from next_id.
        signedIn(R"({"version":5,"next_id":7,"students":[{"id":1,"name":"  мария петрова","phone":"+7000"}]})");
        dialog = std::make_unique<ImportDialogModel>();
        dialog->setApp(app.get());
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Leaving the function destroys f, which flushes and closes the file before the caller
        // hands the path to the model.
        return path;
    }

    // "Выбрать файл" and the chooser's answer.
    void choose(std::optional<QString> path)
    {
        dialog->chooseFile();
        // value() gives an empty string for an index out of range, so an empty list fails the
        // check instead of crashing. A failed ASSERT leaves only choose(), not the calling test.
        ASSERT_EQ(dialogs.shown.value(dialogs.shown.size() - 1), "open");
        dialogs.chooseNext(std::move(path));
    }

    QTemporaryDir dir;
    std::unique_ptr<ImportDialogModel> dialog;
};

TEST_F(ImportDialog, TheTemplateImportsTwoStudentsMinusADuplicate)
{
    EXPECT_EQ(dialog->step(), "select");
    choose(QUrl::fromLocalFile(kTemplate).toString());   // the chooser answers with a URL
    ASSERT_EQ(dialog->step(), "preview");
    EXPECT_EQ(dialog->rowCount(), 2);

    // Every selector found its column; the dialog lists them name, phone, balance, price,
    // subject, note, and the two addresses, which the template has no column for.
    const QVariantList selectors = dialog->selectors();
    ASSERT_EQ(selectors.size(), 8);
    QStringList chosen;
    for (const QVariant &s : selectors) {
        const QVariantMap m = s.toMap();
        chosen << m["entries"].toStringList().value(m["current"].toInt());
    }
    EXPECT_EQ(chosen, (QStringList{"Имя", "Телефон", "Баланс", "Цена урока", "Предмет", "Заметка",
                                   "— не использовать —", "— не использовать —"}));
    EXPECT_EQ(selectors[0].toMap()["entries"].toStringList().first(), "— выберите колонку —");
    EXPECT_EQ(selectors[1].toMap()["entries"].toStringList().first(), "— не использовать —");

    EXPECT_EQ(dialog->previewHeaders(), (QStringList{"Имя", "Телефон", "Баланс", "Цена урока", "Предмет"}));
    const QVariantList rows = dialog->previewRows();
    ASSERT_EQ(rows.size(), 2);
    // The number 0 shows as empty text.
    EXPECT_EQ(rows[0].toStringList(), (QStringList{"Иван Иванов", "+79991234567", "", "1500", "Математика"}));
    EXPECT_EQ(dialog->moreRowsText(), "");
    EXPECT_EQ(dialog->duplicatesWarning(),
              "⚠️ Найдено 1 возможных дубликатов (уже есть в базе). Они будут пропущены.");
    EXPECT_EQ(dialog->importButtonText(), "📥 Импортировать 2 учеников");

    QSignalSpy finished(dialog.get(), &ImportDialogModel::finished);
    dialog->importRows();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dialogs.shown.last(), "message: Импортировано 1 учеников (пропущено 1 дубликатов)");
    ASSERT_EQ(saves(), 1);
    const json::Value students = doc()[u"students"];
    ASSERT_EQ(students.size(), 2u);
    EXPECT_EQ(json::stringify(students[1]),
              R"({"id":7,"name":"Иван Иванов","tags":[],"note":"Подготовка к ЕГЭ","balance":0,)"
              R"("phone":"+79991234567","price":1500,"subject":"Математика"})");
    EXPECT_EQ(doc()[u"next_id"].toInt(), 8);
}

TEST_F(ImportDialog, UnreadableFilesKeepTheSelectStep)
{
    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {
        {dir.filePath("missing.csv"), "message: Ошибка чтения файла: "},
        {writeFile("headers.csv", "Имя;Телефон\r\n;\r\n"), "message: Файл пустой"},
        {writeFile("broken.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(40, 'x')), "message: Ошибка чтения файла: "},
        // Not a spreadsheet under a spreadsheet's name: refused, never previewed as rows.
        {writeFile("random.xlsx", randomBytes(200)), "message: Ошибка чтения файла: это не таблица"},
        {writeFile("picture.csv", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + randomBytes(64)),
         "message: Ошибка чтения файла: это не таблица"},
        {writeFile("program.xls", QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0", 10) + QByteArray(64, '\0')),
         "message: Ошибка чтения файла: это не таблица"},
    };
    for (const Case &c : cases) {
        dialogs.shown.clear();
        choose(c.path);
        EXPECT_EQ(dialog->step(), "select") << c.path.toStdString();
        ASSERT_EQ(dialogs.shown.size(), 2) << c.path.toStdString();
        EXPECT_TRUE(dialogs.shown[1].startsWith(c.message)) << dialogs.shown[1].toStdString();
        dialogs.closeNext();
    }
    // A cancelled chooser does nothing.
    dialogs.shown.clear();
    choose(std::nullopt);
    EXPECT_EQ(dialogs.shown, QStringList{"open"});
    EXPECT_EQ(saves(), 0);
}

TEST_F(ImportDialog, MappingBackAndTheNameColumn)
{
    // Eleven rows are one more than the preview shows: 10 are listed and 11 - 10 = 1 is left for
    // the "more rows" text. The cell after each semicolon is empty, which the mapping below relies
    // on.
    QByteArray csv = "ФИО;Заметка\n";
    for (int i = 1; i <= 11; ++i)
        csv += "Ученик " + QByteArray::number(i) + ";\n";
    choose(writeFile("eleven.csv", csv));
    ASSERT_EQ(dialog->step(), "preview");
    EXPECT_EQ(dialog->previewRows().size(), 10);
    EXPECT_EQ(dialog->moreRowsText(), "...и ещё 1 строк");
    EXPECT_EQ(dialog->duplicatesWarning(), "");

    // Unmapping the name refuses the import and stays in the preview.
    QSignalSpy mapping(dialog.get(), &ImportDialogModel::mappingChanged);
    // Selector 0 is the name, and entry 0 is its "choose a column" placeholder.
    dialog->setMapping(0, 0);
    EXPECT_EQ(mapping.count(), 1);
    EXPECT_EQ(dialog->selectors()[0].toMap()["current"].toInt(), 0);
    dialog->importRows();
    EXPECT_EQ(dialogs.shown.last(), "message: Выберите колонку с именами");
    EXPECT_EQ(dialog->step(), "preview");
    EXPECT_EQ(saves(), 0);

    // Mapping the name to the note column's header: every row has an empty name.
    dialog->setMapping(0, 2);
    dialog->importRows();
    EXPECT_EQ(dialogs.shown.last(), "message: Импортировано 0 учеников");
    EXPECT_EQ(saves(), 1);   // the document is written also when nothing was kept

    dialog->back();
    EXPECT_EQ(dialog->step(), "select");
    EXPECT_EQ(dialog->rowCount(), 0);
}

TEST_F(ImportDialog, TemplateGoesThroughTheSaveDialog)
{
    dialog->downloadTemplate();
    ASSERT_EQ(dialogs.shown, QStringList{"save: kavri-template.xlsx"});
    EXPECT_EQ(dialogs.saveTypes, QStringList{"XLSX"});
    const QString path = dir.filePath("шаблон.xlsx");
    dialogs.chooseNext(path);
    EXPECT_EQ(dialogs.shown.last(), "message: ✅ Файл сохранён:\n" + path);
    EXPECT_TRUE(fakeDesktop.downloads.isEmpty());
    EXPECT_EQ(dialog->step(), "select");
    dialogs.closeNext();

    // What was saved reads back as the template.
    choose(path);
    EXPECT_EQ(dialog->rowCount(), 2);
}

class FailingDesktop final : public Desktop {
public:
    bool setClipboardText(const QString &) override { return true; }
    bool openUrl(const QUrl &) override { return false; }
    std::optional<QString> download(const QString &, const QByteArray &) override { return std::nullopt; }
};

class ImportDialogNoDownloads : public ImportDialog {
protected:
    // A call from SetUp() reaches this override, as the object is complete by then; a call from a
    // base constructor would not.
    Desktop *desktop() override { return &failing; }
    FailingDesktop failing;
};

// A place that cannot be written, and no Downloads folder either: said, not left silent.
TEST_F(ImportDialogNoDownloads, AFailedSaveIsReported)
{
    dialog->downloadTemplate();
    dialogs.chooseNext(dir.filePath("missing/folder/kavri-template.xlsx"));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1], "message: ⛔ Не удалось сохранить файл kavri-template.xlsx");
}

TEST_F(ImportDialog, AChooserAnswerAfterTheDialogIsGoneIsIgnored)
{
    dialog->chooseFile();
    // The order matters: the model goes while its chooser is still open, so the answer arrives
    // with nobody left to read the file. No second dialog may follow.
    dialog.reset();
    dialogs.chooseNext(kTemplate);
    EXPECT_EQ(dialogs.shown, QStringList{"open"});
}

} // namespace
