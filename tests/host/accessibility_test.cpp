// The program's own window (the demo studio on the embedded service) read as a screen
// reader reads it: the accessibility tree Qt hands to AT-SPI (UI Automation, VoiceOver).
// Every page, for the owner and for a teacher, in the desktop and the compact layout:
// every control and every piece of content has a role and a name a person would say,
// only what is on screen is exposed as showing, and reading and Tab order follow the
// picture. Then the parts that open and close: dialogs keep the keyboard and give it back,
// the journal's stars, a lesson's homework editor, an answer in the help.
// KAVRI_A11Y_DUMP=folder writes each page's tree there, one line per node, to read.

#include "host/app/program.h"
#include "host/app/selftest.h"
#include "host/platform/log.h"
#include "service/session/session.h"
#include "shell/kit/screenreader.h"
#include "shell/root/pages.h"
#include "shell/root/root.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QQuickItem>
#include <QImage>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

QString roleName(QAccessible::Role r)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(r));
}

QQuickItem *itemOf(QAccessibleInterface *iface)
{
    return qobject_cast<QQuickItem *>(iface->object());
}

// What a screen reader may offer as present: not hidden, not of zero size.
bool showing(QAccessibleInterface *iface)
{
    return !iface->state().invisible && !iface->rect().isEmpty();
}

// Roles a person meets and must hear named.
bool needsName(QAccessible::Role r)
{
    switch (r) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::StaticText:
    case QAccessible::Heading:
    case QAccessible::ListItem:
    case QAccessible::Dialog:
    case QAccessible::AlertMessage:
    case QAccessible::Link:
    case QAccessible::Grouping:
    case QAccessible::Pane:
        return true;
    default:
        return false;
    }
}

void walk(QAccessibleInterface *iface, const std::function<void(QAccessibleInterface *)> &visit)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface *c = iface->child(i)) {
            visit(c);
            walk(c, visit);
        }
    }
}

QString describe(QAccessibleInterface *iface)
{
    const QRect r = iface->rect();
    QQuickItem *item = itemOf(iface);
    return QStringLiteral("%1 \"%2\" @%3,%4 %5x%6 (%7)")
        .arg(roleName(iface->role()), iface->text(QAccessible::Name))
        .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
        .arg(item ? item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                 : item->objectName()
                  : QString());
}

// One line per node: role, name, description, state and place, indented by depth.
void dump(QAccessibleInterface *iface, int depth, QTextStream &out)
{
    const QAccessible::State s = iface->state();
    out << QString(depth * 2, QLatin1Char(' ')) << roleName(iface->role()) << " \"" << iface->text(QAccessible::Name)
        << "\"";
    if (const QString d = iface->text(QAccessible::Description); !d.isEmpty())
        out << " (" << d << ")";
    if (s.invisible)
        out << " [invisible]";
    if (s.offscreen)
        out << " [offscreen]";
    if (s.checked)
        out << " [checked]";
    if (s.focused)
        out << " [focused]";
    const QRect r = iface->rect();
    out << " @" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << "\n";
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface *c = iface->child(i))
            dump(c, depth + 1, out);
}

// `b` comes after `a` but is drawn wholly above it in the same column: the order a
// reader or Tab takes does not follow the picture.
bool outOfOrder(const QRect &a, const QRect &b)
{
    const bool sameColumn = b.left() < a.right() && a.left() < b.right();
    return sameColumn && b.bottom() < a.top() - 2;
}

// Whether an ancestor that cuts its children off (a collapsed part, a box too small)
// leaves nothing of `item` in view. What a scrolling view cuts off is scrolled away,
// not hidden: that is the reader's to scroll to.
bool cutOff(QQuickItem *item)
{
    const QRectF mine = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable") || p->property("scrollsSideways").toBool())
            return false;
        if (p->clip() && !mine.intersects(p->mapRectToScene(QRectF(0, 0, p->width(), p->height()))))
            return true;
    }
    return false;
}

// Whether a scrolling view holding `item` has it scrolled out of its view.
bool scrolledAway(QQuickItem *item)
{
    const QRectF mine = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if ((p->inherits("QQuickFlickable") || p->property("scrollsSideways").toBool())
            && !mine.intersects(p->mapRectToScene(QRectF(0, 0, p->width(), p->height()))))
            return true;
    return false;
}

bool transparent(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (qFuzzyIsNull(p->opacity()))
            return true;
    return false;
}

} // namespace

