/*
 * Compares two versions of a record list and words single records for the user. changes() walks
 * the stretches between the runs both arrays share and notes the ids found there with their
 * positions. indexOf() answers from those maps first and from the runs after that, so a shared
 * record needs no entry of its own. Names turns a record into a short title, and for a lesson it
 * follows the reference to the group or student through two documents.
 */
#include "service/document/recordchanges.h"

#include "service/document/records.h"

#include <QDate>
#include <QStringList>

#include <algorithm>

namespace merge {

using json::Array;
using json::Value;

bool serviceMember(QStringView key)
{
    return key == u"version" || key == u"role" || key == u"teachers" || key == u"student_names";
}

std::optional<RecordList> recordList(QStringView key)
{
    for (RecordList list : kLists)
        if (key == listName(list))
            return list;
    return std::nullopt;
}

std::optional<std::size_t> Side::indexOf(qint64 id, std::size_t baseIndex) const
{
    if (const auto it = inSide.find(id); it != inSide.end())
        return it->second;
    // Noted in the base but not in the side means removed. An id in neither map lies in a shared
    // run, or was left out by `only`.
    if (inBase.count(id))
        return std::nullopt;
    // The wanted run is the one just before the first that starts after baseIndex. With runs A
    // 0..2 -> B 0 and A 4..8 -> B 3, base index 6 gives 3 + (6 - 4) = 5, while index 3 falls
    // between them and gives nullopt.
    auto run = std::upper_bound(runs.begin(), runs.end(), baseIndex,
                                [](std::size_t i, const Array::Run &r) { return i < r.fromA; });
    if (run == runs.begin())
        return std::nullopt;
    --run;
    if (baseIndex >= run->fromA + run->count)
        return std::nullopt;
    return run->fromB + (baseIndex - run->fromA);
}

Side changes(const Array &base, const Array &side, const std::unordered_set<qint64> *only)
{
    Side s;
    s.runs = Array::sharedRuns(base, side);
    const auto wanted = [&](qint64 id) { return id > 0 && (!only || only->count(id)); };
    // Notes one unshared stretch, [a0, a1) of the base and [b0, b1) of the side. try_emplace keeps
    // the first of several records with the same id.
    const auto gap = [&](std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
        std::size_t i = a0;
        for (auto it = base.begin() + std::ptrdiff_t(a0); i < a1; ++it, ++i)
            if (const qint64 id = record::id(*it); wanted(id))
                s.inBase.try_emplace(id, i);
        std::size_t j = b0;
        for (auto it = side.begin() + std::ptrdiff_t(b0); j < b1; ++it, ++j) {
            const qint64 id = record::id(*it);
            // Taken before the filter, so `highest` also covers ids that `only` leaves out.
            s.highest = std::max(s.highest, id);
            if (wanted(id))
                s.inSide.try_emplace(id, j);
            else if (id <= 0 && !only)
                s.looseSide.push_back(j);
        }
    };
    std::size_t ia = 0, ib = 0;
    for (const Array::Run &run : s.runs) {
        gap(ia, run.fromA, ib, run.fromB);
        ia = run.fromA + run.count;
        ib = run.fromB + run.count;
    }
    // The tail after the last run; with no runs at all this is both arrays whole.
    gap(ia, base.size(), ib, side.size());
    return s;
}

namespace {

QString day(const Value &v)
{
    const QString text = record::text(v);
    // Cutting to ten characters drops a time part: "2026-03-12T15:00" gives "12.03.2026". Text
    // that is no date is shown as it stands.
    const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : text;
}

QString amount(const Value &v)
{
    return v.isNumber() ? json::numberToString(v.toDouble()) + QStringLiteral(" ₽") : QString();
}

QString joined(std::initializer_list<QString> parts)
{
    QStringList out;
    for (const QString &p : parts)
        if (!p.isEmpty())
            out << p;
    return out.join(QStringLiteral(", "));
}

} // namespace

QString Names::title(RecordList list, const Value &r) const
{
    switch (list) {
    case RecordList::Transactions:
        return joined({record::text(r[u"category"]), amount(r[u"amount"]), day(r[u"date"])});
    case RecordList::Lessons: {
        // A numeric `group_id` decides, even 0, which finds no name and leaves just the date and
        // time.
        const std::optional<qint64> group = record::optionalInt(r[u"group_id"]);
        const QString who = group ? nameIn(RecordList::Groups, *group)
                                  : nameIn(RecordList::Students, r[u"student_id"].toInt());
        return joined({who, (day(r[u"date"]) + u' ' + record::text(r[u"time"])).trimmed()});
    }
    default:
        return record::text(r[u"name"]);
    }
}

Noun Names::of(RecordList list, const Value &r) const
{
    const QString t = title(list, r);
    switch (list) {
    case RecordList::Students: return {QStringLiteral("Ученик «%1»").arg(t)};
    case RecordList::Groups: return {QStringLiteral("Группа «%1»").arg(t), true};
    case RecordList::Rooms: return {QStringLiteral("Кабинет «%1»").arg(t)};
    case RecordList::Leads: return {QStringLiteral("Лид «%1»").arg(t)};
    case RecordList::Transactions: return {QStringLiteral("Операция «%1»").arg(t), true};
    case RecordList::Lessons: return {QStringLiteral("Урок «%1»").arg(t)};
    }
    return {};
}

QString Names::nameIn(RecordList list, qint64 id) const
{
    if (id <= 0)
        return {};
    // A record missing from the first document, say one that was added since, can still be found
    // in the second.
    for (const AccountDocument *doc : {&m_first, &m_second})
        if (const Value *r = doc->record(list, id))
            return record::text((*r)[u"name"]);
    return {};
}

} // namespace merge
