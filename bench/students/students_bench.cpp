// Students page and import on a large studio: filter-as-you-type with sorting, the
// per-change index, the page model on the large demo studio as the window has it (one
// keystroke: the cards and the list model), and reading a 10,000-row workbook.

#include "records/import/sheet.h"
#include "records/import/studentimport.h"
#include "records/students/students.h"
#include "records/students/studentspagemodel.h"
#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "host/platform/secretstore.h"
#include "server/demo.h"
#include "service/client/faketransport.h"
#include "service/client/serviceclient.h"
#include "service/session/session.h"
#include "service/session/timer.h"
#include "shell/root/appcontext.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <memory>
#include <random>

namespace {

// The lengths of these three tables, 14, 10 and 6, are repeated as plain numbers in bigStudio().
// Change them together: a larger remainder would read past the end, a smaller one would never
// reach the last entries. Ё has a code outside the А to Я run, so this list also holds a name that
// plain code order would misplace.
const char16_t *kFirst[] = {u"Анна", u"Борис", u"Вера", u"Глеб", u"Дарья", u"Егор", u"Ёлка",
                            u"Жанна", u"Илья", u"Ксения", u"Лев", u"Мария", u"Никита", u"Ольга"};
const char16_t *kLast[] = {u"Иванов", u"Петрова", u"Смирнов", u"Кузнецова", u"Попов",
                           u"Соколова", u"Лебедев", u"Новикова", u"Морозов", u"Волкова"};
const char16_t *kTags[] = {u"ЕГЭ", u"ОГЭ", u"онлайн", u"группа", u"VIP", u"10 класс"};

AccountDocument bigStudio(int students, int lessons)
{
    std::mt19937 rng(7);
    json::Array list;
    for (int i = 1; i <= students; ++i) {
        json::Array tags;
        for (int t = 0; t < int(rng() % 3); ++t)
            tags.push_back(json::Value(QString::fromUtf16(kTags[rng() % 6])));
        list.push_back(json::Value(json::Members{
            {"id", json::Value(i)},
            {"name", json::Value(QString::fromUtf16(kFirst[rng() % 14]) + u' '
                                 + QString::fromUtf16(kLast[rng() % 10]) + u' ' + QString::number(i))},
            {"tags", json::Value(std::move(tags))},
            {"note", json::Value(rng() % 2 ? QStringLiteral("Подготовка к экзамену, звонить маме после 18:00")
                                           : QString())},
            {"balance", json::Value(double(int(rng() % 20) - 4))},
        }));
    }
    json::Array ls;
    for (int i = 0; i < lessons; ++i)
        ls.push_back(json::Value(json::Members{
            {"id", json::Value(students + 1 + i)},
            {"student_id", json::Value(int(rng() % (students + 1)))},
            {"date", json::Value("2024-05-02")},
            {"status", json::Value("done")},
        }));
    const json::Value built(json::Members{
        {"students", json::Value(std::move(list))},
        {"lessons", json::Value(std::move(ls))},
        {"next_id", json::Value(students + lessons + 1)},
    });
    // Read from its text, as the program reads a document from the service.
    return AccountDocument(*json::parse(json::stringify(built)));
}

// Built once, on first use, and shared by all the benchmarks here.
const AccountDocument &studio()
{
    static const AccountDocument doc = bigStudio(5000, 100000);
    return doc;
}

// One keystroke: the page state changes, the document does not.
void BM_FilterAndSortPerKeystroke(benchmark::State &state)
{
    // Made before the loop and shared by pointer, so an iteration pays for the filtering and
    // sorting but not for the index, which has its own benchmark below.
    const auto index = std::make_shared<const students::StudentsIndex>(studio());
    const QString typed = QStringLiteral("анна ив");
    const students::SortKey keys[] = {students::SortKey::Name, students::SortKey::Balance,
                                      students::SortKey::Lessons};
    int n = 0;
    for (auto _ : state) {
        students::PageState page;
        // Goes through the seven prefixes of the text, from one letter to all of it, then starts
        // over.
        page.search = typed.left(1 + n % typed.size());
        // The sort key changes after each full pass over the prefixes: n = 0 to 6 sorts by name, 7
        // to 13 by balance, 14 to 20 by lessons, and 21 is back at name. The reported time is an
        // average over this mix.
        page.sort = keys[(n / typed.size()) % 3];
        benchmark::DoNotOptimize(students::derive(index, page));
        ++n;
    }
}
BENCHMARK(BM_FilterAndSortPerKeystroke)->Unit(benchmark::kMillisecond);

// After a document change: counts, tags, cards, search texts and the three orders.
void BM_IndexPerDocumentChange(benchmark::State &state)
{
    // Here the index is constructed and destroyed in every iteration, the opposite of the
    // keystroke benchmark.
    for (auto _ : state)
        benchmark::DoNotOptimize(students::StudentsIndex(studio()));
}
BENCHMARK(BM_IndexPerDocumentChange)->Unit(benchmark::kMillisecond);

// A session signed in to the large demo studio (served by a scripted transport) and the
// students page model on it.
struct DemoStudentsPage {
    DemoStudentsPage()
    {
        session = std::make_unique<service::Session>(&client, &secrets, &dialogs, nullptr, clock.factory());
        AppContext::Deps deps;
        deps.session = session.get();
        deps.client = &client;
        deps.platform = {nullptr, &secrets, nullptr, &dialogs, &desktop};
        deps.timers = clock.factory();
        app = std::make_unique<AppContext>(deps);
        secrets.secret = QStringLiteral("token");
        session->start();
        net.answer(service::FakeTransport::json(json::stringify(
            kavri::server::demo::generateStudio(kavri::server::demo::Size::Large, 1, QDate(2025, 3, 12)))));
        page = std::make_unique<StudentsPageModel>();
        page->setApp(app.get());
    }

