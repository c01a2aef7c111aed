#pragma once
// A signed-in session over the scripted transport, with fake dialogs and desktop, and the
// AppContext a page model takes: what the Students page and the import dialog run on.

#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "host/platform/secretstore.h"
#include "service/client/faketransport.h"
#include "service/client/serviceclient.h"
#include "service/session/session.h"
#include "service/session/timer.h"
#include "shell/root/appcontext.h"

#include <gtest/gtest.h>

#include <memory>

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<service::Session>(&client, &secrets, &dialogs, nullptr, clock.factory());
        AppContext::Deps deps;
        deps.session = session.get();
        deps.client = &client;
        deps.platform = {nullptr, &secrets, nullptr, &dialogs, desktop()};
        deps.timers = clock.factory();
        app = std::make_unique<AppContext>(deps);
    }

    virtual Desktop *desktop() { return &fakeDesktop; }

    // Starts with a stored token and answers the load with `doc`.
    void signedIn(const char *doc)
    {
        secrets.secret = QStringLiteral("tok");
        session->start();
        ASSERT_EQ(net.pendingCount(), 1);
        net.answer(service::FakeTransport::json(doc));
        ASSERT_TRUE(session->hasDocument());
        net.sent.clear();
    }

    // Answers the save under way with the next version.
    void saved()
    {
        ASSERT_GE(net.pendingCount(), 1);
        ASSERT_EQ(net.pending().method, "POST");
        net.answer(service::FakeTransport::json(
            QByteArray("{\"version\":") + QByteArray::number(version() + 1) + "}"));
    }

    // Another device saved `doc`: the version poll finds a greater version and reloads.
    void arrivesFromElsewhere(const char *doc, qint64 newVersion)
    {
        clock.advance(service::Session::pollIntervalMs);
        ASSERT_EQ(net.pendingCount(), 1);
        ASSERT_EQ(net.pending().path(), QStringLiteral("/api/v2/version"));
        net.answer(service::FakeTransport::json(QByteArray("{\"version\":") + QByteArray::number(newVersion) + "}"));
        ASSERT_EQ(net.pendingCount(), 1);
        net.answer(service::FakeTransport::json(doc));
        ASSERT_EQ(version(), newVersion);
    }

    qint64 version() const { return session->document().version(); }
    const json::Value &doc() const { return session->document().root(); }
    const json::Value *student(qint64 id) const { return session->document().record(RecordList::Students, id); }
    // The document of the last save sent.
    json::Value lastSaved() const
    {
        for (auto it = net.sent.crbegin(); it != net.sent.crend(); ++it) {
            if (it->method == "POST")
                return json::parse(it->body).value_or(json::Value())[u"data"];
        }
        return {};
    }
    int saves() const
    {
        int n = 0;
        for (const auto &r : net.sent)
            n += r.method == "POST";
        return n;
    }

    service::FakeTransport net;
    service::ServiceClient client{&net, QUrl(QStringLiteral("https://s.example"))};
    FakeSecretStore secrets;
    FakeDialogs dialogs;
    FakeDesktop fakeDesktop;
    service::FakeClock clock;
    std::unique_ptr<service::Session> session;
    std::unique_ptr<AppContext> app;
};
