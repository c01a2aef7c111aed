#include "service/document/merge.h"

#include "service/document/recordchanges.h"
#include "service/document/records.h"
#include "service/json/diff.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace merge {
namespace {

using json::Array;
using json::Member;
using json::Members;
using json::Value;

// Absent members are a value of their own. Containers compare by storage first.
bool same(const Value *a, const Value *b)
{
    if (!a || !b)
        return a == b;
    return *a == *b;
}

std::optional<Value> present(const Value *v) { return v ? std::optional<Value>(*v) : std::nullopt; }

QString removedThere(const Noun &n)
{
    return n.feminine ? QStringLiteral("%1 удалена на другом устройстве — изменения в ней не сохранены").arg(n.text)
                      : QStringLiteral("%1 удалён на другом устройстве — изменения в нём не сохранены").arg(n.text);
}

QString removedHere(const Noun &n)
{
    return n.feminine
               ? QStringLiteral("%1 удалена на этом устройстве — изменения в ней с другого устройства не сохранены").arg(n.text)
               : QStringLiteral("%1 удалён на этом устройстве — изменения в нём с другого устройства не сохранены").arg(n.text);
}

QString changedOnBoth(const Noun &n)
{
    return n.feminine
               ? QStringLiteral("%1 изменена на обоих устройствах — сохранены изменения этого устройства").arg(n.text)
               : QStringLiteral("%1 изменён на обоих устройствах — сохранены изменения этого устройства").arg(n.text);
}

// An undo keeps what changed after its step.
QString changedSince(const Noun &n)
{
    return n.feminine ? QStringLiteral("%1 изменена после этого действия — оставлены более поздние изменения").arg(n.text)
                      : QStringLiteral("%1 изменён после этого действия — оставлены более поздние изменения").arg(n.text);
}

QString removedSince(const Noun &n)
{
    return n.feminine ? QStringLiteral("%1 удалена после этого действия — удаление оставлено").arg(n.text)
                      : QStringLiteral("%1 удалён после этого действия — удаление оставлено").arg(n.text);
}

QString keptChanged(const Noun &n)
{
    return n.feminine ? QStringLiteral("%1 изменена после этого действия — не удалена").arg(n.text)
                      : QStringLiteral("%1 изменён после этого действия — не удалён").arg(n.text);
}

// ---- Fields ----

bool countable(const Value *v) { return !v || v->isNumber(); }
double count(const Value *v) { return v ? v->toDouble() : 0; }

bool listOrNone(const Value *v) { return !v || v->isArray(); }

// Theirs, without what this device took out, with what it put in appended.
Value setMerge(const Value *base, const Value *mine, const Value *theirs)
{
    const Array none;
    const Array &b = base ? base->toArray() : none;
    const Array &m = mine ? mine->toArray() : none;
    const Array &t = theirs ? theirs->toArray() : none;
    const auto in = [](const Array &a, const Value &v) { return std::find(a.begin(), a.end(), v) != a.end(); };
    Array out;
    for (const Value &v : t)
        if (!(in(b, v) && !in(m, v)))
            out.push_back(v);
    for (const Value &v : m)
        if (!in(b, v) && !in(out, v))
            out.push_back(v);
    return Value::array(std::move(out));
}

// One member merged; nullopt when it is to be absent. `conflict` is set when both sides
// changed it to different values: this device's value is taken, or with `laterWins` theirs.
std::optional<Value> mergeField(std::optional<RecordList> list, QStringView key, const Value *b, const Value *m,
                                const Value *t, bool laterWins, bool *conflict)
{
    if (same(b, m))
        return present(t);
    if (same(b, t))
        return present(m);
    const bool counted = list == RecordList::Students || list == RecordList::Groups;
    if (counted && key == u"balance" && countable(b) && countable(m) && countable(t))
        return Value(count(t) + (count(m) - count(b)));
    if (same(m, t))
        return present(m);
    if (((list == RecordList::Students && key == u"tags") || (list == RecordList::Groups && key == u"student_ids"))
        && listOrNone(b) && listOrNone(m) && listOrNone(t))
        return setMerge(b, m, t);
    *conflict = true;
    return present(laterWins ? t : m);
}

Value mergeRecord(RecordList list, const Value &b, const Value &m, const Value &t, bool laterWins, bool *conflict)
{
    if (same(&b, &m))
        return t;
    // Records equal on both sides still merge field by field: a balance debited on both
    // counts twice.
    if (same(&b, &t))
        return m;
    Members out;
    for (const Member &f : t.toObject())
        if (auto v = mergeField(list, f.first, b.find(f.first), m.find(f.first), &f.second, laterWins, conflict))
            out.push_back({f.first, std::move(*v)});
    for (const Member &f : m.toObject())
        if (!t.find(f.first))
            if (auto v = mergeField(list, f.first, b.find(f.first), &f.second, nullptr, laterWins, conflict))
                out.push_back({f.first, std::move(*v)});
    return Value::object(std::move(out));
}

// References to records this device created move with their new ids.
Value renumbered(const Value &r, const QHash<qint64, qint64> &ids)
{
    if (ids.isEmpty() || !r.isObject())
        return r;
    const auto moved = [&](const Value &v) -> std::optional<Value> {
        if (!v.isNumber())
            return std::nullopt;
        const auto it = ids.constFind(v.toInt());
        if (it == ids.constEnd() || double(it.key()) != v.toDouble())
            return std::nullopt;
        return Value(*it);
    };
    Members out;
    bool changed = false;
    for (const Member &f : r.toObject()) {
        if (f.first == u"id" || f.first == u"student_id" || f.first == u"group_id" || f.first == u"room_id") {
            if (auto v = moved(f.second)) {
                out.push_back({f.first, std::move(*v)});
                changed = true;
                continue;
            }
        } else if (f.first == u"student_ids" && f.second.isArray()) {
            Array ids2;
            bool any = false;
            for (const Value &e : f.second.toArray()) {
                auto v = moved(e);
                any = any || v.has_value();
                ids2.push_back(v ? *v : e);
            }
            if (any) {
                out.push_back({f.first, Value::array(std::move(ids2))});
                changed = true;
                continue;
            }
        }
        out.push_back(f);
    }
    return changed ? Value::object(std::move(out)) : r;
}

// ---- Lists ----

struct ListWork {
    RecordList list = RecordList::Students;
    Array base, mine, theirs;
    bool mineTouched = false, theirsTouched = false;
    Side m, t;
    std::vector<std::pair<std::size_t, qint64>> created;   // this device's new records: index in mine, id
    std::vector<std::pair<std::size_t, qint64>> there;     // new here and the same new there
};

class Merger {
public:
    // Undo: `mine` is what a step replaced and `base` what it made; theirs (the current
    // document) holds whatever came after, and that stays.
    enum class Mode { Sync, Undo };

