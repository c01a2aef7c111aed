/*
 * Runs a two-step import dialog from one piece of state, m_preview: empty while a file is being
 * chosen, set once one has been read. chooseFile passes the picked path to readFile, which fills
 * m_preview; setMapping edits its column choices, and importRows turns it into student records and
 * hands the new document to update. The getters work their answers out from m_preview on each
 * call, so code that changes it must also emit the matching signals, or the view keeps showing old
 * values.
 */
#include "records/import/importdialogmodel.h"

#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "shell/kit/saveflow.h"

#include <QFile>
#include <QUrl>

using studentimport::Field;

namespace {

struct Selector {
    const char16_t *label;
    const char16_t *none;
    Field field;
};
// The dialog's order, which is not the synonym table's.
const Selector kSelectors[] = {
    {u"Имя ученика *", u"— выберите колонку —", Field::Name},
    {u"Телефон", u"— не использовать —", Field::Phone},
    {u"Баланс (уроков)", u"— не использовать —", Field::Balance},
    {u"Цена урока", u"— не использовать —", Field::Price},
    {u"Предмет", u"— не использовать —", Field::Subject},
    {u"Заметка", u"— не использовать —", Field::Note},
    {u"Email", u"— не использовать —", Field::Email},
    {u"Email родителя", u"— не использовать —", Field::ParentEmail},
};
// setMapping checks its index against this count, and selectors() walks the same table, so
// position n in the view is kSelectors[n].
constexpr int kSelectorCount = int(std::size(kSelectors));

} // namespace

ImportDialogModel::ImportDialogModel(QObject *parent) : PageModel(parent) {}

QString ImportDialogModel::step() const
{
    return m_preview ? QStringLiteral("preview") : QStringLiteral("select");
}

int ImportDialogModel::rowCount() const
{
    return m_preview ? int(m_preview->sheet.rows.size()) : 0;
}

QVariantList ImportDialogModel::selectors() const
{
    QVariantList out;
    const QStringList headers = m_preview ? m_preview->sheet.headers : QStringList();
    for (const Selector &s : kSelectors) {
        const QString none = QString::fromUtf16(s.none);
        // Entry 0 is the `none` text, so a header's entry is its index plus one: the third header,
        // index 2, is entry 3. A mapped name that is not among the headers gives -1 from indexOf
        // and so lands on entry 0 too.
        int current = 0;
        if (m_preview) {
            if (const auto &column = m_preview->mapping[s.field])
                current = int(headers.indexOf(*column)) + 1;
        }
        out << QVariantMap{{QStringLiteral("label"), QString::fromUtf16(s.label)},
                           {QStringLiteral("entries"), QStringList{none} + headers},
                           {QStringLiteral("current"), current}};
    }
    return out;
}

QStringList ImportDialogModel::previewHeaders() const
{
    return m_preview ? m_preview->sheet.headers.mid(0, studentimport::kPreviewColumns) : QStringList();
}

QVariantList ImportDialogModel::previewRows() const
{
    QVariantList out;
    if (!m_preview)
        return out;
    const int columns = int(previewHeaders().size());
    const auto &rows = m_preview->sheet.rows;
    for (std::size_t r = 0; r < rows.size() && r < std::size_t(studentimport::kPreviewRows); ++r) {
        QStringList cells;
        // A cell missing from the row becomes an empty string, so a preview row has as many cells
        // as previewHeaders() has names.
        for (int c = 0; c < columns; ++c)
            cells << (std::size_t(c) < rows[r].size() ? studentimport::cellAsText(rows[r][std::size_t(c)]) : QString());
        out << cells;
    }
    return out;
}

QString ImportDialogModel::moreRowsText() const
{
    return studentimport::moreRowsText(rowCount());
}

QString ImportDialogModel::duplicatesWarning() const
{
    return m_preview ? studentimport::duplicatesWarning(int(m_preview->duplicates.size())) : QString();
}

QString ImportDialogModel::importButtonText() const
{
    return studentimport::importButtonText(rowCount());
}

void ImportDialogModel::chooseFile()
{
    if (!app() || !app()->platform().dialogs)
        return;
    // The answer may come after the dialog is gone.
    QPointer<ImportDialogModel> self(this);
    app()->platform().dialogs->chooseSpreadsheet([self](std::optional<QString> path) {
        if (self && path && !path->isEmpty())
            self->readFile(*path);
    });
}

void ImportDialogModel::readFile(const QString &pathOrUrl)
{
    const QUrl url(pathOrUrl);
    // Only a file URL is converted; a plain path does not count as a local-file URL and goes to
    // QFile as given.
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message(QStringLiteral("Ошибка чтения файла: ") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so without this check a partly read file
    // could be parsed as a shorter table.
    if (file.error() != QFileDevice::NoError) {
        message(QStringLiteral("Ошибка чтения файла: ") + file.errorString());
        return;
    }
    studentimport::Opened opened = studentimport::openFile(document(), bytes);
    if (!opened.preview) {
        message(opened.message);
        return;
    }
    // Replaced only once the new file has been parsed, so a failed read keeps the preview already
    // on show. Both signals are needed: the selectors notify through mappingChanged, the other
    // preview properties through stepChanged.
    m_preview = std::move(opened.preview);
    emit stepChanged();
    emit mappingChanged();
}

void ImportDialogModel::setMapping(int selector, int entry)
{
    if (!m_preview || selector < 0 || selector >= kSelectorCount)
        return;
    const QStringList &headers = m_preview->sheet.headers;
    std::optional<QString> column;
    // With 3 headers, entries 1 to 3 pick headers 0 to 2; entry 0 or one out of range leaves
    // `column` empty, which unmaps the field.
    if (entry > 0 && entry <= headers.size())
        column = headers[entry - 1];
    auto &slot = m_preview->mapping[kSelectors[selector].field];
    if (slot == column)
        return;
    slot = column;
    emit mappingChanged();
}

void ImportDialogModel::back()
{
    if (!m_preview)
        return;
    m_preview.reset();
    emit stepChanged();
    emit mappingChanged();
}

void ImportDialogModel::importRows()
{
    if (!m_preview || !canUpdate())
        return;
    const auto records = studentimport::buildRecords(document(), m_preview->sheet, m_preview->mapping);
    // No value means that no name column is mapped; the preview stays open so that the user can
    // pick one.
    if (!records) {
        message(studentimport::noNameColumnMessage());
        return;
    }
    const studentimport::Added added = studentimport::addRecords(document(), *records);
    update(added.document);
    // Closing destroys this model; the message text is taken first.
    const QString text = added.message;
    // Fetched before finished(), since this->app() cannot be called on a destroyed model; the
    // QPointer turns null if the context goes away as well.
    QPointer<AppContext> app = this->app();
    emit finished();
    if (app && app->platform().dialogs)
        app->platform().dialogs->message(text);
}

void ImportDialogModel::downloadTemplate()
{
    if (!app())
        return;
    QString error;
    const QByteArray bytes = studentimport::templateWorkbook(&error);
    if (bytes.isEmpty()) {
        message(QStringLiteral("Не удалось создать шаблон: ") + error);
        return;
    }
    // Like every other file the program makes: where the user says.
    saveflow::save(app()->platform().dialogs, app()->platform().desktop, studentimport::templateFileName(),
                   QStringLiteral("XLSX"), bytes);
}
