#pragma once
// What a student's secret link shows: a small Russian page (no script, nothing fetched
// from elsewhere, every value escaped) and the events of the calendar feeds. A link
// reveals one student: their name, their package and their groups' packages, their own
// and their groups' lessons with room, homework and topic. Nothing else of the studio
// (notes, phones, prices, grades, other students) is read here.

#include "server/ical.h"
#include "service/json/value.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

namespace kavri::server::studentpage {

// The student with that id, or nullptr.
const json::Value *findStudent(const json::Value &doc, qint64 studentId);
// The groups whose `student_ids` hold the student, in document order.
std::vector<json::Value> groupsOf(const json::Value &doc, qint64 studentId);
// The student's own lessons and those of the student's groups, in document order.
std::vector<json::Value> lessonsOf(const json::Value &doc, qint64 studentId);

// The page. `today` is the studio's local date; `calendarHref` the student's feed.
QByteArray html(const json::Value &doc, qint64 studentId, QDate today, const QString &calendarHref);
// The one answer for a link that is unknown, revoked or no longer names anything.
QByteArray notFoundHtml();
// The Content-Security-Policy of both pages: nothing but their own style.
QByteArray contentSecurityPolicy();

// A feed's days: 60 back and 365 ahead of today.
struct Window {
    QDate from, to;
};
Window window(QDate today);

// Lessons in the window as events. `forStudent`: a student's own feed, whose events say
// "Занятие" (or the group); otherwise each event names its student or group. `uidSuffix`
// makes UIDs unique to the studio.
QList<ical::Event> events(const json::Value &doc, const std::vector<json::Value> &lessons,
                          const Window &window, const QString &uidSuffix, bool forStudent);

// Russian text shared with the page, for tests: "пн, 5 января", "1 ч 30 мин".
QString dayText(QDate date);
QString durationText(qint64 minutes);

} // namespace kavri::server::studentpage
