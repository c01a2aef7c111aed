#pragma once
// Desktop notifications: a permission state ("granted", "denied", "default"), a request
// for it, and showing one notification with a title and a body.

#include <QString>
#include <QStringList>

#include <functional>

class Notifier {
public:
    using Answered = std::function<void(const QString &permission)>;
    virtual ~Notifier() = default;
    virtual QString permission() const = 0;
    virtual void requestPermission(Answered answered) = 0;
    // False when the notification could not be handed to the system.
    virtual bool show(const QString &title, const QString &body) = 0;
};

// freedesktop notifications over the D-Bus session bus on Linux; the tray's message
// elsewhere. A desktop grants notifications when a notification service is present.
class SystemNotifier final : public Notifier {
public:
    QString permission() const override;
    void requestPermission(Answered answered) override;
    bool show(const QString &title, const QString &body) override;
};

class FakeNotifier final : public Notifier {
public:
    QString permission() const override { return state; }
    void requestPermission(Answered answered) override
    {
        ++requests;
        if (!afterRequest.isEmpty())
            state = afterRequest;
        answered(state);
    }
    bool show(const QString &title, const QString &body) override
    {
        shown << title + QLatin1Char('|') + body;
        return !failShow;
    }

    QString state = QStringLiteral("default");
    QString afterRequest;   // the state a request leads to; empty keeps it
    int requests = 0;
    bool failShow = false;
    QStringList shown;
};
