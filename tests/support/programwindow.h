#pragma once
// The program's own window for a test, wired and started as `kavri-crm` runs it, and the
// main() of such a test (paths in test mode, a QApplication named as the program: its file
// dialogs are widgets).

#include "host/app/program.h"
#include "host/platform/log.h"
#include "shell/root/pages.h"
#include "shell/root/root.h"

#include "host/app/selftest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <optional>

namespace programwindow {

// Scrolls the flickables around `it` until it is in view, as a user would before a click.
inline void bringIntoView(QQuickItem *it)
{
    for (QQuickItem *view = it->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable") || !view->property("interactive").toBool())
            continue;
        const QRectF r = it->mapRectToItem(view, QRectF(0, 0, it->width(), it->height()));
        if (r.top() >= 0 && r.bottom() <= view->height())
            continue;
        const qreal y = view->property("contentY").toReal();
        view->setProperty("contentY", y + r.top() - std::max<qreal>(0, (view->height() - r.height()) / 2));
    }
}

// Starts `program` with the options after "kavri-crm" and waits for its signed-in window
// (`view`: "desktop" for a studio, or what the options open on). Call with QVERIFY.
inline bool start(Program &program, const QStringList &options, const QString &view = QStringLiteral("desktop"))
{
    diaglog::install(QString());
    QString error;
    const std::optional<AppConfig> config = buildAppConfig(&error);
    if (!config) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    const QStringList args = QStringList{QStringLiteral("kavri-crm")} + options;
    int exitCode = 0;
    if (!program.start(*config, parseOptions(args, pageIds()), args, &error, &exitCode)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!program.window())
        return false;
    program.window()->requestActivate();
    return QTest::qWaitFor([&] { return program.root().view() == view; }, 20000);
}

// Finding and using what the window draws, as a person does: by name, at rest, in view.
class Driver {
protected:
    QQuickWindow *w = nullptr;

    QQuickItem *item(const QString &name) const { return selftest::findItem(w, name.toUtf8().constData()); }
    // The first visible item whose name starts with `prefix` (a row's or card's).
    static QQuickItem *firstNamed(QQuickItem *under, const QString &prefix)
    {
        if (!under->isVisible())
            return nullptr;
        if (under->objectName().startsWith(prefix) && under->width() > 0)
            return under;
        for (QQuickItem *child : under->childItems())
            if (QQuickItem *found = firstNamed(child, prefix))
                return found;
        return nullptr;
    }
    QQuickItem *firstNamed(const QString &prefix) const { return firstNamed(w->contentItem(), prefix); }

    // Where an item has come to rest (pages and boxes slide in).
    static QPointF restingCentre(QQuickItem *it)
    {
        auto centre = [it] { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)); };
        QPointF at = centre();
        for (int i = 0; i < 100; ++i) {
            QTest::qWait(20);
            if (centre() == at)
                break;
            at = centre();
        }
        return at;
    }
    // Scrolls what holds `it` until it is in the window, as a person would first.
    void bringIntoView(QQuickItem *it) const { programwindow::bringIntoView(it); }
    void click(QQuickItem *it) const
    {
        restingCentre(it);   // a box still sliding in would be scrolled by the wrong amount
        bringIntoView(it);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, restingCentre(it).toPoint());
    }
    // Types as a keyboard does, any script: one key event with its text per character.
    void typeText(const QString &text) const
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &release);
        }
    }
};

template <class Test>
int run(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kavri-crm"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kavri"));
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace programwindow
