// Teaching records on the large demo studio (5,000 students, 100,000 lessons): the
// schedule list, a calendar week, one student's journal, the groups and rooms pages, a
// 52-week series with its weekly check, and the list after one lesson is marked held.
// Each is meant to stay under a frame (16 ms). The pages read lessons through one index
// made once per document and kept across changes; its own cost is measured apart.

#include "records/calendar/calendar.h"
#include "records/groups/groups.h"
#include "records/journal/journal.h"
#include "records/rooms/rooms.h"
#include "records/schedule/schedule.h"
#include "records/schedule/schedulepagemodel.h"
#include "server/demo.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

const QDate kToday(2025, 3, 12);

const AccountDocument &studio()
{
    // Read from its text, as the program reads a document from the service.
    static const AccountDocument doc = AccountDocument::fromServiceReply(*json::parse(
        json::stringify(kavri::server::demo::generateStudio(kavri::server::demo::Size::Large, 1, kToday))));
    return doc;
}

// The student with the most held lessons, for a journal that has something to show.
qint64 busiestStudent()
{
    static const qint64 id = [] {
        QHash<qint64, int> held;
        for (const Lesson &l : studio().lessons()) {
            if (l.status == QLatin1StringView("done"))
                ++held[l.studentId];
        }
        qint64 best = 0;
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            if (it.key() != 0 && (best == 0 || it.value() > held.value(best)))
                best = it.key();
        }
        return best;
    }();
    return id;
}

void ScheduleList(benchmark::State &state)
{
    const AccountDocument &doc = studio();
    for (auto _ : state) {
        schedule::Listing list(doc);
        benchmark::DoNotOptimize(list.size());
        // What a screen of rows asks for.
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(list.row(i));
    }
    state.counters["lessons"] = double(doc.list(RecordList::Lessons).size());
}
BENCHMARK(ScheduleList)->Unit(benchmark::kMillisecond);

// What the pages above share: the lessons index read from the records, once per opened
// document, and made again from the last one after one lesson is held.
void LessonIndexOfTheStudio(benchmark::State &state)
{
    const json::Value &lessons = studio().member(u"lessons");
    for (auto _ : state)
        benchmark::DoNotOptimize(schedule::LessonIndex(lessons).order().data());
}
BENCHMARK(LessonIndexOfTheStudio)->Unit(benchmark::kMillisecond);

void LessonIndexAfterHeld(benchmark::State &state)
{
    const AccountDocument &doc = studio();
    const schedule::LessonIndex before(doc.member(u"lessons"));
    const auto next = schedule::setStatus(doc, record::id(doc.list(RecordList::Lessons)[50000]), schedule::kDone);
    for (auto _ : state)
        benchmark::DoNotOptimize(schedule::LessonIndex(next->member(u"lessons"), before).order().data());
}
BENCHMARK(LessonIndexAfterHeld)->Unit(benchmark::kMillisecond);

void ScheduleListAfterHeld(benchmark::State &state)
{
    const AccountDocument &doc = studio();
    const schedule::Listing before(doc);
    qint64 scheduled = 0;
    for (const json::Value &l : doc.list(RecordList::Lessons)) {
        if (l["status"].toString() == QLatin1StringView("scheduled")) {
            scheduled = record::id(l);
            break;
        }
    }
    for (auto _ : state) {
        const auto next = schedule::setStatus(doc, scheduled, schedule::kDone);
        schedule::Listing after(*next, before);
        benchmark::DoNotOptimize(after.size());
    }
}
BENCHMARK(ScheduleListAfterHeld)->Unit(benchmark::kMillisecond);

// The page's list model as a view gets it: the order, the ids, and a screen of rows.
void ScheduleRowsModel(benchmark::State &state)
{
    const AccountDocument &doc = studio();
    for (auto _ : state) {
        LazyRowsModel rows(schedule::rowRoleNames());
        rows.setSource(schedule::listSource(doc, nullptr));
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(rows.get(i, "detail"));
    }
}
BENCHMARK(ScheduleRowsModel)->Unit(benchmark::kMillisecond);