    Merger(const AccountDocument &base, const AccountDocument &mine, const AccountDocument &theirs, Mode mode)
        : m_base(base), m_mine(mine), m_theirs(theirs), m_names(theirs, mine), m_mode(mode)
    {
    }

    Result run()
    {
        for (RecordList list : kLists)
            m_work.push_back(studyMine(list));
        for (ListWork &w : m_work)
            studyTheirs(w);
        assignIds();
        findDoubleDebits();

        Members out;
        const auto put = [&](const QString &key, std::optional<Value> v) {
            if (v)
                out.push_back({key, std::move(*v)});
        };
        bool nextIdPut = false;
        for (const Member &f : m_theirs.root().toObject()) {
            if (f.first == u"next_id") {
                put(f.first, Value(m_nextId));
                nextIdPut = true;
            } else {
                put(f.first, member(f.first, &f.second));
            }
        }
        for (const Member &f : m_mine.root().toObject()) {
            if (m_theirs.root().find(f.first))
                continue;
            if (f.first == u"next_id") {
                put(f.first, Value(m_nextId));
                nextIdPut = true;
            } else {
                put(f.first, member(f.first, nullptr));
            }
        }
        if (!nextIdPut)
            put(QStringLiteral("next_id"), Value(m_nextId));

        Result r;
        r.document = AccountDocument(Value::object(std::move(out)));
        r.changed = !json::diff(m_theirs.root(), r.document.root()).isNull();
        r.notices = std::move(m_notices);
        return r;
    }

private:
    std::optional<Value> member(const QString &key, const Value *theirs)
    {
        if (serviceMember(key))
            return present(theirs);
        if (const auto list = recordList(key))
            return Value(mergeList(m_work[std::size_t(*list)]));
        bool conflict = false;
        auto v = mergeField(std::nullopt, key, m_base.root().find(key), m_mine.root().find(key), theirs, undoing(),
                            &conflict);
        if (conflict)
            m_notices << (undoing() ? QStringLiteral("Данные «%1» изменены после этого действия — оставлены более поздние изменения")
                                    : QStringLiteral("Данные «%1» изменены на обоих устройствах — сохранены изменения этого устройства"))
                             .arg(key);
        return v;
    }

