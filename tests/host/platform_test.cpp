#include "host/platform/desktop.h"
#include "host/platform/device.h"
#include "host/platform/dialogs.h"
#include "host/platform/privatedata.h"
#include "host/platform/secretstore.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Uses lstat, so a link reports its own mode and not that of its target. The mask keeps the set-id
// and sticky bits too, so a stray one would fail a comparison; -1 means the path cannot be
// examined.
int mode(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
// The mode is set with chmod after writing, because the mode given at creation is cut down by the
// umask. A failed ASSERT here leaves only this helper, not the calling test.
void makeFile(const QString &path, int permissions)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(permissions)), 0);
}
} // namespace

// A data folder left readable by an older version: the folder, its files and subfolders
// lose group and other access; a link out of the folder and its target stay as they are.
TEST(PrivateData, SecureFolderTightensWhatIsThere)
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath("share/Kavri/kavri-crm");
    ASSERT_TRUE(QDir().mkpath(data + "/sub"));
    makeFile(data + "/kavri.sqlite", 0644);
    makeFile(data + "/kavri.log", 0666);
    makeFile(data + "/sub/kavri.log.1", 0640);
    makeFile(data + "/run.sh", 0755);
    makeFile(tmp.filePath("outside.txt"), 0644);
    // The link leads out of the data folder: following it would change a file that does not belong
    // to the program.
    ASSERT_TRUE(QFile::link(tmp.filePath("outside.txt"), data + "/link"));
    ::chmod(QFile::encodeName(data).constData(), 0755);
    ::chmod(QFile::encodeName(data + "/sub").constData(), 0775);

    ASSERT_TRUE(privatedata::secureFolder(data));
    // Owner bits stay and the rest are cleared: 0644 and 0640 become 0600, 0755 and 0775 become
    // 0700. The script therefore stays executable for its owner.
    const std::pair<const char *, int> expected[] = {
        {"", 0700}, {"/kavri.sqlite", 0600}, {"/kavri.log", 0600}, {"/sub", 0700},
        {"/sub/kavri.log.1", 0600}, {"/run.sh", 0700}};
    for (const auto &[name, wanted] : expected)
        EXPECT_EQ(mode(data + name), wanted) << name;
    EXPECT_EQ(mode(tmp.filePath("outside.txt")), 0644);

    // A folder that does not exist yet is created, parents included, and is private from the
    // start.
    const QString fresh = tmp.filePath("fresh/kavri-crm");
    ASSERT_TRUE(privatedata::secureFolder(fresh));
    EXPECT_EQ(mode(fresh), 0700);
}

