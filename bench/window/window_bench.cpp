// What a tutor waits for in the real window, small demo studio against the large one: each
// main action is sent as a mouse or key event, and timed to the first frame that shows its
// result and to the last frame before the window comes to rest (animations included).
//
//   window_bench [--runs N] [--only SECTIONS]   the table: median over N runs (3) of each studio
//   window_bench --child SIZE [--reps N]         one run on one studio: "action first last" in ms
//
// SECTIONS: pages,calendar,students,schedule,leads,finance,journal (all by default).
//
// Each run is a fresh process (the studio's own memory and caches), small and large taken
// alternately. The window runs on the platform in QT_QPA_PLATFORM (offscreen when unset);
// the figures that count are taken under Xvfb (a real X window, as scripts/bench does).
// "First frame with the result" is the first frame synchronised after the result held:
// the check runs after the window's polish (delegates made, positioners laid out), just
// before the scene is handed to the renderer. With WINDOW_BENCH_DEBUG set, a child also
// tells how long the input itself took and how many calendar lessons were made.

#include "host/app/options.h"
#include "host/app/program.h"
#include "host/app/selftest.h"
#include "host/platform/log.h"
#include "host/startup.h"
#include "service/freedmemory.h"
#include "shell/root/pages.h"
#include "shell/root/root.h"
#include "tests/support/programwindow.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <vector>

namespace {

// One executable plays two parts: a parent that starts itself again as a child for each studio and
// run, and a child that opens the program's window and plays the actions on it. In the child, a
// Driver takes an input and a predicate for its result; two window signals note when the predicate
// first holds, which swap follows it and when the last swap came. The order there is settle,
// reset, arm, send, since a frame left over from the previous action would otherwise count for the
// next. Each timing leaves the child as a tab-separated line on stdout, which the parent collects
// by action name and reduces to medians.
long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

// ---- the child: one studio, every action a few times -------------------------------

class Driver {
public:
    explicit Driver(Program &program) : p(program), w(program.window())
    {
        // frameSwapped may come from the render thread.
        QObject::connect(w, &QQuickWindow::afterAnimating, w, [this] {
            // The predicate reads items and models, so it has to run on the GUI thread;
            // afterAnimating is emitted there, just before the scene is synchronised. Once held is
            // set it is not evaluated again, so a costly check such as calendarDrawn() stops
            // weighing on the later frames.
            if (armed && !held.load() && done && done()) {
                held.store(true);
                heldAt = monotonicNs();
            }
        }, Qt::DirectConnection);
        QObject::connect(w, &QQuickWindow::frameSwapped, w, [this] {
            const long long now = monotonicNs();
            lastFrame.store(now);
            // Only the first swap seen after the result held is kept. Zero means none yet, which
            // is why time() resets the value to 0 before every action.
            if (held.load() && firstFrame.load() == 0)
                firstFrame.store(now);
        }, Qt::DirectConnection);
    }