    ListWork studyMine(RecordList list)
    {
        ListWork w;
        w.list = list;
        w.base = m_base.list(list);
        w.mine = m_mine.list(list);
        w.theirs = m_theirs.list(list);
        w.mineTouched = w.mine.storage() != w.base.storage() || w.mine.size() != w.base.size();
        w.theirsTouched = w.theirs.storage() != w.base.storage() || w.theirs.size() != w.base.size();
        if (w.mineTouched) {
            w.m = changes(w.base, w.mine);
            // Ids are shared by the six lists: the service's records are looked for by every
            // id this device touched or gave out, in any list.
            for (const auto &[id, at] : w.m.inBase)
                m_touched.insert(id);
            for (const auto &[id, at] : w.m.inSide)
                m_touched.insert(id);
        }
        return w;
    }

    void studyTheirs(ListWork &w)
    {
        if (w.theirsTouched) {
            w.t = changes(w.base, w.theirs, &m_touched);
            m_theirsHighest = std::max(m_theirsHighest, w.t.highest);
            for (const auto &[id, at] : w.t.inSide)
                if (!w.t.inBase.count(id))
                    m_theirsCreated.insert(id);
        }
        if (!w.mineTouched)
            return;
        for (const auto &[id, at] : w.m.inSide) {
            if (w.m.inBase.count(id))
                continue;
            // A record an undo would bring back that is there again stays as it is there.
            if (undoing() && w.t.added(id))
                continue;
            // Already there: the same record the service took from an earlier save of
            // this device whose answer was lost.
            if (w.t.added(id) && w.theirs[w.t.inSide.at(id)] == w.mine[at])
                w.there.push_back({at, id});
            else
                w.created.push_back({at, id});
        }
        std::sort(w.created.begin(), w.created.end());
    }

    // One lesson marked held on both devices was debited on both; counting both balance
    // changes would take two lessons from the package for one lesson held. The package
    // pays once: the merged balance gets one back for each such lesson.
    void findDoubleDebits()
    {
        const ListWork &w = m_work[std::size_t(RecordList::Lessons)];
        if (undoing() || !w.mineTouched || !w.theirsTouched)
            return;
        const auto held = [](const Value &l) { return record::text(l[u"status"]) == u"done"; };
        for (const auto &[id, baseAt] : w.m.inBase) {
            const auto mineAt = w.m.inSide.find(id);
            const std::optional<std::size_t> theirsAt = w.t.indexOf(id, baseAt);
            if (mineAt == w.m.inSide.end() || !theirsAt)
                continue;
            const Value &b = w.base[baseAt];
            if (held(b) || !held(w.mine[mineAt->second]) || !held(w.theirs[*theirsAt]))
                continue;
            const std::optional<qint64> group = record::optionalInt(b[u"group_id"]);
            const RecordList list = group ? RecordList::Groups : RecordList::Students;
            const qint64 payer = group ? *group : b[u"student_id"].toInt();
            const Value *pb = m_base.record(list, payer);
            const Value *pm = m_mine.record(list, payer);
            const Value *pt = m_theirs.record(list, payer);
            if (!pb || !pm || !pt)
                continue;
            const double before = count(pb->find(u"balance"));
            if (before > 0 && count(pm->find(u"balance")) < before && count(pt->find(u"balance")) < before)
                m_refunds[{int(list), payer}] += 1;
        }
    }

