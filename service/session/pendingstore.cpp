/*
 * Keeps one account's document in a single JSON file, next to the fingerprint of its owner. save()
 * replaces the whole file, and load() hands the document back only to a matching fingerprint.
 * There is one slot, so a save for another owner overwrites the earlier one.
 */
#include "service/session/pendingstore.h"

#include "host/platform/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace service {

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QString kOwner = QStringLiteral("owner");
const QString kDocument = QStringLiteral("document");
}

PendingStore::PendingStore(QString path) : m_path(std::move(path)) {}

QString PendingStore::owner(const QString &serviceKey, const QString &token)
{
    // The newline keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise hash
    // the same text.
    return QString::fromLatin1(
        QCryptographicHash::hash((serviceKey + QLatin1Char('\n') + token).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex());
}

bool PendingStore::save(const QString &owner, const AccountDocument &doc)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcSync) << "unsent changes could not be kept:" << f.errorString();
        return false;
    }
    // Restricted before the account's data is written into it.
    f.setPermissions(kOwnerOnly);
    const json::Value body = json::Value::object({{kOwner, json::Value(owner)}, {kDocument, doc.root()}});
    // QSaveFile remembers a failed write and makes commit() return false, which leaves the
    // previous file in place.
    f.write(json::stringify(body));
    if (!f.commit()) {
        qCWarning(lcSync) << "unsent changes could not be kept:" << f.errorString();
        return false;
    }
    QFile::setPermissions(m_path, kOwnerOnly);
    return true;
}

std::optional<AccountDocument> PendingStore::load(const QString &owner) const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto v = json::parse(f.readAll());
    // Another owner's file gives nullopt without a log line and stays on disk.
    if (!v || !v->isObject() || (*v)[kOwner].toString() != owner || !(*v)[kDocument].isObject()) {
        if (!v)
            qCWarning(lcSync) << "the file of unsent changes is unreadable";
        return std::nullopt;
    }
    return AccountDocument((*v)[kDocument]);
}

bool PendingStore::exists() const { return QFile::exists(m_path); }

void PendingStore::clear()
{
    if (QFile::exists(m_path))
        QFile::remove(m_path);
}

} // namespace service
