// `kavri-crm --document FILE`: the program's own window on a document read from a file,
// with no service anywhere. The pages show the file's document; a change made through a
// page is refused with a message box, the file's document comes back, and the file is
// left as it was.

#include "host/app/documentfile.h"
#include "host/app/program.h"
#include "tests/support/programwindow.h"
#include "host/app/selftest.h"
#include "host/platform/dialogs.h"
#include "host/platform/log.h"
#include "service/session/session.h"
#include "shell/root/pages.h"
#include "shell/root/root.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Drives a whole Program started on a JSON document file and checks that an edit made through its
// page leaves both the shown document and the file's bytes as they were. Qt Test runs the slots in
// the order they are declared, and the order matters: the first two need no window,
// pagesShowTheFile writes the file and starts the program, and aChangeIsNotSaved reuses the
// window, path and original bytes it left in the members. cleanupTestCase then checks the QML
// fault and warning counts after the last test.
class DocumentWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString path;
    QByteArray original;
    // Declared after dir, so it is destroyed first and the temporary folder outlives the program
    // that was opened on a file in it.
    Program program;
    QQuickWindow *w = nullptr;

    int rooms() { return int(program.root().session()->document().list(RecordList::Rooms).size()); }

private slots:
    void optionsKeepTheFileAwayFromServices()
    {
        const QString a = QStringLiteral("kavri-crm");
        QVERIFY(!parseOptions({a, QStringLiteral("--document"), QStringLiteral("x.json"), QStringLiteral("--demo")},
                              pageIds()).error.isEmpty());
        QVERIFY(!parseOptions({a, QStringLiteral("--document"), QStringLiteral("x.json"), QStringLiteral("--service"),
                               QStringLiteral("https://crm.example.ru")}, pageIds()).error.isEmpty());
        // The same arguments without a service option parse, so the errors above come from the
        // combination and not from --document itself.
        QVERIFY(parseOptions({a, QStringLiteral("--document"), QStringLiteral("x.json")}, pageIds()).error.isEmpty());
    }

    void aFileThatIsNoDocumentIsRefused()
    {
        QFile bad(dir.filePath(QStringLiteral("bad.json")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // Well-formed JSON, but with an array at the top, so the refusal is about the shape of the
        // content and not its syntax.
        bad.write("[1, 2]");
        bad.close();
        QString error;
        QVERIFY(!documentfile::read(bad.fileName(), &error));
        QVERIFY(error.contains(QLatin1String("does not hold an account document")));
        QVERIFY(!documentfile::read(dir.filePath(QStringLiteral("missing.json")), &error));
        QVERIFY(error.startsWith(QLatin1String("cannot read")));
    }

    void pagesShowTheFile()
    {
        QFile source(QStringLiteral(KAVRI_FIXTURES "/pages/studio.json"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        original = source.readAll();
        path = dir.filePath(QStringLiteral("backup.json"));
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(original);
        copy.close();

        QVERIFY(programwindow::start(program, {QStringLiteral("--document"), path, QStringLiteral("--page"), QStringLiteral("rooms")}));
        w = program.window();
        // Checked without waiting: the document must be there once start returns. A count above
        // zero also keeps the later comparison from passing on an empty document.
        QVERIFY(rooms() > 0);
        QTRY_VERIFY(selftest::findItem(w, "roomsPage"));
    }

    void aChangeIsNotSaved()
    {
        const int before = rooms();
        QQuickItem *field = selftest::findItem(w, "roomName");
        QVERIFY(field);
        // Keys sent to the window go to the item with active focus, so the field has to be laid
        // out and visible before it takes the focus.
        QTRY_VERIFY(field->isVisible() && field->width() > 0);
        field->forceActiveFocus();
        for (const char c : QByteArrayLiteral("Zal 9"))
            QTest::keyClick(w, c);
        QQuickItem *add = selftest::findItem(w, "addRoomButton");
        QVERIFY(add);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier,
                          add->mapToScene(QPointF(add->width() / 2, add->height() / 2)).toPoint());

        QTRY_COMPARE(program.dialogs().text(), documentfile::notSavedText());
        QCOMPARE(program.dialogs().kind(), QStringLiteral("message"));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(program.dialogs().kind().isEmpty());
        // The file's document is back, and the file is untouched.
        QTRY_COMPARE(rooms(), before);
        // With no save under way, the bytes read next cannot be caught halfway through a write.
        QVERIFY(!program.root().session()->saving());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), original);
    }

    void cleanupTestCase()
    {
        QCOMPARE(diaglog::qmlFaultCount(), 0);
        QCOMPARE(program.qmlWarnings(), 0);
    }
};

int main(int argc, char **argv)
{
    return programwindow::run<DocumentWindowTest>(argc, argv);
}

#include "documentwindow_test.moc"
