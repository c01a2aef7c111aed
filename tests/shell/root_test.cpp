// The root: layout rule, theme and position preferences, what the window shows, sign-out,
// and the reminder drive on a hand-driven clock.

#include "host/platform/dialogs.h"
#include "host/platform/secretstore.h"
#include "host/platform/settingsstore.h"
#include "service/client/faketransport.h"
#include "service/client/serviceclient.h"
#include "service/session/session.h"
#include "service/session/timer.h"
#include "shell/root/root.h"
#include "shell/root/pages.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace service;

namespace {

// Writes both calls into one list, so a test can compare their order as well as their number. The
// version in a check's entry tells which document the reminders were given.
class RecordingReminders final : public ReminderDriver {
public:
    void checkPermission() override { log << "permission"; }
    void checkReminders(const json::Value &doc) override { log << "check v" + QString::number(doc[u"version"].toInt()); }
    QStringList log;
};

class RootTest : public ::testing::Test {
protected:
    // Session and Root take their timers from the same clock, so one clock.advance() drives both.
    // The settings, secrets and transport belong to the fixture and survive a second call, which
    // lets a test play a later launch of the program.
    std::unique_ptr<Root> make(int width = 1200, bool mobile = false, bool systemDark = false)
    {
        session = std::make_unique<Session>(&client, &secrets, &dialogs, nullptr, clock.factory());
        Root::Deps d;
        d.session = session.get();
        d.settings = &settings;
        d.reminders = &reminders;
        d.timers = clock.factory();
        d.phoneOrTablet = mobile;
        d.systemPrefersDark = systemDark;
        d.initialWidth = width;
        return std::make_unique<Root>(d);
    }
    // Starts with a stored token and answers its load.
    void startSignedIn(Root &root, const char *doc = R"({"version":3})")
    {
        // The token has to be in place before start(), which reads it and sends the load.
        secrets.secret = QStringLiteral("tok");
        root.start();
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_EQ(root.view(), "signin") << "the sign-in screen stays until the document arrives";
        ASSERT_EQ(net.pendingCount(), 1);
        net.answer(FakeTransport::json(doc));
    }

    FakeTransport net;
    ServiceClient client{&net, QUrl(QStringLiteral("http://127.0.0.1:1"))};
    FakeSecretStore secrets;
    FakeDialogs dialogs;
    FakeSettingsStore settings;
    FakeClock clock;
    RecordingReminders reminders;
    // Declared last and so destroyed first, while the client, dialogs and clock it points to still
    // exist.
    std::unique_ptr<Session> session;
};

} // namespace

TEST_F(RootTest, LayoutRuleAtTheThresholdAndOnPhones)
{
    // 767 is the widest compact window and 768 the narrowest desktop one. On a phone or tablet the
    // width does not count: 1200 is still compact there.
    struct Case { int width; bool mobile; bool compact; };
    for (const Case c : {Case{767, false, true}, Case{768, false, false}, Case{1200, false, false},
                         Case{1200, true, true}, Case{500, true, true}}) {
        // The Root goes out of scope at the end of each pass, before the next make() replaces the
        // session it points to.
        auto root = make(c.width, c.mobile);
        startSignedIn(*root);
        EXPECT_EQ(root->compact(), c.compact) << c.width << " mobile=" << c.mobile;
        EXPECT_EQ(root->view(), c.compact ? "compact" : "desktop");
    }
}

TEST_F(RootTest, ResizingSwitchesAtOnceAndKeepsThePage)
{
    auto root = make(1200);
    startSignedIn(*root);
    root->goToPage("students");
    // The view is checked straight after the call, with no event loop in between, so the switch
    // has to happen inside setWindowWidth().
    root->setWindowWidth(767);
    EXPECT_EQ(root->view(), "compact");
    root->setWindowWidth(768);
    EXPECT_EQ(root->view(), "desktop");
    EXPECT_EQ(root->page(), "students");
}

TEST_F(RootTest, FirstStartTakesTheSystemThemeAndStoresIt)
{
    auto root = make(1200, false, /*systemDark=*/true);
    root->start();
    EXPECT_EQ(root->theme(), "dark");
    EXPECT_EQ(settings.value("theme").value_or(""), "dark");

    // Later the system turns light: the stored value wins.
    auto again = make(1200, false, false);
    again->start();
    EXPECT_EQ(again->theme(), "dark");

    // A toggle has to reach the settings as well as the Root, or the next launch would bring back
    // the old theme.
    again->toggleTheme();
    EXPECT_EQ(again->theme(), "light");
    EXPECT_EQ(settings.value("theme").value_or(""), "light");
}

