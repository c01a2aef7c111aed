/*
 * Builds what a student sees of a studio's JSON document: a self-contained HTML page, and a list
 * of calendar events. For the page, html() looks the student up, picks the lessons through
 * groupsOf() and lessonsOf(), sorts them once and walks that list forwards for coming lessons and
 * backwards for finished ones. events() instead takes lessons the caller has already chosen and
 * uses the document for the names of rooms, groups and students. Text from the document goes
 * through escaped() before it joins the markup, and wrap() adds the frame and the stylesheet whose
 * hash contentSecurityPolicy() announces. The caller passes in the current day, so the same
 * arguments give the same output.
 */
#include "server/studentpage.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

namespace kavri::server::studentpage {

namespace {

constexpr int kUpcomingShown = 30;
constexpr int kRecentShown = 10;

// The app's theme: its light and dark tokens, rows and tags, for a phone first.
const char kStyle[] =
    ":root{--bg:#f5f6fa;--card:#ffffff;--border:#e3e6ef;--text:#1a1d27;--sub:#6b7280;"
    "--muted:#9ca3af;--accent:#6366f1;--grad:linear-gradient(135deg,#6366f1,#8b5cf6);"
    "--ok:#10b981;--okfill:#10b9811f;--bad:#ef4444;--badfill:#ef44441f;--subtle:#f0f0f2;"
    "--shadow:0 1px 2px rgba(0,0,0,.04);color-scheme:light dark}"
    "@media (prefers-color-scheme:dark){:root{--bg:#12141c;--card:#141416;--border:#2a2e3a;"
    "--text:#e8eaf2;--sub:#a1a1aa;--muted:#71717a;--accent:#818cf8;"
    "--grad:linear-gradient(135deg,#818cf8,#c084fc);--subtle:#1c1c1f;"
    "--shadow:0 1px 2px rgba(0,0,0,.3)}}"
    "*{box-sizing:border-box}"
    "body{margin:0;background:var(--bg);color:var(--text);font:16px/1.5 -apple-system,"
    "BlinkMacSystemFont,'Segoe UI',Roboto,'Helvetica Neue',Arial,sans-serif;"
    "-webkit-font-smoothing:antialiased}"
    "main{max-width:640px;margin:0 auto;padding:20px 16px 40px}"
    "header{background:var(--grad);color:#fff;border-radius:12px;padding:20px;margin-bottom:20px}"
    "header p{margin:0;opacity:.85;font-size:13px}"
    "h1{font-size:24px;letter-spacing:-.02em;margin:4px 0 0;overflow-wrap:anywhere}"
    "h2{font-size:18px;letter-spacing:-.02em;margin:24px 0 10px}"
    ".cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(160px,1fr));gap:12px}"
    ".card,.row{background:var(--card);border:1px solid var(--border);border-radius:12px;"
    "box-shadow:var(--shadow)}"
    ".card{padding:16px}"
    ".num{font-size:32px;font-weight:800;letter-spacing:-.02em;line-height:1;margin-bottom:6px}"
    ".num.debt{color:var(--bad)}"
    ".lbl{font-size:13px;color:var(--sub);font-weight:500;overflow-wrap:anywhere}"
    ".list{display:flex;flex-direction:column;gap:10px;margin:0;padding:0;list-style:none}"
    ".row{padding:14px 16px}"
    ".name{font-weight:600;font-size:15px;overflow-wrap:anywhere}"
    ".sub{color:var(--sub);font-size:13px;line-height:1.4;margin-top:4px;overflow-wrap:anywhere;"
    "white-space:pre-wrap}"
    ".tag{display:inline-block;padding:3px 10px;border-radius:12px;font-size:12px;font-weight:500;"
    "background:var(--badfill);color:var(--bad);margin-left:6px}"
    ".empty{color:var(--muted);font-size:14px}"
    "a.btn{display:inline-block;margin-top:24px;padding:10px 18px;border-radius:10px;"
    "border:1px solid var(--border);color:var(--accent);background:var(--card);"
    "text-decoration:none;font-weight:500;font-size:14px}"
    "footer{margin-top:32px;color:var(--muted);font-size:12px}";

// Monday first, to match QDate::dayOfWeek(), which counts from 1 for Monday.
const char *const kWeekdays[] = {"пн", "вт", "ср", "чт", "пт", "сб", "вс"};
// In the genitive, since the name follows a day number.
const char *const kMonths[] = {"января", "февраля", "марта", "апреля", "мая", "июня", "июля",
                               "августа", "сентября", "октября", "ноября", "декабря"};

// toHtmlEscaped() leaves the single quote alone, so it is replaced here and the result fits an
// attribute in either kind of quotes. The replacement must come second: done first, its ampersand
// would be escaped again and the reader would see the entity's text.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;")).toUtf8();
}

// Text in another form gives an invalid date. The list of coming lessons and events() skip such a
// lesson, and dayText() turns the date into empty text.
QDate dateOf(const json::Value &lesson)
{
    return QDate::fromString(lesson[u"date"].toString(), QStringLiteral("yyyy-MM-dd"));
}

QTime timeOf(const json::Value &lesson)
{
    const QString text = lesson[u"time"].toString();
    // The two-digit form is tried first; "9:05" fails it and is read by the second form. If both
    // fail the time stays invalid and events() leaves the lesson out.
    QTime t = QTime::fromString(text, QStringLiteral("HH:mm"));
    if (!t.isValid())
        t = QTime::fromString(text, QStringLiteral("H:mm"));
    return t;
}

// Compares as plain text, which is order in time as long as the fields are zero-padded: the year
// leads, then month, day, hour and minute.
QString sortKey(const json::Value &lesson)
{
    return lesson[u"date"].toString() + lesson[u"time"].toString();
}

// As the schedule does: lessons without a length count an hour.
qint64 minutesOf(const json::Value &lesson)
{
    const qint64 d = lesson[u"duration"].toInt(0);
    // Zero and negative lengths count as an hour too, so callers get at least one minute.
    return d > 0 ? d : 60;
}

// The first entry with the id wins. An unknown id gives empty text, which callers take as nothing
// to show.
QString nameById(const json::Value &list, qint64 id)
{
    for (const json::Value &r : list.toArray())
        if (r[u"id"].isNumber() && r[u"id"].toInt() == id)
            return r[u"name"].toString();
    return {};
}

QString roomOf(const json::Value &doc, const json::Value &lesson)
{
    const json::Value &room = lesson[u"room_id"];
    // An id of 0 means no room, just like a value that is not a number, so neither is looked up.
    if (!room.isNumber() || room.toInt() == 0)
        return {};
    return nameById(doc[u"rooms"], room.toInt());
}

// Empty text does not prove that the lesson has no group: the group may be gone from the list or
// have no name. Use isGroupLesson() to tell the two kinds of lesson apart.
QString groupOf(const json::Value &doc, const json::Value &lesson)
{
    const json::Value &group = lesson[u"group_id"];
    if (!group.isNumber() || group.toInt() == 0)
        return {};
    return nameById(doc[u"groups"], group.toInt());
}

bool isGroupLesson(const json::Value &lesson)
{
    return lesson[u"group_id"].isNumber() && lesson[u"group_id"].toInt() != 0;
}

QString status(const json::Value &lesson) { return lesson[u"status"].toString(); }

// Russian notation: a decimal comma and a real minus sign in place of the hyphen, so -1.5 is shown
// as −1,5.
QString shownNumber(double value)
{
    QString text = json::numberToString(value);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    if (text.startsWith(QLatin1Char('-')))
        text.replace(0, 1, QStringLiteral("−"));
    return text;
}

// Only a balance below zero gets the debt class, which the stylesheet colours; zero looks like a
// positive number.
QByteArray card(double balance, const QString &label)
{
    return QByteArray("<div class=\"card\"><div class=\"num") + (balance < 0 ? " debt" : "") + "\">"
           + escaped(shownNumber(balance)) + "</div><div class=\"lbl\">" + escaped(label) + "</div></div>";
}

// The title is escaped here but the body goes in as it is, so callers must hand over finished
// markup. Nothing may be put between the style tags besides kStyle: the policy's hash covers
// exactly those bytes, and one extra space would make the browser drop the whole stylesheet.
QByteArray wrap(const QString &title, const QByteArray &body)
{
    return QByteArray("<!doctype html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                      "<meta name=\"robots\" content=\"noindex, nofollow\">"
                      "<meta name=\"referrer\" content=\"no-referrer\">"
                      "<title>")
           + escaped(title) + "</title><style>" + kStyle + "</style></head><body><main>\n" + body
           + "</main></body></html>\n";
}

} // namespace

