// The automatic backups: written from the session's changes on a hand-driven clock (the
// day's file in the export's exact bytes, at most every 10 minutes, at close and at
// sign-out), owner-only, the last 30 days kept; their list and restore in Settings.

#include "business/settings/backups.h"
#include "business/settings/backupsmodel.h"
#include "business/settings/export.h"
#include "host/app/backupkeeper.h"
#include "host/platform/backupfolder.h"
#include "tests/support/pagefixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Drives a BackupKeeper over a real temporary folder, with the session and fake network coming
// from PageFixture. A test signs in, makes changes with change(), moves time with advanceMinutes()
// and compares the day's file with the bytes change() kept.
class Backups : public PageFixture {
protected:
    void SetUp() override
    {
        // The keeper is built from session.get(), so the base fixture has to be set up first.
        PageFixture::SetUp();
        folder.emplace(dir.filePath(QStringLiteral("backups")));
        // The date and the timers come from the same clock, so one advance moves both the file's
        // day and the wait between writes.
        keeper.emplace(session.get(), &*folder, [this] { return start.addMSecs(clock.now()); }, clock.factory());
    }
    void TearDown() override
    {
        // The keeper holds the session's pointer, so it goes before the base fixture is torn down.
        keeper.reset();
        PageFixture::TearDown();
    }

