/*
 * Compares two JSON values from the top down into a patch, and replays such a patch onto a value.
 * diff() picks the object or the array comparison by type, and both come back to diff() for the
 * pairs they look into; applyDiff() mirrors that recursion through applyObject() and applyArray().
 * A null Value stands for "no change" at every level, so null patches are dropped instead of
 * stored. Shared storage ends the descent early. When a patch does not fit, nullopt travels up and
 * the message is written where the mismatch was found.
 */
#include "service/json/diff.h"

#include <QHash>

#include <unordered_map>

namespace json {

namespace {

// The keys of a patch object. Document names cannot clash with them, because they sit a level
// deeper: a member named "a" is patched as {"m": {"a": P}}.
const QString kSet = QStringLiteral("=");
const QString kMembers = QStringLiteral("m");
const QString kRemoved = QStringLiteral("x");
const QString kArray = QStringLiteral("a");

// The storage of an array or object, which identifies it among its siblings; nullptr for
// scalars.
const void *identity(const Value &v)
{
    if (v.isArray())
        return v.toArray().storage();
    if (v.isObject())
        return v.objectIf();
    // Without an identity a scalar stays out of the maps in diffStretch(), so equal numbers or
    // strings are not searched for further along.
    return nullptr;
}

// Cheap sameness: shared storage for containers, equality for scalars. Containers that
// merely look alike are walked by diff() and give no patch when they are equal.
bool same(const Value &a, const Value &b)
{
    if (a.type() != b.type())
        return false;
    if (a.isArray() || a.isObject())
        return a.sharesStorageWith(b);
    return a == b;
}

// The wrapping keeps a change to null apart from no change: the first is {"=": null}, the second a
// plain null.
Value setTo(const Value &v) { return Value::object({{kSet, v}}); }

// Walks `to` in its own order and looks each name up in `from`: unknown names are additions, and
// old names not met are removals. applyObject() can only rebuild surviving members in their old
// order followed by the additions, so any other order falls back to setTo().
Value diffObject(const Value &from, const Value &to)
{
    const Object &a = from.toObject();
    const Object &b = to.toObject();
    // The keys are views and not copies, so the names in `a` must stay in place while the map is
    // in use.
    QHash<QStringView, std::size_t> inA;
    inA.reserve(qsizetype(a.size()));
    for (std::size_t i = 0; i < a.size(); ++i)
        inA.insert(a[i].first, i);

    // Members keep their places and new ones go to the end; any other reordering is
    // written as the whole object.
    Members changed;
    std::vector<bool> kept(a.size(), false);
    std::size_t lastIndex = 0;
    bool seenOld = false, seenNew = false;
    for (const Member &m : b) {
        const auto it = inA.constFind(m.first);
        if (it == inA.constEnd()) {
            seenNew = true;
            changed.push_back({m.first, setTo(m.second)});
            continue;
        }
        // From {a, b, c}, the order {a, c, b} stops at b, since 1 < lastIndex 2, and {a, new, b}
        // stops at b because of seenNew. {a, c} passes with 0 then 2, and b is listed as removed.
        if (seenNew || (seenOld && *it < lastIndex))
            return setTo(to);
        seenOld = true;
        lastIndex = *it;
        kept[*it] = true;
        Value p = diff(a[*it].second, m.second);
        if (!p.isNull())
            changed.push_back({m.first, std::move(p)});
    }
    Array removed;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!kept[i])
            removed.push_back(Value(a[i].first));
    // Objects in separate storage with equal contents end here, so the parent records nothing for
    // them.
    if (changed.empty() && removed.empty())
        return Value();
    Members patch;
    if (!changed.empty())
        patch.push_back({kMembers, Value::object(std::move(changed))});
    if (!removed.empty())
        patch.push_back({kRemoved, Value::array(std::move(removed))});
    return Value::object(std::move(patch));
}

// Gathers the operations of one array while diffArray() goes through its stretches. They must be
// added in increasing old positions: splice() looks only at the last operation when merging, and
// applyArray() refuses a position behind its cursor.
class ArrayOps {
public:
    void element(std::size_t at, Value patch)
    {
        m_ops.push_back({at, 0, std::move(patch), {}, false});
    }
    void splice(std::size_t at, std::size_t removed, std::vector<Value> inserted)
    {
        // Touching splices merge, so a run of changes is one operation.
        if (!m_ops.empty() && m_ops.back().splice && m_ops.back().at + m_ops.back().removed == at) {
            // After splice(5, 2, {}), a splice(7, 0, {V}) ends up as [5, 2, [V]]: old elements 5
            // and 6 give way to V.
            Op &open = m_ops.back();
            open.removed += removed;
            open.inserted.insert(open.inserted.end(), std::make_move_iterator(inserted.begin()),
                                 std::make_move_iterator(inserted.end()));
            return;
        }
        m_ops.push_back({at, removed, {}, std::move(inserted), true});
    }
    Value take()
    {
        // No operations means equal arrays, which must give null and not an empty list.
        if (m_ops.empty())
            return Value();
        Array ops;
        for (Op &op : m_ops) {
            // The number of entries tells the kinds apart when applying: two for an element patch,
            // three for a splice.
            if (op.splice)
                ops.push_back(Value::array({Value(op.at), Value(op.removed),
                                            Value::array(Array(op.inserted.begin(), op.inserted.end()))}));
            else
                ops.push_back(Value::array({Value(op.at), std::move(op.patch)}));
        }
        m_ops.clear();
        return Value::object({{kArray, Value::array(std::move(ops))}});
    }

private:
    struct Op {
        std::size_t at, removed;
        Value patch;                  // an element's patch
        std::vector<Value> inserted;  // a splice's values
        // `removed` cannot tell the kinds apart, since it is 0 for a pure insertion as well as for
        // an element patch.
        bool splice;
    };
    std::vector<Op> m_ops;
};

// The operations turning a[a0, a1) into b[b0, b1), positions counted in a.
void diffStretch(const Array &from, std::size_t a0, std::size_t a1, const Array &to, std::size_t b0,
                 std::size_t b1, ArrayOps &ops)
{
    // Nothing lies between two neighbouring shared runs, or ahead of a run that starts both
    // arrays.
    if (a0 == a1 && b0 == b1)
        return;
    // Pointers to the elements, indexed from 0 within the stretch; a0 is added back whenever an
    // operation is written.
    std::vector<const Value *> a, b;
    a.reserve(a1 - a0);
    b.reserve(b1 - b0);
    for (auto it = from.begin() + std::ptrdiff_t(a0), end = from.begin() + std::ptrdiff_t(a1); it != end; ++it)
        a.push_back(&*it);
    for (auto it = to.begin() + std::ptrdiff_t(b0), end = to.begin() + std::ptrdiff_t(b1); it != end; ++it)
        b.push_back(&*it);
    const auto values = [&b](std::size_t j, std::size_t k) {
        std::vector<Value> out;
        out.reserve(k - j);
        for (; j < k; ++j)
            out.push_back(*b[j]);
        return out;
    };

    std::size_t start = 0;
    while (start < a.size() && start < b.size() && same(*a[start], *b[start]))
        ++start;
    std::size_t endA = a.size(), endB = b.size();
    // Stopping at `start` keeps the suffix from reusing what the prefix took. For [7] against [7,
    // 7] the prefix takes one, endA stays at 1, and a single 7 is inserted at position 1.
    while (endA > start && endB > start && same(*a[endA - 1], *b[endB - 1])) {
        --endA;
        --endB;
    }

    // Equal lengths are paired by position, so two different records that swapped places are
    // written as two element patches.
    if (endA - start == endB - start) {
        // Records changed in place.
        for (std::size_t i = start; i < endA; ++i) {
            if (same(*a[i], *b[i]))
                continue;
            Value p = diff(*a[i], *b[i]);
            if (!p.isNull())
                ops.element(a0 + i, std::move(p));
        }
        return;
    }

    // Records added or removed: line the two up by storage, which untouched records share.
    std::unordered_map<const void *, std::size_t> inA, inB;
    // When the same storage occurs twice, emplace keeps its first position; once the walk has
    // passed that position, the "greater than" tests below ignore it.
    for (std::size_t i = start; i < endA; ++i)
        if (const void *id = identity(*a[i]))
            inA.emplace(id, i);
    for (std::size_t j = start; j < endB; ++j)
        if (const void *id = identity(*b[j]))
            inB.emplace(id, j);

    std::size_t i = start, j = start;
    // Each turn moves i, j or both forward, so the walk ends.
    while (i < endA || j < endB) {
        if (i < endA && j < endB && same(*a[i], *b[j])) {
            ++i;
            ++j;
            continue;
        }
        if (j < endB) {
            const void *id = identity(*b[j]);
            const auto found = id ? inA.find(id) : inA.end();
            // The new value sits further on in the old array, so the old elements before it are
            // gone. For old [A, B, C] and new [B, X], B is found at 1 and A is removed, B matches
            // B, then C is patched to X.
            if (found != inA.end() && found->second > i) {
                ops.splice(a0 + i, found->second - i, {});
                i = found->second;
                continue;
            }
        }
        if (i < endA) {
            const void *id = identity(*a[i]);
            const auto found = id ? inB.find(id) : inB.end();
            // The mirror case: the old value turns up later in `to`, so the new values before it
            // are inserted. Only j moves, as no old element is used up.
            if (found != inB.end() && found->second > j) {
                ops.splice(a0 + i, 0, values(j, found->second));
                j = found->second;
                continue;
            }
        }
        // Neither value was found further on, so the two are taken as one record that was edited.
        if (i < endA && j < endB) {
            Value p = diff(*a[i], *b[j]);
            if (!p.isNull())
                ops.element(a0 + i, std::move(p));
            ++i;
            ++j;
            continue;
        }
        // One side has run out: what is left of the old stretch is removed, or what is left of the
        // new one is inserted at its end.
        if (i < endA) {
            ops.splice(a0 + i, endA - i, {});
            i = endA;
        } else {
            ops.splice(a0 + endA, 0, values(j, endB));
            j = endB;
        }
    }
}

Value diffArray(const Value &from, const Value &to)
{
    const Array &a = from.toArray();
    const Array &b = to.toArray();
    // Stretches held in the same chunks are unchanged; only the gaps between them are
    // compared value by value.
    ArrayOps ops;
    std::size_t ia = 0, ib = 0;
    // A run with fromA 64, fromB 65 and count 64 sends a[0, 64) and b[0, 65) to diffStretch(), and
    // the next gap starts at 128 and 129.
    for (const Array::Run &run : Array::sharedRuns(a, b)) {
        diffStretch(a, ia, run.fromA, b, ib, run.fromB, ops);
        ia = run.fromA + run.count;
        ib = run.fromB + run.count;
    }
    // The gap after the last run, or both whole arrays when they share no chunk.
    diffStretch(a, ia, a.size(), b, ib, b.size(), ops);
    return ops.take();
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// A non-negative whole number that indexes an array.
bool index(const Value &v, std::size_t *out)
{
    const double d = v.toDouble(-1);
    // The upper bound is tested ahead of the cast, which has no defined result for doubles beyond
    // qint64. It lies below 2^53, so whole numbers up to it are exact; 2.5 is cast to 2 and fails
    // the comparison.
    if (!v.isNumber() || d < 0 || d > 9.0e15 || d != double(qint64(d)))
        return false;
    *out = std::size_t(d);
    return true;
}

std::optional<Value> applyArray(const Value &from, const Value &ops, QString *error)
{
    if (!from.isArray() || !ops.isArray()) {
        fail(error, QStringLiteral("array patch on a non-array"));
        return std::nullopt;
    }
    const Array &a = from.toArray();
    // Edits of a shared copy: what the patch does not name stays in the chunks it was in.
    Array out = a;
    std::ptrdiff_t shift = 0;   // a position in `out` is the position in `a` plus this
    // The first old position an operation may still name. A pure insertion leaves it in place, so
    // a following operation may name the same position.
    std::size_t cursor = 0;
    for (const Value &op : ops.toArray()) {
        std::size_t at = 0;
        if (!op.isArray() || (op.size() != 2 && op.size() != 3) || !index(op[0], &at) || at < cursor
            || at > a.size()) {
            fail(error, QStringLiteral("bad array operation"));
            return std::nullopt;
        }
        // After [2, 1, [V, W]] the shift is 1, so old element 5 is found at 6 in `out`.
        const std::size_t here = std::size_t(std::ptrdiff_t(at) + shift);
        if (op.size() == 2) {
            // A splice may stand at a.size() to append, but an element patch needs an element
            // there.
            if (at >= a.size()) {
                fail(error, QStringLiteral("element past the end"));
                return std::nullopt;
            }
            auto v = applyDiff(a[at], op[1], error);
            if (!v)
                return std::nullopt;
            out.set(here, std::move(*v));
            cursor = at + 1;
            continue;
        }
        std::size_t removed = 0;
        // `at` was checked against a.size() above, so the subtraction cannot wrap around.
        if (!index(op[1], &removed) || removed > a.size() - at || !op[2].isArray()) {
            fail(error, QStringLiteral("bad splice"));
            return std::nullopt;
        }
        const Array &values = op[2].toArray();
        const std::vector<Value> inserted(values.begin(), values.end());
        out.splice(here, removed, inserted);
        shift += std::ptrdiff_t(inserted.size()) - std::ptrdiff_t(removed);
        cursor = at + removed;
    }
    return Value(std::move(out));
}

std::optional<Value> applyObject(const Value &from, const Value &patch, QString *error)
{
    const Value *changed = patch.find(kMembers);
    const Value *removed = patch.find(kRemoved);
    if (!from.isObject() || (changed && !changed->isObject()) || (removed && !removed->isArray())) {
        fail(error, QStringLiteral("object patch on a non-object"));
        return std::nullopt;
    }
    QHash<QStringView, const Value *> patches;
    if (changed)
        for (const Member &m : changed->toObject())
            patches.insert(m.first, &m.second);
    // The names are kept alive here for the views in `drop`.
    std::vector<QString> dropNames;
    // The flag turns true when the member is met. One still false after the walk names a member
    // the object does not have, so the patch does not fit.
    QHash<QStringView, bool> drop;
    if (removed) {
        dropNames.reserve(removed->size());
        for (const Value &k : removed->toArray()) {
            if (!k.isString()) {
                fail(error, QStringLiteral("bad member name"));
                return std::nullopt;
            }
            dropNames.push_back(k.toString());
        }
        for (const QString &k : dropNames)
            drop.insert(QStringView(k), false);
    }

    Members out;
    out.reserve(from.size() + patches.size());
    qsizetype applied = 0;
    for (const Member &m : from.toObject()) {
        if (auto d = drop.find(QStringView(m.first)); d != drop.end()) {
            *d = true;
            continue;
        }
        const auto p = patches.constFind(QStringView(m.first));
        if (p == patches.constEnd()) {
            out.push_back(m);
            continue;
        }
        // Counts the patches that met an existing member; any left over are looked at below as
        // additions.
        ++applied;
        auto v = applyDiff(m.second, **p, error);
        if (!v)
            return std::nullopt;
        out.push_back({m.first, std::move(*v)});
    }
    for (auto d = drop.cbegin(); d != drop.cend(); ++d)
        if (!d.value()) {
            fail(error, QStringLiteral("removed member is missing"));
            return std::nullopt;
        }
    if (applied < patches.size()) {
        const Value &members = *changed;
        // Additions are taken from the patch object and not from `patches`, since a QHash has no
        // order and they must land at the end in the order diffObject() wrote them.
        for (const Member &m : members.toObject()) {
            if (from.find(QStringView(m.first)))
                continue;
            // A new member has no old value to patch, so {"=": V} on its own is the one form
            // accepted.
            const Value *v = m.second.find(kSet);
            if (!m.second.isObject() || !v || m.second.size() != 1) {
                fail(error, QStringLiteral("patched member is missing"));
                return std::nullopt;
            }
            out.push_back({m.first, *v});
        }
    }
    return Value::object(std::move(out));
}

} // namespace

Value diff(const Value &from, const Value &to)
{
    if (same(from, to))
        return Value();
    if (from.isObject() && to.isObject())
        return diffObject(from, to);
    if (from.isArray() && to.isArray())
        return diffArray(from, to);
    // The types differ, or two scalars are unequal; there is nothing inside to descend into.
    return setTo(to);
}

std::optional<Value> applyDiff(const Value &from, const Value &patch, QString *error)
{
    if (patch.isNull())
        return from;
    if (!patch.isObject()) {
        fail(error, QStringLiteral("patch is not an object"));
        return std::nullopt;
    }
    // Tested before anything looks at `from`, so a replacement fits a value of any type.
    if (const Value *v = patch.find(kSet))
        return *v;
    if (const Value *ops = patch.find(kArray))
        return applyArray(from, *ops, error);
    if (patch.contains(kMembers) || patch.contains(kRemoved))
        return applyObject(from, patch, error);
    fail(error, QStringLiteral("unknown patch"));
    return std::nullopt;
}

} // namespace json
