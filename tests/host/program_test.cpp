// The program's own window, wired and compiled as `kavri-crm` runs it (the demo studio on
// the embedded service), offscreen: message boxes and questions show their texts, answer
// by click, Enter and Escape, run the caller's callback once and leave the window usable;
// Qt's widget file chooser, where the desktop has none, opens in Russian, keeps the proposed
// name while the user walks the folders, and saves on Enter.

#include "host/app/program.h"
#include "tests/support/programwindow.h"
#include "host/app/selftest.h"
#include "host/platform/dialogs.h"
#include "host/platform/log.h"
#include "shell/root/pages.h"
#include "shell/root/root.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

class ProgramTest : public QObject {
    Q_OBJECT

private:
    Program program;
    QQuickWindow *w = nullptr;
    QString lightWindow;   // the platform's own window colour

    QQuickItem *item(const char *name) const { return selftest::findItem(w, name); }
    QString shownText() const
    {
        QQuickItem *t = item("messageText");
        return t ? t->property("text").toString() : QString();
    }
    void clickItem(const char *name)
    {
        QQuickItem *b = item(name);
        QVERIFY(b);
        QTRY_VERIFY(b->width() > 0 && b->isVisible());
        // The box slides in: press where the button has come to rest.
        auto centre = [b] { return b->mapToScene(QPointF(b->width() / 2, b->height() / 2)).toPoint(); };
        QPoint at = centre();
        for (int i = 0; i < 100; ++i) {
            QTest::qWait(30);
            if (centre() == at)
                break;
            at = centre();
        }
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    }
    // KAVRI_GRAB_DIR=folder saves pictures of what a test shows, to look at.
    void grab(const QString &name)
    {
        const QString dir = qEnvironmentVariable("KAVRI_GRAB_DIR");
        if (!dir.isEmpty()) {
            QTest::qWait(400);   // let the box finish sliding in
            w->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }
    static QFileDialog *shownChooser(const char *name)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QFileDialog *>(top);
            if (d && d->objectName() == QLatin1String(name) && d->isVisible())
                return d;
        }
        return nullptr;
    }
    static QPushButton *acceptButton(QFileDialog *d)
    {
        auto *box = d->findChild<QDialogButtonBox *>();
        return box ? box->button(d->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                           : QDialogButtonBox::Open)
                   : nullptr;
    }
    // A visible item anywhere in the window (popups included) showing `text`.
    static bool shownTextItem(QQuickItem *under, const QString &text)
    {
        for (QQuickItem *child : under->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->property("text").toString() == text || shownTextItem(child, text))
                return true;
        }
        return false;
    }
    void closedAndUsable()
    {
        QTRY_VERIFY(program.dialogs().kind().isEmpty());
        QTRY_VERIFY(!item("messageBox"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(programwindow::start(program, {QStringLiteral("--demo"), QStringLiteral("--page"), QStringLiteral("students")}));
        w = program.window();
    }

    void messageBoxShowsItsTextAndClosesOnce_data()
    {
        QTest::addColumn<int>("how");   // 0 click "ОК", 1 Enter, 2 Escape
        QTest::newRow("Enter") << 1;
        QTest::newRow("Escape") << 2;
        QTest::newRow("ОК") << 0;
    }
    void messageBoxShowsItsTextAndClosesOnce()
    {
        QFETCH(int, how);
        int closed = 0;
        program.dialogs().message(QStringLiteral("Данные обновились с другого устройства"), [&closed] { ++closed; });
        QTRY_COMPARE(shownText(), QStringLiteral("Данные обновились с другого устройства"));
        QVERIFY(!item("messageCancel")->isVisible());
        if (how == 0)
            clickItem("messageOk");
        else
            QTest::keyClick(w, how == 1 ? Qt::Key_Return : Qt::Key_Escape);
        closedAndUsable();
        QCOMPARE(closed, 1);
    }

    void questionAnswersEachWay_data()
    {
        QTest::addColumn<int>("how");   // 0 click "ОК", 1 click "Отмена", 2 Enter, 3 Escape
        QTest::addColumn<bool>("yes");
        QTest::newRow("ОК") << 0 << true;
        QTest::newRow("Отмена") << 1 << false;
        QTest::newRow("Enter") << 2 << true;
        QTest::newRow("Escape") << 3 << false;
    }
    void questionAnswersEachWay()
    {
        QFETCH(int, how);
        QFETCH(bool, yes);
        int calls = 0;
        std::optional<bool> answer;
        program.dialogs().confirm(QStringLiteral("Удалить ученика и все его уроки?"), [&](bool y) {
            ++calls;
            answer = y;
        });
        QTRY_COMPARE(shownText(), QStringLiteral("Удалить ученика и все его уроки?"));
        QTRY_VERIFY(item("messageCancel") && item("messageCancel")->isVisible());
        if (how == 0)
            grab(QStringLiteral("question"));
        if (how == 0)
            clickItem("messageOk");
        else if (how == 1)
            clickItem("messageCancel");
        else
            QTest::keyClick(w, how == 2 ? Qt::Key_Return : Qt::Key_Escape);
        closedAndUsable();
        QCOMPARE(calls, 1);
        QCOMPARE(answer, std::optional<bool>(yes));
        // A second press after the answer changes nothing.
        QTest::keyClick(w, Qt::Key_Return);
        QCOMPARE(calls, 1);
    }

    // Queued requests come one after another; markup in a text is shown as it is.
    void queuedMessagesShowInTurnAsPlainText()
    {
        QStringList closed;
        program.dialogs().message(QStringLiteral("<b>первое</b>"), [&] { closed << QStringLiteral("1"); });
        program.dialogs().message(QStringLiteral("второе"), [&] { closed << QStringLiteral("2"); });
        QTRY_COMPARE(shownText(), QStringLiteral("<b>первое</b>"));
        QCOMPARE(item("messageText")->property("textFormat").toInt(), int(Qt::PlainText));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_COMPARE(shownText(), QStringLiteral("второе"));
        QTest::keyClick(w, Qt::Key_Return);
        closedAndUsable();
        QCOMPARE(closed, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    }

    // Qt's own chooser (the fallback where the desktop has none) opens in the home folder,
    // in Russian, and cancelling it is an answer.
    void fileChooserOpens()
    {
        lightWindow = QApplication::palette().color(QPalette::Window).name();
        std::optional<std::optional<QString>> chosen;
        program.dialogs().chooseSpreadsheet([&](std::optional<QString> p) { chosen = p; });
        QFileDialog *chooser = nullptr;
        QTRY_VERIFY((chooser = shownChooser("openDialog")) != nullptr);
        QCOMPARE(QDir(chooser->directory()).canonicalPath(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)).canonicalPath());
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel"));
        QCOMPARE(acceptButton(chooser)->text().remove(u'&'), QStringLiteral("Открыть"));
        chooser->reject();
        QTRY_VERIFY(chosen.has_value());
        QVERIFY(!chosen->has_value());
        QVERIFY(program.dialogs().kind().isEmpty());
    }

    // The save chooser says "Сохранить", keeps the proposed name when the folder changes,
    // takes a typed name on Enter (with the type's extension), and a typed full path.
    void saveChooserKeepsTheNameAndSavesOnEnter()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("папка")));
        program.root().setTheme(QStringLiteral("dark"));   // the chooser follows the window's theme
        std::optional<std::optional<QString>> chosen;
        program.dialogs().chooseSaveFile(QStringLiteral("kavri-backup-2027-01-31.json"), QStringLiteral("JSON"),
                                         [&](std::optional<QString> p) { chosen = p; });
        QFileDialog *chooser = nullptr;
        QTRY_VERIFY((chooser = shownChooser("saveDialog")) != nullptr);
        auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QPushButton *save = acceptButton(chooser);
        QVERIFY(name && save);
        QCOMPARE(save->text().remove(u'&'), QStringLiteral("Сохранить"));
        QCOMPARE(name->text(), QStringLiteral("kavri-backup-2027-01-31.json"));
        QVERIFY(save->isEnabled());
        QCOMPARE(chooser->palette().color(QPalette::Window), QColor(0x12, 0x14, 0x1c));   // the dark page
        if (const QString grabs = qEnvironmentVariable("KAVRI_GRAB_DIR"); !grabs.isEmpty())
            chooser->grab().save(grabs + QStringLiteral("/save-chooser.png"));
        // Into a folder and into the one inside it: the name stays.
        chooser->setDirectory(dir.path());
        chooser->setDirectory(dir.filePath(QStringLiteral("папка")));
        QCOMPARE(name->text(), QStringLiteral("kavri-backup-2027-01-31.json"));
        // A name typed anew: the button is there for it, one Enter saves.
        name->clear();
        QVERIFY(!save->isEnabled());
        name->setFocus();
        for (const QChar c : QStringLiteral("копия"))   // keyClicks takes Latin-1 only
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(name->text(), QStringLiteral("копия"));
        QTRY_VERIFY(save->isEnabled());
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(chosen.has_value());
        QCOMPARE(*chosen, std::optional<QString>(dir.filePath(QStringLiteral("папка/копия.json"))));
        QTRY_VERIFY(!shownChooser("saveDialog"));

        // A full path typed in place of the name, in another folder.
        chosen.reset();
        program.dialogs().chooseSaveFile(QStringLiteral("students.csv"), QStringLiteral("CSV"),
                                         [&](std::optional<QString> p) { chosen = p; });
        QTRY_VERIFY((chooser = shownChooser("saveDialog")) != nullptr);
        name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QCOMPARE(QDir(chooser->directory()).canonicalPath(),
                 QDir(dir.filePath(QStringLiteral("папка"))).canonicalPath());   // the last folder
        name->setText(dir.filePath(QStringLiteral("ученики.csv")));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Enter);
        QTRY_VERIFY(chosen.has_value());
        QCOMPARE(*chosen, std::optional<QString>(dir.filePath(QStringLiteral("ученики.csv"))));
        QTRY_VERIFY(program.dialogs().kind().isEmpty());
        program.root().setTheme(QStringLiteral("light"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(lightWindow));
    }

    // A tooltip shown just before signing out goes with the layout, without a TypeError
    // from the style (the last test: the window shows the sign-in screen after it).
    void signOutAfterATooltipIsQuiet()
    {
        const int warnings = program.qmlWarnings(), faults = diaglog::qmlFaultCount();
        QQuickItem *pos = item("navPosButton");
        QVERIFY(pos);
        w->requestActivate();   // back from the file choosers
        QTRY_VERIFY(w->isActive());
        // A tip shown on one control, then on another: the shared tip has moved between them.
        QQuickItem *nav = item("nav-students");
        const QPoint n = nav->mapToScene(QPointF(nav->width() / 2, nav->height() / 2)).toPoint();
        QTest::mouseMove(w, n + QPoint(0, 20));
        QTest::mouseMove(w, n);
        QTRY_VERIFY(nav->property("hovered").toBool());
        const QPoint at = pos->mapToScene(QPointF(pos->width() / 2, pos->height() / 2)).toPoint();
        QTest::mouseMove(w, at + QPoint(0, -40));
        QTest::mouseMove(w, at);
        QTRY_VERIFY(pos->property("hovered").toBool());
        QTRY_VERIFY(shownTextItem(w->contentItem(), QStringLiteral("Сменить позицию")));
        // On to "Выйти": the tip hides but stays with the button it was shown for.
        QQuickItem *signOut = item("signOut");
        QTest::mouseMove(w, signOut->mapToScene(QPointF(signOut->width() / 2, signOut->height() / 2)).toPoint());
        QTRY_VERIFY(!shownTextItem(w->contentItem(), QStringLiteral("Сменить позицию")));
        clickItem("signOut");
        QTRY_COMPARE(program.root().view(), QStringLiteral("signin"));
        QTRY_VERIFY(item("signOut") == nullptr);   // the layout is gone
        QCOMPARE(program.qmlWarnings(), warnings);
        QCOMPARE(diaglog::qmlFaultCount(), faults);
    }

    void cleanupTestCase()
    {
        QCOMPARE(diaglog::qmlFaultCount(), 0);
        QCOMPARE(program.qmlWarnings(), 0);
    }
};

int main(int argc, char **argv)
{
    return programwindow::run<ProgramTest>(argc, argv);
}

#include "program_test.moc"
