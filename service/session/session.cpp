#include "service/session/session.h"

#include "host/platform/dialogs.h"
#include "host/platform/log.h"
#include "host/platform/secretstore.h"
#include "service/document/keptresults.h"
#include "service/document/lessonindex.h"
#include "service/document/merge.h"
#include "service/document/steplabel.h"
#include "service/json/diff.h"
#include "service/session/pendingstore.h"

#include <QPointer>

namespace service {

const QString Session::conflictMessage = QStringLiteral("Данные обновились с другого устройства");
const QString Session::signOutQuestion = QStringLiteral("Есть несохранённые изменения. Выйти и потерять их?");

namespace {

// Members the service writes itself; a difference leaves them out on both ends.
json::Value withoutServiceMembers(const json::Value &doc)
{
    return doc.without(u"version").without(u"role").without(u"teachers").without(u"student_names");
}

// The reply of a whole load, rebuilt from `base` and the changes since its version: the
// patch leaves the service's members out, so it applies to `base` with them in place,
// and the reply's own (version, and the owner's teachers or a teacher's role) go on top.
std::optional<json::Value> withChanges(const json::Value &base, const json::Value &reply)
{
    QString error;
    std::optional<json::Value> doc = json::applyDiff(base, reply[u"diff"], &error);
    if (!doc || !doc->isObject()) {
        qCInfo(lcSync) << "changes do not fit the confirmed document:" << error;
        return std::nullopt;
    }
    for (const char *member : {"version", "teachers", "role"}) {
        const QString name = QString::fromLatin1(member);
        if (const json::Value *v = reply.find(name))
            doc = doc->with(name, *v);
        else if (name != QLatin1String("version"))
            doc = doc->without(name);
    }
    return doc;
}

} // namespace

QString Session::encodeStoredToken(const QString &serviceKey, const QString &token)
{
    return serviceKey.isEmpty() ? token : serviceKey + QLatin1Char('\n') + token;
}

std::optional<QString> Session::decodeStoredToken(const QString &serviceKey, const QString &stored)
{
    const qsizetype cut = stored.lastIndexOf(QLatin1Char('\n'));
    const QString key = cut < 0 ? QString() : stored.left(cut);
    const QString token = cut < 0 ? stored : stored.mid(cut + 1);
    // A token issued by another service (or stored before tokens named theirs) is not
    // sent to this one.
    if (key != serviceKey || token.isEmpty())
        return std::nullopt;
    return token;
}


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

namespace {
// Whether two documents hold the same records and settings, only their versions apart:
// every member but "version" the same value, lists and objects by shared storage.
bool onlyVersionDiffers(const json::Value &a, const json::Value &b)
{
    if (!a.isObject() || !b.isObject())
        return false;
    const json::Object &x = a.toObject(), &y = b.toObject();
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].first != y[i].first)
            return false;
        if (x[i].first == u"version")
            continue;
        const json::Value &u = x[i].second, &v = y[i].second;
        const bool container = u.isArray() || u.isObject() || v.isArray() || v.isObject();
        if (container ? !u.sharesStorageWith(v) : !(u == v))
            return false;
    }
    return true;
}
} // namespace

void Session::setDocument(std::optional<AccountDocument> doc)
{
    // A save's answer only moves the version on: nothing a page shows has changed, and
    // a large studio's pages would derive everything again for it.
    const bool same = m_document && doc && onlyVersionDiffers(m_document->root(), doc->root());
    m_document = std::move(doc);
    (same ? m_changes.version : m_changes.document) = true;
}

void Session::setPhase(Phase phase)
{
    m_phase = phase;
    m_changes.sync = true;
}

