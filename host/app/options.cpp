/*
 * Turns the argument list into an AppOptions in one pass from left to right, then checks the
 * combinations that depend on more than one option. Trouble is reported through the error field
 * alone: the loop stops at the first message, and the later checks run only while the field is
 * empty, so the first problem found is the one reported. A refused value may still be stored in
 * its field, so a caller has to look at error before it uses anything else. The page ids come from
 * the caller, which keeps this parser free of any page table.
 */
#include "host/app/options.h"

#include <QDate>

#include <cstdlib>

namespace {
// A report kind is the prefix plus exactly seven characters, and the month is checked by making it
// the first day of a date. So report:2024-05 is tried as 2024-05-01 and passes, while
// report:2024-13 fails because there is no month 13. The length test comes first, so that extra
// text after the month is never offered to the date parser.
bool validExportKind(const QString &kind)
{
    if (kind == QLatin1String("backup") || kind == QLatin1String("students"))
        return true;
    static const QLatin1String report("report:");
    return kind.startsWith(report) && kind.size() == report.size() + 7
           && QDate::fromString(kind.mid(report.size()) + QStringLiteral("-01"), Qt::ISODate).isValid();
}
} // namespace

AppOptions parseOptions(const QStringList &args, const QStringList &pageIds)
{
    AppOptions o;
    // Takes the argument after the option and moves the caller's index onto it, so the loop does
    // not read the value again as an option. An argument that starts with two dashes counts as a
    // missing value: --page --overlay is an error, not a page called --overlay. A single dash is
    // let through, which is what makes --week-offset -1 possible. On failure the index stays where
    // it was and error is set, so callers only have to skip their own work.
    auto takeValue = [&](int &i, const QString &name) -> std::optional<QString> {
        if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--"))) {
            o.error = QStringLiteral("%1 needs a value").arg(name);
            return std::nullopt;
        }
        return args.at(++i);
    };
    // Counting starts at 1 because the first argument is the program's own name. An option given
    // twice simply overwrites its field, so the last one counts.
    for (int i = 1; i < args.size() && o.error.isEmpty(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--page")) {
            if (auto v = takeValue(i, a)) {
                if (!pageIds.contains(*v))
                    o.error = QStringLiteral("unknown page id: %1").arg(*v);
                o.page = *v;
            }
        } else if (a == QLatin1String("--theme")) {
            if (auto v = takeValue(i, a)) {
                if (*v != QLatin1String("light") && *v != QLatin1String("dark"))
                    o.error = QStringLiteral("--theme takes light or dark");
                o.theme = *v;
            }
        } else if (a == QLatin1String("--nav")) {
            if (auto v = takeValue(i, a)) {
                if (!QStringList{"left", "right", "top", "bottom"}.contains(*v))
                    o.error = QStringLiteral("--nav takes left, right, top or bottom");
                o.nav = *v;
            }
        } else if (a == QLatin1String("--overlay")) {
            o.overlay = true;
        } else if (a == QLatin1String("--service")) {
            if (auto v = takeValue(i, a))
                o.serviceUrl = *v;
        } else if (a == QLatin1String("--demo")) {
            // The size is optional, so takeValue() does not fit here. A bare --demo, or one
            // followed by another option, stays small; any other next argument is consumed as the
            // size and must then be small or large.
            o.demo = QStringLiteral("small");
            if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--")))
                o.demo = args.at(++i);
            if (*o.demo != QLatin1String("small") && *o.demo != QLatin1String("large"))
                o.error = QStringLiteral("--demo takes small or large");
        } else if (a == QLatin1String("--dump-sheet")) {
            if (auto v = takeValue(i, a))
                o.dumpSheet = *v;
        } else if (a == QLatin1String("--document")) {
            if (auto v = takeValue(i, a))
                o.document = *v;
        } else if (a == QLatin1String("--dump-page")) {
            if (auto v = takeValue(i, a)) {
                if (!pageIds.contains(*v))
                    o.error = QStringLiteral("unknown page id: %1").arg(*v);
                o.dumpPage = *v;
            }
        } else if (a == QLatin1String("--now")) {
            if (auto v = takeValue(i, a)) {
                // With a zone (Z, +03:00) the instant is shown in the process's zone;
                // without one it is a local time.
                o.now = QDateTime::fromString(*v, Qt::ISODateWithMs);
                // An invalid time in this field means the system clock to the code that reads it,
                // so a mistyped --now has to become an error here instead of quietly turning into
                // the current time.
                if (!o.now.isValid())
                    o.error = QStringLiteral("--now takes an ISO 8601 date and time");
                else
                    o.now = o.now.toLocalTime();
            }
        } else if (a == QLatin1String("--week-offset")) {
            if (auto v = takeValue(i, a)) {
                bool ok = false;
                // A failed conversion gives 0, which is also the valid current week, so only the
                // flag tells them apart. The limit is inclusive in both directions: 100000 passes
                // and 100001 is refused.
                o.weekOffset = v->toInt(&ok);
                if (!ok || std::abs(o.weekOffset) > 100000)
                    o.error = QStringLiteral("--week-offset takes a whole number of weeks");
            }
        } else if (a == QLatin1String("--room")) {
            if (auto v = takeValue(i, a)) {
                // The flag starts as true because the words all and none never reach the number
                // conversion that would set it. They become 0 and -1, so --room 0 means the same
                // as all and --room -1 the same as none. Anything below -1 is refused, since no
                // room or special case uses it.
                bool ok = true;
                o.room = *v == QLatin1String("all") ? 0 : *v == QLatin1String("none") ? -1 : v->toLongLong(&ok);
                if (!ok || o.room < -1)
                    o.error = QStringLiteral("--room takes all, none or a room id");
            }
        } else if (a == QLatin1String("--student")) {
            if (auto v = takeValue(i, a)) {
                bool ok = false;
                // Only the form of the number is checked; whether the document has such a student
                // cannot be known at this point.
                o.student = v->toLongLong(&ok);
                if (!ok)
                    o.error = QStringLiteral("--student takes a student id");
            }
        } else if (a == QLatin1String("--month")) {
            if (auto v = takeValue(i, a)) {
                // The first day is appended to get a full date to validate: 2024-02 is tried as
                // 2024-02-01. The field keeps the month as it was typed.
                if (!QDate::fromString(*v + QStringLiteral("-01"), Qt::ISODate).isValid())
                    o.error = QStringLiteral("--month takes YYYY-MM");
                o.month = *v;
            }
        } else if (a == QLatin1String("--role")) {
            if (auto v = takeValue(i, a)) {
                if (*v != QLatin1String("owner") && *v != QLatin1String("teacher"))
                    o.error = QStringLiteral("--role takes owner or teacher");
                o.role = *v;
            }
        } else if (a == QLatin1String("--export")) {
            if (auto v = takeValue(i, a)) {
                if (!validExportKind(*v))
                    o.error = QStringLiteral("--export takes backup, students or report:YYYY-MM");
                o.exportKind = *v;
            }
        } else if (a == QLatin1String("--out")) {
            if (auto v = takeValue(i, a))
                o.out = *v;
        } else if (a == QLatin1String("--width") || a == QLatin1String("--height")) {
            if (auto v = takeValue(i, a)) {
                bool ok = false;
                // Both sizes share this branch, and the option's name decides which field is
                // assigned at the end. The limits are inclusive, 200 to 10000. Because 0 can never
                // be accepted, a width or height of 0 elsewhere reliably means that the option was
                // not given.
                const int n = v->toInt(&ok);
                if (!ok || n < 200 || n > 10000)
                    o.error = QStringLiteral("%1 takes a size in pixels").arg(a);
                (a == QLatin1String("--width") ? o.width : o.height) = n;
            }
        } else if (a == QLatin1String("--screenshot")) {
            if (auto v = takeValue(i, a))
                o.screenshot = *v;
        } else if (a == QLatin1String("--screenshot-delay")) {
            if (auto v = takeValue(i, a))
                o.screenshotDelayMs = v->toInt();
        } else if (a == QLatin1String("--self-test")) {
            o.selfTest = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // A request for help travels as the bare word help in the error field, so it ends the
            // loop as an error does and skips the combination checks below.
            o.error = QStringLiteral("help");
        } else {
            o.error = QStringLiteral("unknown option: %1").arg(a);
        }
    }
    // These checks wait until all arguments are read because the options may come in any order:
    // --out may stand before --export.
    if (o.error.isEmpty() && !o.exportKind.isEmpty() && (o.document.isEmpty() || o.out.isEmpty()))
        o.error = QStringLiteral("--export needs --document FILE and --out PATH");
    // Showing a document from a file in the window is not there yet: only its dump is.
    if (o.error.isEmpty() && !o.document.isEmpty() && o.dumpPage.isEmpty() && o.exportKind.isEmpty())
        o.error = QStringLiteral("--document is read with --dump-page");
    return o;
}

