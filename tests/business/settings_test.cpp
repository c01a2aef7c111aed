// Settings: the JSON backup against node's JSON.stringify, the students CSV, the save
// flow with its fallback, and the support links.

#include "business/settings/export.h"
#include "business/settings/reminderview.h"
#include "shell/kit/saveflow.h"
#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "host/platform/log.h"
#include "tests/records/testdoc.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Reads the whole file from the fixture folder whose path is compiled in. A failed open is
// reported with EXPECT, since ASSERT needs a function that returns void, so the caller then goes
// on with empty bytes.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(KAVRI_FIXTURES "/business/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Filled by capture while it is the log sink. Blocks that check the log clear this first, or lines
// from an earlier block would count.
QStringList g_log;
void capture(const QString &line) { g_log << line; }
} // namespace

// backup.node.json is node's output for the input:
//   JSON.stringify(JSON.parse(fs.readFileSync("backup.input.json", "utf8")), null, 2)
// (Cyrillic, fractions, exponents, -0, escapes, lone surrogates, empty containers,
// duplicate keys and array-index keys, which a script engine enumerates first).
TEST(Backup, ByteIdenticalToNode)
{
    const auto parsed = json::parse(fixture("backup.input.json"));
    // Stops the test here on a parse failure, because the next line dereferences the optional.
    ASSERT_TRUE(parsed.has_value());
    const QByteArray ours = exports::backupText(AccountDocument(*parsed));
    // The comparison is byte for byte, so key order, indentation, number format and escapes all
    // have to match. As std::string, a mismatch prints as readable text.
    EXPECT_EQ(ours.toStdString(), fixture("backup.node.json").toStdString());
    EXPECT_EQ(exports::backupFileName("2024-05-02"), "kavri-backup-2024-05-02.json");
}

TEST(StudentsCsv, QuotedFieldsPhoneFallbackTeacherLookupAndAddresses)
{
    // The raw literal hands backslashes on to the JSON parser, so \" becomes a quote inside a name
    // and \n a real line break. Between them the students cover an empty phone beside a filled
    // tel, both filled, a teacher_id that matches no teacher, a null balance and absent fields.
    const AccountDocument doc = docOf(R"json({
      "teachers": [{"id": 3, "name": "Ольга \"О\""}],
      "students": [
        {"id": 1, "name": "Анна \"Ёлка\"", "phone": "", "tel": "+7 900", "balance": -2, "teacher_id": 3},
        {"id": 2, "name": "Борис; Б.", "phone": "8 (495)", "tel": "x", "teacher_id": 99,
         "email": "boris@example.ru", "parent_email": "mama@example.ru"},
        {"id": 3, "name": "Вера\nновая", "balance": null, "parent_email": "\"q\"@example.ru"},
        {"id": 4, "name": "Глеб", "balance": 2.5}
      ]})json");
    EXPECT_EQ(exports::studentsCsv(doc), fixture("students.csv"));
    // With no students the header is still written: a UTF-8 byte order mark, six quoted titles
    // split by semicolons, and no line break at the end.
    EXPECT_EQ(exports::studentsCsv(AccountDocument(json::Value::object())),
              QByteArray("\xEF\xBB\xBF\"Имя\";\"Телефон\";\"Пакет (уроков)\";\"Преподаватель\";\"Email\";\"Email родителя\""));
    EXPECT_EQ(exports::studentsFileName("2024-05-02"), "students-2024-05-02.csv");
    // A name holding half an emoji (cut on another device) is written with U+FFFD.
    const AccountDocument cut = docOf(R"json({"students": [{"id": 1, "name": "Аня \ud83d"}]})json");
    // EF BF BD is U+FFFD in UTF-8. The rest of the row shows the defaults: a missing balance is
    // written as "0", the other missing fields as empty quotes.
    EXPECT_TRUE(exports::studentsCsv(cut).endsWith("\"Аня \xEF\xBF\xBD\";\"\";\"0\";\"\";\"\";\"\"")) << exports::studentsCsv(cut).toStdString();
}

TEST(ReminderView, LatestMailsWithNamesLocalTimesAndStatuses)
{
    const AccountDocument doc = docOf(R"json({"students": [{"id": 1, "name": "Аня"}, {"id": 2, "name": ""}]})json");
    // Student 2 has an empty name and student 9 is not in the document; both come out as a dash.
    const json::Value reply = jsonOf(R"json({"available": true, "mode": "3h", "recent": [
        {"student_id": 1, "recipient": "parent", "kind": "remind", "status": "refused", "at": "2026-03-28T08:00:00Z"},
        {"student_id": 1, "recipient": "student", "kind": "cancel", "status": "sent", "at": "2026-03-28T07:30:00Z"},
        {"student_id": 2, "recipient": "student", "kind": "remind", "status": "retry", "at": "2026-03-27T23:00:00Z"},
        {"student_id": 9, "recipient": "student", "kind": "remind", "status": "failed", "at": "2026-03-27T22:00:00Z"}]})json");
    QStringList got;
    // Times arrive in UTC and are shown in the zone passed in. Moscow is three hours ahead, so
    // 23:00 on 27 March becomes 02:00 on 28 March.
    for (const reminderview::Row &r : reminderview::rows(doc, reply, QTimeZone("Europe/Moscow")))
        got << r.date + " | " + r.student + " | " + r.status + (r.bad ? " | bad" : "");
    // Refused and failed mails are marked bad, while sent and retry are not. Rows keep the order
    // of the reply, which is newest first here.
    EXPECT_EQ(got, (QStringList{"28.03.2026 11:00 | Аня (родитель) | ❌ Письмо родителю не доставлено | bad",
                                "28.03.2026 10:30 | Аня | ✅ Отмена отправлена",
                                "28.03.2026 02:00 | — | ⏳ Отправляется",
                                "28.03.2026 01:00 | — | ❌ Не отправлено | bad"}));
    EXPECT_EQ(reminderview::modeIndex("3h"), 2);
    // An unknown mode falls back to index 0 instead of an invalid index.
    EXPECT_EQ(reminderview::modeIndex("soon"), 0);
    // Equal lengths are needed for an index to have both an id and a label.
    EXPECT_EQ(reminderview::modeLabels().size(), reminderview::modeIds().size());
}

