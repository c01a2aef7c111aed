/*
 * Turns the account document between the form the service stores and the forms its readers get,
 * and looks for room clashes among stored lessons. The functions keep no state: they build new
 * values and leave the documents passed in as they were. forStore strips or replaces the service's
 * own members on the way in; forReader and changesSince set them again on the way out, from the
 * version, role and teacher list given by the caller. teacherList makes such a list out of
 * accounts.
 */
#include "server/document.h"

#include "service/json/diff.h"

namespace kavri::server::document {

namespace {

const QString kVersion = QStringLiteral("version");
const QString kRole = QStringLiteral("role");
const QString kTeachers = QStringLiteral("teachers");
const QString kStudentNames = QStringLiteral("student_names");

// Minutes of the day of "HH:MM"; nullopt for anything else.
std::optional<qint64> minutesOfDay(const QString &time)
{
    // A missing colon gives -1 and an empty hour gives 0; both are refused. "18:30" becomes 18 *
    // 60 + 30 = 1110, while "18:30:00" fails because "30:00" does not convert to a number.
    const qsizetype colon = time.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    bool okH = false, okM = false;
    const int h = time.left(colon).toInt(&okH);
    const int m = time.mid(colon + 1).toInt(&okM);
    if (!okH || !okM)
        return std::nullopt;
    return qint64(h) * 60 + m;
}

} // namespace

json::Value initial()
{
    return json::Value::object({
        {QStringLiteral("students"), json::Value::array()},
        {QStringLiteral("lessons"), json::Value::array()},
        {QStringLiteral("rooms"), json::Value::array()},
        {QStringLiteral("groups"), json::Value::array()},
        {QStringLiteral("leads"), json::Value::array()},
        {QStringLiteral("transactions"), json::Value::array()},
        {QStringLiteral("marks"), json::Value::object()},
        {QStringLiteral("next_id"), json::Value(1)},
        {kVersion, json::Value(0)},
    });
}

json::Value forStore(const json::Value &posted, qint64 newVersion, const json::Value &teachers)
{
    json::Value doc = posted.with(kVersion, json::Value(newVersion))
                          .without(kRole)
                          .without(kStudentNames);
    // forReader gives a teacher no `teachers`, so a document posted back from that copy does not
    // gain the member here.
    if (doc.contains(kTeachers))
        doc = doc.with(kTeachers, teachers);
    return doc;
}

json::Value forReader(const json::Value &stored, qint64 version, Role role,
                      const json::Value &teachers)
{
    json::Value doc = stored.with(kVersion, json::Value(version)).without(kStudentNames);
    if (role == Role::Teacher)
        return doc.without(kTeachers).with(kRole, json::Value(QStringLiteral("teacher")));
    return doc.without(kRole).with(kTeachers, teachers);
}

json::Value changesSince(const json::Value &earlier, const json::Value &current, qint64 version,
                         Role role, const json::Value &teachers)
{
    // Both trees lose these members before the diff: `version` changes from save to save and would
    // show up in the patch, and the others reach the reader beside the patch or not at all.
    const auto own = [](const json::Value &doc) {
        return doc.without(kVersion).without(kRole).without(kTeachers).without(kStudentNames);
    };
    json::Members reply{{kVersion, json::Value(version)},
                        {QStringLiteral("diff"), json::diff(own(earlier), own(current))}};
    if (role == Role::Teacher)
        reply.push_back({kRole, json::Value(QStringLiteral("teacher"))});
    else
        reply.push_back({kTeachers, teachers});
    return json::Value::object(std::move(reply));
}

json::Value teacherList(const QList<Account> &teachers)
{
    // Copies just these three fields, so nothing else an Account holds gets into a document or a
    // reply.
    json::Array list;
    list.reserve(teachers.size());
    for (const Account &t : teachers)
        list.push_back(json::Value::object({
            {QStringLiteral("id"), json::Value(t.id)},
            {QStringLiteral("name"), json::Value(t.name)},
            {QStringLiteral("login"), json::Value(t.login)},
        }));
    return json::Value::array(std::move(list));
}

std::optional<QString> roomConflict(const json::Value &doc, const QString &date, qint64 roomId,
                                    qint64 start, qint64 duration)
{
    if (roomId == 0)
        return std::nullopt;
    for (const json::Value &lesson : doc[u"lessons"].toArray()) {
        if (!lesson.isObject() || lesson[u"date"].toString() != date)
            continue;
        if (lesson[u"status"].toString() == QLatin1String("cancelled"))
            continue;
        const json::Value &room = lesson[u"room_id"];
        if (!room.isNumber() || room.toDouble() != double(roomId))
            continue;
        const QString time = lesson[u"time"].toString();
        const auto begin = minutesOfDay(time);
        // A lesson whose time cannot be read has no place in the day and blocks nothing.
        if (!begin)
            continue;
        const qint64 stored = lesson[u"duration"].toInt();
        const qint64 length = stored > 0 ? stored : 60;
        // An 18:00 lesson without a duration covers minutes 1080 to 1140. A new one starting at
        // 1140 fits, since 1140 < 1140 is false; a 60-minute one starting at 1139 clashes, and
        // "18:00" is returned.
        if (start < *begin + length && *begin < start + duration)
            return time;
    }
    return std::nullopt;
}

} // namespace kavri::server::document