TEST_F(RootTest, NavigationPosition)
{
    // Without a stored one: bottom in a narrow window, left otherwise; nothing stored.
    EXPECT_EQ([&] { auto r = make(700); r->start(); return r->navPos(); }(), "bottom");
    EXPECT_EQ([&] { auto r = make(1200); r->start(); return r->navPos(); }(), "left");
    // Unlike the theme, a position derived from the width is not written back, so it can differ at
    // the next launch.
    EXPECT_FALSE(settings.value("navPos"));

    settings.setValue("navPos", "top");
    auto root = make(1200);
    root->start();
    EXPECT_EQ(root->navPos(), "top") << "the stored position wins whatever the width";

    QStringList seen;
    // Each entry pairs the position in use with the stored one, so a step that forgot to save
    // would show. Four steps from "top" pass through bottom, left and right and end at "top"
    // again, which closes the cycle.
    for (int i = 0; i < 4; ++i) {
        root->nextNavPos();
        seen << root->navPos() + "=" + settings.value("navPos").value_or("");
    }
    EXPECT_EQ(seen, (QStringList{"bottom=bottom", "left=left", "right=right", "top=top"}));
}

TEST_F(RootTest, WithoutATokenNothingIsLoaded)
{
    auto root = make();
    // The empty view is a state of its own: it avoids claiming "signin" before start() has looked
    // for a token.
    EXPECT_EQ(root->view(), "") << "nothing before the token has been read";
    root->start();
    EXPECT_EQ(root->view(), "signin");
    EXPECT_EQ(net.sent.size(), 0);
}

TEST_F(RootTest, SignOutKeepsPageThemeAndPosition)
{
    auto root = make();
    startSignedIn(*root);
    EXPECT_EQ(root->page(), "dash");
    root->goToPage("settings");
    root->setNavPos("right");
    root->toggleTheme();
    root->signOut();
    EXPECT_EQ(root->view(), "signin");
    EXPECT_FALSE(secrets.secret);
    EXPECT_EQ(root->page(), "settings");
    EXPECT_EQ(root->navPos(), "right");
    // The Root began light, as the system preference was not dark, and was toggled once.
    EXPECT_EQ(root->theme(), "dark");

    // A new token and another document still open the page that was left at sign-out.
    root->signIn("tok2");
    net.answer(FakeTransport::json(R"({"version":1})"));
    EXPECT_EQ(root->view(), "desktop");
    EXPECT_EQ(root->page(), "settings");
}

TEST_F(RootTest, RoleComesFromTheDocument)
{
    auto root = make();
    startSignedIn(*root, R"({"role":"teacher"})");
    EXPECT_TRUE(root->teacher());
    root->signOut();
    // The role is not remembered apart from the document: once that is gone, so is the role.
    EXPECT_FALSE(root->teacher());
}

TEST_F(RootTest, ReminderDrive)
{
    auto root = make();
    startSignedIn(*root, R"({"version":3})");
    // Start-up: permission; the document: permission, then a check at once.
    EXPECT_EQ(reminders.log, (QStringList{"permission", "permission", "check v3"}));
    reminders.log.clear();

    // One millisecond short of the period nothing may happen; the next one completes 60 s and
    // brings a check without a new permission request.
    clock.advance(59'999);
    EXPECT_TRUE(reminders.log.isEmpty());
    clock.advance(1);
    EXPECT_EQ(reminders.log, QStringList{"check v3"});
    reminders.log.clear();

    // A change replaces the timer: at once with the new document, then 60 s after it.
    clock.advance(30'000);
    // The queue has to be empty here, so that the version 4 reply further down goes to the save
    // and not to a poll.
    while (net.pendingCount() > 0)   // the version poll's questions: nothing newer
        net.answer(FakeTransport::json(R"({"version":3})"));
    // The clock stands at 90 s, and the old timer would next fire at 120 s. The edit keeps version
    // 3, since the new number comes with the service's reply; that reply counts as a second change
    // and restarts the timer. The quiet stretch up to 149.999 s therefore shows that the old timer
    // was dropped, and the check at 150 s comes from the new one.
    session->update(session->document().setMember("marks", json::Value::object()));
    EXPECT_EQ(reminders.log, (QStringList{"permission", "check v3"}));
    net.answer(FakeTransport::json(R"({"version":4})"));
    EXPECT_EQ(reminders.log, (QStringList{"permission", "check v3", "permission", "check v4"}));
    reminders.log.clear();
    clock.advance(59'999);
    EXPECT_TRUE(reminders.log.isEmpty()) << "the old timer is gone";
    clock.advance(1);
    EXPECT_EQ(reminders.log, QStringList{"check v4"});

    // Sign-out: permission check, no timer.
    reminders.log.clear();
    root->signOut();
    EXPECT_EQ(reminders.log, QStringList{"permission"});
    // Two whole periods, so a timer left running would have shown itself.
    clock.advance(120'000);
    EXPECT_EQ(reminders.log, QStringList{"permission"});
}

TEST(Routes, EveryPageIdHasARoute)
{
    for (const QString &id : pageIds()) {
        // "more" exists only in the compact layout, so its desktop view must be empty; each other
        // id needs a desktop view.
        if (id == "more") {
            EXPECT_TRUE(pageView(id, false).isEmpty());
            EXPECT_FALSE(pageView(id, true).isEmpty());
        } else {
            EXPECT_FALSE(pageView(id, false).isEmpty()) << qPrintable(id);
        }
    }
    EXPECT_NE(pageView("dash", true), pageView("dash", false)) << "the compact home, never the Today page";
    EXPECT_TRUE(pageUrl("more", false).isEmpty());
}
