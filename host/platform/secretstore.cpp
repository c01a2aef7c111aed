/*
 * Stores the session token in the system's credential store, with an owner-only file as the
 * fallback. The keychain operations are jobs that finish later and delete themselves, while the
 * file operations complete at once. A shared removal counter links write() and remove(), so a
 * token removed during a write stays removed.
 */
#include "host/platform/secretstore.h"

#include "host/platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

namespace {
const auto kKey = QStringLiteral("kavri_token");
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

FileSecretStore::FileSecretStore(QString path) : m_path(std::move(path)) {}

std::optional<QString> FileSecretStore::readNow() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Surrounding whitespace is dropped, and a file holding nothing else counts as no token.
    const QString s = QString::fromUtf8(f.readAll()).trimmed();
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

bool FileSecretStore::writeNow(const QString &secret) const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves the earlier token file as it was.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Restrict before the secret is written, so it never sits in a readable file.
    f.setPermissions(kOwnerOnly);
    f.write(secret.toUtf8());
    if (!f.commit())
        return false;
    return QFile::setPermissions(m_path, kOwnerOnly);
}

void FileSecretStore::removeNow() const
{
    QFile::remove(m_path);
}

void FileSecretStore::read(ReadDone done)
{
    done(readNow());
}

void FileSecretStore::write(const QString &secret, Done done)
{
    // `done` carries no result, so a failed write shows only in the log and the caller continues
    // either way.
    if (!writeNow(secret))
        qCWarning(lcAuth) << "token file could not be written:" << m_path;
    if (done)
        done();
}

void FileSecretStore::remove(Done done)
{
    removeNow();
    if (done)
        done();
}

KeychainSecretStore::KeychainSecretStore(QString fallbackPath)
    : m_file(fallbackPath.isEmpty()
                 ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/') + kKey
                 : std::move(fallbackPath))
{
}

QString KeychainSecretStore::serviceName()
{
    return QStringLiteral("Kavri CRM");
}

void KeychainSecretStore::read(ReadDone done)
{
    auto *job = new QKeychain::ReadPasswordJob(serviceName());
    job->setAutoDelete(true);
    job->setKey(kKey);
    // The handler uses `this`, so the store must outlive its running jobs.
    QObject::connect(job, &QKeychain::Job::finished, job, [this, job, done] {
        if (job->error() == QKeychain::NoError) {
            done(job->textData());
            return;
        }
        // A missing entry is normal, for instance before the first sign-in, and gives no warning.
        // The file is read in that case too, since an earlier write may have fallen back to it.
        if (job->error() != QKeychain::EntryNotFound)
            qCWarning(lcAuth) << "credential store unavailable, reading the owner-only token file";
        done(m_file.readNow());
    });
    job->start();
}

void KeychainSecretStore::write(const QString &secret, Done done)
{
    auto *job = new QKeychain::WritePasswordJob(serviceName());
    job->setAutoDelete(true);
    job->setKey(kKey);
    job->setTextData(secret);
    // Snapshot of the counter for this write. If it is 0 here and remove() raises it to 1 before
    // the job finishes, the handler sees 1 != 0 and discards the token.
    const quint64 removals = *m_removals;
    QObject::connect(job, &QKeychain::Job::finished, job, [this, job, secret, done, removals] {
        if (*m_removals != removals) {
            // Removed while this write was under way: the removal stands.
            if (job->error() == QKeychain::NoError) {
                auto *undo = new QKeychain::DeletePasswordJob(serviceName());
                undo->setAutoDelete(true);
                undo->setKey(kKey);
                undo->start();
            }
            if (done)
                done();
            return;
        }
        if (job->error() == QKeychain::NoError) {
            m_file.removeNow();   // a stale fallback copy must not outlive the real one
        } else {
            qCWarning(lcAuth) << "credential store unavailable, keeping the token in an owner-only file";
            if (!m_file.writeNow(secret))
                qCWarning(lcAuth) << "token file could not be written";
        }
        if (done)
            done();
    });
    job->start();
}

void KeychainSecretStore::remove(Done done)
{
    // Counted before anything else, so a write that finishes from now on sees the removal.
    ++*m_removals;
    m_file.removeNow();
    auto *job = new QKeychain::DeletePasswordJob(serviceName());
    job->setAutoDelete(true);
    job->setKey(kKey);
    // The job's error is not looked at: `done` runs whether or not there was an entry to delete.
    QObject::connect(job, &QKeychain::Job::finished, job, [done] {
        if (done)
            done();
    });
    job->start();
}
