// Undo, redo and restore in the program's own window (the demo studio on the embedded
// service), as a person does them: a student deleted with the editor's button comes back
// with Ctrl+Z (and their lessons, on the service), goes again with Ctrl+Shift+Z and
// Ctrl+Y, the line after the deletion offers "Отменить", a text field being edited keeps
// Ctrl+Z to itself, and a backup restored from Settings is taken back the same way.

#include "host/app/program.h"
#include "host/app/selftest.h"
#include "host/platform/log.h"
#include "service/session/session.h"
#include "shell/root/root.h"
#include "tests/support/programwindow.h"

#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

class UndoWindowTest : public QObject, private programwindow::Driver {
    Q_OBJECT

private:
    Program program;
    QStringList copied;   // the students of today's backup: written at the first change

    service::Session &session() { return *program.root().session(); }
    // The topmost drawn in the window of the items so named (a list also keeps rows out of view).
    QQuickItem *topmostNamed(const QString &name) const
    {
        QQuickItem *best = nullptr;
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *it) {
            if (!it->isVisible())
                return;
            if (it->objectName() == name && it->width() > 0) {
                const QPointF at = it->mapToScene(QPointF(0, 0));
                if (at.y() >= 0 && at.y() + it->height() <= w->height()
                    && (!best || at.y() < best->mapToScene(QPointF(0, 0)).y()))
                    best = it;
            }
            for (QQuickItem *child : it->childItems())
                walk(child);
        };
        walk(w->contentItem());
        return best;
    }

    void showPage(const QString &page, const QString &name)
    {
        program.root().goToPage(page);
        QTRY_VERIFY_WITH_TIMEOUT(item(name) && item(name)->isVisible() && item(name)->width() > 0, 10000);
        QTest::qWait(100);
    }
    // Until the service has every change.
    void settled()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!session().saving() && !session().hasUnsentChanges(), 10000);
    }
    QStringList studentNames()
    {
        QStringList out;
        for (const json::Value &s : session().document().list(RecordList::Students))
            out << s[u"name"].toString();
        return out;
    }
    int lessonsOf(qint64 studentId)
    {
        int n = 0;
        for (const json::Value &l : session().document().list(RecordList::Lessons))
            n += l[u"student_id"].toInt() == studentId;
        return n;
    }
    // Presses keys with the keyboard focus out of any text field: Tab moves it on, as a
    // person would.
    void keys(Qt::Key key, Qt::KeyboardModifiers mods)
    {
        const auto inField = [this] {
            QQuickItem *f = w->activeFocusItem();
            return f && (f->inherits("QQuickTextInput") || f->inherits("QQuickTextEdit"));
        };
        for (int i = 0; i < 5 && inField(); ++i)
            QTest::keyClick(w, Qt::Key_Tab);
        QVERIFY(!inField());
        QTest::keyClick(w, key, mods);
    }
    // Deletes the first student on the Students page with the editor's button; their id.
    qint64 deleteFirstStudent(QString *name, int *lessons = nullptr)
    {
        showPage(QStringLiteral("students"), QStringLiteral("cardName"));
        QQuickItem *card = nullptr;
        if (!QTest::qWaitFor([&] { return (card = topmostNamed(QStringLiteral("cardName"))) != nullptr; }, 2000)) {
            // Below the head, as in the compact layout: scrolled to as a person would.
            QQuickItem *page = item(QStringLiteral("studentsPage"));
            if (!page)
                return 0;
            QMetaObject::invokeMethod(page, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 1 /* Beginning */));
            if (!QTest::qWaitFor([&] { return (card = topmostNamed(QStringLiteral("cardName"))) != nullptr; }, 5000))
                return 0;
        }
        *name = card->property("text").toString();
        const std::size_t at = std::size_t(studentNames().indexOf(*name));
        const qint64 id = session().document().list(RecordList::Students)[at][u"id"].toInt();
        if (lessons)
            *lessons = lessonsOf(id);
        click(card);
        QQuickItem *remove = nullptr;
        if (!QTest::qWaitFor([&] { return (remove = item(QStringLiteral("editorDelete"))) && remove->isVisible(); }, 5000)) {
            qWarning("the editor did not open");
            return 0;
        }
        click(remove);
        QQuickItem *yes = nullptr;
        if (!QTest::qWaitFor([&] { return (yes = item(QStringLiteral("messageOk"))) != nullptr; }, 5000)) {
            qWarning("no question");
            return 0;
        }
        click(yes);
        return id;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(programwindow::start(program, {QStringLiteral("--demo"), QStringLiteral("--page"), QStringLiteral("dash"),
                                                   QStringLiteral("--width"), QStringLiteral("1200"),
                                                   QStringLiteral("--height"), QStringLiteral("800")}));
        w = program.window();
        QTRY_VERIFY_WITH_TIMEOUT(session().hasDocument(), 10000);
    }

    void aDeletedStudentComesBackWithCtrlZAndGoesAgainWithRedo()
    {
        const QStringList before = studentNames();
        QString name;
        int lessons = 0;
        const qint64 id = deleteFirstStudent(&name, &lessons);
        QVERIFY(id > 0);
        QVERIFY(lessons > 0);
        QTRY_VERIFY(!studentNames().contains(name));
        QCOMPARE(lessonsOf(id), 0);
        copied = studentNames();
        // The line after a deletion, and the pair in the page's head.
        QQuickItem *toast = item(QStringLiteral("undoToast"));
        QVERIFY(toast);
        QTRY_VERIFY(toast->isVisible());
        QCOMPARE(item(QStringLiteral("undoToastText"))->property("text").toString(), QStringLiteral("Удалено: ") + name);
        QQuickItem *undo = firstNamed(QStringLiteral("undoButton"));
        QVERIFY(undo);
        QCOMPARE(undo->property("text").toString(),
                 QStringLiteral("↶ Отменить: удаление ученика «%1»").arg(name));
        settled();

        keys(Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(studentNames(), before);
        settled();
        QCOMPARE(lessonsOf(id), lessons);
        QVERIFY(!toast->isVisible());
        QTRY_VERIFY(firstNamed(QStringLiteral("redoButton")));
        QCOMPARE(firstNamed(QStringLiteral("redoButton"))->property("text").toString(),
                 QStringLiteral("↷ Повторить: удаление ученика «%1»").arg(name));

        keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!studentNames().contains(name));
        settled();
        keys(Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(studentNames(), before);
        settled();
        keys(Qt::Key_Y, Qt::ControlModifier);
        QTRY_VERIFY(!studentNames().contains(name));
        settled();
        keys(Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(studentNames(), before);
        settled();
        QCOMPARE(lessonsOf(id), lessons);
    }

    void theLinesButtonTakesTheDeletionBack()
    {
        const QStringList before = studentNames();
        QString name;
        QVERIFY(deleteFirstStudent(&name) > 0);
        QTRY_VERIFY(!studentNames().contains(name));
        QQuickItem *button = item(QStringLiteral("undoToastButton"));
        QTRY_VERIFY(button && button->isVisible());
        click(button);
        QTRY_COMPARE(studentNames(), before);
        settled();
    }

    void aTextFieldBeingEditedKeepsCtrlZ()
    {
        showPage(QStringLiteral("students"), QStringLiteral("searchField"));
        // The deletion again, so that there is something for Ctrl+Z to take back.
        keys(Qt::Key_Y, Qt::ControlModifier);
        QTRY_VERIFY(session().canUndo());
        settled();
        const QString undo = session().undoText();
        const QByteArray before = session().document().toJson();
        QQuickItem *field = item(QStringLiteral("searchField"));
        field->forceActiveFocus();
        for (char c : {'a', 'b', 'c'})
            QTest::keyClick(w, c);
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("abc"));
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        QTest::qWait(100);
        QCOMPARE(session().document().toJson(), before);
        QCOMPARE(session().undoText(), undo);
        QVERIFY(field->property("text").toString() != QStringLiteral("abc"));
        // The search as it was, for the tests after.
        QObject *model = nullptr;
        for (QObject *o : w->findChildren<QObject *>(QStringLiteral("studentsModel")))
            model = o;
        QVERIFY(model);
        model->setProperty("search", QString());
        // Out of the field, the keys are the window's again.
        const QStringList deleted = studentNames();
        keys(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(studentNames() != deleted);
        settled();
    }

    void aBackupRestoredFromSettingsIsTakenBackWithCtrlZ()
    {
        // Today's copy was written at the first deletion above, which is undone since.
        const QString day = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
        QVERIFY(!copied.isEmpty());
        const QStringList now = studentNames();
        QVERIFY(now != copied);

        showPage(QStringLiteral("settings"), QStringLiteral("backupsSection"));
        QQuickItem *restore = nullptr;
        QTRY_VERIFY((restore = item(QStringLiteral("restore_") + day)));
        click(restore);
        QQuickItem *text = nullptr;
        QTRY_VERIFY((text = item(QStringLiteral("messageText"))));
        QVERIFY2(text->property("text").toString().startsWith(QStringLiteral("Восстановить копию от ")),
                 qPrintable(text->property("text").toString()));
        QVERIFY(text->property("text").toString().endsWith(QStringLiteral("? Текущие данные будут заменены")));
        click(item(QStringLiteral("messageOk")));
        QTRY_COMPARE(studentNames(), copied);
        settled();
        QVERIFY(session().undoText().startsWith(QStringLiteral("Отменить: восстановление копии от ")));

        keys(Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(studentNames(), now);
        settled();
    }

    // The compact layout has the same line, inside its narrow window.
    void theCompactLayoutOffersTheLineToo()
    {
        const QSize size = w->size();
        w->resize(380, 800);
        QTRY_COMPARE(program.root().view(), QStringLiteral("compact"));
        const QStringList before = studentNames();
        QString name;
        QVERIFY(deleteFirstStudent(&name) > 0);
        QTRY_VERIFY(!studentNames().contains(name));
        QQuickItem *toast = item(QStringLiteral("undoToast"));
        QTRY_VERIFY(toast && toast->isVisible());
        const QRectF r = toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()));
        QVERIFY(r.left() >= 0 && r.right() <= w->width() && r.bottom() <= w->height());
        click(item(QStringLiteral("undoToastButton")));
        QTRY_COMPARE(studentNames(), before);
        settled();
        w->resize(size);
        QTRY_COMPARE(program.root().view(), QStringLiteral("desktop"));
    }

    void cleanupTestCase()
    {
        QCOMPARE(diaglog::qmlFaultCount(), 0);
        QCOMPARE(program.qmlWarnings(), 0);
    }
};

int main(int argc, char **argv)
{
    return programwindow::run<UndoWindowTest>(argc, argv);
}

#include "undo_window_test.moc"
