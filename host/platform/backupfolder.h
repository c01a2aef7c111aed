#pragma once
// The automatic backups in the data folder (`backups/`): one file per day on which the
// studio's document changed, `kavri-backup-YYYY-MM-DD.json`, owner-only like the rest of
// the folder, the last 30 days kept. Only files of that name are listed or removed.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

class BackupFolder {
public:
    static constexpr int keptDays = 30;

    explicit BackupFolder(QString path);
    const QString &path() const { return m_path; }

    static QString fileName(QDate day);              // "kavri-backup-2026-03-12.json"
    static std::optional<QDate> dayOf(const QString &fileName);

    struct Entry {
        QDate day;
        QString path;
        qint64 size = 0;
        QDateTime modified;
    };
    // Newest first.
    std::vector<Entry> list() const;
    std::optional<Entry> entry(QDate day) const;
    std::optional<QByteArray> read(QDate day) const;
    // Replaces the day's file at once (never a half-written one); the folder is made
    // owner-only first. False when it cannot be written.
    bool write(QDate day, const QByteArray &bytes);
    // Removes the files of days more than keptDays before `today`; how many went.
    int prune(QDate today);

    // What a file holds, remembered while the program runs so a list is not read twice
    // (the file as it is: same size and time).
    struct Counts {
        int students = 0;
        int lessons = 0;
    };
    std::optional<Counts> counts(const Entry &e) const;
    void remember(const Entry &e, Counts counts);

private:
    QString m_path;
    struct Known {
        qint64 size = 0;
        QDateTime modified;
        Counts counts;
    };
    QHash<QString, Known> m_known;
};
