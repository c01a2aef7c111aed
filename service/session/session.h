#pragma once
// The signed-in state of the program: the session token, the one current account
// document, the save of every change and the version poll that picks up changes made
// on other devices. Owned by the root; everything runs on the interface thread.

#include "service/client/serviceclient.h"
#include "service/document/accountdocument.h"
#include "service/session/history.h"
#include "service/session/timer.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Dialogs;
class SecretStore;

namespace service {

class PendingStore;

class Session : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the program owns the session")
    Q_PROPERTY(bool initialised READ initialised NOTIFY initialisedChanged)
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY tokenChanged)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY documentChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY syncStateChanged)
    Q_PROPERTY(SyncState syncState READ syncState NOTIFY syncStateChanged)
    // The "Отменить: …" / "Повторить: …" pair of this device's changes.
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)
    Q_PROPERTY(QString undoText READ undoText NOTIFY historyChanged)
    Q_PROPERTY(QString redoText READ redoText NOTIFY historyChanged)
public:
    // Idle: nothing being saved. Saving: one save (or the merge after its conflict, or the
    // reload after its refusal) is under way. Waiting: a newer document is current and
    // waits for that save to end.
    enum class SyncState { Idle, Saving, Waiting };
    Q_ENUM(SyncState)

    using Done = std::function<void()>;
    static constexpr int pollIntervalMs = 30'000;
    static const QString conflictMessage;   // "Данные обновились с другого устройства"

    Session(ServiceClient *client, SecretStore *secrets, Dialogs *dialogs,
            QObject *parent = nullptr, TimerFactory timers = makeQtTimer);
    ~Session() override;

    // The service the session talks to, as the stored token records it ("" in tests):
    // a token stored for another service is never sent to this one. Set before start().
    void setServiceKey(const QString &key) { m_serviceKey = key; }
    // Where changes the service has not accepted are kept between runs; nullptr keeps
    // them in memory only. Set before start().
    void setPendingStore(PendingStore *store) { m_pending = store; }
    // Sign-out also revokes the token on the service (POST /api/logout). The program
    // turns it on; scripted tests leave the one extra request out.
    void setRevokeAtSignOut(bool on) { m_revokeAtSignOut = on; }

    // Reads the stored token; with one, loads its document, and then sends again the
    // changes a previous run could not send.
    void start();
    // A sign-in or registration succeeded: store the token, make it current, load.
    void signIn(const QString &token);
    // Removes the stored token and forgets token and document; replies still on their
    // way are ignored.
    void signOut();
    // What the sign-out buttons do: with changes the service does not have yet, the user
    // is asked first whether to lose them.
    void requestSignOut();
    static const QString signOutQuestion;   // "Есть несохранённые изменения. Выйти и потерять их?"

    // Makes `next` current at once and saves it. `onDone` runs exactly once, when the
    // save attempt has ended in any way (or at sign-out, if it is still pending).
    void update(AccountDocument next, Done onDone = {});
    // The same, the undo pair naming the step as given ("восстановление копии от 12 марта").
    void updateAs(const QString &label, AccountDocument next, Done onDone = {});

    // Takes back this device's last change (or the last undo) as a new change on the
    // current document, saved like any other; what was kept as it is now is told in a
    // message box. Nothing happens when there is nothing to take back.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    bool canUndo() const { return m_token && m_document && m_history.canUndo(); }
    bool canRedo() const { return m_token && m_document && m_history.canRedo(); }
    QString undoText() const;
    QString redoText() const;
    const History &history() const { return m_history; }

    bool initialised() const { return m_initialised; }
    bool hasToken() const { return m_token.has_value(); }
    // For requests made on the account's behalf; never log it.
    QString token() const { return m_token.value_or(QString()); }
    bool hasDocument() const { return m_document.has_value(); }
    // The document defaults while there is none.
    const AccountDocument &document() const;
    bool saving() const { return m_phase != Phase::Idle; }
    SyncState syncState() const;
    bool pollActive() const;
    // The current document holds changes that the service has not accepted yet.
    bool hasUnsentChanges() const { return m_unsent; }
    // At exit: keeps unsent changes on disk for the next start. True when some were kept.
    bool keepUnsent();

    // What a stored token looks like: bound to the service it was issued by.
    static QString encodeStoredToken(const QString &serviceKey, const QString &token);
    static std::optional<QString> decodeStoredToken(const QString &serviceKey, const QString &stored);