void Session::publish()
{
    const Changes c = std::exchange(m_changes, {});
    if (c.token || c.document || c.version || c.sync) {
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
    if (c.token) {
        emit tokenChanged();
        emit historyChanged();
    }
    if (c.document)
        emit documentChanged();
    else if (c.version)
        emit versionChanged();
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
    m_changedWhileResolving = false;
    m_refusalRead = false;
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
            if (auto token = decodeStoredToken(self->m_serviceKey, *stored)) {
                self->m_token = *token;
                self->m_changes.token = true;
            } else {
                qCInfo(lcAuth) << "the stored sign-in belongs to another service; signing in again";
            }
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
    m_secrets->write(encodeStoredToken(m_serviceKey, token));
    ++m_generation;
    std::vector<Done> abandoned = abandon();
    m_history.clear();
    m_unsent = false;
    m_confirmed.reset();
    m_attempt.reset();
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
    // The token dies on the service too; the answer does not matter (an older service
    // does not know the route), and it comes after the generation below has moved on.
    if (m_token && m_revokeAtSignOut)
        m_client->logout(*m_token);
    ++m_generation;
    std::vector<Done> abandoned = abandon();
    if (m_unsent)
        qCWarning(lcSync) << "signed out with changes the service has not accepted; they are dropped";
    forgetUnsent();
    m_history.clear();
    m_confirmed.reset();
    m_attempt.reset();
    if (m_token) {
        m_token.reset();
        m_changes.token = true;
    }
    if (m_document)
        setDocument(std::nullopt);
    schedule::LessonIndex::forget();
    kept::forgetAll();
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
        std::optional<PendingStore::Kept> kept;
        if (self->m_pending && !self->m_document)
            kept = self->m_pending->load(self->owner());
        if (kept) {
            // The work of the last run is current at once, on what it was built on.
            self->adoptUnsent(kept->document);
            self->m_confirmed = kept->confirmed;
            if (kept->attempt)
                self->m_attempt = Attempt{*kept->attempt, kept->attemptId};
        }
        if (!r.ok) {
            qCWarning(lcSync) << "load fail:" << r.failure;
            // Without the service, the changes kept from the last run are the best
            // document there is: work goes on with them, and they are sent when the
            // service answers again.
            if (kept)
                qCInfo(lcSync) << "working offline on the unsent changes of the last run";
            self->publish();
            return;
        }
        const AccountDocument loaded = AccountDocument::fromServiceReply(r.document);
        if (self->m_document && self->m_unsent) {
            // A file kept before the confirmed document was: what the service holds is
            // it only while the version has not moved on.
            if (!self->m_confirmed && loaded.version() == self->m_document->version())
                self->m_confirmed = loaded;
            qCInfo(lcSync) << "sending the unsent changes of the last run, base version"
                           << self->m_document->version();
            if (self->m_phase == Phase::Idle)
                self->sendUnsent();
            self->publish();
            return;
        }
        self->m_confirmed = loaded;
        self->setDocument(loaded);
        self->publish();
    });
}

void Session::adoptUnsent(const AccountDocument &doc)
{
    setDocument(doc);
    m_unsent = true;
}

QString Session::owner() const
{
    return PendingStore::owner(m_serviceKey, m_token.value_or(QString()));
}

void Session::forgetUnsent()
{
    m_unsent = false;
    if (m_pending)
        m_pending->clear();
}

bool Session::keepUnsent()
{
    // A change being undone after a refusal is not kept: the user was told.
    if (!m_unsent || !m_token || !m_document || !m_pending || m_phase == Phase::Resolving)
        return false;
    PendingStore::Kept kept{*m_document, m_confirmed, std::nullopt, {}};
    if (m_attempt) {
        kept.attempt = m_attempt->document;
        kept.attemptId = m_attempt->id;
    }
    return m_pending->save(owner(), kept);
}