    static Value withBalance(const Value &r, double balance)
    {
        Members out;
        bool put = false;
        for (const Member &f : r.toObject()) {
            if (f.first == u"balance") {
                out.push_back({f.first, Value(balance)});
                put = true;
            } else {
                out.push_back(f);
            }
        }
        if (!put)
            out.push_back({QStringLiteral("balance"), Value(balance)});
        return Value::object(std::move(out));
    }

    // Ids this device gave out that the service has used meanwhile move above every id
    // either side has given out.
    void assignIds()
    {
        // A record counts as already there only while it refers to nothing that moves; one
        // that does is new after all, and its id may move in turn.
        for (bool again = true; again;) {
            again = false;
            number();
            for (ListWork &w : m_work) {
                const auto moves = [&](const std::pair<std::size_t, qint64> &r) {
                    return !(renumbered(w.mine[r.first], m_moved) == w.mine[r.first]);
                };
                for (const auto &r : w.there)
                    if (moves(r)) {
                        w.created.push_back(r);
                        again = true;
                    }
                std::erase_if(w.there, moves);
                std::sort(w.created.begin(), w.created.end());
            }
        }
    }

    void number()
    {
        m_moved.clear();
        qint64 next = std::max({m_theirs.nextId(), m_mine.nextId(), m_theirsHighest + 1});
        std::vector<qint64> clashing;
        for (const ListWork &w : m_work)
            for (const auto &[at, id] : w.created) {
                next = std::max(next, id + 1);
                // An undo brings records back under their own ids, which the service gave
                // out before; only an id taken since by another record moves.
                if ((!undoing() && id < m_theirs.nextId()) || m_theirsCreated.count(id))
                    clashing.push_back(id);
            }
        std::sort(clashing.begin(), clashing.end());
        for (qint64 id : clashing)
            if (!m_moved.contains(id))
                m_moved.insert(id, next++);
        m_nextId = next;
    }

    Array mergeList(const ListWork &w)
    {
        if (!w.mineTouched)
            return w.theirs;
        if (!w.theirsTouched && m_moved.isEmpty())
            return w.mine;

        Array out = w.theirs;
        std::vector<std::size_t> removed;
        // In the base's order, so the user reads of records in the order they stand.
        std::vector<std::pair<std::size_t, qint64>> touched;
        touched.reserve(w.m.inBase.size());
        for (const auto &[id, baseAt] : w.m.inBase)
            touched.push_back({baseAt, id});
        std::sort(touched.begin(), touched.end());
        for (const auto &[baseAt, id] : touched) {
            const Value &b = w.base[baseAt];
            const std::optional<std::size_t> theirsAt = w.theirsTouched ? w.t.indexOf(id, baseAt) : baseAt;
            const auto mineAt = w.m.inSide.find(id);
            if (mineAt == w.m.inSide.end()) {
                // Removed here.
                if (!theirsAt)
                    continue;
                if (!same(&b, &w.theirs[*theirsAt])) {
                    if (undoing()) {
                        m_notices << keptChanged(m_names.of(w.list, w.theirs[*theirsAt]));
                        continue;
                    }
                    m_notices << removedHere(m_names.of(w.list, w.theirs[*theirsAt]));
                }
                removed.push_back(*theirsAt);
                continue;
            }
            const Value &m = w.mine[mineAt->second];
            if (same(&b, &m))
                continue;
            const Value mine = renumbered(m, m_moved);
            if (!theirsAt) {
                m_notices << (undoing() ? removedSince(m_names.of(w.list, mine)) : removedThere(m_names.of(w.list, mine)));
                continue;
            }
            bool conflict = false;
            Value merged = mergeRecord(w.list, b, mine, w.theirs[*theirsAt], undoing(), &conflict);
            if (const auto refund = m_refunds.constFind({int(w.list), id}); refund != m_refunds.constEnd())
                merged = withBalance(merged, count(merged.find(u"balance")) + *refund);
            out.set(*theirsAt, std::move(merged));
            if (conflict)
                m_notices << (undoing() ? changedSince(m_names.of(w.list, w.theirs[*theirsAt]))
                                        : changedOnBoth(m_names.of(w.list, mine)));
        }
        // Records edited in place keep their places, so removals go last, from the end.
        std::sort(removed.begin(), removed.end(), std::greater<>());
        removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
        for (std::size_t at : removed)
            out.erase(at);
        if (undoing())
            restoreInPlace(w, out);
        else
            for (const auto &[at, id] : w.created)
                out.push_back(renumbered(w.mine[at], m_moved));
        // Records without an id cannot be matched: this device's new ones are added unless
        // the service holds the same already.
        for (std::size_t at : w.m.looseSide) {
            const Value &r = w.mine[at];
            if (std::find(w.base.begin(), w.base.end(), r) == w.base.end()
                && std::find(out.begin(), out.end(), r) == out.end())
                out.push_back(r);
        }
        return out;
    }