TEST(SaveFlow, DialogCancelAndFallbacks)
{
    diaglog::setSink(capture);
    QTemporaryDir dir;
    // The byte order mark and Cyrillic text would show up any re-encoding on the way to disk.
    const QByteArray bytes("\xEF\xBB\xBF\"Имя\"");

    // A chosen path: written there, then the message with the path.
    {
        FakeDialogs dialogs;
        FakeDesktop desktop;
        saveflow::save(&dialogs, &desktop, "students.csv", "CSV", bytes);
        // At this point save has only opened the dialog. Nothing is written until the answer
        // comes.
        EXPECT_EQ(dialogs.shown, QStringList({"save: students.csv"}));
        const QString path = dir.filePath("out.csv");
        // Plays the user's answer. The write finishes within this call, which is why the file can
        // be opened straight away.
        dialogs.chooseNext(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
        EXPECT_EQ(dialogs.shown.last(), "message: ✅ Файл сохранён:\n" + path);
        EXPECT_TRUE(desktop.downloads.isEmpty());
    }
    // Cancel: no file, no message, no fallback.
    {
        FakeDialogs dialogs;
        FakeDesktop desktop;
        g_log.clear();
        saveflow::save(&dialogs, &desktop, "students.csv", "CSV", bytes);
        dialogs.chooseNext(std::nullopt);
        // The one entry is the save dialog itself, so no message followed the cancel.
        EXPECT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(desktop.downloads.isEmpty());
        EXPECT_TRUE(g_log.isEmpty());
    }
    // The write fails: Downloads, logged, and the user told where the file is.
    {
        FakeDialogs dialogs;
        FakeDesktop desktop;
        g_log.clear();
        saveflow::save(&dialogs, &desktop, "students.csv", "CSV", bytes);
        // The parent folders do not exist, and opening a file for writing does not create them, so
        // the write fails.
        dialogs.chooseNext(dir.filePath("missing/folder/out.csv"));
        EXPECT_EQ(dialogs.shown, QStringList({"save: students.csv", "message: ✅ Файл сохранён в папку загрузок:\nstudents.csv"}));
        EXPECT_EQ(desktop.downloads, QStringList({"students.csv"}));
        EXPECT_EQ(desktop.lastDownload, bytes);
        // ASSERT, because first() must not be called on an empty list.
        ASSERT_FALSE(g_log.isEmpty());
        EXPECT_TRUE(g_log.first().contains("dialog fail, fallback")) << g_log.first().toStdString();
    }
    // Neither the chosen place nor Downloads takes it: said, not reported as saved.
    {
        FakeDialogs dialogs;
        g_log.clear();
        // With a null desktop there is no Downloads folder to fall back to.
        saveflow::save(&dialogs, nullptr, "students.csv", "CSV", bytes);
        dialogs.chooseNext(dir.filePath("missing/folder/out.csv"));
        EXPECT_EQ(dialogs.shown.last(), "message: ⛔ Не удалось сохранить файл students.csv");
    }
    // No dialog at all.
    {
        FakeDesktop desktop;
        g_log.clear();
        // Without dialogs there is no answer to wait for, so the fallback has already run when
        // save returns.
        saveflow::save(nullptr, &desktop, "kavri-backup-2024-05-02.json", "JSON", "{}");
        EXPECT_EQ(desktop.downloads, QStringList({"kavri-backup-2024-05-02.json"}));
        EXPECT_TRUE(!g_log.isEmpty() && g_log.first().contains("dialog fail, fallback"));
    }
    // Takes the sink out again, so that later tests do not log into g_log.
    diaglog::setSink(nullptr);
}

TEST(SettingsHelp, QuestionsAndSupportLinks)
{
    // ASSERT guards the index 3 used on the next line.
    ASSERT_EQ(exports::questions().size(), 5u);
    EXPECT_EQ(exports::questions()[3].question, "Как пригласить преподавателя?");
    const auto links = exports::supportLinks(QUrl("https://crm.example.org/"), "help@example.org");
    EXPECT_EQ(links.mailText, "✉️ help@example.org");
    EXPECT_EQ(links.mail.toString(), "mailto:help@example.org");
    EXPECT_EQ(links.offer.toString(), "https://crm.example.org/offer.html");
    EXPECT_EQ(links.privacy.toString(), "https://crm.example.org/privacy.html");
}