    // Without a parent item the search covers the window. Passing a page matters for names that
    // several pages share, such as addButton on both the schedule and finance pages.
    QQuickItem *item(const QString &name, QQuickItem *under = nullptr) const
    {
        return under ? find(under, name) : selftest::findItem(w, name.toUtf8().constData());
    }
    // Walks visual children, not QObject children, because delegates hang below a view's content
    // item. The search goes depth first and does not test `under` itself; hidden items match too.
    static QQuickItem *find(QQuickItem *under, const QString &name)
    {
        for (QQuickItem *child : under->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    // The first visible item in view whose name starts with `prefix`.
    QQuickItem *firstNamed(const QString &prefix, QQuickItem *under = nullptr) const
    {
        if (!under)
            under = w->contentItem();
        // isVisible() is false when an ancestor is hidden, so a hidden branch is dropped whole.
        // Unlike find(), this search tests the starting item too.
        if (!under->isVisible())
            return nullptr;
        if (under->objectName().startsWith(prefix) && under->width() > 0 && inWindow(under))
            return under;
        for (QQuickItem *child : under->childItems())
            if (QQuickItem *found = firstNamed(prefix, child))
                return found;
        return nullptr;
    }
    // An item partly in view counts, one that merely touches an edge does not: in a window 800
    // high, a top at 799 is in and a top at 800 is out. Clipping by a parent is not considered.
    bool inWindow(QQuickItem *it) const
    {
        const QRectF r = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        return r.bottom() > 0 && r.top() < w->height() && r.right() > 0 && r.left() < w->width();
    }
    // Scene coordinates are the window's coordinates, which is what the simulated mouse click
    // takes. The point may lie outside the window, so callers bring the item into view first.
    QPoint centre(QQuickItem *it) const
    {
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }

    // Lets the window come to rest: no frame for `quietMs`.
    void settle(int quietMs = 300, int maxMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        // Quiet is counted from this call, not from an old frame, so settle() takes at least
        // quietMs even when the window is already still. An animation that never ends is cut off
        // by maxMs, without any sign to the caller.
        lastFrame.store(monotonicNs());
        while (t.elapsed() < maxMs) {
            QTest::qWait(10);
            if ((monotonicNs() - lastFrame.load()) / 1'000'000 >= quietMs)
                return;
        }
    }
    bool waitFor(const std::function<bool()> &cond, int maxMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        // The condition is tested before the first wait, so one that holds already costs nothing.
        // Events run during each wait, so the state the condition reads can change.
        while (!cond()) {
            if (t.elapsed() > maxMs)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    // Sends `input`, then waits for `result` to hold in a drawn frame and for the window to
    // come to rest. Records the two times in ms from the input.
    void time(const char *action, const std::function<void()> &input, std::function<bool()> result)
    {
        settle();
        // held is cleared before firstFrame. The previous action left held true, so with the order
        // reversed a swap on the render thread could fill the zeroed firstFrame with a stale
        // frame.
        held.store(false);
        firstFrame.store(0);
        done = std::move(result);
        armed = true;
        // The clock starts after settling and arming, so neither is part of the figures. Both
        // results are distances from this moment.
        const long long t0 = monotonicNs();
        input();
        const long long returned = monotonicNs();
        // A result that holds already when the input returns shows in the next frame.
        w->update();
        QElapsedTimer t;
        t.start();
        // The poll only decides when to go on; the times themselves come from the signal handlers,
        // so the 1 ms step does not coarsen them.
        while (firstFrame.load() == 0 && t.elapsed() < 20000)
            QTest::qWait(1);
        armed = false;
        // After 20 s without a result nothing goes to stdout, so the parent has one sample fewer
        // for this action and the run continues. Clearing the predicate drops what it captured
        // from the caller.
        if (firstFrame.load() == 0) {
            std::fprintf(stderr, "window_bench: %s: the result never showed\n", action);
            done = {};
            return;
        }
        settle(300, 20000);
        const double first = double(firstFrame.load() - t0) / 1e6;
        // Each swap during settling moved lastFrame on, so this figure leaves out the 300 ms of
        // quiet that ended the wait. If an animation's last swap comes 240 ms after the input,
        // about 240 is reported although settle() returns near 540. The maximum keeps the figure
        // from falling below the first one.
        const double last = double(std::max(lastFrame.load(), firstFrame.load()) - t0) / 1e6;
        done = {};
        if (qEnvironmentVariableIsSet("WINDOW_BENCH_DEBUG")) {
            int events = 0;
            // A std::function rather than a plain lambda, because it calls itself through the
            // captured reference. It runs after both figures are taken, so the walk over the whole
            // tree does not affect them.
            std::function<void(QQuickItem *)> count = [&](QQuickItem *under) {
                for (QQuickItem *c : under->childItems()) {
                    events += c->objectName().startsWith(QLatin1String("calEvent_"));
                    count(c);
                }
            };
            count(w->contentItem());
            // The monotonic span too, to cut a profile's samples (perf record -k CLOCK_MONOTONIC).
            std::fprintf(stderr, "%s: input handled %.1f, result held %.1f, drawn %.1f ms; %d lessons made; span %lld %lld\n",
                         action, double(returned - t0) / 1e6, double(heldAt - t0) / 1e6, first, events, t0,
                         firstFrame.load());
        }
        // runOnce() accepts only lines with exactly three tab-separated fields. Action names
        // contain spaces, so they must never contain a tab; a line reads, for example, "open
        // students", 18.25, 240.00.
        std::printf("%s\t%.2f\t%.2f\n", action, first, last);
        std::fflush(stdout);
    }

    void bringIntoView(QQuickItem *it) const { programwindow::bringIntoView(it); }
    void click(QQuickItem *it) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, centre(it)); }
    void key(Qt::Key k) { QTest::keyClick(w, k); }
    // Sends key events that carry the text with key code 0, so Cyrillic letters need no matching
    // Qt::Key. The window passes them to the item with active focus, so the field must be clicked
    // first. sendEvent() delivers at once: when this returns, every letter has been handled.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &release);
        }
    }