    bool undoing() const { return m_mode == Mode::Undo; }

    // Records an undo brings back go where they stood: after the nearest record before
    // them that is still there (a deleted student returns to its place in the list).
    void restoreInPlace(const ListWork &w, Array &out) const
    {
        if (w.created.empty())
            return;
        std::unordered_set<qint64> coming;
        for (const auto &[at, id] : w.created)
            coming.insert(id);
        std::unordered_map<qint64, std::size_t> where;
        std::size_t i = 0;
        for (auto it = out.begin(); it != out.end(); ++it, ++i)
            if (const qint64 id = record::id(*it); id > 0)
                where.try_emplace(id, i);
        std::vector<std::pair<std::size_t, Value>> inserts;   // position, in `mine`'s order
        for (const auto &[at, id] : w.created) {
            std::size_t pos = 0;
            for (std::size_t k = at; k-- > 0;) {
                const qint64 before = record::id(w.mine[k]);
                if (coming.count(before))
                    continue;
                if (const auto it = where.find(before); it != where.end()) {
                    pos = it->second + 1;
                    break;
                }
            }
            inserts.push_back({pos, renumbered(w.mine[at], m_moved)});
        }
        std::stable_sort(inserts.begin(), inserts.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        // From the end, so the positions still to come hold; those sharing a position go
        // in last first, which leaves them in their order.
        for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
            out.insert(it->first, std::move(it->second));
    }

    const AccountDocument &m_base, &m_mine, &m_theirs;
    Names m_names;
    Mode m_mode;
    std::vector<ListWork> m_work;
    std::unordered_set<qint64> m_touched;          // ids of records this device changed or made
    std::unordered_set<qint64> m_theirsCreated;    // those of them the service holds as new
    qint64 m_theirsHighest = 0;                    // the highest id among the service's changes
    QHash<qint64, qint64> m_moved;
    QHash<QPair<int, qint64>, double> m_refunds;   // (list, id) of a package: lessons to give back
    qint64 m_nextId = 1;
    QStringList m_notices;
};

} // namespace

Result threeWay(const AccountDocument &base, const AccountDocument &mine, const AccountDocument &theirs)
{
    return Merger(base, mine, theirs, Merger::Mode::Sync).run();
}

Result revert(const AccountDocument &before, const AccountDocument &after, const AccountDocument &current)
{
    return Merger(after, before, current, Merger::Mode::Undo).run();
}

QString message(const QStringList &notices)
{
    constexpr qsizetype shown = 10;
    if (notices.size() <= shown)
        return notices.join(u'\n');
    return notices.mid(0, shown).join(u'\n') + QStringLiteral("\n…и ещё %1").arg(notices.size() - shown);
}

} // namespace merge