QString dayText(QDate date)
{
    if (!date.isValid())
        return {};
    // Both Qt numbers start at 1 and the tables at 0. Tuesday the 5th of March takes weekday index
    // 1 and month index 2, giving "вт, 5 марта"; the year is not shown.
    return QStringLiteral("%1, %2 %3")
        .arg(QString::fromUtf8(kWeekdays[date.dayOfWeek() - 1]))
        .arg(date.day())
        .arg(QString::fromUtf8(kMonths[date.month() - 1]));
}

QString durationText(qint64 minutes)
{
    // 90 gives "1 ч 30 мин", 120 gives "2 ч" and 45 gives "45 мин"; a zero part is left out unless
    // both are zero, which gives "0 мин".
    const qint64 h = minutes / 60, m = minutes % 60;
    if (h > 0 && m > 0)
        return QStringLiteral("%1 ч %2 мин").arg(h).arg(m);
    if (h > 0)
        return QStringLiteral("%1 ч").arg(h);
    return QStringLiteral("%1 мин").arg(m);
}

// Returns the address of the element in the document's own array, not a copy, so it must not be
// used once the document has changed or gone. Null when no student has the id.
const json::Value *findStudent(const json::Value &doc, qint64 studentId)
{
    for (const json::Value &s : doc[u"students"].toArray())
        if (s[u"id"].isNumber() && s[u"id"].toInt() == studentId)
            return &s;
    return nullptr;
}

