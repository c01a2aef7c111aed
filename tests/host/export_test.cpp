// kavri-crm --export: the program itself, run as a scheduled job would run it, writes the
// bytes the Settings and Reports pages save for the same document.

#include "business/reports/reports.h"
#include "business/settings/export.h"
#include "service/document/accountdocument.h"
#include "service/json/value.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both sides of the byte comparison start from this file: the program reads it through --document,
// and loaded() parses it inside the test.
const QString kStudio = QStringLiteral(KAVRI_FIXTURES "/pages/studio.json");

// A file that cannot be opened reads as the text "<missing>", so a comparison fails with that word
// in its message and is not mistaken for an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An exit code of -1 stands for a run that did not end normally; no case expects it, so a crash
// always fails the comparison.
struct Outcome {
    int exitCode = -1;
    QString err;
};

// Runs the program named by the KAVRI_CRM environment variable to its end and collects its exit
// code and error text, decoded as UTF-8 because the messages are in Russian.
Outcome kavri(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("KAVRI_CRM"), args);
    // Running past 60 seconds is recorded as a failure with the arguments in the message, but the
    // test goes on.
    EXPECT_TRUE(p.waitForFinished(60'000)) << qPrintable(args.join(u' '));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// Builds the expected side in this process. A parse failure is recorded and an empty value is used
// in its place, so value() is never called on a missing result.
AccountDocument loaded(const QString &path)
{
    const auto value = json::parse(readAll(path));
    EXPECT_TRUE(value.has_value()) << qPrintable(path);
    return AccountDocument::fromServiceReply(value.value_or(json::Value()));
}

} // namespace

TEST(ExportCli, WritesWhatThePagesSave)
{
    // Stop here when the variable is not set: without a program to run, each case below would fail
    // for the same reason.
    ASSERT_FALSE(qEnvironmentVariable("KAVRI_CRM").isEmpty());
    QTemporaryDir dir;
    const AccountDocument studio = loaded(kStudio);
    struct Case {
        QString kind;
        QByteArray expected;
    };
    const Case cases[] = {
        {"backup", exports::backupText(studio)},
        {"students", exports::studentsCsv(studio)},
        {"report:2024-12", reports::reportCsv(reports::derive(studio, "2024-12"))},
        {"report:2031-01", reports::reportCsv(reports::derive(studio, "2031-01"))},   // no lessons: totals only
    };
    for (const Case &c : cases) {
        // The colon is replaced for the file name, so "report:2024-12" is written to
        // "report-2024-12"; each kind gets a file of its own.
        const QString out = dir.filePath(QString(c.kind).replace(u':', u'-'));
        const Outcome r = kavri({"--document", kStudio, "--export", c.kind, "--out", out});
        EXPECT_EQ(r.exitCode, 0) << qPrintable(c.kind + ": " + r.err);
        EXPECT_EQ(readAll(out).toStdString(), c.expected.toStdString()) << qPrintable(c.kind);
    }

    // Node's JSON.stringify(doc, null, 2) of the same text, byte for byte; an existing
    // file is replaced.
    const QString out = dir.filePath("backup");
    // The path is the one the "backup" case above has already written, so this run also has to
    // replace old contents completely.
    EXPECT_EQ(kavri({"--document", KAVRI_FIXTURES "/business/backup.input.json", "--export", "backup", "--out", out})
                  .exitCode,
              0);
    EXPECT_EQ(readAll(out).toStdString(), readAll(KAVRI_FIXTURES "/business/backup.node.json").toStdString());
}

TEST(ExportCli, IntoAFolderUnderThePagesFileName)
{
    QTemporaryDir dir;
    // 01:30 in Moscow on 1 January is still 31 December in UTC, the date the pages use.
    for (const char *kind : {"backup", "students", "report:2024-12"})
        EXPECT_EQ(kavri({"--document", kStudio, "--export", kind, "--out", dir.path(), "--now",
                         "2025-01-01T01:30:00+03:00"})
                      .exitCode,
                  0)
            << kind;
    // Comparing the whole sorted list also catches a stray extra file. The report is named by its
    // month, the other two by the UTC date.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              QStringList({"kavri-backup-2024-12-31.json", "otchet-2024-12.csv", "students-2024-12-31.csv"}));
}

TEST(ExportCli, FailuresWriteNothing)
{
    QTemporaryDir dir;
    // Valid JSON whose top level is an array: it gets past the parser and must be refused as a
    // document.
    QFile array(dir.filePath("array.json"));
    ASSERT_TRUE(array.open(QIODevice::WriteOnly));
    array.write("[1, 2]");
    array.close();
    const QString out = dir.filePath("out.json");
    struct Case {
        const char *label;
        QStringList args;
        int exitCode;
        QString errStart;
    };
    // Exit code 1 goes with a file that cannot be read or written, 2 with a command line that is
    // incomplete or names no real month, such as 2024-13.
    const Case cases[] = {
        {"missing document", {"--document", dir.filePath("none.json"), "--export", "backup", "--out", out}, 1,
         "Ошибка чтения файла: "},
        {"not JSON", {"--document", KAVRI_FIXTURES "/import/truncated.xlsx", "--export", "students", "--out", out}, 1,
         "Ошибка чтения файла: "},
        {"not a document", {"--document", array.fileName(), "--export", "backup", "--out", out}, 1,
         "Ошибка чтения файла: "},
        {"folder missing", {"--document", kStudio, "--export", "backup", "--out", dir.filePath("no/such/out.json")}, 1,
         "Ошибка записи файла: "},
        {"month", {"--document", kStudio, "--export", "report:2024-13", "--out", out}, 2, "kavri-crm: --export"},
        {"no month", {"--document", kStudio, "--export", "report", "--out", out}, 2, "kavri-crm: --export"},
        {"no --out", {"--document", kStudio, "--export", "backup"}, 2, "kavri-crm: --export"},
        {"no --document", {"--export", "backup", "--out", out}, 2, "kavri-crm: --export"},
    };
    for (const Case &c : cases) {
        const Outcome r = kavri(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.label << ": " << qPrintable(r.err);
        // Only the start is compared, which leaves the rest of the message free to vary.
        EXPECT_TRUE(r.err.startsWith(c.errStart)) << c.label << ": " << qPrintable(r.err);
        EXPECT_FALSE(QFile::exists(out)) << c.label;
    }
}
