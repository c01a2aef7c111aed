// kavri-server --backup-dir: each studio's copy per day on a hand-driven clock (at once,
// then at most every 10 minutes, what is pending at stop), owner-only, the last 30 days;
// and through the service: a save over HTTP leaves the owner's document in the folder.

#include "http_client.h"
#include "server/backups.h"
#include "server/server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using kavri::server::StudioBackups;

json::Value J(const char *text) { return json::parse(std::string_view(text)).value_or(json::Value()); }

class Backups : public ::testing::Test {
protected:
    QByteArray file(qint64 studio, const char *day) const
    {
        QFile f(StudioBackups::folderOf(dir.path(), studio) + QStringLiteral("/kavri-backup-%1.json").arg(QLatin1String(day)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray text(const char *doc) { return json::stringifyAsScript(J(doc), true); }

    QTemporaryDir dir;
    // 23:50 UTC on 12 March 2026.
    qint64 now = QDateTime(QDate(2026, 3, 12), QTime(23, 50), Qt::UTC).toMSecsSinceEpoch();
    StudioBackups backups{dir.path(), [this] { return now; }};
};

TEST_F(Backups, AtOnceThenEveryTenMinutesPerStudioAndWhatIsPendingAtStop)
{
    backups.changed(7, J(R"({"students":[],"version":1})"));
    EXPECT_EQ(file(7, "2026-03-12"), text(R"({"students":[],"version":1})"));
    now += 60'000;
    backups.changed(7, J(R"({"students":[{"id":1}],"version":2})"));
    backups.changed(8, J(R"({"version":5})"));   // another studio: its own first copy
    EXPECT_EQ(file(8, "2026-03-12"), text(R"({"version":5})"));
    EXPECT_EQ(file(7, "2026-03-12"), text(R"({"students":[],"version":1})"));
    ASSERT_EQ(backups.nextDueIn(), 9 * 60'000);
    now += 8 * 60'000;
    backups.writeDue();
    EXPECT_EQ(file(7, "2026-03-12"), text(R"({"students":[],"version":1})"));
    now += 60'000;   // 00:00 on the 13th, ten minutes after the first copy
    backups.writeDue();
    EXPECT_EQ(file(7, "2026-03-13"), text(R"({"students":[{"id":1}],"version":2})"));
    EXPECT_FALSE(backups.nextDueIn());

    now += 60'000;
    backups.changed(7, J(R"({"version":3})"));
    EXPECT_EQ(file(7, "2026-03-13"), text(R"({"students":[{"id":1}],"version":2})"));
    backups.writeDue(true);
    EXPECT_EQ(file(7, "2026-03-13"), text(R"({"version":3})"));
}

TEST_F(Backups, OwnerOnlyAndTheLastThirtyDaysKept)
{
    const QString folder = StudioBackups::folderOf(dir.path(), 7);
    QDir().mkpath(folder);
    for (const char *old : {"2026-02-10", "2026-02-11"}) {
        QFile f(folder + QStringLiteral("/kavri-backup-%1.json").arg(QLatin1String(old)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    backups.changed(7, J(R"({"version":1})"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"kavri-backup-2026-02-11.json", "kavri-backup-2026-03-12.json"}));   // 30 days to the 12th of March
    for (const QString &path : {dir.path(), folder})
        EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions()) << path.toStdString();
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/kavri-backup-2026-03-12.json")).permissions() & 0x0077,
              QFileDevice::Permissions());
}

TEST(ServiceBackups, ASaveLeavesTheOwnersDocumentInTheFolder)
{
    QTemporaryDir dir;
    kavri::server::ServiceOptions options;
    options.databasePath = QStringLiteral(":memory:");
    options.backupDir = dir.path();
    QString error;
    auto service = kavri::server::AccountService::start(options, &error);
    ASSERT_TRUE(service) << error.toStdString();
    HttpClient client(service->baseUrl());
    const HttpReply reg = client.post(QStringLiteral("/api/register"),
                                      QByteArray(R"({"login":"anna","password":"long-password-1","email":"a@b.ru"})"));
    ASSERT_EQ(reg.status, 200) << reg.body.toStdString();
    const QByteArray token = reg.json.value("token").toString().toLatin1();
    const HttpReply saved = client.post(
        QStringLiteral("/api/v2/data"),
        QByteArray(R"({"version":0,"data":{"students":[{"id":1,"name":"Анна"}],"next_id":2,"version":0}})"), token);
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
    const HttpReply load = client.get(QStringLiteral("/api/v2/data"), token);
    ASSERT_EQ(load.status, 200);
    service.reset();

    QStringList studios = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(studios.size(), 1);
    const QString folder = dir.filePath(studios.front());
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.front().startsWith(QStringLiteral("kavri-backup-")));
    QFile f(folder + u'/' + files.front());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // What the owner loads, as the export writes it.
    EXPECT_EQ(f.readAll(), json::stringifyAsScript(*json::parse(load.body), true));
}

} // namespace