// Returns copies in document order. A group appears once even if it lists the student twice.
std::vector<json::Value> groupsOf(const json::Value &doc, qint64 studentId)
{
    std::vector<json::Value> out;
    for (const json::Value &g : doc[u"groups"].toArray()) {
        const json::Array &members = g[u"student_ids"].toArray();
        if (std::any_of(members.begin(), members.end(), [studentId](const json::Value &m) {
                return m.isNumber() && m.toInt() == studentId;
            }))
            out.push_back(g);
    }
    return out;
}

std::vector<json::Value> lessonsOf(const json::Value &doc, qint64 studentId)
{
    // The ids are gathered once, so each lesson below costs one set lookup instead of a search
    // through every group's members.
    QSet<qint64> groups;
    for (const json::Value &g : groupsOf(doc, studentId))
        groups.insert(g[u"id"].toInt());
    std::vector<json::Value> out;
    for (const json::Value &l : doc[u"lessons"].toArray()) {
        const bool group = isGroupLesson(l);
        // Each lesson is judged by one rule alone. With group_id 7 and student_id 3 it belongs to
        // student 3 only if group 7 lists that student, because student_id is ignored on group
        // lessons. Membership is taken as the document has it now, for past lessons as well.
        if ((group && groups.contains(l[u"group_id"].toInt()))
            || (!group && l[u"student_id"].isNumber() && l[u"student_id"].toInt() == studentId))
            out.push_back(l);
    }
    return out;
}

QByteArray contentSecurityPolicy()
{
    // Computed on the first call and kept, as kStyle never changes. Everything is denied except
    // the one style block with this hash, so a style attribute on an element, a script or an image
    // added to the page would be blocked by the browser; styling has to go through classes in
    // kStyle.
    static const QByteArray policy =
        "default-src 'none'; style-src 'sha256-"
        + QCryptographicHash::hash(QByteArray(kStyle), QCryptographicHash::Sha256).toBase64()
        + "'; img-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
    return policy;
}

