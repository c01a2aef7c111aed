/*
 * Writes the unsent work as one JSON object and reads it back for the account that wrote it. A
 * save replaces the whole file, with the current document in full and the other two documents as
 * differences from it. A load checks the owner first, then rebuilds those two by applying the
 * differences to the stored document. The object holds only the path, so each call goes to the
 * disk.
 */
#include "service/session/pendingstore.h"

#include "host/platform/log.h"
#include "service/json/diff.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace service {

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Member names in the file, shared by save and load: after changing one, that part of files
// already on disk is no longer found.
const QString kOwner = QStringLiteral("owner");
const QString kDocument = QStringLiteral("document");
const QString kConfirmed = QStringLiteral("confirmed");
const QString kAttempt = QStringLiteral("attempt");
const QString kId = QStringLiteral("id");
}

PendingStore::PendingStore(QString path) : m_path(std::move(path)) {}

QString PendingStore::owner(const QString &serviceKey, const QString &token)
{
    // The line break keeps the two parts apart: key "ab" with token "c" and key "a" with token
    // "bc" would otherwise hash the same text.
    return QString::fromLatin1(
        QCryptographicHash::hash((serviceKey + QLatin1Char('\n') + token).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex());
}

bool PendingStore::save(const QString &owner, const Kept &kept)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcSync) << "unsent changes could not be kept:" << f.errorString();
        return false;
    }
    // Restricted before the account's data is written into it.
    f.setPermissions(kOwnerOnly);
    const json::Value &doc = kept.document.root();
    json::Members body{{kOwner, json::Value(owner)}, {kDocument, doc}};
    // The difference runs from the current document to the confirmed one, the direction load
    // applies it in; swapping the arguments would make the file unusable there.
    if (kept.confirmed)
        body.push_back({kConfirmed, json::diff(doc, kept.confirmed->root())});
    // An attempt is worth keeping only with its id, which is what lets it be sent again as the
    // same save.
    if (kept.attempt && !kept.attemptId.isEmpty())
        body.push_back({kAttempt, json::Value::object({{kId, json::Value(QString::fromLatin1(kept.attemptId))},
                                                       {kDocument, json::diff(doc, kept.attempt->root())}})});
    f.write(json::stringify(json::Value::object(std::move(body))));
    // A failed write shows up here too, and the previous file then stays as it was.
    if (!f.commit()) {
        qCWarning(lcSync) << "unsent changes could not be kept:" << f.errorString();
        return false;
    }
    QFile::setPermissions(m_path, kOwnerOnly);
    return true;
}

std::optional<PendingStore::Kept> PendingStore::load(const QString &owner) const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto v = json::parse(f.readAll());
    // Another account's file is passed over without a log line and left on disk.
    if (!v || !v->isObject() || (*v)[kOwner].toString() != owner || !(*v)[kDocument].isObject()) {
        if (!v)
            qCWarning(lcSync) << "the file of unsent changes is unreadable";
        return std::nullopt;
    }
    const json::Value &doc = (*v)[kDocument];
    Kept kept{AccountDocument(doc), std::nullopt, std::nullopt, {}};
    // Each is a difference from the document; one that does not fit is left out, and the
    // changes go as they would without it.
    const auto from = [&](const json::Value *patch) -> std::optional<AccountDocument> {
        if (!patch)
            return std::nullopt;
        std::optional<json::Value> d = json::applyDiff(doc, *patch);
        if (!d || !d->isObject()) {
            qCWarning(lcSync) << "part of the file of unsent changes does not fit it";
            return std::nullopt;
        }
        return AccountDocument(*d);
    };
    kept.confirmed = from(v->find(kConfirmed));
    if (const json::Value *a = v->find(kAttempt); a && a->isObject()) {
        const QByteArray id = (*a)[kId].toString().toLatin1();
        // The id is set only once its document has been rebuilt, so the caller gets both or
        // neither.
        if (!id.isEmpty() && (kept.attempt = from(a->find(kDocument))))
            kept.attemptId = id;
    }
    return kept;
}

bool PendingStore::exists() const { return QFile::exists(m_path); }

// Removes the file whichever account it belongs to; the owner is not checked.
void PendingStore::clear()
{
    if (QFile::exists(m_path))
        QFile::remove(m_path);
}

} // namespace service
