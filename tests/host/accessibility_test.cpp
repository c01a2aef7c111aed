// The program's own window (the demo studio on the embedded service) read as a screen
// reader reads it: the accessibility tree Qt hands to AT-SPI (UI Automation, VoiceOver).
// Every page, for the owner and for a teacher, in the desktop and the compact layout.

#include "host/app/program.h"
#include "host/app/selftest.h"
#include "host/platform/log.h"
#include "shell/root/pages.h"
#include "shell/root/root.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <functional>
#include <optional>

namespace {

QString roleName(QAccessible::Role r)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(r));
}

// One line per node: role, name, description, state and place, indented by depth.
void dump(QAccessibleInterface *iface, int depth, QTextStream &out)
{
    const QAccessible::State s = iface->state();
    const QRect r = iface->rect();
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
    out << " @" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << "\n";
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface *c = iface->child(i))
            dump(c, depth + 1, out);
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private:
    Program program;
    QQuickWindow *w = nullptr;

    QQuickItem *item(const QString &name) const { return selftest::findItem(w, name.toUtf8().constData()); }
    QAccessibleInterface *root() const { return QAccessible::queryAccessibleInterface(w); }

    void showPage(const QString &page)
    {
        program.root().goToPage(page);
        QTRY_COMPARE(program.root().page(), page);
        QTest::qWait(600);
    }

private slots:
    void initTestCase()
    {
        diaglog::install(QString());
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

    void dumpPages()
    {
        const QString dir = qEnvironmentVariable("KAVRI_A11Y_DUMP");
        if (dir.isEmpty())
            QSKIP("KAVRI_A11Y_DUMP not set");
        qDebug() << "active" << QAccessible::isActive();
        for (const QString &page : pageIds()) {
            if (page == QLatin1String("more"))
                continue;
            showPage(page);
            QFile f(dir + QLatin1Char('/') + page + QStringLiteral(".txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QTextStream out(&f);
            dump(root(), 0, out);
        }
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