QString usageText()
{
    return QStringLiteral(
        "usage: kavri-crm [--service URL] [--demo [small|large]] [--dump-sheet FILE]\n"
        "                 [--document FILE] [--dump-page ID] [--now ISO-8601] [--week-offset N]\n"
        "                 [--room all|none|ID] [--student ID] [--month YYYY-MM] [--role owner|teacher]\n"
        "                 [--export backup|students|report:YYYY-MM --out PATH]\n"
        "                 [--page ID] [--theme light|dark] [--nav POS] [--overlay]\n"
        "                 [--width W --height H] [--self-test]\n"
        "                 [--screenshot FILE.png]\n"
        "  --service URL      account service to use (also KAVRI_SERVICE_URL); without it the\n"
        "                     service runs inside the program with data in the user's folder\n"
        "  --demo SIZE        a fresh demo studio (small or large) on a temporary folder\n"
        "  --dump-sheet FILE  print what the student import reads from FILE as JSON\n"
        "  --document FILE    show an account document from a JSON file, without a service\n"
        "  --dump-page ID     print what page ID shows as JSON, without a window (with\n"
        "                     --document FILE or --demo); the clock is --now, the time zone TZ\n"
        "  --week-offset N, --room all|none|ID, --student ID, --month YYYY-MM, --role R\n"
        "                     what the dumped page shows: calendar week and room, journal\n"
        "                     student, month, and the owner's or a teacher's view\n"
        "  --export WHAT      write a file of --document FILE without a window, byte for byte\n"
        "                     what the program saves: backup (JSON), students (CSV) or\n"
        "                     report:YYYY-MM (the monthly report); --out PATH is the file, or\n"
        "                     a folder for the usual name dated by --now (UTC)\n"
        "  --page ID          open on this page (development)\n"
        "  --theme NAME       start with this theme (development)\n"
        "  --nav POS          put the navigation left, right, top or bottom (development)\n"
        "  --overlay          open the navigation's \"Ещё\" overlay (development)\n"
        "  --width/--height   initial window size (development, screenshots)\n"
        "  --self-test        load the interface, answer each kind of dialog, quit; non-zero on errors\n"
        "  --screenshot FILE  save the window as PNG once drawn, then quit (development)\n");
}
