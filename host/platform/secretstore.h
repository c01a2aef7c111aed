#pragma once
// Where the session token lives between runs: the operating system's credential store
// (QtKeychain) under the name `kavri_token`, or, when no credential store answers, an
// owner-only file in the application's data folder. Never the plain settings file.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class SecretStore {
public:
    using ReadDone = std::function<void(std::optional<QString>)>;
    using Done = std::function<void()>;
    virtual ~SecretStore() = default;
    virtual void read(ReadDone done) = 0;
    virtual void write(const QString &secret, Done done = {}) = 0;
    virtual void remove(Done done = {}) = 0;
};

// A file readable and writable by the owner only.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString path);
    void read(ReadDone done) override;
    void write(const QString &secret, Done done = {}) override;
    void remove(Done done = {}) override;
    const QString &path() const { return m_path; }

    // Synchronous forms, used by the keychain store's fallback.
    std::optional<QString> readNow() const;
    bool writeNow(const QString &secret) const;
    void removeNow() const;

private:
    QString m_path;
};

// The credential store first; any error of it (locked, missing, no D-Bus) falls back to
// the owner-only file, with a warning in the diagnostic log.
class KeychainSecretStore final : public SecretStore {
public:
    // `fallbackPath` defaults to "kavri_token" in the application's data folder.
    explicit KeychainSecretStore(QString fallbackPath = {});
    void read(ReadDone done) override;
    void write(const QString &secret, Done done = {}) override;
    void remove(Done done = {}) override;

    static QString serviceName();

private:
    FileSecretStore m_file;
    // Counts removals, so that a write still under way when the token is removed (a slow
    // or failing credential store) cannot bring it back afterwards: sign-out wins.
    std::shared_ptr<quint64> m_removals = std::make_shared<quint64>(0);
};

// In memory; callbacks run at once. Records operations (never the secret itself).
class FakeSecretStore final : public SecretStore {
public:
    void read(ReadDone done) override { done(secret); }
    void write(const QString &s, Done done = {}) override
    {
        secret = s;
        log << QStringLiteral("write");
        if (done)
            done();
    }
    void remove(Done done = {}) override
    {
        secret.reset();
        log << QStringLiteral("remove");
        if (done)
            done();
    }

    std::optional<QString> secret;
    QStringList log;
};
