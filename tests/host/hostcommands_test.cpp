/*
 * Drives HostCommands by command name and JSON arguments and checks the Result handed to the
 * callback. Fakes take the place of the dialogs and the notifier: a save request stays open until
 * the test picks a path, so its answer comes after invoke() has returned, while the other commands
 * tested here answer within the call. Each test builds its own objects and shares no state with
 * the others. The last two tests turn to the start-up configuration and the parsing of
 * command-line options.
 */
#include "host/app/options.h"
#include "host/hostcommands.h"
#include "host/platform/dialogs.h"
#include "host/platform/notifier.h"
#include "host/startup.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Suits commands that answer before invoke() returns: the callback writes to locals of this
// function, and the count is checked straight after the call. The save dialog answers later, so
// its tests call invoke() themselves.
HostCommands::Result call(const HostCommands &h, const QString &name, const QByteArray &argsJson)
{
    HostCommands::Result out;
    int calls = 0;
    h.invoke(name, QJsonDocument::fromJson(argsJson).object(), [&](const HostCommands::Result &r) {
        out = r;
        ++calls;
    });
    EXPECT_EQ(calls, 1) << "the answer must come exactly once";
    return out;
}

} // namespace

TEST(HostCommands, GreetAnswersWithTheName)
{
    // greet uses neither dialogs nor notifier, so both may be null here.
    HostCommands h(nullptr, nullptr);
    const auto r = call(h, "greet", R"({"name":"Анна"})");
    ASSERT_TRUE(r.ok);
    const QString text = r.value.toString();
    EXPECT_TRUE(text.startsWith("Hello, Анна! You've been greeted from")) << qPrintable(text);
    EXPECT_TRUE(text.endsWith("!"));
}

TEST(HostCommands, GreetRejectsMissingOrWrongName)
{
    HostCommands h(nullptr, nullptr);
    // The name is absent, a number and null in turn; each must give an error naming both the
    // command and the argument.
    for (const QByteArray &args : {QByteArray("{}"), QByteArray(R"({"name":5})"), QByteArray(R"({"name":null})")}) {
        const auto r = call(h, "greet", args);
        EXPECT_FALSE(r.ok) << args.constData();
        EXPECT_TRUE(r.error.contains("greet")) << qPrintable(r.error);
        EXPECT_TRUE(r.error.contains("name")) << qPrintable(r.error);
    }
}

TEST(HostCommands, UnknownNamesAreNotHandled)
{
    HostCommands h(nullptr, nullptr);
    // Names match exactly: a capital letter, a trailing space or an empty name is enough to miss,
    // and the callback must still be answered, with a failure.
    for (const char *name : {"Greet", "plugin:fs|read_text_file", "", "greet "}) {
        const auto r = call(h, name, "{}");
        EXPECT_FALSE(r.ok) << name;
    }
}

TEST(HostCommands, SaveDialogThenWriteTextFile)
{
    QTemporaryDir dir;
    FakeDialogs dialogs;
    HostCommands h(&dialogs, nullptr);
    HostCommands::Result chosen;
    h.invoke("plugin:dialog|save", QJsonDocument::fromJson(R"({"options":{"defaultPath":"kavri-backup.json"}})").object(),
             [&](const HostCommands::Result &r) { chosen = r; });
    // The request has reached the dialogs with the suggested name, but nothing is chosen yet;
    // chooseNext() below delivers the answer.
    ASSERT_EQ(dialogs.shown, QStringList{"save: kavri-backup.json"});
    const QString path = dir.filePath("kavri-backup.json");
    dialogs.chooseNext(path);
    ASSERT_TRUE(chosen.ok);
    EXPECT_EQ(chosen.value.toString(), path);

    // Line breaks and Cyrillic letters show that the text reaches the file unchanged, as UTF-8.
    QJsonObject args{{"path", path}, {"contents", "{\n  \"имя\": 1\n}"}};
    HostCommands::Result written;
    h.invoke("plugin:fs|write_text_file", args, [&](const HostCommands::Result &r) { written = r; });
    ASSERT_TRUE(written.ok) << qPrintable(written.error);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "{\n  \"имя\": 1\n}");
}

TEST(HostCommands, CancelledSaveDialogAnswersNull)
{
    FakeDialogs dialogs;
    HostCommands h(&dialogs, nullptr);
    HostCommands::Result chosen;
    h.invoke("plugin:dialog|save", {}, [&](const HostCommands::Result &r) { chosen = r; });
    // No path means the user cancelled. That is a successful answer with a null value, so a caller
    // can tell it from an error.
    dialogs.chooseNext(std::nullopt);
    EXPECT_TRUE(chosen.ok);
    EXPECT_TRUE(chosen.value.isNull());
}

TEST(HostCommands, NotificationPermission)
{
    FakeNotifier n;
    HostCommands h(nullptr, &n);
    EXPECT_FALSE(call(h, "plugin:notification|is_permission_granted", "{}").value.toBool());
    // The same HostCommands object must see the new state, so the permission has to be asked of
    // the notifier on each call and not remembered.
    n.state = "granted";
    EXPECT_TRUE(call(h, "plugin:notification|is_permission_granted", "{}").value.toBool());
}

TEST(Startup, ConfigurationIsBuiltOnAnEightMegabyteStack)
{
    QString error;
    const auto config = buildAppConfig(&error);
    ASSERT_TRUE(config) << qPrintable(error);
    // The configuration records the stack size it was built on, which lets the test confirm it
    // from outside.
    EXPECT_EQ(config->builderStackSize, kStartupStackSize);
    EXPECT_EQ(config->windowTitle, "Kavri CRM");
    EXPECT_EQ(config->version, "0.1.0");
    EXPECT_EQ(config->initialSize, QSize(1200, 800));
    EXPECT_EQ(config->minimumSize, QSize(900, 600));
    EXPECT_FALSE(config->centred);
}

TEST(Options, DevelopmentOptionsAndErrors)
{
    const QStringList pages = {"dash", "students"};
    auto o = parseOptions({"kavri-crm", "--page", "students", "--theme", "dark", "--demo"}, pages);
    EXPECT_TRUE(o.error.isEmpty()) << qPrintable(o.error);
    EXPECT_EQ(o.page, "students");
    EXPECT_EQ(o.theme, "dark");
    // --demo without a value means "small"; the next check names the size explicitly.
    EXPECT_EQ(o.demo.value_or(""), "small");

    EXPECT_EQ(parseOptions({"kavri-crm", "--demo", "large"}, pages).demo.value_or(""), "large");
    // The first entry is the program name. What follows is an unknown page, an unknown theme, a
    // missing value, an unknown option and an unknown demo size.
    for (const QStringList &bad : {QStringList{"x", "--page", "nowhere"}, QStringList{"x", "--theme", "blue"},
                                   QStringList{"x", "--page"}, QStringList{"x", "--bogus"},
                                   QStringList{"x", "--demo", "huge"}}) {
        EXPECT_FALSE(parseOptions(bad, pages).error.isEmpty()) << qPrintable(bad.join(' '));
    }
}
