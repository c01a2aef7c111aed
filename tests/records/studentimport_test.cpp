// The student import: column guess, duplicate estimate, conversions, building and adding
// records, the template and the sheet dump.

#include "records/import/studentimport.h"
#include "tests/records/testdoc.h"

#include <QFile>

using namespace studentimport;
using sheet::Cell;

namespace {

// Flattens a mapping into one comparable line, so a failure shows the whole mapping at once.
// Fields come out in kFields order, so changing that order changes every expected string built on
// it. An unmapped field prints as "-", and headers print verbatim with their blanks.
QString describe(const Mapping &m)
{
    QStringList out;
    for (Field f : kFields)
        out << fieldKey(f) + u'=' + m[f].value_or(QStringLiteral("-"));
    return out.join(u';');
}

struct GuessCase {
    const char *name;
    QStringList headers;
    const char *expected;
};
// GoogleTest finds this overload by argument lookup and prints the case name in place of its
// default dump of the parameter.
void PrintTo(const GuessCase &c, std::ostream *os) { *os << c.name; }

class Guess : public ::testing::TestWithParam<GuessCase> {};

TEST_P(Guess, MapsFirstMatchingHeaderPerField)
{
    EXPECT_EQ(describe(guessMapping(GetParam().headers)).toStdString(), GetParam().expected);
}

// The first header in column order that fits a field wins, and one header may serve several
// fields. Matching also accepts a header that is only part of a synonym, so "т" fits four fields.
// A blank header therefore fits too: after "Имя" takes the name, "   " takes phone ahead of the
// later "Телефон", but neither address field. A parent address header does not count as the
// student's own, even when it comes first.
INSTANTIATE_TEST_SUITE_P(
    Headers, Guess,
    ::testing::Values(
        GuessCase{"template", {"Имя", "Телефон", "Баланс", "Цена урока", "Предмет", "Заметка"},
                  "name=Имя;phone=Телефон;balance=Баланс;price=Цена урока;note=Заметка;subject=Предмет;email=-;parent_email=-"},
        GuessCase{"russian_variants", {" ФИО ученика ", "Тел.", "Долг", "Стоимость", "Комментарий"},
                  "name= ФИО ученика ;phone=Тел.;balance=Долг;price=Стоимость;note=Комментарий;subject=-;email=-;parent_email=-"},
        GuessCase{"english", {"Student Name", "Mobile phone", "Paid", "Cost", "Course", "Comments"},
                  "name=Student Name;phone=Mobile phone;balance=-;price=Cost;note=Comments;subject=Course;email=-;parent_email=-"},
        GuessCase{"first_in_column_order_wins", {"Имя", "Имя ученика", "Телефон", "тел"},
                  "name=Имя;phone=Телефон;balance=-;price=-;note=-;subject=-;email=-;parent_email=-"},
        GuessCase{"one_header_two_fields", {"Имя и телефон", "Баланс"},
                  "name=Имя и телефон;phone=Имя и телефон;balance=Баланс;price=-;note=-;subject=-;email=-;parent_email=-"},
        GuessCase{"short_header_inside_synonyms", {"т"},
                  "name=-;phone=т;balance=-;price=т;note=т;subject=т;email=-;parent_email=-"},
        GuessCase{"blank_header_takes_every_unmapped_field", {"Имя", "   ", "Телефон"},
                  "name=Имя;phone=   ;balance=   ;price=   ;note=   ;subject=   ;email=-;parent_email=-"},
        GuessCase{"addresses", {"Имя", "Email родителя", "E-mail", "Почта"},
                  "name=Имя;phone=-;balance=-;price=-;note=-;subject=-;email=E-mail;parent_email=Email родителя"},
        GuessCase{"addresses_other_words", {"Электронная почта", "Parent e-mail", "Name"},
                  "name=Name;phone=-;balance=-;price=-;note=-;subject=-;email=Электронная почта;parent_email=Parent e-mail"},
        GuessCase{"nothing_matches", {"Колонка 1", "Город"},
                  "name=-;phone=-;balance=-;price=-;note=-;subject=-;email=-;parent_email=-"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CellConversions, AsTextAndAsNumber)
{
    struct Row {
        Cell cell;
        const char *text;
        // An empty optional means the text is not a number, which is different from 0: blank cells
        // convert to 0.0, while "4,5", "0x10" and the overflowing "1e999" give nothing.
        std::optional<double> number;
    };
    // A numeric zero turns into empty text, while the string "0" stays "0". Text keeps its
    // surrounding blanks; only the number conversion ignores them, so " 4.5 " gives 4.5.
    const Row rows[] = {
        {Cell::empty(), "", 0.0},
        {Cell::num(0), "", 0.0},
        {Cell::num(1500), "1500", 1500.0},
        {Cell::num(-2.5), "-2.5", -2.5},
        {Cell::num(1e21), "1e+21", 1e21},
        {Cell::str("+79991234567"), "+79991234567", 79991234567.0},
        {Cell::str(" 4.5 "), " 4.5 ", 4.5},
        {Cell::str("-.5"), "-.5", -0.5},
        {Cell::str("0"), "0", 0.0},
        {Cell::str("   "), "   ", 0.0},
        {Cell::str("4,5"), "4,5", std::nullopt},
        {Cell::str("пять"), "пять", std::nullopt},
        {Cell::str("0x10"), "0x10", std::nullopt},
        {Cell::str("Infinity"), "Infinity", std::nullopt},
        {Cell::str("1e999"), "1e999", std::nullopt},
        {Cell::str("TRUE"), "TRUE", std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.cell.displayText().toStdString());
        EXPECT_EQ(cellAsText(r.cell).toStdString(), r.text);
        EXPECT_EQ(cellAsNumber(r.cell), r.number);
    }
}

sheet::Sheet csvSheet(const char *csv)
{
    auto r = sheet::readSheet(QByteArray(csv));
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and cannot be used
    // in a function that returns one. After a failed read the test goes on with whatever sheet the
    // result holds.
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.sheet;
}

// The tests depend on these details: next_id 10 is the first id an import hands out, " Борис " and
// the phone of "Вера" carry blanks that comparison must ignore, and "Борис" has no phone at all.
const char *kAccount = R"({"students":[
    {"id":3,"name":"Анна Смирнова","tags":[],"note":"","balance":2,"phone":"+79990000001"},
    {"id":5,"name":" Борис ","tags":[],"note":"","balance":0},
    {"id":6,"name":"Вера","tags":[],"note":"","balance":1,"phone":" +79990000003 "}],
  "lessons":[],"next_id":10,"version":4})";

