#pragma once
// Changes the service has not accepted yet, kept on disk so that closing the program,
// losing the connection or a service that is down loses nothing: the last current
// document, with the version it was built on, in an owner-only file in the data folder,
// written atomically. It belongs to one account on one service (`owner`, a fingerprint
// that holds no secret), so it is never sent anywhere else.

#include "service/document/accountdocument.h"

#include <QString>

#include <optional>

namespace service {

class PendingStore {
public:
    explicit PendingStore(QString path);

    // False when the file could not be written (logged).
    bool save(const QString &owner, const AccountDocument &doc);
    // The kept document of `owner`; nullopt when there is none, it is someone else's or
    // the file is unreadable.
    std::optional<AccountDocument> load(const QString &owner) const;
    bool exists() const;
    void clear();

    const QString &path() const { return m_path; }

    // The fingerprint of an account: a hash of the service it was issued by and its token.
    static QString owner(const QString &serviceKey, const QString &token);

private:
    QString m_path;
};

} // namespace service