// The list model following a change: one lesson held (and its student's package), or a
// 52-week series sorted in.
void ScheduleRowsModelFollows(benchmark::State &state, bool series)
{
    const AccountDocument &doc = studio();
    AccountDocument changed;
    if (series) {
        schedule::Form form;
        form.who = record::id(doc.list(RecordList::Students)[0]);
        form.date = kToday.toString(Qt::ISODate);
        form.repeat = 52;
        changed = schedule::buildSeries(doc, form).document;
    } else {
        for (const json::Value &l : doc.list(RecordList::Lessons)) {
            if (l["status"].toString() == QLatin1StringView("scheduled")) {
                changed = *schedule::setStatus(doc, record::id(l), schedule::kDone);
                break;
            }
        }
    }
    LazyRowsModel rows(schedule::rowRoleNames());
    auto source = schedule::listSource(doc, nullptr);
    rows.setSource(source);
    bool there = false;
    for (auto _ : state) {
        // Back and forth: each step is the change or its undoing.
        source = schedule::listSource(there ? doc : changed, source.get());
        rows.setSource(source);
        there = !there;
        benchmark::DoNotOptimize(rows.count());
    }
}
BENCHMARK_CAPTURE(ScheduleRowsModelFollows, held, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScheduleRowsModelFollows, series, true)->Unit(benchmark::kMillisecond);

void CalendarWeek(benchmark::State &state)
{
    const AccountDocument &doc = studio();
    int events = 0;
    for (auto _ : state) {
        const calendar::Week week = calendar::derive(doc, kToday, 0, calendar::kAllRooms);
        events = week.eventCount();
        benchmark::DoNotOptimize(events);
    }
    state.counters["events"] = events;
}
BENCHMARK(CalendarWeek)->Unit(benchmark::kMillisecond);

// The places only, as the page takes them: every room, and one room.
void CalendarLayout(benchmark::State &state)
{
    const AccountDocument &doc = studio();
    const qint64 filter = state.range(0) ? record::id(doc.list(RecordList::Rooms).front()) : calendar::kAllRooms;
    for (auto _ : state) {
        const calendar::Layout placed = calendar::layout(doc, kToday, 0, filter);
        benchmark::DoNotOptimize(placed.cells[0][0].size());
    }
}
BENCHMARK(CalendarLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void JournalOfOneStudent(benchmark::State &state)
{
    const AccountDocument &doc = studio();
    const qint64 id = busiestStudent();
    std::size_t held = 0;
    for (auto _ : state) {
        const journal::PageView view = journal::derive(doc, id);
        held = view.entries.size();
        benchmark::DoNotOptimize(view.cards.data());
        benchmark::DoNotOptimize(journal::parentReport(doc, id, QStringLiteral("2025-03")));
    }
    state.counters["held"] = double(held);
}
BENCHMARK(JournalOfOneStudent)->Unit(benchmark::kMillisecond);

void GroupsPage(benchmark::State &state)
{
    const AccountDocument &doc = studio();
    for (auto _ : state)
        benchmark::DoNotOptimize(groups::derive(doc));
}
BENCHMARK(GroupsPage)->Unit(benchmark::kMillisecond);

void RoomsPage(benchmark::State &state)
{
    const AccountDocument &doc = studio();
    for (auto _ : state)
        benchmark::DoNotOptimize(rooms::rows(doc));
}
BENCHMARK(RoomsPage)->Unit(benchmark::kMillisecond);

// Everything an add does before the request leaves: the local first-date check, then
// (once the reply is in) the weekly check of 52 weeks and the lessons built.
void AddSeries52Weeks(benchmark::State &state)
{
    const AccountDocument &doc = studio();
    schedule::Form form;
    form.who = record::id(doc.list(RecordList::Students)[0]);
    form.room = record::id(doc.list(RecordList::Rooms)[0]);
    form.date = kToday.toString(Qt::ISODate);
    form.time = QStringLiteral("07:00");   // free in every week
    form.repeat = 52;
    for (auto _ : state) {
        benchmark::DoNotOptimize(schedule::firstDateConflict(doc, form));
        const schedule::Series s = schedule::buildSeries(doc, form);
        if (s.outcome != schedule::Series::Outcome::Built)
            state.SkipWithError("the series was not built");
        benchmark::DoNotOptimize(s.document.root());
    }
}
BENCHMARK(AddSeries52Weeks)->Unit(benchmark::kMillisecond);

} // namespace