TEST(Duplicates, PhonesAndNamesTrimmedSetOfKeys)
{
    const auto doc = docOf(kAccount);
    const auto sh = csvSheet("Имя;Телефон\n"
                             "анна смирнова;+79990000001\n"   // both keys
                             "  БОРИС;\n"                      // name, other case and blanks
                             "Новый; +79990000001 \n"          // same phone again, with blanks
                             "Другой;+79990000003\n"           // stored phone has blanks
                             "Вера2;\n");
    const auto keys = duplicateKeys(doc, sh, guessMapping(sh.headers));
    // The result holds matched keys, not rows. The first row adds two keys, its phone and its
    // lowercased name; the third row repeats that phone and adds nothing; the last row matches
    // nothing. The four keys equal the number of matching rows only by coincidence.
    const QSet<QString> expected{"+79990000001", "анна смирнова", "борис", "+79990000003"};
    EXPECT_EQ(keys, expected);
}

TEST(Import, BuildsAndAddsSkippingWhatTheWarningCounted)
{
    const auto doc = docOf(kAccount);
    // Six data rows, of which five become records. The row without a name uses up no id, so the
    // ids run 10 for "Дима", 11 for "Егор", 12 for "ВЕРА", then 13 and 14 for the two "Жанна"
    // rows. The "Город" column maps to no field and is dropped.
    const QByteArray csv = "Имя;Телефон;Баланс;Цена;Заметка;Предмет;Город\n"
                           "Дима; +79990000001 ;4;1500;Любит шахматы;Математика;Москва\n"  // dup by phone
                           ";+79995550000;1;;;;\n"                                        // no name: no id
                           "Егор;;пять;;; Физика ;\n"                                     // balance null
                           "ВЕРА;;1;;;;\n"                                                // dup by name
                           "Жанна;;;1200.5;;;\n"
                           "Жанна;;;;;;\n";                                               // same new name twice
    const Opened opened = openFile(doc, csv);
    ASSERT_TRUE(opened.preview);
    // The two keys are the phone of "Дима" and the name "вера".
    EXPECT_EQ(opened.preview->duplicates.size(), 2);
    EXPECT_EQ(duplicatesWarning(int(opened.preview->duplicates.size())),
              "⚠️ Найдено 2 возможных дубликатов (уже есть в базе). Они будут пропущены.");
    // The button counts sheet rows, so it says 6 although the nameless row yields no record.
    EXPECT_EQ(importButtonText(int(opened.preview->sheet.rows.size())), "📥 Импортировать 6 учеников");

    const auto records = buildRecords(doc, opened.preview->sheet, opened.preview->mapping);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 5u);
    // The phone is stored with its blanks; trimming happens only when it is compared with the
    // stored ones.
    EXPECT_EQ(jsonText((*records)[0]),
              R"({"id":10,"name":"Дима","tags":[],"note":"Любит шахматы","balance":4,"phone":" +79990000001 ","price":1500,"subject":"Математика"})");
    // Text that is not a number gives a null balance, while an empty price cell gives 0.
    EXPECT_EQ(jsonText((*records)[1]),
              R"({"id":11,"name":"Егор","tags":[],"note":"","balance":null,"phone":"","price":0,"subject":" Физика "})");

    const Added added = addRecords(doc, *records);
    // Records are checked against students already in the account, not against each other, so both
    // "Жанна" rows are kept along with "Егор".
    EXPECT_EQ(added.kept, 3);
    EXPECT_EQ(added.skipped, 2);
    EXPECT_EQ(added.message, "Импортировано 3 учеников (пропущено 2 дубликатов)");
    const auto list = added.document.list(RecordList::Students);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(record::text(list[3]["name"]), "Егор");
    // Ids are assigned when records are built, so skipping "Дима" and "ВЕРА" leaves gaps at 10 and
    // 12 instead of renumbering. The counter ends one past the last id, at 15.
    EXPECT_EQ(record::id(list[4]), 13);
    EXPECT_EQ(record::id(list[5]), 14);
    EXPECT_EQ(added.document.nextId(), 15);
    EXPECT_EQ(added.document.version(), 4);
}

