/*
 * Turns a saved account document into one export file in a single pass: run() has the JSON read
 * and parsed, make() picks the name and builds the bytes, and run() writes them out. Nothing is
 * written unless the document was read. Reading and writing report through one error string, which
 * run() prints to stderr before it returns 1.
 */
#include "host/app/fileexport.h"

#include "business/reports/reports.h"
#include "business/settings/export.h"
#include "host/platform/desktop.h"
#include "service/document/accountdocument.h"
#include "service/time.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <cstdio>

namespace fileexport {

namespace {

void printErr(const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

// The document as the program would hold it after loading it from the service.
std::optional<AccountDocument> readDocument(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    json::ParseError parseError;
    const std::optional<json::Value> value = json::parse(file.readAll(), &parseError);
    if (!value) {
        *error = path + QStringLiteral(": не JSON (") + parseError.message + u')';
        return std::nullopt;
    }
    if (!value->isObject()) {
        *error = path + QStringLiteral(": не документ аккаунта");
        return std::nullopt;
    }
    return AccountDocument::fromServiceReply(*value);
}

} // namespace

// The kind is not checked here: whatever is neither backup nor students is taken as a report, so
// callers must pass a kind that option parsing has accepted. A report is named by its month alone,
// without today.
File make(const AccountDocument &doc, const QString &kind, const QString &today)
{
    if (kind == QLatin1String("backup"))
        return {exports::backupFileName(today), exports::backupText(doc)};
    if (kind == QLatin1String("students"))
        return {exports::studentsFileName(today), exports::studentsCsv(doc)};
    // Everything after the first colon is the month: report:2024-05 gives 2024-05.
    const QString month = kind.section(u':', 1);
    return {reports::fileName(month), reports::reportCsv(reports::derive(doc, month))};
}

int run(const AppOptions &options)
{
    QString error;
    const std::optional<AccountDocument> doc = readDocument(options.document, &error);
    if (!doc) {
        printErr(QStringLiteral("Ошибка чтения файла: ") + error);
        return 1;
    }
    const QDateTime now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
    // The date passed on is the UTC one: at 01:30 on 2 May in a +03:00 zone it is still 1 May.
    const File file = make(*doc, options.exportKind, dates::utcDateOf(now));
    // A folder gets the file under the name the page would suggest.
    const QString path = QFileInfo(options.out).isDir() ? QDir(options.out).filePath(file.name) : options.out;
    if (!files::writeFile(path, file.bytes, &error)) {
        printErr(QStringLiteral("Ошибка записи файла: ") + path + QStringLiteral(": ") + error);
        return 1;
    }
    return 0;
}

} // namespace fileexport