void Session::requestSignOut()
{
    if (!m_unsent || !m_token) {
        signOut();
        return;
    }
    const quint64 gen = m_generation;
    m_dialogs->confirm(signOutQuestion, [self = QPointer(this), gen](bool yes) {
        if (self && yes && gen == self->m_generation)
            self->signOut();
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
    const bool step = m_document && m_history.record(*m_document, next);
    save(std::move(next), std::move(onDone));
    if (step) {
        emit historyChanged();
        if (!m_history.lastToast().isEmpty())
            emit announced(m_history.lastToast());
    }
}

void Session::updateAs(const QString &label, AccountDocument next, Done onDone)
{
    if (!m_token) {
        update(std::move(next), std::move(onDone));
        return;
    }
    const bool step = m_document && m_history.record(*m_document, next, label);
    save(std::move(next), std::move(onDone));
    if (step)
        emit historyChanged();
}

QString Session::undoText() const { return steps::undoText(canUndo() ? m_history.undoLabel() : QString()); }
QString Session::redoText() const { return steps::redoText(canRedo() ? m_history.redoLabel() : QString()); }

void Session::undo()
{
    if (canUndo())
        takeBack(m_history.undo(*m_document));
}

void Session::redo()
{
    if (canRedo())
        takeBack(m_history.redo(*m_document));
}

void Session::takeBack(std::optional<History::Applied> applied)
{
    emit historyChanged();
    if (!applied)
        return;
    // The label names records (a student): it stays out of the log.
    qCInfo(lcSync) << "a step taken back;" << applied->notices.size() << "records kept as they are now";
    if (applied->changed)
        save(std::move(applied->document), {});
    if (!applied->notices.isEmpty())
        m_dialogs->message(merge::message(applied->notices));
}

void Session::save(AccountDocument next, Done onDone)
{
    setDocument(std::move(next));
    m_unsent = true;
    switch (m_phase) {
    case Phase::Idle:
        m_inFlightDone.push_back(std::move(onDone));
        sendUnsent();
        break;
    case Phase::Saving:
        // Saves never overlap: the newest document waits for the version the save under
        // way earns.
        m_waiting = m_document;
        m_waitingDone.push_back(std::move(onDone));
        m_changes.sync = true;
        break;
    case Phase::Merging:
        // Merged with the rest of this device's changes once the service's document is here.
        m_inFlightDone.push_back(std::move(onDone));
        break;
    case Phase::Resolving:
        // Built on a document that is about to be replaced by the service's: it goes
        // with the change being dropped. Once the refusal's message has been read, it
        // says nothing about this one, so the user hears of it after the reload.
        if (m_refusalRead)
            m_changedWhileResolving = true;
        m_inFlightDone.push_back(std::move(onDone));
        break;
    }
    publish();
}

void Session::sendUnsent()
{
    if (!m_attempt) {
        beginSave(*m_document);
        return;
    }
    // The save whose answer never came may have been applied: sent again with its id,
    // the service says so instead of taking the newer document for a stale one.
    if (!(m_attempt->document == *m_document)) {
        m_waiting = m_document;
        for (auto &d : std::exchange(m_inFlightDone, {}))
            m_waitingDone.push_back(std::move(d));
    }
    setPhase(Phase::Saving);
    sendAttempt();
}

void Session::beginSave(const AccountDocument &doc)
{
    m_attempt = Attempt{doc, ServiceClient::newSaveId()};
    setPhase(Phase::Saving);
    sendAttempt();
}

void Session::sendAttempt(bool whole)
{
    const AccountDocument &doc = m_attempt->document;
    const quint64 gen = m_generation;
    auto done = [self = QPointer(this), gen](SaveResult r) {
        if (!self || gen != self->m_generation)
            return;
        self->onSaved(r);
    };
    // Only what changed, when the service reads differences and holds the document this
    // one was built on.
    if (!whole && m_client->features().diff && m_confirmed && m_confirmed->version() == doc.version()) {
        const json::Value patch = json::diff(withoutServiceMembers(m_confirmed->root()),
                                             withoutServiceMembers(doc.root()));
        qCDebug(lcSync) << "difference sent, base version" << doc.version();
        m_client->saveDifference(*m_token, doc.version(), patch, std::move(done), m_attempt->id);
        return;
    }
    qCDebug(lcSync) << "save sent, base version" << doc.version();
    m_client->saveDocument(*m_token, doc.root(), std::move(done), m_attempt->id);
}

void Session::onSaved(const SaveResult &r)
{
    using Kind = SaveResult::Kind;
    switch (r.kind) {
    case Kind::NotApplied:
        qCInfo(lcSync) << "difference not taken; sending the document whole";
        sendAttempt(true);
        publish();
        return;
    case Kind::Accepted: {
        qCInfo(lcSync) << "save accepted, version" << r.version;
        m_confirmed = m_attempt->document.withVersion(r.version);
        m_attempt.reset();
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
            forgetUnsent();
        }
        publish();
        runAll(std::move(finished));
        return;
    }
    case Kind::Failed: {
        qCCritical(lcSync) << "save error:" << r.error;
        // The attempt stays, to go again first with its id; the current document holds
        // every change after it and follows once it is answered. Until then the work is
        // on disk too: the program may be closed before the service is back. The poll
        // sends it again.
        std::vector<Done> finished = std::exchange(m_inFlightDone, {});
        for (auto &d : m_waitingDone)
            finished.push_back(std::move(d));
        m_waitingDone.clear();
        m_waiting.reset();
        setPhase(Phase::Idle);
        keepUnsent();
        publish();
        runAll(std::move(finished));
        return;
    }
    case Kind::Conflict:
        qCInfo(lcSync) << "save conflict, service version" << r.version;
        m_attempt.reset();
        mergeAfterConflict();
        return;
    case Kind::Refused:
        break;
    }

    // The change is dropped, and with it any change waiting behind it.
    m_attempt.reset();
    for (auto &d : m_waitingDone)
        m_inFlightDone.push_back(std::move(d));
    m_waitingDone.clear();
    m_waiting.reset();
    setPhase(Phase::Resolving);
    publish();

    qCInfo(lcSync) << "save refused";
    const quint64 gen = m_generation;
    // The saving flag stays set until the user has read the refusal and the reload ends.
    m_dialogs->message(r.error, [self = QPointer(this), gen] {
        if (!self || gen != self->m_generation)
            return;
        self->m_refusalRead = true;
        self->reloadAfterDrop(false);
    });
}

void Session::mergeAfterConflict()
{
    // The changes waiting behind the save are in the current document, which is what is
    // merged; their completions run when the merged save ends.
    for (auto &d : m_waitingDone)
        m_inFlightDone.push_back(std::move(d));
    m_waitingDone.clear();
    m_waiting.reset();
    if (!m_confirmed) {
        // Nothing to merge from (changes kept by an older program): as before, the
        // service's document wins and the user is told.
        setPhase(Phase::Resolving);
        publish();
        reloadAfterDrop(true);
        return;
    }
    setPhase(Phase::Merging);
    publish();
    const quint64 gen = m_generation;
    fetchCurrent([self = QPointer(this), gen](LoadResult r) {
        if (!self || gen != self->m_generation)
            return;
        if (!r.ok) {
            // The changed document stays current and unsent: it goes again with the
            // poll, and meets the same answer and merge then.
            qCCritical(lcSync) << "save error: reload failed:" << r.failure;
            std::vector<Done> finished = std::exchange(self->m_inFlightDone, {});
            self->setPhase(Phase::Idle);
            self->keepUnsent();
            self->publish();
            runAll(std::move(finished));
            return;
        }
        self->mergeInto(AccountDocument::fromServiceReply(r.document));
    });
}

void Session::mergeInto(const AccountDocument &theirs)
{
    merge::Result merged = merge::threeWay(*m_confirmed, *m_document, theirs);
    qCInfo(lcSync) << "merged into version" << theirs.version() << (merged.changed ? "; saving" : "; nothing to add")
                   << merged.notices.size() << "records not kept as they were";
    m_confirmed = theirs;
    setDocument(merged.document);
    std::vector<Done> finished;
    if (merged.changed) {
        // The merged document is a new save; the completions wait for its answer.
        beginSave(merged.document);
    } else {
        finished = std::exchange(m_inFlightDone, {});
        setPhase(Phase::Idle);
        forgetUnsent();
    }
    publish();
    if (!merged.notices.isEmpty())
        m_dialogs->message(merge::message(merged.notices));
    runAll(std::move(finished));
}

void Session::reloadAfterDrop(bool showConflict)
{
    const quint64 gen = m_generation;
    fetchCurrent([self = QPointer(this), gen, showConflict](LoadResult r) {
        if (!self || gen != self->m_generation)
            return;
        std::vector<Done> finished = std::exchange(self->m_inFlightDone, {});
        const bool changedMeanwhile = std::exchange(self->m_changedWhileResolving, false);
        self->m_refusalRead = false;
        if (r.ok) {
            const AccountDocument loaded = AccountDocument::fromServiceReply(r.document);
            self->m_confirmed = loaded;
            self->setDocument(loaded);
            self->forgetUnsent();
        } else {
            // The changed document stays current and unsent: it goes again with the
            // poll, and meets the same answer and message then.
            qCCritical(lcSync) << "save error: reload failed:" << r.failure;
        }
        self->setPhase(Phase::Idle);
        self->publish();
        // After a refusal its message came before the reload; a change made since is
        // gone with the reload, and the user must hear of that too.
        if (r.ok && (showConflict || changedMeanwhile))
            self->m_dialogs->message(conflictMessage);
        runAll(std::move(finished));
    });
}

void Session::fetchCurrent(std::function<void(LoadResult)> done)
{
    if (!m_client->features().diff || !m_confirmed) {
        m_client->loadDocument(*m_token, std::move(done));
        return;
    }
    const quint64 gen = m_generation;
    const AccountDocument base = *m_confirmed;
    m_client->loadChanges(*m_token, base.version(),
                          [self = QPointer(this), gen, base, done = std::move(done)](LoadResult r) mutable {
        if (!self || gen != self->m_generation)
            return;
        if (!r.ok || !r.document.contains(u"diff"))
            return done(std::move(r));   // a failure, or the whole document
        if (auto doc = withChanges(base.root(), r.document)) {
            r.document = std::move(*doc);
            return done(std::move(r));
        }
        self->m_client->loadDocument(*self->m_token, std::move(done));
    });
}

void Session::tick()
{
    if (!m_token || !m_document || m_phase != Phase::Idle || m_pollInFlight)
        return;
    if (m_unsent) {
        // Changes the service has not accepted go first, through the normal save (their
        // base version; a conflict takes the conflict path). A reload would drop them.
        qCInfo(lcSync) << "sending unsent changes again";
        sendUnsent();
        publish();
        return;
    }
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
        self->fetchCurrent([self, current](LoadResult r) {
            if (!current())
                return;
            self->m_pollInFlight = false;
            if (!r.ok) {
                qCWarning(lcSync) << "poll fail:" << r.failure;
                return;
            }
            const AccountDocument loaded = AccountDocument::fromServiceReply(r.document);
            self->m_confirmed = loaded;
            self->setDocument(loaded);
            self->publish();
        });
    });
}

} // namespace service