    // A page's change, saved.
    void change(const char *note)
    {
        // Needs a signed-in document that has student 1, as kDoc does.
        const AccountDocument next =
            session->document().setRecordFields(RecordList::Students, 1, {{QStringLiteral("note"), json::Value(note)}});
        session->update(next);
        // Taken before saved() completes the save, because the save changes the version and with
        // it the exported bytes.
        beforeSave = exports::backupText(next);
        saved();
        written = exports::backupText(session->document());
    }
    QByteArray file(const char *day)
    {
        // Writes may still be under way, so they are waited for before reading. A missing file
        // reads as empty bytes.
        if (keeper)
            keeper->waitForWrites();
        QFile f(dir.filePath(QStringLiteral("backups/kavri-backup-%1.json").arg(QLatin1String(day))));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void advanceMinutes(int m)
    {
        clock.advance(qint64(m) * 60'000);
        // The version poll the clock also drives finds nothing new.
        while (net.pendingCount() > 0)
            net.answer(service::FakeTransport::json(R"({"version":1})"));
    }

    QTemporaryDir dir;
    QDateTime start = QDateTime(QDate(2026, 3, 12), QTime(23, 40), Qt::UTC);
    std::optional<BackupFolder> folder;
    // Declared after the folder it points to, so it is also destroyed before it.
    std::optional<BackupKeeper> keeper;
    QByteArray beforeSave;   // the export's bytes of the last change as made
    QByteArray written;      // and once saved (with the version it earned)
};

const char *const kDoc = R"({"students":[{"id":1,"name":"Анна","note":""}],"lessons":[{"id":2,"student_id":1}],"version":3,"next_id":3})";

TEST_F(Backups, TheLoadedDocumentIsNoChangeAndAChangeIsWrittenAtOnce)
{
    signedIn(kDoc);
    // Neither building the BackupFolder nor signing in creates the directory; the first write
    // does.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("backups"))));
    change("a");
    // The clock has not moved, so the first change was written without a wait, with the version
    // from before its save.
    EXPECT_EQ(file("2026-03-12"), beforeSave);
    // The version the save earned follows with the next write.
    keeper->flush();
    EXPECT_EQ(file("2026-03-12"), written);
    EXPECT_EQ(file("2026-03-12"), exports::backupText(session->document()));
}

TEST_F(Backups, AtMostEveryTenMinutesWhileChangesComeAndAtClose)
{
    signedIn(kDoc);
    change("a");
    // Copied because the next change() overwrites beforeSave.
    const QByteArray first = beforeSave;
    advanceMinutes(1);
    change("b");
    advanceMinutes(8);
    // Minute 9: "b", made at minute 1, is still held back.
    EXPECT_EQ(file("2026-03-12"), first);
    advanceMinutes(1);   // ten minutes after the first write
    EXPECT_EQ(file("2026-03-12"), written);

    advanceMinutes(2);
    // Minute 12, only two minutes after the last write, so "c" waits until flush() writes it
    // without moving the clock.
    change("c");
    EXPECT_NE(file("2026-03-12"), written);
    keeper->flush();
    EXPECT_EQ(file("2026-03-12"), written);
}

TEST_F(Backups, SignOutWritesTheChangeNotYetWritten)
{
    signedIn(kDoc);
    change("a");
    advanceMinutes(1);
    change("b");
    session->signOut();
    // The expected bytes were kept by change() before the sign-out, so the check does not need the
    // session's document afterwards.
    EXPECT_EQ(file("2026-03-12"), written);
}

TEST_F(Backups, ANewDayHasItsOwnFileAndOnlyTheLastThirtyDaysStay)
{
    QDir().mkpath(dir.filePath(QStringLiteral("backups")));
    // Days on both sides of the limit: 12 to 28 February is 17 days and 1 to 13 March is 13,
    // together 30, so only the 11th falls out.
    for (const char *old : {"2026-02-11", "2026-02-12", "2026-02-13"}) {
        QFile f(dir.filePath(QStringLiteral("backups/kavri-backup-%1.json").arg(QLatin1String(old))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }
    // A file without the backup name must survive the clean-up.
    QFile other(dir.filePath(QStringLiteral("backups/notes.json")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    signedIn(kDoc);
    change("a");
    advanceMinutes(30);   // 00:10 UTC on the 13th
    change("b");
    // More than ten minutes have passed since the last write, so "b" goes out at once, into the
    // new day's file.
    EXPECT_EQ(file("2026-03-13"), beforeSave);
    EXPECT_FALSE(file("2026-03-12").isEmpty());

    QStringList names = QDir(dir.filePath(QStringLiteral("backups"))).entryList(QDir::Files, QDir::Name);
    // 30 days up to the 13th of March begin on the 12th of February.
    EXPECT_EQ(names, (QStringList{"kavri-backup-2026-02-12.json", "kavri-backup-2026-02-13.json",
                                  "kavri-backup-2026-03-12.json", "kavri-backup-2026-03-13.json", "notes.json"}));
}

TEST_F(Backups, FolderAndFilesAreTheOwnersOnly)
{
    signedIn(kDoc);
    change("a");
    keeper->waitForWrites();
    const QFileInfo d(dir.filePath(QStringLiteral("backups")));
    // In Qt's permission flags 0x0070 covers the group and 0x0007 everyone else; none of these
    // bits may be set.
    EXPECT_EQ(d.permissions() & 0x0077, QFileDevice::Permissions());
    const QFileInfo f(dir.filePath(QStringLiteral("backups/kavri-backup-2026-03-12.json")));
    EXPECT_EQ(f.permissions() & 0x0077, QFileDevice::Permissions());
    // The mask check alone would also pass for a file with no permissions at all.
    EXPECT_TRUE(f.permissions() & QFileDevice::ReadOwner);
}

TEST_F(Backups, SettingsListsTheCopiesAndRestoresOneAsAChangeThatCanBeUndone)
{
    // The copy differs from kDoc in its version, its next_id and an extra role, so the restore
    // shows which of them it takes over.
    ASSERT_TRUE(folder->write(QDate(2026, 3, 1),
                              R"({"students":[{"id":1,"name":"Анна","note":"старое"},{"id":5,"name":"Борис"}],"lessons":[],"version":1,"next_id":6,"role":"owner"})"));
    signedIn(kDoc);
    AppContext::Deps deps;
    deps.session = session.get();
    deps.client = &client;
    deps.platform = {nullptr, &secrets, nullptr, &dialogs, &fakeDesktop, &*folder};
    deps.timers = clock.factory();
    AppContext withBackups(deps);
    BackupsModel model;
    model.setApp(&withBackups);
    ASSERT_TRUE(model.available());
    ASSERT_EQ(model.entries().size(), 1);
    const QVariantMap entry = model.entries().front().toMap();
    EXPECT_EQ(entry[QStringLiteral("day")].toString(), QStringLiteral("2026-03-01"));
    // Only the ending is compared: two students and no lessons, counted from the copy.
    EXPECT_TRUE(entry[QStringLiteral("details")].toString().endsWith(QStringLiteral(" · учеников: 2 · уроков: 0")))
        << entry[QStringLiteral("details")].toString().toStdString();

    dialogs.autoConfirm = true;
    // Students, lessons and next_id 6 come from the copy; its role is dropped, and version 3 stays
    // instead of the copy's 1.
    model.restore(QStringLiteral("2026-03-01"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The year is named only when it differs from the current one, so both forms are accepted.
    EXPECT_TRUE(dialogs.shown.front().endsWith(QStringLiteral("Восстановить копию от 1 марта 2026? Текущие данные будут заменены")) ||
                dialogs.shown.front().endsWith(QStringLiteral("Восстановить копию от 1 марта? Текущие данные будут заменены")))
        << dialogs.shown.front().toStdString();
    // The copy's records, on the version the service holds, saved as a change.
    EXPECT_EQ(json::stringify(doc()), R"({"students":[{"id":1,"name":"Анна","note":"старое"},{"id":5,"name":"Борис"}],"lessons":[],"next_id":6,"version":3})");
    EXPECT_EQ(json::stringify(lastSaved()[u"students"]), R"([{"id":1,"name":"Анна","note":"старое"},{"id":5,"name":"Борис"}])");
    saved();
    EXPECT_TRUE(session->undoText().startsWith(QStringLiteral("Отменить: восстановление копии от 1 марта")));
    // Undo brings back the empty note and the lesson the copy lacked, and removes student 5.
    session->undo();
    EXPECT_EQ(json::stringify(doc()[u"students"]), R"([{"id":1,"name":"Анна","note":""}])");
    EXPECT_EQ(doc()[u"lessons"].size(), 1u);
}

struct TextCase {
    qint64 bytes;
    const char *text;
};

TEST(BackupTexts, SizesAndDays)
{
    // Kilobytes are rounded to whole numbers (14436 bytes give 14), small megabyte values keep one
    // decimal after a comma, and 19.6 becomes 20.
    for (const TextCase &c : {TextCase{812, "812 Б"}, TextCase{14 * 1024 + 100, "14 КБ"},
                              TextCase{qint64(1.2 * 1024 * 1024), "1,2 МБ"}, TextCase{qint64(19.6 * 1024 * 1024), "20 МБ"}})
        EXPECT_EQ(backups::sizeText(c.bytes).toStdString(), c.text);
    EXPECT_EQ(backups::restoreQuestion(QDate(2026, 3, 12), QDate(2026, 4, 1)),
              QStringLiteral("Восстановить копию от 12 марта? Текущие данные будут заменены"));
    // Two days apart but in different years, so the year is shown.
    EXPECT_EQ(backups::dayText(QDate(2025, 12, 31), QDate(2026, 1, 2)), QStringLiteral("31 декабря 2025"));
    QString error;
    // Valid JSON that is not an object is refused, and so is text cut off midway.
    EXPECT_FALSE(backups::restored(AccountDocument(), "[1,2]", &error));
    EXPECT_FALSE(backups::restored(AccountDocument(), "{\"students\":", &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