QByteArray notFoundHtml()
{
    return wrap(QStringLiteral("Ссылка не найдена"),
                "<header><p>Kavri CRM</p><h1>Ссылка не найдена</h1></header>\n"
                "<p class=\"sub\">Ссылка неверна или отозвана. Попросите преподавателя прислать новую.</p>\n");
}

QByteArray html(const json::Value &doc, qint64 studentId, QDate today, const QString &calendarHref)
{
    const json::Value *student = findStudent(doc, studentId);
    // An id the document lacks gets the same page as a bad link.
    if (!student)
        return notFoundHtml();
    const QString name = (*student)[u"name"].toString();
    QByteArray body = "<header><p>Личный кабинет</p><h1>" + escaped(name.isEmpty() ? QStringLiteral("Ученик") : name)
                      + "</h1></header>\n";

    body += "<section class=\"cards\">";
    // The student's own balance comes first, then one card for each group, since a group has a
    // balance of its own.
    body += card((*student)[u"balance"].toDouble(0), QStringLiteral("Осталось уроков в пакете"));
    for (const json::Value &g : groupsOf(doc, studentId))
        body += card(g[u"balance"].toDouble(0), QStringLiteral("Пакет группы «%1»").arg(g[u"name"].toString()));
    body += "</section>\n";

    std::vector<json::Value> lessons = lessonsOf(doc, studentId);
    // Stable, so lessons with equal keys keep their document order. Both lists below rely on this
    // sort: their limits must keep the nearest lessons and the latest ones.
    std::stable_sort(lessons.begin(), lessons.end(),
                     [](const json::Value &a, const json::Value &b) { return sortKey(a) < sortKey(b); });

    body += "<h2>Ближайшие занятия</h2>\n";
    QByteArray upcoming;
    int shown = 0;
    for (const json::Value &l : lessons) {
        const QDate date = dateOf(l);
        const QString state = status(l);
        // Only the day is compared, so today's lessons stay listed after their hour has passed.
        // Cancelled ones stay too and get a tag below. Lessons that are filtered out do not use up
        // the limit, and as the list is sorted, those cut by it are the furthest away.
        if (!date.isValid() || date < today || date > window(today).to || state == QLatin1String("done")
            || shown >= kUpcomingShown)
            continue;
        ++shown;
        // The time is shown as stored, without parsing, so a lesson whose time cannot be read
        // still appears here although events() drops it.
        QString detail = l[u"time"].toString() + QStringLiteral(" • ") + durationText(minutesOf(l));
        const QString room = roomOf(doc, l);
        if (!room.isEmpty())
            detail += QStringLiteral(" • 🚪 ") + room;
        const QString group = groupOf(doc, l);
        if (!group.isEmpty())
            detail += QStringLiteral(" • 👥 ") + group;
        upcoming += "<li class=\"row\"><div class=\"name\">" + escaped(dayText(date));
        if (state == QLatin1String("cancelled"))
            upcoming += "<span class=\"tag\">Отменён</span>";
        upcoming += "</div><div class=\"sub\">" + escaped(detail) + "</div>";
        // Homework set for a coming lesson is what the student prepares for it.
        const QString homework = l[u"homework"].toString();
        if (!homework.isEmpty())
            upcoming += "<div class=\"sub\">" + escaped(QStringLiteral("📚 ") + homework) + "</div>";
        upcoming += "</li>\n";
    }
    body += upcoming.isEmpty() ? QByteArray("<p class=\"empty\">Пока ничего не запланировано</p>\n")
                               : "<ul class=\"list\">\n" + upcoming + "</ul>\n";

    body += "<h2>Домашние задания и темы</h2>\n";
    QByteArray recent;
    shown = 0;
    // Backwards, newest first. Only rows really added count towards the limit, so a run of lessons
    // with neither topic nor homework does not shorten the list.
    for (auto it = lessons.rbegin(); it != lessons.rend() && shown < kRecentShown; ++it) {
        const json::Value &l = *it;
        const QString homework = l[u"homework"].toString();
        const QString topic = l[u"topic"].toString();
        if (status(l) != QLatin1String("done") || (homework.isEmpty() && topic.isEmpty()))
            continue;
        ++shown;
        recent += "<li class=\"row\"><div class=\"name\">" + escaped(dayText(dateOf(l))) + "</div>";
        if (!topic.isEmpty())
            recent += "<div class=\"sub\">" + escaped(QStringLiteral("Тема: ") + topic) + "</div>";
        if (!homework.isEmpty())
            recent += "<div class=\"sub\">" + escaped(QStringLiteral("📚 ") + homework) + "</div>";
        recent += "</li>\n";
    }
    body += recent.isEmpty() ? QByteArray("<p class=\"empty\">Пока нет заданий</p>\n")
                             : "<ul class=\"list\">\n" + recent + "</ul>\n";

    // Escaping keeps a quote in the link from ending the attribute, and an ampersand between query
    // parameters becomes a proper entity.
    body += "<a class=\"btn\" href=\"" + escaped(calendarHref) + "\">📅 Добавить в календарь телефона</a>\n";
    body += "<footer>Kavri CRM · страница только для вас, не пересылайте ссылку</footer>\n";
    return wrap(name.isEmpty() ? QStringLiteral("Личный кабинет") : name + QStringLiteral(" — личный кабинет"), body);
}