    Program &p;
    QQuickWindow *w;
    // The predicate of the action being timed, empty between actions. Like armed and heldAt it is
    // used on the GUI thread only, hence no atomics for these three.
    std::function<bool()> done;
    bool armed = false;
    long long heldAt = 0;
    // This and the two frame times cross between the GUI thread and the thread that emits
    // frameSwapped, so they must stay atomic.
    std::atomic<bool> held{false};
    std::atomic<long long> firstFrame{0};
    std::atomic<long long> lastFrame{0};
};

// Maps the name used in navigation to the objectName of the page's item. The two do not always
// follow one pattern (dash gives todayPage), and pageShown() looks names up with at(), which
// throws for a missing one, so a newly timed page needs an entry here.
const std::map<QString, QString> kPageItems = {
    {"dash", "todayPage"},       {"students", "studentsPage"}, {"schedule", "schedulePage"},
    {"calendar", "calendarPage"}, {"journal", "journalPage"},   {"reports", "reportsPage"},
    {"groups", "groupsPage"},     {"rooms", "roomsPage"},       {"leads", "leadsPage"},
    {"finance", "financePage"},   {"teachers", "teachersPage"}, {"settings", "settingsPage"},
};

// Gives -1 for null or for an object that is not an item model. A check for growth against a count
// taken the same way then stays false, since -1 is not greater than -1.
int rowCount(QObject *model)
{
    auto *m = qobject_cast<QAbstractItemModel *>(model);
    return m ? m->rowCount() : -1;
}

// The calendar shows its week once every cell in view holds the lessons that fall in view:
// all of its own, or as many as reach the bottom of the window.
bool calendarDrawn(Driver &d, QQuickItem *page)
{
    auto *list = page->property("contentItem").value<QQuickItem *>();
    if (!list)
        return false;
    const qreal bottom = d.w->height();
    int cellsInView = 0;
    for (QQuickItem *row : list->childItems()) {
        // A list may hold rows outside the view or keep hidden ones for reuse; those may be
        // incomplete without the user seeing it, so they are not checked.
        if (!row->objectName().startsWith(QLatin1String("calRow_")) || !row->isVisible() || !d.inWindow(row))
            continue;
        for (int c = 0; c < 7; ++c) {
            // The row's key is what follows the seven characters of "calRow_": in calRow_3 the
            // cells sought are calCell_0_3 to calCell_6_3. One missing cell means the row is still
            // being built.
            QQuickItem *cell = Driver::find(row, QStringLiteral("calCell_%1_%2").arg(c).arg(row->objectName().mid(7)));
            if (!cell)
                return false;
            ++cellsInView;
            const int wanted = int(cell->property("handles").toList().size());
            int made = 0;
            qreal reach = 0;
            std::function<void(QQuickItem *)> count = [&](QQuickItem *under) {
                for (QQuickItem *child : under->childItems()) {
                    if (child->objectName().startsWith(QLatin1String("calEvent_"))) {
                        // Hidden or zero-height lessons are not counted as made. The walk does not
                        // go below a lesson, so nothing inside one is counted twice.
                        if (child->isVisible() && child->height() > 0) {
                            ++made;
                            reach = std::max(reach, child->mapRectToScene(QRectF(0, 0, 1, child->height())).bottom());
                        }
                    } else {
                        count(child);
                    }
                }
            };
            count(cell);
            // Both conditions must fail the cell. With 12 lessons wanted and 5 made in a window
            // 800 high, a lowest edge at 820 passes, as the rest would lie out of view; a lowest
            // edge at 610 means lessons are still missing.
            if (made < wanted && reach < bottom)
                return false;
        }
    }
    // With no cell in view the loop finds nothing wrong, so without this test an empty calendar
    // would pass as drawn.
    return cellsInView > 0;
}

// A page is shown when its item is in place and, for a list page, its first rows are made.
bool pageShown(Driver &d, const QString &page)
{
    QQuickItem *it = d.item(kPageItems.at(page));
    if (!it || !it->isVisible() || it->width() <= 0)
        return false;
    if (page == QLatin1String("calendar"))
        return calendarDrawn(d, it);
    // The class is matched by name because Qt Quick's list view class is not public API. An empty
    // list, or a page that is not a list view, counts as shown as soon as it is visible and has a
    // width.
    if (it->inherits("QQuickListView") && it->property("count").toInt() > 0) {
        QQuickItem *first = nullptr;
        QMetaObject::invokeMethod(it, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
        // A missing first row counts against the page only at the top of the list. Further down,
        // the view may rightly have released it.
        if (!first && it->property("contentY").toReal() <= 0)
            return false;
    }
    return true;
}

void openPage(Driver &d, const QString &page)
{
    QQuickItem *nav = d.item(QStringLiteral("nav-") + page);
    if (!nav) {
        std::fprintf(stderr, "window_bench: no navigation entry for %s\n", qPrintable(page));
        return;
    }
    const QByteArray action = "open " + page.toUtf8();
    d.time(action.constData(), [&] { d.click(nav); }, [&d, page] { return pageShown(d, page); });
}

// Opens a drop-down by a click (untimed) and picks the entry `steps` below the current one
// with the keyboard: the Return is what is timed.
void chooseTimed(Driver &d, const char *action, QQuickItem *select, int steps, const std::function<bool()> &result)
{
    d.settle();
    d.click(select);
    auto *popup = select->property("popup").value<QObject *>();
    // Keys sent before the popup is open could go elsewhere, so its opened property is awaited.
    // The outcome is not checked: after 5 s the keys are sent anyway.
    d.waitFor([popup] { return popup && popup->property("opened").toBool(); }, 5000);
    d.settle();
    // The sign gives the direction: 1 presses Down once, -3 presses Up three times. These moves
    // are untimed.
    for (int i = 0; i < std::abs(steps); ++i)
        d.key(steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    d.time(action, [&] { d.key(Qt::Key_Return); }, result);
}

// Sections run: all, or those named in --only (a comma-separated list).
QStringList gSections;
bool section(const char *name) { return gSections.isEmpty() || gSections.contains(QLatin1String(name)); }

// Each section opens its own page first, so any selection in --only works alone. Edits stay in the
// studio: later sections and rounds run on data that earlier ones changed. `rep` varies the search
// letter and the time of the new series.
void runActions(Driver &d, int rep)
{
    // Every page from the navigation.
    if (section("pages"))
    for (const QString page : {"dash", "students", "schedule", "calendar", "journal", "reports", "groups", "rooms",
                               "leads", "finance"})
        openPage(d, page);

    // The calendar: weeks forth and back, and a room.
    if (section("calendar")) {
    openPage(d, "calendar");
    QQuickItem *calPage = d.item("calendarPage");
    QObject *cal = calPage->findChild<QObject *>("calendarModel");
    for (const char *button : {"nextWeek", "previousWeek"}) {
        QQuickItem *b = d.item(button, calPage);
        // Only nextWeek starts with 'n', so it adds 1 and previousWeek takes 1 away. The target is
        // read before each click, and the pair ends on the week it began with.
        const int want = cal->property("weekOffset").toInt() + (button[0] == 'n' ? 1 : -1);
        d.time("calendar: switch week", [&] { d.click(b); }, [&d, cal, calPage, want] {
            return cal->property("weekOffset").toInt() == want && calendarDrawn(d, calPage);
        });
    }
    {
        QQuickItem *rooms = d.item("roomFilter", calPage);
        // From room index 3 the choice goes three up to 0 and is the only one timed. From 0 it
        // goes one down to 1, and the second choice below brings it back, so either way the
        // section ends on all rooms.
        const bool back = cal->property("roomIndex").toInt() > 0;
        const int want = back ? 0 : 1;
        chooseTimed(d, "calendar: choose room", rooms, back ? -cal->property("roomIndex").toInt() : 1,
                    [&d, cal, calPage, want] {
                        return cal->property("roomIndex").toInt() == want && calendarDrawn(d, calPage);
                    });
        // Back to all rooms for the next round.
        if (!back)
            chooseTimed(d, "calendar: choose room", rooms, -1, [&d, cal, calPage] {
                return cal->property("roomIndex").toInt() == 0 && calendarDrawn(d, calPage);
            });
    }

    }

    // Students: sort, filter, the editor.
    if (section("students")) {
    openPage(d, "students");
    QQuickItem *studentsPage = d.item("studentsPage");
    QObject *students = studentsPage->findChild<QObject *>("studentsModel");
    for (const char *key : {"balance", "name"}) {
        QQuickItem *chip = d.item(QStringLiteral("sort_") + QLatin1String(key), studentsPage);
        d.time("students: sort", [&] { d.click(chip); }, [&d, students, key] {
            return students->property("sortKey").toString() == QLatin1String(key) && pageShown(d, "students");
        });
    }
    {
        QQuickItem *field = d.item("searchField", studentsPage);
        d.click(field);
        // Round 0 types one letter and round 1 the other, so consecutive rounds filter
        // differently. It must stay a single letter, because one Backspace has to empty the field
        // again.
        const QString letters = rep % 2 ? QStringLiteral("е") : QStringLiteral("а");
        d.time("students: filter (a letter)", [&] { d.type(letters); }, [&d, students, letters] {
            return students->property("search").toString() == letters && pageShown(d, "students");
        });
        d.time("students: filter (cleared)", [&] { d.key(Qt::Key_Backspace); }, [&d, students] {
            return students->property("search").toString().isEmpty() && pageShown(d, "students");
        });
    }
    {
        d.settle();
        // Looks for a name in view, since the click needs a point inside the window. Opacity above
        // 0 is enough for the result, so the first figure marks the editor's appearance and the
        // settled one the end of any fade.
        QQuickItem *name = d.firstNamed("cardName", studentsPage);
        d.time("students: open editor", [&] { d.click(name); }, [&d, students] {
            QQuickItem *e = d.item("studentEditor");
            return students->property("editorOpen").toBool() && e && e->isVisible() && e->opacity() > 0;
        });
        d.settle();
        QQuickItem *note = d.item("editorNote");
        if (note) {
            d.bringIntoView(note);
            d.settle();
            d.click(note);
            d.key(Qt::Key_End);
            // Adds one more character each round, so the save has a changed note to deal with.
            d.type(QStringLiteral("!"));
        }
        QQuickItem *save = d.item("editorSave");
        d.bringIntoView(save);
        // The result is the editor closing; how soon the list shows the new note is not part of
        // the first figure.
        d.time("students: save editor", [&] { d.click(save); },
               [students] { return !students->property("editorOpen").toBool(); });
    }

    }

    // The schedule: a lesson held, a weekly series.
    if (section("schedule")) {
    openPage(d, "schedule");
    QQuickItem *schedulePage = d.item("schedulePage");
    QObject *schedule = schedulePage->findChild<QObject *>("scheduleModel");
    {
        QQuickItem *held = nullptr;
        // A lesson still to mark in view (the list starts with what is ahead).
        std::function<QQuickItem *(QQuickItem *)> look = [&](QQuickItem *under) -> QQuickItem * {
            for (QQuickItem *child : under->childItems()) {
                if (child->objectName().startsWith(QLatin1String("held_")) && child->isVisible()
                    && child->isEnabled() && child->width() > 0 && d.inWindow(child))
                    return child;
                if (QQuickItem *f = look(child))
                    return f;
            }
            return nullptr;
        };
        d.settle();
        // Scrolled down as a user would, until a lesson still to mark is in view.
        for (int step = 0; step < 400 && !(held = look(schedulePage)); ++step) {
            // Moves 300 pixels a step for at most 400 steps, 120,000 pixels in all. The short wait
            // lets the list create the rows that came into view before they are searched.
            const qreal y = schedulePage->property("contentY").toReal();
            schedulePage->setProperty("contentY", y + 300);
            QTest::qWait(20);
            if (schedulePage->property("atYEnd").toBool() && step > 0 && !look(schedulePage))
                break;
        }
        d.settle();
        // Searched again after settling, because the list may have moved, reused or destroyed the
        // delegate found while scrolling.
        held = look(schedulePage);
        if (held) {
            const QString id = held->objectName().mid(5);
            // Marking the lesson can make the list rebuild the row. The QPointer then turns null
            // and the predicate stays false instead of reading a destroyed item.
            QPointer<QQuickItem> status = d.item(QStringLiteral("status_") + id, schedulePage);
            const QString before = status ? status->property("text").toString() : QString();
            d.time("schedule: mark held", [&] { d.click(held); }, [status, before] {
                return status && status->property("text").toString() != before;
            });
        } else {
            std::fprintf(stderr, "window_bench: no lesson to mark held\n");
        }
    }
    {
        // A list view's content need not start at 0, so the top is taken from originY. The fields
        // below are clicked by position and have to be in view.
        schedulePage->setProperty("contentY", schedulePage->property("originY"));
        d.settle();
        // The first student in the list.
        QQuickItem *who = d.item("whoSelect", schedulePage);
        // Needed only while no student is chosen (index 0 or less). Later rounds keep the choice
        // and skip this.
        if (schedule->property("whoIndex").toInt() < 1) {
            d.click(who);
            d.settle();
            d.key(Qt::Key_Down);
            d.key(Qt::Key_Return);
            d.settle();
        }
        QQuickItem *date = d.item("dateField", schedulePage);
        d.click(date);
        // Selects what the field holds, so the typed text replaces it instead of being added to
        // it. The other two fields are treated the same way.
        QTest::keyClick(d.w, Qt::Key_A, Qt::ControlModifier);
        d.type(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        QQuickItem *repeat = d.item("repeatField", schedulePage);
        d.click(repeat);
        QTest::keyClick(d.w, Qt::Key_A, Qt::ControlModifier);
        d.type(QStringLiteral("4"));
        // Later each round: no clash with the series added before.
        QQuickItem *time = d.item("timeField", schedulePage);
        d.click(time);
        QTest::keyClick(d.w, Qt::Key_A, Qt::ControlModifier);
        // Round 0 gives 06:30 and round 1 gives 07:30. The hour stays a real one up to round 17,
        // 23:30, which bounds a useful --reps.
        d.type(QStringLiteral("%1:30").arg(6 + rep, 2, 10, QLatin1Char('0')));
        auto *lessons = schedule->property("lessons").value<QObject *>();
        const int before = rowCount(lessons);
        QQuickItem *add = d.item("addButton", schedulePage);
        d.time("schedule: add weekly series", [&] { d.click(add); },
               [lessons, before] { return rowCount(lessons) > before; });
    }

    }

    // Leads: a lead moved to another stage from its card's dialog.
    if (section("leads")) {
    openPage(d, "leads");
        QQuickItem *leadsPage = d.item("leadsPage");
        QObject *leads = leadsPage->findChild<QObject *>("leadsModel");
        d.settle();
        QQuickItem *card = d.firstNamed("leadCard_", leadsPage);
        if (card) {
            d.click(card);
            d.waitFor([leads] { return leads->property("dialogOpen").toBool(); }, 5000);
            d.settle();
            const QString stage = leads->property("dialogStage").toString();
            const QVariantList stages = leads->property("stages").toList();
            QString other;
            // Takes the first stage that is not the current one: with A, B, C, a lead in A goes to
            // B and a lead in B or C goes to A. With no other stage the name stays empty, no
            // button is expected to match and the move is skipped.
            for (const QVariant &s : stages) {
                const QString key = s.toMap().value("key").toString();
                if (key != stage) {
                    other = key;
                    break;
                }
            }
            QQuickItem *button = d.item(QStringLiteral("stage_") + other);
            if (button)
                d.time("leads: move a lead", [&] { d.click(button); },
                       [leads, other] { return leads->property("dialogStage").toString() == other; });
            if (QQuickItem *close = d.item("closeLeadButton"))
                d.click(close);
            // Waits for the dialog to go, so that it does not cover what the next section clicks.
            d.waitFor([leads] { return !leads->property("dialogOpen").toBool(); }, 5000);
        }
    }

    // Finance: a transaction added.
    if (section("finance")) {
    openPage(d, "finance");
        QQuickItem *financePage = d.item("financePage");
        QObject *finance = financePage->findChild<QObject *>("financeModel");
        auto *rows = finance->property("rows").value<QObject *>();
        QQuickItem *amount = d.item("amountField", financePage);
        d.click(amount);
        d.type(QStringLiteral("100"));
        const int before = rowCount(rows);
        QQuickItem *add = d.item("addButton", financePage);
        d.time("finance: add transaction", [&] { d.click(add); },
               [rows, before] { return rowCount(rows) > before; });
    }

    // The journal: another student.
    if (section("journal")) {
    openPage(d, "journal");
        QQuickItem *journalPage = d.item("journalPage");
        QObject *journal = journalPage->findChild<QObject *>("journalModel");
        const int from = journal->property("studentIndex").toInt();
        // The index is read afresh each round, so every round moves one student further down the
        // list.
        const int want = from + 1;
        chooseTimed(d, "journal: choose student", d.item("studentChoice", journalPage), 1,
                    [&d, journal, want] {
                        return journal->property("studentIndex").toInt() == want && pageShown(d, "journal");
                    });
    }
}

int runChild(int argc, char **argv, const QString &size, int reps)
{
    // As kavri-crm's main() does.
    Program::boundRendererThreads();
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kavri.*.info=false\nkavri.*.debug=false"));
    diaglog::install(QString());
    QString error;
    const std::optional<AppConfig> config = buildAppConfig(&error);
    if (!config) {
        std::fprintf(stderr, "window_bench: %s\n", qPrintable(error));
        return 1;
    }
    // The program gets this made-up command line, not the child's own arguments. The fixed 1200 by
    // 800 size matters: how many rows and calendar cells are in view, and so the work per frame,
    // depends on it.
    const QStringList args = {QStringLiteral("kavri-crm"), QStringLiteral("--demo"), size,
                              QStringLiteral("--page"), QStringLiteral("students"),
                              QStringLiteral("--nav"), QStringLiteral("left"),
                              QStringLiteral("--width"), QStringLiteral("1200"),
                              QStringLiteral("--height"), QStringLiteral("800")};
    Program program;
    int exitCode = 0;
    if (!program.start(*config, parseOptions(args, pageIds()), args, &error, &exitCode)) {
        std::fprintf(stderr, "window_bench: %s\n", qPrintable(error));
        // A failed start that left the exit code at 0 still returns 1, because the parent
        // recognises a failed run by a non-zero code.
        return exitCode ? exitCode : 1;
    }
    QQuickWindow *w = program.window();
    w->requestActivate();
    Driver d(program);
    // Allows two minutes for the studio to load. Loading and the first drawing end before any
    // action is timed.
    if (!d.waitFor([&] { return program.root().view() == QLatin1String("desktop") && pageShown(d, "students"); },
                   120000)) {
        std::fprintf(stderr, "window_bench: the window never showed the studio\n");
        return 1;
    }
    d.settle(500);
    for (int rep = 0; rep < reps; ++rep)
        runActions(d, rep);
    if (program.qmlWarnings() > 0)
        std::fprintf(stderr, "window_bench: %d QML warnings\n", program.qmlWarnings());
    w->close();
    program.finish();
    return 0;
}

// ---- the parent: both studios, the table ------------------------------------------

double median(std::vector<double> xs)
{
    // Sorts its own copy, so the samples keep their order. An even count gives the upper middle
    // value, not the mean: 10, 20, 30, 40 gives 30.
    std::sort(xs.begin(), xs.end());
    return xs.empty() ? 0 : xs[xs.size() / 2];
}

// Samples are pooled by action name over rounds and runs. "open students" is timed by two
// sections, so 3 runs of 2 rounds give 12 samples when all sections run and none times out. Entry
// i of first and of last come from the same line.
struct Figures {
    std::vector<QString> order;                     // actions as first seen
    std::map<QString, std::vector<double>> first, last;
};

bool runOnce(const QString &self, const QString &size, const QString &home, Figures *into)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // With these removed, the XDG folders fall back to defaults below HOME, which is set to the
    // temporary folder. The child therefore neither reads nor changes the settings and data of
    // whoever runs the bench.
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    // The child's stderr goes straight to the terminal, so stdout holds little besides the figures
    // to be parsed.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args = {QStringLiteral("--child"), size};
    if (!gSections.isEmpty())
        args << QStringLiteral("--only") << gSections.join(QLatin1Char(','));
    p.start(self, args);
    // Covers a child that did not start, ran over ten minutes or returned an error. Its figures
    // are dropped as a whole, including those printed before the failure.
    if (!p.waitForFinished(600'000) || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 3)
            continue;
        const QString action = QString::fromUtf8(f[0]);
        // Tested before the insertions below, since operator[] creates the key and the action
        // would then never be entered in the order.
        if (!into->first.count(action))
            into->order.push_back(action);
        into->first[action].push_back(f[1].toDouble());
        into->last[action].push_back(f[2].toDouble());
    }
    return true;
}

int runParent(int argc, char **argv, int runs)
{
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir home;
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    // The XDG rules ask for a runtime folder that only its owner can access.
    QFile::setPermissions(home.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Figures small, large;
    for (int i = 0; i < runs; ++i) {
        // If the small run fails, the large one is not started. Either failure ends the bench
        // without a table.
        if (!runOnce(self, QStringLiteral("small"), home.path(), &small)
            || !runOnce(self, QStringLiteral("large"), home.path(), &large)) {
            std::fprintf(stderr, "window_bench: a run failed\n");
            return 1;
        }
    }
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    std::printf("the window, input to frame, ms, median of %d runs (%s)\n", runs, qPrintable(platform));
    std::printf("%-30s %9s %9s %7s  %9s %9s %7s\n", "action", "small", "large", "ratio", "settled", "settled",
                "ratio");
    std::printf("%-30s %9s %9s %7s  %9s %9s %7s\n", "", "result", "result", "", "small", "large", "");
    for (const QString &action : small.order) {
        // An action that gave no sample in one of the studios has nothing to compare, so its row
        // is left out.
        if (!large.first.count(action))
            continue;
        const double fs = median(small.first[action]), fl = median(large.first[action]);
        const double ls = median(small.last[action]), ll = median(large.last[action]);
        // Marks a row when the large studio takes over 100 ms or over a quarter longer than the
        // small one. 20 against 26 is marked (the limit is 25), and so is 90 against 104, by the
        // first rule alone. Only the first-frame figures decide, not the settled ones.
        const bool over = fl > 100 || fl > 1.25 * fs;
        std::printf("%-30s %9.1f %9.1f %7.2f  %9.1f %9.1f %7.2f%s\n", qPrintable(action), fs, fl, fl / fs, ls, ll,
                    ll / ls, over ? "  over" : "");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    freedmemory::keepUntilGivenBack();
    int runs = 3;
    int reps = 2;
    QString child;
    // Arguments are read in pairs: an unknown option is skipped with its value, and a last option
    // without a value is ignored. Text that is not a number becomes 0 in atoi() and is raised to
    // 1. --runs has effect only in the parent and --reps only in the child, and the parent does
    // not pass --reps on, so its children do 2 rounds.
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray a = argv[i];
        if (a == "--child")
            child = QString::fromLocal8Bit(argv[i + 1]);
        else if (a == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--reps")
            reps = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--only")
            gSections = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(','));
    }
    if (!child.isEmpty())
        return runChild(argc, argv, child, reps);
    return runParent(argc, argv, runs);
}