signals:
    void initialisedChanged();
    void tokenChanged();
    void documentChanged();
    // The document's version moved on and nothing else in it changed (a save's answer):
    // what reads the records has nothing to do, what keeps the document whole has.
    void versionChanged();
    void syncStateChanged();
    void historyChanged();
    // A change easy to make by a slip was made here ("Удалено: Анна Петрова"): the window
    // offers "Отменить" with it for a few seconds.
    void announced(const QString &text);

private:
    // Merging: the service's newer document is being fetched to merge this device's
    // changes into. Resolving: a refused change is being undone.
    enum class Phase { Idle, Saving, Merging, Resolving };
    // One save: sent with its id, perhaps more than once, until the service has answered it.
    struct Attempt {
        AccountDocument document;
        QByteArray id;
    };
    struct Changes {
        bool initialised = false, token = false, document = false, version = false, sync = false;
    };

    void setDocument(std::optional<AccountDocument> doc);
    void save(AccountDocument next, Done onDone);
    void takeBack(std::optional<History::Applied> applied);
    void setPhase(Phase phase);
    void publish();   // restarts the poll and emits what changed
    std::vector<Done> abandon();
    static void runAll(std::vector<Done> callbacks);

    void load();
    // A new save of `doc`, with a new id.
    void beginSave(const AccountDocument &doc);
    // The save under way sent (again), with its id.
    void sendAttempt(bool whole = false);
    // Sends what the service does not have: the save whose answer never came first (the
    // current document waits behind it), else the current document.
    void sendUnsent();
    void mergeAfterConflict();
    // This device's changes (confirmed -> current) carried into `theirs`, the service's.
    void mergeInto(const AccountDocument &theirs);
    void adoptUnsent(const AccountDocument &doc);
    QString owner() const;
    void forgetUnsent();
    void onSaved(const SaveResult &result);
    void reloadAfterDrop(bool showConflict);
    // The service's current document: only what changed since the confirmed one when the
    // service can say so, else (or when that does not fit) the whole document.
    void fetchCurrent(std::function<void(LoadResult)> done);
    void tick();

    ServiceClient *m_client;
    SecretStore *m_secrets;
    Dialogs *m_dialogs;
    std::unique_ptr<Timer> m_poll;

    bool m_initialised = false;
    std::optional<QString> m_token;
    std::optional<AccountDocument> m_document;
    Phase m_phase = Phase::Idle;
    std::optional<AccountDocument> m_waiting;
    std::vector<Done> m_inFlightDone;   // completions of the save under way
    std::vector<Done> m_waitingDone;    // completions of the waiting document

    quint64 m_generation = 0;   // a new one at every sign-in and sign-out
    quint64 m_pollEpoch = 0;    // a new one at every restart of the poll
    bool m_pollInFlight = false;
    Changes m_changes;

    QString m_serviceKey;
    PendingStore *m_pending = nullptr;
    bool m_revokeAtSignOut = false;
    bool m_unsent = false;                       // see hasUnsentChanges()
    bool m_refusalRead = false;                  // the refusal's box is closed, its reload under way
    bool m_changedWhileResolving = false;        // a change made after the user read it
    // As the service last confirmed it: the document the current one was built on.
    std::optional<AccountDocument> m_confirmed;
    // The save under way, or the one whose answer never came (sent again before anything else).
    std::optional<Attempt> m_attempt;
    History m_history;
};

} // namespace service