// After restrictNewFiles() new files are the owner's only, while downloads get what the
// user's own umask gave them before.
TEST(PrivateData, NewFilesPrivateDownloadsAsBefore)
{
    // The umask belongs to the whole process, so the old value is kept and put back at the end. It
    // must be set before restrictNewFiles(), which is expected to remember it for downloads.
    const mode_t before = ::umask(027);
    privatedata::restrictNewFiles();
    QTemporaryDir tmp;
    QFile f(tmp.filePath("created"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Files are created with 0666 less the umask. The remembered 027 gives 0640, the owner reading
    // and writing and the group reading, which is what downloads get below; this new file must be
    // 0600.
    EXPECT_EQ(mode(tmp.filePath("created")), 0600);
    EXPECT_EQ(privatedata::sharedFilePermissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    ::umask(before);
}

TEST(Downloads, NeverOverwrite)
{
    QTemporaryDir dir;
    const QString first = files::uniquePath(dir.path(), "kavri-template.xlsx");
    EXPECT_EQ(QFileInfo(first).fileName(), "kavri-template.xlsx");
    // uniquePath() only picks a name. The file has to be written before the next call can find it
    // taken and move on to "(1)", then "(2)", placed before the extension.
    ASSERT_TRUE(files::writeFile(first, "a"));
    const QString second = files::uniquePath(dir.path(), "kavri-template.xlsx");
    EXPECT_EQ(QFileInfo(second).fileName(), "kavri-template (1).xlsx");
    ASSERT_TRUE(files::writeFile(second, "b"));
    EXPECT_EQ(QFileInfo(files::uniquePath(dir.path(), "kavri-template.xlsx")).fileName(), "kavri-template (2).xlsx");
    EXPECT_EQ(QFileInfo(files::uniquePath(dir.path(), "noext")).fileName(), "noext");
}

TEST(Downloads, SuggestedNameCannotLeaveTheFolder)
{
    QTemporaryDir dir;
    // Parent steps, an absolute path, steps hidden in the middle and a bare ".." must each end up
    // as a name directly inside the folder.
    for (const char *name : {"../evil.csv", "/etc/passwd", "a/../../b.csv", ".."}) {
        const QString p = files::uniquePath(dir.path(), name);
        EXPECT_EQ(QFileInfo(p).absolutePath(), QFileInfo(dir.path()).absoluteFilePath()) << name;
    }
}

TEST(Device, PhoneOrTabletIdentity)
{
    struct Case { const char *identity; bool mobile; };
    // Matching ignores case and finds the word anywhere, as "IPAD" and "ubuntu Mobile" show; an
    // empty identity counts as a desktop.
    for (const Case c : {Case{"android 14", true}, Case{"Mozilla (iPhone; CPU)", true}, Case{"IPAD", true},
                         Case{"ubuntu Mobile", true}, Case{"debian Debian GNU/Linux 12", false},
                         Case{"windows Windows 11", false}, Case{"", false}}) {
        EXPECT_EQ(device::isPhoneOrTabletIdentity(c.identity), c.mobile) << c.identity;
    }
}

TEST(SecretStore, FileFallbackIsOwnerOnly)
{
    QTemporaryDir dir;
    // The "sub" folder does not exist, so the first write has to create it. Before that write, and
    // again after removal, a read gives no value.
    FileSecretStore store(dir.filePath("sub/kavri_token"));
    EXPECT_FALSE(store.readNow());
    ASSERT_TRUE(store.writeNow("tok-123"));
    EXPECT_EQ(store.readNow().value_or(""), "tok-123");
    const auto perms = QFile::permissions(store.path());
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    store.removeNow();
    EXPECT_FALSE(store.readNow());
}

// With no credential store answering (no session bus in the test run), the token goes to
// the owner-only file and comes back from it; sign-out removes it.
TEST(SecretStore, KeychainFallsBackToTheFile)
{
    // An address with no socket behind it makes the credential store fail, so the fallback is
    // tested even on a machine with a working session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QTemporaryDir dir;
    const QString path = dir.filePath("kavri_token");
    KeychainSecretStore store(path);
    QEventLoop loop;
    // Runs the loop until a callback quits it, or for 10 seconds at most, so that a callback that
    // never comes leads to a failed check and not to a hang.
    auto wait = [&] { QTimer::singleShot(10000, &loop, &QEventLoop::quit); loop.exec(); };

    store.write("secret-token", [&] { loop.quit(); });
    wait();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

    std::optional<QString> read;
    store.read([&](std::optional<QString> v) { read = v; loop.quit(); });
    wait();
    EXPECT_EQ(read.value_or(""), "secret-token");

    store.remove([&] { loop.quit(); });
    wait();
    EXPECT_FALSE(QFile::exists(path));

    // The plain settings file never holds it.
    QSettings settings;
    EXPECT_FALSE(settings.contains("kavri_token"));
}

TEST(DialogHost, OneRequestAtATimeInOrder)
{
    DialogHost host;
    QStringList log;
    host.message("Файл пустой", [&] { log << "closed"; });
    host.confirm("Удалить лида?", [&](bool yes) { log << (yes ? "yes" : "no"); });
    EXPECT_EQ(host.kind(), "message");
    EXPECT_EQ(host.text(), "Файл пустой");
    // A message has no yes or no, so even answer(false) runs its callback; the waiting question
    // then takes its place.
    host.answer(false);
    EXPECT_EQ(host.kind(), "confirm");
    host.answer(true);
    EXPECT_EQ(host.kind(), "");
    EXPECT_EQ(log, (QStringList{"closed", "yes"}));
    host.answer(true);   // nothing pending: ignored
}

// The save chooser offers the file type its caller names, and only while it is asked.
TEST(DialogHost, SaveOffersTheNamedFileType)
{
    DialogHost host;
    host.chooseSaveFile("kavri-backup.json", "JSON", [](std::optional<QString>) {});
    host.chooseSaveFile("otchet-2026-12.csv", "CSV", [](std::optional<QString>) {});
    host.chooseSaveFile("file", "", [](std::optional<QString>) {});
    // The filter belongs to the request at the front of the queue: "JSON" gives "*.json", and the
    // two requests behind it have no effect until their turn. An empty type name gives no filter
    // at all.
    EXPECT_EQ(host.nameFilters(), QStringList{"JSON (*.json)"});
    host.answer(false);
    EXPECT_EQ(host.nameFilters(), QStringList{"CSV (*.csv)"});
    host.answer(false);
    EXPECT_EQ(host.nameFilters(), QStringList());
    host.answer(false);
    EXPECT_EQ(host.kind(), "");
    EXPECT_EQ(host.nameFilters(), QStringList());
}

// With a chooser of its own the host hands it each file request in its turn, with the
// folder, name, filter and extension; its answer is the caller's, once.
TEST(DialogHost, FileRequestsGoToItsChooserInTurn)
{
    struct Chooser final : FileChooser {
        std::vector<std::pair<Request, Chosen>> asked;
        void choose(const Request &r, Chosen chosen) override { asked.emplace_back(r, std::move(chosen)); }
    } chooser;
    DialogHost host;
    host.setFileChooser(&chooser);
    QStringList log;
    host.message("Готово", [&] { log << "closed"; });
    host.chooseSaveFile("kavri-backup.json", "JSON", [&](std::optional<QString> p) { log << p.value_or("none"); });
    host.chooseSpreadsheet([&](std::optional<QString> p) { log << p.value_or("none"); });
    EXPECT_TRUE(chooser.asked.empty()) << "the message box comes first";
    host.answer(true);
    ASSERT_EQ(chooser.asked.size(), 1u);
    const FileChooser::Request &save = chooser.asked[0].first;
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.suggestedName, "kavri-backup.json");
    EXPECT_EQ(save.nameFilters, QStringList{"JSON (*.json)"});
    EXPECT_EQ(save.suffix, "json");
    EXPECT_FALSE(save.folder.isEmpty());
    EXPECT_EQ(host.kind(), "save");
    QTemporaryDir dir;
    const QString chosen = dir.filePath("копия.json");
    chooser.asked[0].second(chosen);
    ASSERT_EQ(chooser.asked.size(), 2u);
    EXPECT_FALSE(chooser.asked[1].first.save);
    EXPECT_EQ(chooser.asked[1].first.folder, dir.path());   // the last chosen folder
    chooser.asked[0].second(QStringLiteral("/tmp/late.json"));   // a second answer: ignored
    chooser.asked[1].second(std::nullopt);
    EXPECT_EQ(log, (QStringList{"closed", chosen, "none"}));
    EXPECT_EQ(host.kind(), "");
}

// A sign-out while the credential store is still failing a write: the fallback file must
// not be written after the removal, or the next start would sign in again.
TEST(SecretStore, RemovalWinsOverAWriteStillUnderWay)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QTemporaryDir dir;
    const QString path = dir.filePath("kavri_token");
    KeychainSecretStore store(path);
    QEventLoop loop;
    int finished = 0;
    // Leaves the loop only when both operations have reported, in whichever order they finish.
    auto count = [&] {
        if (++finished == 2)
            loop.quit();
    };
    store.write("secret-token", count);
    // Called without going back to the event loop, so the removal is requested before any queued
    // result of the write can be handled.
    store.remove(count);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // The overtaken write must still call back, or its caller would wait forever.
    EXPECT_EQ(finished, 2);
    EXPECT_FALSE(QFile::exists(path));
}
