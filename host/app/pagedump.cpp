/*
 * Turns a page id into JSON on stdout. The id selects a function from a table, the document is
 * read from a file or generated, its role is adjusted if asked, and the function runs on it with
 * the clock and filters of the command line. Messages go to stderr, so stdout carries the JSON
 * alone.
 */
#include "host/app/pagedump.h"

#include "host/app/documentfile.h"

#include "business/finance/finance.h"
#include "business/leads/leads.h"
#include "business/reports/reports.h"
#include "business/settings/export.h"
#include "business/teachers/teachers.h"
#include "business/today/today.h"

#include "records/calendar/calendar.h"
#include "records/groups/groups.h"
#include "records/journal/journal.h"
#include "records/rooms/rooms.h"
#include "records/schedule/schedule.h"
#include "records/students/students.h"
#include "server/demo.h"
#include "shell/dump/pagedump.h"

#include <cstdio>

namespace {

// Page id -> its dump. A page folder that can show itself as data adds its line here.
const pagedump::Entry kPages[] = {
    {"students", &students::dumpPage},
    {"schedule", &schedule::dumpPage},
    {"calendar", &calendar::dumpPage},
    {"journal", &journal::dumpPage},
    {"groups", &groups::dumpPage},
    {"rooms", &rooms::dumpPage},
    {"dash", &today::dumpPage},
    {"reports", &reports::dumpPage},
    {"leads", &leads::dumpPage},
    {"finance", &finance::dumpPage},
    {"teachers", &teachers::dumpPage},
    {"settings", &exports::dumpPage},
};

// Gives nullptr for an id outside the table; hasPageDump() and runPageDump() both rely on that.
pagedump::DumpFn dumpOf(const QString &page)
{
    for (const pagedump::Entry &e : kPages) {
        if (page == QLatin1StringView(e.page))
            return e.dump;
    }
    return nullptr;
}

void printErr(const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

} // namespace

bool hasPageDump(const QString &page) { return dumpOf(page) != nullptr; }

std::optional<AccountDocument> dumpDocument(const AppOptions &options, const QDateTime &now,
                                            QString *error)
{
    // A file takes precedence: with --document given, --demo is not looked at.
    if (!options.document.isEmpty()) {
        const std::optional<json::Value> value = documentfile::read(options.document, error);
        if (!value)
            return std::nullopt;
        return AccountDocument::fromServiceReply(*value);
    }
    // Without --demo, or with a value other than "large", the studio is small. It is dated by the
    // UTC day: a clock of 2024-03-01T01:00+03:00 gives 29 February.
    const auto size = options.demo && *options.demo == QLatin1String("large") ? kavri::server::demo::Size::Large
                                                                             : kavri::server::demo::Size::Small;
    return AccountDocument::fromServiceReply(
        kavri::server::demo::generateStudio(size, 1, now.toUTC().date()));
}

int runPageDump(const AppOptions &options)
{
    // Looked up before the document is read or generated, so an unknown page ends at once with 2,
    // while a document that cannot be had ends with 1.
    const pagedump::DumpFn dump = dumpOf(options.dumpPage);
    if (!dump) {
        printErr(QStringLiteral("kavri-crm: the page %1 has no dump").arg(options.dumpPage));
        return 2;
    }
    pagedump::Options o;
    // The clock is read once: the generated studio and the page's dump share this moment, even
    // when the run crosses midnight.
    o.now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
    o.weekOffset = options.weekOffset;
    o.room = options.room;
    o.student = options.student;
    o.month = options.month;

    QString error;
    auto doc = dumpDocument(options, o.now, &error);
    if (!doc) {
        printErr(QStringLiteral("kavri-crm: ") + error);
        return 1;
    }
    // The edits return a changed document, so the result is assigned back. An owner is a document
    // without the role member; with --role absent, the role the document came with stays.
    if (options.role == QLatin1String("teacher"))
        doc = doc->setMember(QStringLiteral("role"), json::Value("teacher"));
    else if (options.role == QLatin1String("owner"))
        doc = doc->removeMember(u"role");

    const QByteArray out = json::stringifyPretty(dump(*doc, o));
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