// Generous: a teacher's invitation and sign-in hash a password at idle priority, which
// a busy two-core machine gives little time.
constexpr int kWaitMs = 30000;

class AccessibilityTest : public QObject {
    Q_OBJECT

private:
    Program program;
    QQuickWindow *w = nullptr;
    QString dumpDir;

    QQuickItem *item(const QString &name) const { return selftest::findItem(w, name.toUtf8().constData()); }
    QAccessibleInterface *root() const { return QAccessible::queryAccessibleInterface(w); }

    // The showing node of `role` named `name` (or whose name starts with it), or nullptr.
    QAccessibleInterface *find(QAccessible::Role role, const QString &name, bool prefix = false) const
    {
        QAccessibleInterface *found = nullptr;
        walk(root(), [&](QAccessibleInterface *n) {
            const QString text = n->state().passwordEdit ? n->text(QAccessible::Description) : n->text(QAccessible::Name);
            if (!found && n->role() == role && showing(n) && (prefix ? text.startsWith(name) : text == name))
                found = n;
        });
        return found;
    }
    QList<QAccessibleInterface *> all(QAccessible::Role role, const QString &prefix) const
    {
        QList<QAccessibleInterface *> out;
        walk(root(), [&](QAccessibleInterface *n) {
            if (n->role() == role && showing(n) && n->text(QAccessible::Name).startsWith(prefix))
                out << n;
        });
        return out;
    }
    // Presses a control found by its accessible name, as a screen reader's user does.
    void press(const QString &name, QAccessible::Role role = QAccessible::Button)
    {
        QAccessibleInterface *b = nullptr;
        QTRY_VERIFY2((b = find(role, name)), qPrintable(QStringLiteral("no showing \"%1\"").arg(name)));
        QVERIFY(b->actionInterface());
        b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // Types into a field found by its accessible name.
    void type(const QString &field, const QString &text)
    {
        QAccessibleInterface *f = nullptr;
        QTRY_VERIFY2((f = find(QAccessible::EditableText, field)), qPrintable(QStringLiteral("no field \"%1\"").arg(field)));
        itemOf(f)->forceActiveFocus(Qt::TabFocusReason);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &release);
        }
    }
    // The first student's card (the quick-start steps above it are list items as well).
    QAccessibleInterface *firstCard() const
    {
        for (QAccessibleInterface *n : all(QAccessible::ListItem, QString()))
            if (n->text(QAccessible::Name).contains(QStringLiteral(", баланс ")))
                return n;
        return nullptr;
    }
    QQuickItem *focused() const { return w->activeFocusItem(); }
    static bool within(QQuickItem *item, QQuickItem *ancestor)
    {
        for (QQuickItem *p = item; p; p = p->parentItem())
            if (p == ancestor)
                return true;
        return false;
    }

    // Lets what moved come to rest: rows slide in, pages fade.
    // The window at rest: rows and boxes done sliding and fading in. Two pictures alike a
    // moment apart, or three seconds at most (a slow machine takes longer than a fixed wait).
    void settle()
    {
        QTest::qWait(300);
        QImage last = w->grabWindow();
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(100);
            const QImage now = w->grabWindow();
            if (now == last)
                break;
            last = now;
        }
    }

    bool showPage(const QString &page)
    {
        program.root().goToPage(page);
        if (program.root().page() != page)
            return false;   // not this role's page
        [&] { QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("pageLoader")) || program.root().compact(), kWaitMs); }();
        settle();
        return true;
    }

    // Items 1–3 and the reading order, on what the window shows now.
    void checkTree(const QString &where)
    {
        if (!dumpDir.isEmpty()) {
            QFile f(dumpDir + QLatin1Char('/') + QString(where).replace(QLatin1Char(' '), QLatin1Char('_'))
                    + QStringLiteral(".txt"));
            if (f.open(QIODevice::WriteOnly)) {
                QTextStream out(&f);
                dump(root(), 0, out);
            }
        }
        QStringList faults;
        int shown = 0, content = 0;
        std::function<void(QAccessibleInterface *)> check = [&](QAccessibleInterface *parent) {
            QAccessibleInterface *previous = nullptr;
            for (int i = 0; i < parent->childCount(); ++i) {
                QAccessibleInterface *n = parent->child(i);
                if (!n)
                    continue;
                check(n);
                if (!showing(n) || n->role() == QAccessible::ScrollBar)
                    continue;
                ++shown;
                const QAccessible::Role role = n->role();
                if (role == QAccessible::StaticText || role == QAccessible::Heading || role == QAccessible::ListItem)
                    ++content;
                // Qt 6.4 gives a password field no name; its description names it.
                const QString name = n->state().passwordEdit && n->text(QAccessible::Name).isEmpty()
                                         ? n->text(QAccessible::Description) : n->text(QAccessible::Name);
                if (needsName(role) && name.trimmed().isEmpty())
                    faults << QStringLiteral("no name: ") + describe(n);
                else if (needsName(role) && ScreenReader::spoken(name) != name.simplified())
                    faults << QStringLiteral("signs in the name: ") + describe(n);
                if (role == QAccessible::Client || role == QAccessible::NoRole)
                    faults << QStringLiteral("no role: ") + describe(n);
                if (QQuickItem *it = itemOf(n)) {
                    if (cutOff(it))
                        faults << QStringLiteral("shown but cut off: ") + describe(n);
                    if (transparent(it))
                        faults << QStringLiteral("shown but transparent: ") + describe(n);
                }
                // What floats over the page (the theme button) stands outside its order, and
                // what is scrolled out of the window has no place in the picture to compare.
                QQuickItem *it = itemOf(n);
                if (n->state().offscreen || (it && (it->property("floats").toBool() || scrolledAway(it))))
                    continue;
                if (previous && outOfOrder(previous->rect(), n->rect()))
                    faults << QStringLiteral("read before what is above it: ") + describe(previous) + QStringLiteral(" → ")
                                  + describe(n);
                previous = n;
            }
        };
        check(root());
        if (content == 0)
            faults << QStringLiteral("no content is readable");

        // Every control Tab reaches is exposed and named, in the picture's order; with a
        // dialog open, Tab goes round the dialog.
        QQuickItem *dialog = nullptr;
        for (QQuickItem *f = focused(); f && !dialog; f = f->parentItem())
            if (f->property("keepsFocus").toBool())
                dialog = f;
        QQuickItem *first = (dialog ? dialog : w->contentItem())->nextItemInFocusChain(true);
        QQuickItem *prev = nullptr;
        QRect prevRect;
        int steps = 0;
        for (QQuickItem *it = first; it && steps < 2000; it = it->nextItemInFocusChain(true), ++steps) {
            if ((steps > 0 && it == first) || (dialog && !within(it, dialog)))
                break;
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(it);
            const QRect r = a ? a->rect() : QRect();
            if (!a || a->role() == QAccessible::Client || a->role() == QAccessible::NoRole
                || (a->text(QAccessible::Name).trimmed().isEmpty()
                    && !(a->state().passwordEdit && !a->text(QAccessible::Description).isEmpty())))
                faults << QStringLiteral("Tab reaches what a reader cannot name: %1 \"%2\"")
                              .arg(QString::fromLatin1(it->metaObject()->className()), it->objectName());
            else if (a->state().offscreen || it->property("floats").toBool() || scrolledAway(it))
                continue;
            else if (prev && outOfOrder(prevRect, r))
                faults << QStringLiteral("Tab goes up: ") + describe(QAccessible::queryAccessibleInterface(prev))
                              + QStringLiteral(" → ") + describe(a);
            prev = it;
            prevRect = r;
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(where + QStringLiteral(":\n  ") + faults.join(QStringLiteral("\n  "))));
        QVERIFY2(shown > 5, qPrintable(where + QStringLiteral(": hardly anything is exposed")));
    }

    void checkEveryPage(const QString &who)
    {
        auto restore = qScopeGuard([this] { w->resize(1200, 800); });
        for (const QString &layout : {QStringLiteral("desktop"), QStringLiteral("compact")}) {
            w->resize(layout == QLatin1String("compact") ? 390 : 1200, 800);
            QTRY_COMPARE_WITH_TIMEOUT(program.root().view(), layout, kWaitMs);
            for (const QString &page : pageIds()) {
                if (page == QLatin1String("more") && layout == QLatin1String("desktop"))
                    continue;
                if (!showPage(page))
                    continue;
                checkTree(who + QLatin1Char(' ') + layout + QLatin1Char(' ') + page);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        w->resize(1200, 800);
        QTRY_COMPARE_WITH_TIMEOUT(program.root().view(), QStringLiteral("desktop"), kWaitMs);
    }

private slots:
    void initTestCase()
    {
        diaglog::install(QString());
        dumpDir = qEnvironmentVariable("KAVRI_A11Y_DUMP");
        // What a screen reader does when it attaches: the platform's accessibility comes on,
        // and every control made from then on builds its accessible side.
        QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
        QString error;
        const std::optional<AppConfig> config = buildAppConfig(&error);
        QVERIFY2(config, qPrintable(error));
        const QStringList args = {QStringLiteral("kavri-crm"), QStringLiteral("--demo"), QStringLiteral("--page"),
                                  QStringLiteral("dash"), QStringLiteral("--width"), QStringLiteral("1200"),
                                  QStringLiteral("--height"), QStringLiteral("800")};
        int exitCode = 0;
        QVERIFY2(program.start(*config, parseOptions(args, pageIds()), args, &error, &exitCode), qPrintable(error));
        w = program.window();
        QVERIFY(w);
        w->requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(program.root().view(), QStringLiteral("desktop"), 20000);
    }

    void everyPageForTheOwner() { checkEveryPage(QStringLiteral("owner")); }

    // The bar navigation: along the top it is read first, along the bottom last.
    void barNavigation()
    {
        for (const char *pos : {"top", "bottom"}) {
            program.root().setNavPos(QLatin1String(pos));
            QVERIFY(showPage(QStringLiteral("students")));
            checkTree(QStringLiteral("owner bar-") + QLatin1String(pos) + QStringLiteral(" students"));
            if (QTest::currentTestFailed())
                break;
        }
        program.root().setNavPos(QStringLiteral("left"));
    }

    // A dialog is a named dialog; the keyboard goes round inside it and, once it closes,
    // returns where it was.
    void dialogsKeepAndReturnTheFocus()
    {
        QVERIFY(showPage(QStringLiteral("students")));
        QAccessibleInterface *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = firstCard()), kWaitMs);
        QQuickItem *cardItem = itemOf(card);
        cardItem->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key_Return);
        QQuickItem *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = item(QStringLiteral("studentEditor"))) && within(focused(), editor), kWaitMs);
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(editor);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QVERIFY(!dialog->text(QAccessible::Name).isEmpty());
        settle();
        checkTree(QStringLiteral("owner student editor"));
        // Round and round: Tab never leaves the dialog, and comes back to where it began.
        QQuickItem *start = focused();
        bool back = false;
        for (int i = 0; i < 40 && !back; ++i) {
            QTest::keyClick(w, Qt::Key_Tab);
            QVERIFY2(within(focused(), editor), qPrintable(QStringLiteral("Tab left the dialog for ")
                                                           + QString::fromLatin1(focused()->metaObject()->className())));
            back = focused() == start;
        }
        QVERIFY2(back, "Tab does not come round");
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(w, Qt::Key_Backtab);
            QVERIFY(within(focused(), editor));
        }
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("studentEditor")), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), cardItem, kWaitMs);

        // The import dialog, opened by its name, closed by "Закрыть".
        press(QStringLiteral("Импорт из Excel"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QAccessible::Dialog, QStringLiteral("Импорт из Excel")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(within(focused(), item(QStringLiteral("importDialog"))), kWaitMs);
        settle();
        checkTree(QStringLiteral("owner import dialog"));
        press(QStringLiteral("Закрыть"));
        QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("importDialog")), kWaitMs);
        QVERIFY(!find(QAccessible::Dialog, QStringLiteral("Импорт из Excel")));
    }

    // The journal's five stars per lesson: "Оценка 1" to "Оценка 5", the grade checked; a
    // press by name sets it.
    void journalStars()
    {
        QVERIFY(showPage(QStringLiteral("journal")));
        QObject *journal = w->findChild<QObject *>(QStringLiteral("journalModel"));
        QVERIFY(journal);
        // The first student with held lessons, chosen as the drop-down does.
        QList<QAccessibleInterface *> stars;
        for (int i = 1; i < 30 && stars.isEmpty(); ++i) {
            journal->setProperty("studentIndex", i);
            settle();
            stars = all(QAccessible::Button, QStringLiteral("Оценка "));
        }
        checkTree(QStringLiteral("owner journal of a student"));
        QTRY_VERIFY_WITH_TIMEOUT(!(stars = all(QAccessible::Button, QStringLiteral("Оценка "))).isEmpty(), kWaitMs);
        QCOMPARE(stars.size() % 5, 0);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(stars[n - 1]->text(QAccessible::Name), QStringLiteral("Оценка %1").arg(n));
        stars[3]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY_WITH_TIMEOUT(stars[3]->state().checked, kWaitMs);
        for (int n : {0, 1, 2, 4})
            QVERIFY2(!stars[n]->state().checked, qPrintable(QStringLiteral("Оценка %1 is checked too").arg(n + 1)));

        // The parent report's banner is an alert, shown once it has something to say.
        QVERIFY(!find(QAccessible::AlertMessage, QString(), true));
        press(QStringLiteral("Отчёт родителю"));
        QAccessibleInterface *banner = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((banner = find(QAccessible::AlertMessage, QString(), true)), kWaitMs);
        QVERIFY(!banner->text(QAccessible::Name).isEmpty());
    }

    // A part that opens shows its controls only while open: a lesson's homework editor.
    void collapsedPartsAreNotShown()
    {
        QVERIFY(showPage(QStringLiteral("schedule")));
        QVERIFY(!find(QAccessible::EditableText, QStringLiteral("Домашнее задание")));
        QVERIFY(!find(QAccessible::Button, QStringLiteral("Сохранить")));
        press(QStringLiteral("Домашнее задание"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QAccessible::EditableText, QStringLiteral("Домашнее задание")), kWaitMs);
        QVERIFY(find(QAccessible::Button, QStringLiteral("Сохранить")));
        settle();
        checkTree(QStringLiteral("owner homework editor"));
        press(QStringLiteral("Отмена"));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QAccessible::EditableText, QStringLiteral("Домашнее задание")), kWaitMs);

        // An answer in the help is read only once its question is open.
        QVERIFY(showPage(QStringLiteral("settings")));
        QQuickItem *q = item(QStringLiteral("question0"));
        QVERIFY(q);
        QAccessibleInterface *question = QAccessible::queryAccessibleInterface(q);
        QCOMPARE(question->role(), QAccessible::Button);
        QVERIFY(question->text(QAccessible::Description).isEmpty());
        question->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY_WITH_TIMEOUT(!question->text(QAccessible::Description).isEmpty(), kWaitMs);
        question->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY_WITH_TIMEOUT(question->text(QAccessible::Description).isEmpty(), kWaitMs);
    }

    // A teacher, invited by the owner and signed in through the sign-in screen by name.
    void everyPageForATeacher()
    {
        QVERIFY(showPage(QStringLiteral("teachers")));
        type(QStringLiteral("Имя преподавателя"), QStringLiteral("Ольга Петровна"));
        type(QStringLiteral("Логин для входа"), QStringLiteral("olga"));
        type(QStringLiteral("Пароль"), QStringLiteral("olga-pass-2025"));
        press(QStringLiteral("Пригласить"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QAccessible::ListItem, QStringLiteral("Ольга Петровна"), true), kWaitMs);

        // The owner gives a student to her in the student editor, by names alone.
        QVERIFY(showPage(QStringLiteral("students")));
        QAccessibleInterface *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = firstCard()), kWaitMs);
        const QString student = card->text(QAccessible::Name).section(QLatin1Char(','), 0, 0);
        card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QAccessibleInterface *choice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((choice = find(QAccessible::ComboBox, QStringLiteral("Преподаватель: "), true)), kWaitMs);
        QMetaObject::invokeMethod(itemOf(choice)->property("popup").value<QObject *>(), "open");
        press(QStringLiteral("Ольга Петровна"), QAccessible::ListItem);
        QTRY_COMPARE_WITH_TIMEOUT(choice->text(QAccessible::Name), QStringLiteral("Преподаватель: Ольга Петровна"), kWaitMs);
        press(QStringLiteral("Сохранить"));
        QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("studentEditor")), kWaitMs);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!program.root().session()->saving(), kWaitMs); }();

        press(QStringLiteral("Выйти"));
        QTRY_COMPARE_WITH_TIMEOUT(program.root().view(), QStringLiteral("signin"), kWaitMs);
        settle();
        checkTree(QStringLiteral("sign-in"));
        type(QStringLiteral("Логин"), QStringLiteral("olga"));
        type(QStringLiteral("Пароль"), QStringLiteral("olga-pass-2025"));
        press(QStringLiteral("Войти"));
        QTRY_COMPARE_WITH_TIMEOUT(program.root().view(), QStringLiteral("desktop"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(program.root().teacher(), kWaitMs);
        QVERIFY(showPage(QStringLiteral("students")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QAccessible::ListItem, student + QLatin1Char(','), true), kWaitMs);
        checkEveryPage(QStringLiteral("teacher"));
    }

    void cleanupTestCase()
    {
        QCOMPARE(diaglog::qmlFaultCount(), 0);
        QCOMPARE(program.qmlWarnings(), 0);
    }
};

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kavri-crm"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kavri"));
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessibility_test.moc"