TEST(Import, AddressesAreTrimmedAndWrittenOnlyWhenMapped)
{
    const auto doc = docOf(kAccount);
    const Opened opened = openFile(doc, "Имя;Почта;Email родителя\nЗоя; zoya@example.ru ;mama@example.ru\n");
    ASSERT_TRUE(opened.preview);
    const auto records = buildRecords(doc, opened.preview->sheet, opened.preview->mapping);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    // Unlike phones, addresses lose their outer blanks. Note and balance are written even without
    // a column, as "" and 0, but phone, price and subject are left out when unmapped.
    EXPECT_EQ(jsonText((*records)[0]),
              R"({"id":10,"name":"Зоя","tags":[],"note":"","balance":0,"email":"zoya@example.ru","parent_email":"mama@example.ru"})");
}

TEST(Import, NoNameColumnAndNothingKept)
{
    const auto doc = docOf(kAccount);
    const auto sh = csvSheet("Город;Телефон\nМосква;+79990000001\n");
    const Mapping m = guessMapping(sh.headers);
    // Without a name column the result is an empty optional, which is distinct from an empty list
    // of records.
    EXPECT_FALSE(buildRecords(doc, sh, m));
    EXPECT_EQ(noNameColumnMessage(), "Выберите колонку с именами");

    Mapping byCity = m;
    // A mapping can be changed by hand after the guess; the value is the header text of the chosen
    // column.
    byCity[Field::Name] = QStringLiteral("Город");
    const auto records = buildRecords(doc, sh, byCity);
    ASSERT_TRUE(records);
    const Added added = addRecords(doc, *records);
    EXPECT_EQ(added.message, "Импортировано 0 учеников (пропущено 1 дубликатов)");
    // The only record, named "Москва", shares a stored phone and is skipped. With nothing kept the
    // document stays equal to the original, so next_id is still 10 although the record was built
    // with that id.
    EXPECT_EQ(added.document, doc);

    // With no duplicates the message drops its bracketed part.
    const Added none = addRecords(doc, {});
    EXPECT_EQ(none.message, "Импортировано 0 учеников");
}

TEST(Import, IdsStartAtOneWithoutCounter)
{
    const auto doc = docOf(R"({"students":[]})");
    const auto sh = csvSheet("Имя\nА\nБ\n");
    const Added added = addRecords(doc, *buildRecords(doc, sh, guessMapping(sh.headers)));
    // A missing counter counts as 1, and next_id is then written as 3. No other absent key, such
    // as lessons or version, is added.
    EXPECT_EQ(jsonText(added.document),
              R"({"students":[{"id":1,"name":"А","tags":[],"note":"","balance":0},{"id":2,"name":"Б","tags":[],"note":"","balance":0}],"next_id":3})");
}