    service::FakeTransport net;
    service::ServiceClient client{&net, QUrl(QStringLiteral("https://service.invalid"))};
    FakeSecretStore secrets;
    FakeDialogs dialogs;
    FakeDesktop desktop;
    service::FakeClock clock;
    std::unique_ptr<service::Session> session;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<StudentsPageModel> page;
};

// Made once and never destroyed: it would outlive the application object at exit.
DemoStudentsPage &demoPage()
{
    static auto *page = new DemoStudentsPage;
    return *page;
}

// Typing a name into the search box and clearing it again, one keystroke per iteration:
// the search, the filter and the list model following it (down to no match and back to
// all 5,000 cards).
void BM_DemoSearchPerKeystroke(benchmark::State &state)
{
    DemoStudentsPage &p = demoPage();
    const QString name = p.page->cards()->get(p.page->cards()->count() / 2, "name").toString();
    const QString typed = name.left(std::min<qsizetype>(name.size(), 8));
    std::vector<QString> steps;
    for (qsizetype i = 1; i <= typed.size(); ++i)
        steps.push_back(typed.left(i));
    for (qsizetype i = typed.size() - 1; i >= 0; --i)
        steps.push_back(typed.left(i));
    std::size_t n = 0;
    for (auto _ : state) {
        p.page->setSearch(steps[n++ % steps.size()]);
        benchmark::DoNotOptimize(p.page->cards()->count());
    }
    p.page->setSearch(QString());
}
BENCHMARK(BM_DemoSearchPerKeystroke)->Unit(benchmark::kMillisecond);

// The page after a change of the document's students: the index and all 5,000 cards.
void BM_DemoPageAfterChange(benchmark::State &state)
{
    DemoStudentsPage &p = demoPage();
    const AccountDocument doc = p.session->document();
    const qint64 id = record::id(doc.list(RecordList::Students)[0]);
    bool there = false;
    for (auto _ : state) {
        p.session->update(there ? doc : doc.setRecordFields(RecordList::Students, id, {{QStringLiteral("note"), json::Value(QStringLiteral("позвонить"))}}));
        there = !there;
        benchmark::DoNotOptimize(p.page->cards()->count());
    }
}
BENCHMARK(BM_DemoPageAfterChange)->Unit(benchmark::kMillisecond);

// Writes a real .xlsx file with a header and the given number of rows, and returns its bytes. The
// folder is deleted when dir goes out of scope, so the contents must be read before returning.
QByteArray workbookWithRows(int rows)
{
    QTemporaryDir dir;
    // The workbook library takes a plain char path, hence the encoded name; it is decoded again
    // for QFile below.
    const QByteArray path = QFile::encodeName(dir.filePath("big.xlsx"));
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *ws = workbook_add_worksheet(book, "Ученики");
    const char *headers[] = {"Имя", "Телефон", "Баланс", "Цена урока", "Предмет", "Заметка"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headers[c], nullptr);
    // Row 0 holds the headers, so data starts at row 1. Names and phones differ on every row: row
    // 10 gets +79991000010 and a balance of 0.
    for (int r = 1; r <= rows; ++r) {
        const QByteArray name = "Ученик номер " + QByteArray::number(r);
        const QByteArray phone = "+7999" + QByteArray::number(1000000 + r);
        worksheet_write_string(ws, lxw_row_t(r), 0, name.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, phone.constData(), nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 2, r % 10, nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 3, 1500, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 4, "Математика", nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 5, "Подготовка к ЕГЭ", nullptr);
    }
    // The file is written out only by this call, which also frees the book and its sheet, so it
    // has to come before the reading and nothing may use them afterwards.
    workbook_close(book);
    QFile f(QFile::decodeName(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void BM_OpenXlsx10kRows(benchmark::State &state)
{
    // Static because the library may call this function several times while it settles on an
    // iteration count; the workbook is then written only once.
    static const QByteArray bytes = workbookWithRows(10000);
    for (auto _ : state) {
        const auto opened = studentimport::openFile(studio(), bytes);
        // Guards against timing a failed or partial read. The expected 10000 leaves out the header
        // row and must match the number passed to workbookWithRows() above.
        if (!opened.preview || opened.preview->sheet.rows.size() != 10000)
            state.SkipWithError("workbook not read");
    }
}
BENCHMARK(BM_OpenXlsx10kRows)->Unit(benchmark::kMillisecond);

} // namespace
