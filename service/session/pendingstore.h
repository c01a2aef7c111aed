#pragma once
// Changes the service has not accepted yet, kept on disk so that closing the program,
// losing the connection or a service that is down loses nothing: the last current
// document, with the version it was built on, in an owner-only file in the data folder,
// written atomically. Beside it, as differences from it (small, and sharing its records
// when read back), the document the service last confirmed, which a merge starts from,
// and the save on its way whose answer never came, which goes again with its own id. It
// belongs to one account on one service (`owner`, a fingerprint that holds no secret),
// so it is never sent anywhere else.

#include "service/document/accountdocument.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace service {

class PendingStore {
public:
    struct Kept {
        AccountDocument document;                   // the current document
        std::optional<AccountDocument> confirmed;   // what it was built on, as the service confirmed it
        std::optional<AccountDocument> attempt;     // sent, and not known to have arrived
        QByteArray attemptId;                       // that save's id
    };

    explicit PendingStore(QString path);

    // False when the file could not be written (logged).
    bool save(const QString &owner, const Kept &kept);
    // The kept changes of `owner`; nullopt when there are none, they are someone else's or
    // the file is unreadable. A file written before the confirmed document was kept gives
    // the document alone.
    std::optional<Kept> load(const QString &owner) const;
    bool exists() const;
    void clear();

    const QString &path() const { return m_path; }

    // The fingerprint of an account: a hash of the service it was issued by and its token.
    static QString owner(const QString &serviceKey, const QString &token);

private:
    QString m_path;
};

} // namespace service