TEST(OpenFile, MessagesForEmptyAndBrokenFiles)
{
    const AccountDocument doc;
    // A header line without data rows counts as empty, just like zero bytes.
    EXPECT_EQ(openFile(doc, "Имя;Телефон\n").message, "Файл пустой");
    EXPECT_EQ(openFile(doc, "").message, "Файл пустой");
    // The first four bytes are the ZIP signature that xlsx files start with, so the content is
    // reported as a broken workbook instead of being read as CSV text.
    EXPECT_EQ(openFile(doc, QByteArray("PK\x03\x04", 4) + "xx").message,
              "Ошибка чтения файла: файл повреждён или это не таблица Excel");
}

TEST(Preview, MoreRowsLine)
{
    // The preview covers ten rows, so the line appears from the eleventh on: 250 rows leave 240.
    EXPECT_EQ(moreRowsText(10), "");
    EXPECT_EQ(moreRowsText(11), "...и ещё 1 строк");
    EXPECT_EQ(moreRowsText(250), "...и ещё 240 строк");
    EXPECT_EQ(duplicatesWarning(0), "");
}

// The template, read back unchanged, maps its six fields and imports both students.
void expectTemplateImports(const QByteArray &bytes)
{
    const Opened opened = openFile(AccountDocument(), bytes);
    // ASSERT leaves only this helper, not the calling test, but it does keep the lines below from
    // dereferencing an empty preview.
    ASSERT_TRUE(opened.preview) << opened.message.toStdString();
    EXPECT_EQ(describe(opened.preview->mapping),
              "name=Имя;phone=Телефон;balance=Баланс;price=Цена урока;note=Заметка;subject=Предмет;email=-;parent_email=-");
    const auto records = buildRecords(AccountDocument(), opened.preview->sheet, opened.preview->mapping);
    const Added added = addRecords(AccountDocument(), *records);
    EXPECT_EQ(added.message, "Импортировано 2 учеников");
    EXPECT_EQ(jsonText(json::Value(added.document.list(RecordList::Students))),
              R"([{"id":1,"name":"Иван Иванов","tags":[],"note":"Подготовка к ЕГЭ","balance":0,"phone":"+79991234567","price":1500,"subject":"Математика"},)"
              R"({"id":2,"name":"Мария Петрова","tags":[],"note":"","balance":4,"phone":"+79997654321","price":1200,"subject":"Английский"}])");
}

TEST(Template, WrittenWorkbookImportsItsTwoStudents)
{
    QString error;
    // Empty bytes signal failure, with the reason in the error string.
    const QByteArray bytes = templateWorkbook(&error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    EXPECT_EQ(sheet::detectFormat(bytes), sheet::Format::Xlsx);
    expectTemplateImports(bytes);
    EXPECT_EQ(templateFileName(), "kavri-template.xlsx");
}

TEST(Template, CommittedCopyStillImports)
{
    // KAVRI_FIXTURES must be a string literal macro, since it is joined to the path at compile
    // time. Reading a stored file checks the reader apart from the current template writer.
    QFile f(QStringLiteral(KAVRI_FIXTURES "/import/kavri-template.xlsx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    expectTemplateImports(f.readAll());
}

TEST(DumpSheet, HeadersRowsAndMappingAsJson)
{
    QString message;
    // The leading bytes are a UTF-8 byte order mark, which must not end up in the first header or
    // "ФИО" would come out changed. The trailing comma makes a fourth column without a header.
    const auto out = dumpSheet("\xEF\xBB\xBFФИО,Телефон,Баланс,\nАнна,+7999,2.5,\n,,,x\n", &message);
    ASSERT_TRUE(out) << message.toStdString();
    // The unnamed column gets a header from its position, "Колонка 4", which matches no field, so
    // price stays null where a blank header would have taken it. Empty cells are written as "",
    // the balance 2.5 as a number, and the mapping lists six fields without the addresses.
    EXPECT_EQ(out->toStdString(),
              R"({"headers":["ФИО","Телефон","Баланс","Колонка 4"],)"
              R"("rows":[{"ФИО":"Анна","Телефон":"+7999","Баланс":2.5,"Колонка 4":""},)"
              R"({"ФИО":"","Телефон":"","Баланс":"","Колонка 4":"x"}],)"
              R"("mapping":{"name":"ФИО","phone":"Телефон","balance":"Баланс","price":null,"subject":null,"note":null}})");

    EXPECT_FALSE(dumpSheet("Имя\n", &message));
    EXPECT_EQ(message, "Файл пустой");
}

} // namespace