// Both ends are inclusive, as the callers compare with < and >. html() uses just the far end,
// since its list starts at today.
Window window(QDate today) { return Window{today.addDays(-60), today.addDays(365)}; }

QList<ical::Event> events(const json::Value &doc, const std::vector<json::Value> &lessons,
                          const Window &window, const QString &uidSuffix, bool forStudent)
{
    QList<ical::Event> out;
    for (const json::Value &l : lessons) {
        const QDate date = dateOf(l);
        const QTime time = timeOf(l);
        // A calendar entry needs a real start, and the id is what its uid is made from, so a
        // lesson lacking either is left out.
        if (!date.isValid() || !time.isValid() || date < window.from || date > window.to
            || !l[u"id"].isNumber())
            continue;
        ical::Event e;
        // Built from the lesson's id and the caller's suffix, never from its date or text: lesson
        // 12 is "lesson-12-" plus the suffix on every build. A calendar can therefore update a
        // moved lesson's entry instead of adding a second one.
        e.uid = QStringLiteral("lesson-%1-%2").arg(l[u"id"].toInt()).arg(uidSuffix);
        e.date = date;
        e.start = time;
        // Capped at one day while still 64-bit, so narrowing to int cannot overflow; 2000 minutes
        // become 1440.
        e.minutes = int(std::min<qint64>(minutesOf(l), 24 * 60));
        const QString group = groupOf(doc, l);
        // A student's calendar does not repeat the student's own name. The other view names the
        // group or the student, so its reader can tell the lessons apart.
        if (forStudent)
            e.summary = group.isEmpty() ? QStringLiteral("Занятие") : QStringLiteral("Занятие: ") + group;
        else if (isGroupLesson(l))
            e.summary = QStringLiteral("👥 ") + group;
        else {
            const QString who = nameById(doc[u"students"], l[u"student_id"].toInt());
            e.summary = who.isEmpty() ? QStringLiteral("Занятие") : who;
        }
        e.location = roomOf(doc, l);
        const QString homework = l[u"homework"].toString();
        if (!homework.isEmpty())
            e.description = QStringLiteral("Домашнее задание: ") + homework;
        // Cancelled lessons are passed on with this flag rather than left out.
        e.cancelled = status(l) == QLatin1String("cancelled");
        out.append(e);
    }
    return out;
}

} // namespace kavri::server::studentpage
