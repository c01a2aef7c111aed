/*
 * Plays the user against the real window: it raises a message, four questions and two file
 * choosers through DialogHost, then answers them with key and mouse events it makes itself.
 * Nothing here runs on a second thread, so the interface moves on while waitUntil and click pump
 * the event loop. The dialogs come one after another, and each has to be gone before the next is
 * raised, because DialogHost shows just the front of its queue. Problems are gathered as text and
 * the run goes on, except that a missing window ends it at once.
 */
#include "host/app/selftest.h"

#include "host/app/program.h"
#include "host/platform/dialogs.h"
#include "host/platform/log.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWidget>

#include <functional>
#include <optional>

namespace selftest {
namespace {

// The self-test is the one place that waits in a loop: it plays the user.
bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    // The condition is tested before any event is handled, so one that already holds returns at
    // once. The limit is checked between rounds; a slow event handler can stretch the wait past
    // `ms`.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void click(QQuickWindow *w, QQuickItem *item)
{
    // The box slides in: press where the item has come to rest.
    auto centre = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    QPointF p = centre();
    // Samples the centre at least 30 ms apart and stops when two samples agree: y of 300, 320, 320
    // ends in the second round. After 100 rounds, about 3 seconds, it clicks at the last place
    // seen even if the item still moves.
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (centre() == p)
            break;
        p = centre();
    }
    const QPointF g = w->mapToGlobal(p.toPoint());
    // The last two button arguments are the one that changed and those held after the event. So
    // the left button is among the held ones for the press, and none is for the release.
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

void key(QQuickWindow *w, int k)
{
    // Sent straight to the window, which passes it to the item with focus; a dialog that did not
    // take the focus would miss it. sendEvent returns after delivery, but what the key sets off
    // may need more turns of the event loop.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

// Depth first: a child is compared before its own children, and the first match wins. `under`
// itself is not compared, and hidden items are found too, so a caller that cares must check
// visibility.
QQuickItem *findItem(QQuickItem *under, const char *name)
{
    // Loaded items hang in the visual tree, not always under their QObject parents.
    for (QQuickItem *child : under->childItems()) {
        if (child->objectName() == QLatin1String(name))
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *findItem(QQuickWindow *window, const char *name)
{
    return findItem(window->contentItem(), name);
}

QStringList run(Program &program)
{
    QStringList failures;
    QQuickWindow *w = program.window();
    DialogHost &dialogs = program.dialogs();
    if (!w)
        return {QStringLiteral("no window")};
    w->requestActivate();

    // Waits for the item to exist in the tree, not for it to be visible or laid out.
    auto shown = [&](const char *name) { return waitUntil([&] { return findItem(w, name) != nullptr; }); };
    // Two conditions, as the queue empties before the box has to leave the tree. Without the
    // second, the next search could find items of the old box.
    auto gone = [&] { return waitUntil([&] { return dialogs.kind().isEmpty() && !findItem(w, "messageBox"); }); };
    // A missing item gives an empty string, which differs from both expected texts and so counts
    // as a failure.
    auto textShown = [&] {
        QQuickItem *t = findItem(w, "messageText");
        return t ? t->property("text").toString() : QString();
    };

    // A message box: its text, closed by Enter, its callback once.
    int closed = 0;
    // Counted instead of flagged, so a callback that runs twice fails as well as one that does not
    // run.
    dialogs.message(QStringLiteral("Проверка: сообщение"), [&closed] { ++closed; });
    if (!shown("messageText") || textShown() != QStringLiteral("Проверка: сообщение"))
        failures << QStringLiteral("the message box does not show its text");
    // The button may exist and be hidden, or not exist at all; a visible one is the failure.
    QQuickItem *cancel = findItem(w, "messageCancel");
    if (cancel && cancel->isVisible())
        failures << QStringLiteral("the message box offers \"Отмена\"");
    key(w, Qt::Key_Return);
    if (!gone() || closed != 1)
        failures << QStringLiteral("Enter does not close the message box");

    // A question answered each way: by the keyboard and by the mouse.
    struct Way {
        const char *what;
        std::function<void()> act;
        bool expected;
    };
    // The buttons are looked up when the action runs, since no question is open while this table
    // is built. If a button is missing nothing is clicked, gone() times out and the failure is
    // reported below.
    const Way ways[] = {
        {"Enter", [&] { key(w, Qt::Key_Return); }, true},
        {"Escape", [&] { key(w, Qt::Key_Escape); }, false},
        {"\"ОК\"", [&] { if (auto *b = findItem(w, "messageOk")) click(w, b); }, true},
        {"\"Отмена\"", [&] { if (auto *b = findItem(w, "messageCancel")) click(w, b); }, false},
    };
    for (const Way &way : ways) {
        // Empty until the callback runs, and an empty optional equals neither true nor false.
        // Escape, which expects false, therefore cannot pass just because no answer came.
        std::optional<bool> answer;
        int calls = 0;
        dialogs.confirm(QStringLiteral("Проверка: продолжить?"), [&](bool yes) { answer = yes; ++calls; });
        if (!shown("messageCancel") || textShown() != QStringLiteral("Проверка: продолжить?"))
            failures << QStringLiteral("the question is not shown");
        // Buttons take a frame to be laid out before they can be clicked.
        waitUntil([&] { auto *b = findItem(w, "messageCancel"); return b && b->width() > 0; });
        way.act();
        if (!gone() || calls != 1 || answer != way.expected)
            failures << QStringLiteral("a question answered by %1 did not give its answer").arg(QLatin1String(way.what));
    }

    // The file choosers open and can be cancelled.
    for (const char *name : {"openDialog", "saveDialog"}) {
        // The outer optional tells whether the callback ran, the inner one whether a path was
        // picked. Cancelling gives an outer value that holds an empty inner one; that is the
        // result wanted here.
        std::optional<std::optional<QString>> chosen;
        if (QLatin1String(name) == QLatin1String("openDialog"))
            dialogs.chooseSpreadsheet([&](std::optional<QString> p) { chosen = p; });
        else
            dialogs.chooseSaveFile(QStringLiteral("kavri-backup.json"), QStringLiteral("JSON"), [&](std::optional<QString> p) { chosen = p; });
        // The chooser deletes itself on closing, and the QPointer then turns null instead of
        // dangling.
        QPointer<QWidget> chooser;
        waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String(name) && top->isVisible())
                    chooser = top;
            return !chooser.isNull();
        });
        if (!chooser) {
            failures << QStringLiteral("the file chooser %1 does not open").arg(QLatin1String(name));
            // Takes the unanswered request off the queue, or the next chooser would wait behind
            // it.
            dialogs.answer(false);
            continue;
        }
        // Called by name because the pointer is a plain QWidget. The dialog then finishes as
        // rejected, which reaches DialogHost::answer as "no path" and from there the callback
        // above.
        QMetaObject::invokeMethod(chooser, "reject");
        if (!waitUntil([&] { return chosen.has_value(); }) || chosen->has_value())
            failures << QStringLiteral("cancelling the file chooser %1 is not an answer").arg(QLatin1String(name));
    }

    // Checked last, so it covers the loading of the window as well as every dialog raised above.
    if (program.qmlWarnings() > 0 || diaglog::qmlFaultCount() > 0)
        failures << QStringLiteral("the interface logged %1 QML warning(s) and %2 fault(s)")
                        .arg(program.qmlWarnings())
                        .arg(diaglog::qmlFaultCount());
    return failures;
}

} // namespace selftest
