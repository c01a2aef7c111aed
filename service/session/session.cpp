#include "service/session/session.h"

#include "host/platform/dialogs.h"
#include "host/platform/log.h"
#include "host/platform/secretstore.h"

#include <QPointer>

namespace service {

const QString Session::conflictMessage = QStringLiteral("Данные обновились с другого устройства");


Session::Session(ServiceClient *client, SecretStore *secrets, Dialogs *dialogs, QObject *parent,
                 TimerFactory timers)
    : QObject(parent)
    , m_client(client)
    , m_secrets(secrets)
    , m_dialogs(dialogs)
    , m_poll(timers())
{
    m_poll->onTimeout = [this] { tick(); };
}

Session::~Session()
{
    m_poll->stop();
}

const AccountDocument &Session::document() const
{
    static const AccountDocument none;
    return m_document ? *m_document : none;
}

Session::SyncState Session::syncState() const
{
    if (m_phase == Phase::Idle)
        return SyncState::Idle;
    return m_waiting ? SyncState::Waiting : SyncState::Saving;
}

bool Session::pollActive() const { return m_poll->isActive(); }

void Session::setDocument(std::optional<AccountDocument> doc)
{
    m_document = std::move(doc);
    m_changes.document = true;
}

void Session::setPhase(Phase phase)
{
    m_phase = phase;
    m_changes.sync = true;
}

void Session::publish()
{
    const Changes c = std::exchange(m_changes, {});
    if (c.token || c.document || c.sync) {
        // Any change of token, document or saving restarts the poll, so the first check
        // comes a full interval after it; replies of an earlier poll no longer count.
        ++m_pollEpoch;
        m_pollInFlight = false;
        if (m_token && m_document && m_phase == Phase::Idle)
            m_poll->start(pollIntervalMs);
        else
            m_poll->stop();
    }
    if (c.initialised)
        emit initialisedChanged();
    if (c.token)
        emit tokenChanged();
    if (c.document)
        emit documentChanged();
    if (c.sync)
        emit syncStateChanged();
}

std::vector<Session::Done> Session::abandon()
{
    std::vector<Done> done = std::exchange(m_inFlightDone, {});
    for (auto &d : m_waitingDone)
        done.push_back(std::move(d));
    m_waitingDone.clear();
    m_waiting.reset();
    if (m_phase != Phase::Idle)
        setPhase(Phase::Idle);
    return done;
}

void Session::runAll(std::vector<Done> callbacks)
{
    for (auto &d : callbacks)
        if (d)
            d();
}

void Session::start()
{
    const quint64 gen = m_generation;
    m_secrets->read([self = QPointer(this), gen](std::optional<QString> stored) {
        if (!self)
            return;
        if (!self->m_initialised) {
            self->m_initialised = true;
            self->m_changes.initialised = true;
        }
        // A sign-in that came first wins over the stored token.
        if (gen == self->m_generation && stored && !stored->isEmpty()) {
            self->m_token = *stored;
            self->m_changes.token = true;
        }
        self->publish();
        if (gen == self->m_generation && self->m_token)
            self->load();
    });
}

void Session::signIn(const QString &token)
{
    if (token.isEmpty())
        return;
    m_secrets->write(token);
    ++m_generation;
    std::vector<Done> abandoned = abandon();
    m_token = token;
    m_changes.token = true;
    if (m_document)
        setDocument(std::nullopt);
    if (!m_initialised) {
        m_initialised = true;
        m_changes.initialised = true;
    }
    qCInfo(lcAuth) << "signed in; loading the document";
    publish();
    runAll(std::move(abandoned));
    load();
}

void Session::signOut()
{
    m_secrets->remove();
    ++m_generation;
    std::vector<Done> abandoned = abandon();
    if (m_token) {
        m_token.reset();
        m_changes.token = true;
    }
    if (m_document)
        setDocument(std::nullopt);
    qCInfo(lcAuth) << "signed out";
    publish();
    runAll(std::move(abandoned));
}

void Session::load()
{
    const quint64 gen = m_generation;
    m_client->loadDocument(*m_token, [self = QPointer(this), gen](LoadResult r) {
        if (!self || gen != self->m_generation)
            return;
        if (!r.ok) {
            qCWarning(lcSync) << "load fail:" << r.failure;
            return;
        }
        self->setDocument(AccountDocument::fromServiceReply(r.document));
        self->publish();
    });
}

void Session::update(AccountDocument next, Done onDone)
{
    if (!m_token) {
        qCWarning(lcSync) << "update without a signed-in account ignored";
        if (onDone)
            onDone();
        return;
    }
    setDocument(std::move(next));
    switch (m_phase) {
    case Phase::Idle:
        m_inFlightDone.push_back(std::move(onDone));
        beginSave(*m_document);
        break;
    case Phase::Saving:
        // Saves never overlap: the newest document waits for the version the save under
        // way earns.
        m_waiting = m_document;
        m_waitingDone.push_back(std::move(onDone));
        m_changes.sync = true;
        break;
    case Phase::Resolving:
        // Built on a document that is about to be replaced by the service's: it goes
        // with the change being dropped, under the same message.
        m_inFlightDone.push_back(std::move(onDone));
        break;
    }
    publish();
}

void Session::beginSave(const AccountDocument &doc)
{
    setPhase(Phase::Saving);
    const quint64 gen = m_generation;
    qCDebug(lcSync) << "save sent, base version" << doc.version();
    m_client->saveDocument(*m_token, doc.root(), [self = QPointer(this), gen](SaveResult r) {
        if (!self || gen != self->m_generation)
            return;
        self->onSaved(r);
    });
}

void Session::onSaved(const SaveResult &r)
{
    using Kind = SaveResult::Kind;
    switch (r.kind) {
    case Kind::Accepted: {
        qCDebug(lcSync) << "save accepted, version" << r.version;
        std::vector<Done> finished = std::exchange(m_inFlightDone, {});
        if (m_waiting) {
            AccountDocument next = m_waiting->withVersion(r.version);
            m_waiting.reset();
            m_inFlightDone = std::exchange(m_waitingDone, {});
            setDocument(next);
            beginSave(next);
        } else {
            setDocument(m_document->withVersion(r.version));
            setPhase(Phase::Idle);
        }
        publish();
        runAll(std::move(finished));
        return;
    }
    case Kind::Failed: {
        qCCritical(lcSync) << "save error:" << r.error;
        std::vector<Done> finished = std::exchange(m_inFlightDone, {});
        if (m_waiting) {
            // The current document holds the failed change too; send it now with the
            // version it was built on.
            AccountDocument next = *m_waiting;
            m_waiting.reset();
            m_inFlightDone = std::exchange(m_waitingDone, {});
            beginSave(next);
        } else {
            setPhase(Phase::Idle);
        }
        publish();
        runAll(std::move(finished));
        return;
    }
    case Kind::Conflict:
    case Kind::Refused:
        break;
    }

    // The change is dropped, and with it any change waiting behind it.
    for (auto &d : m_waitingDone)
        m_inFlightDone.push_back(std::move(d));
    m_waitingDone.clear();
    m_waiting.reset();
    setPhase(Phase::Resolving);
    publish();

    if (r.kind == Kind::Conflict) {
        qCInfo(lcSync) << "save conflict, service version" << r.version;
        reloadAfterDrop(true);
        return;
    }
    qCInfo(lcSync) << "save refused";
    const quint64 gen = m_generation;
    // The saving flag stays set until the user has read the refusal and the reload ends.
    m_dialogs->message(r.error, [self = QPointer(this), gen] {
        if (!self || gen != self->m_generation)
            return;
        self->reloadAfterDrop(false);
    });
}

void Session::reloadAfterDrop(bool showConflict)
{
    const quint64 gen = m_generation;
    m_client->loadDocument(*m_token, [self = QPointer(this), gen, showConflict](LoadResult r) {
        if (!self || gen != self->m_generation)
            return;
        std::vector<Done> finished = std::exchange(self->m_inFlightDone, {});
        if (r.ok)
            self->setDocument(AccountDocument::fromServiceReply(r.document));
        else
            qCCritical(lcSync) << "save error: reload failed:" << r.failure;
        self->setPhase(Phase::Idle);
        self->publish();
        if (r.ok && showConflict)
            self->m_dialogs->message(conflictMessage);
        runAll(std::move(finished));
    });
}

void Session::tick()
{
    if (!m_token || !m_document || m_phase != Phase::Idle || m_pollInFlight)
        return;
    m_pollInFlight = true;
    const quint64 gen = m_generation;
    const quint64 epoch = m_pollEpoch;
    auto current = [self = QPointer(this), gen, epoch] {
        return self && gen == self->m_generation && epoch == self->m_pollEpoch;
    };
    m_client->readVersion(*m_token, [self = QPointer(this), current](VersionResult v) {
        if (!current())
            return;
        if (!v.ok) {
            self->m_pollInFlight = false;
            qCWarning(lcSync) << "poll fail:" << v.failure;
            return;
        }
        if (v.version <= self->m_document->version()) {
            self->m_pollInFlight = false;
            return;
        }
        qCInfo(lcSync) << "newer version" << v.version << "on the service; reloading";
        self->m_client->loadDocument(*self->m_token, [self, current](LoadResult r) {
            if (!current())
                return;
            self->m_pollInFlight = false;
            if (!r.ok) {
                qCWarning(lcSync) << "poll fail:" << r.failure;
                return;
            }
            self->setDocument(AccountDocument::fromServiceReply(r.document));
            self->publish();
        });
    });
}

} // namespace service
