/*
 * Keeps a small store shared by the whole process: weak handles to the newest top-level lists and
 * records, one entry per member name, and one whole answer held strongly under its tag. offer()
 * fills the handles and adopt() swaps equal members of another tree for them; handOver() puts in
 * the answer and take() moves it out. One mutex guards the store, and an atomic flag is tested
 * before any other work.
 */
#include "service/json/sharedtrees.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace json::sharedtrees {

namespace {

struct Offered {
    QString name;
    Array::Weak array;
    Object::Weak object;
};

std::atomic<bool> g_enabled{false};
std::mutex g_mutex;
std::vector<Offered> g_offered;
QByteArray g_handedTag;   // guarded by g_mutex, as is g_handed
Value g_handed;

Value lockedValue(const Offered &o)
{
    // An array handle that yields no storage falls through to the object handle; when both have
    // lapsed the result is null.
    if (Array a = o.array.lock(); a.storage())
        return Value(std::move(a));
    return o.object.lock();
}

} // namespace

void enable(bool on)
{
    g_enabled = on;
    if (!on) {
        const std::lock_guard lock(g_mutex);
        g_offered.clear();
        g_handedTag.clear();
        g_handed = Value();
    }
}

void offer(const Value &root)
{
    if (!g_enabled || !root.isObject())
        return;
    const std::lock_guard lock(g_mutex);
    for (const Member &m : root.toObject()) {
        if (!m.second.isArray() && !m.second.isObject())
            continue;
        auto slot = std::find_if(g_offered.begin(), g_offered.end(), [&](const Offered &o) { return o.name == m.first; });
        if (slot == g_offered.end())
            slot = g_offered.insert(g_offered.end(), Offered{m.first, {}, {}});
        // Both handles are rewritten, so a name that changes from array to object leaves no old
        // array behind.
        slot->array = m.second.isArray() ? Array::Weak(m.second.toArray()) : Array::Weak();
        slot->object = Object::Weak(m.second);
    }
}

Value adopt(const Value &root)
{
    if (!g_enabled || !root.isObject())
        return root;
    std::vector<Offered> offered;
    {
        const std::lock_guard lock(g_mutex);
        // Copied so that the deep comparisons below run without holding the mutex.
        offered = g_offered;
    }
    Members out = root.toObject().toMembers();
    bool changed = false;
    for (Member &m : out) {
        if (!m.second.isArray() && !m.second.isObject())
            continue;
        for (const Offered &o : offered) {
            if (o.name != m.first)
                continue;
            Value theirs = lockedValue(o);
            // Null means the offered tree has gone, and a member already sharing storage has
            // nothing to gain.
            if (!theirs.isNull() && !theirs.sharesStorageWith(m.second) && theirs == m.second) {
                m.second = std::move(theirs);
                changed = true;
            }
            break;
        }
    }
    return changed ? Value(std::move(out)) : root;
}

QByteArray handOver(const Value &answer)
{
    if (!g_enabled)
        return {};
    // Random, so that no other sender can name a tree it was not given.
    quint64 bits[2];
    QRandomGenerator::system()->fillRange(bits);
    const QByteArray tag = QByteArray(reinterpret_cast<const char *>(bits), sizeof bits).toHex();
    const std::lock_guard lock(g_mutex);
    g_handedTag = tag;
    g_handed = answer;
    return tag;
}

std::optional<Value> take(const QByteArray &tag)
{
    // After take() the stored tag is empty, so an empty one would match and yield a null value.
    if (!g_enabled || tag.isEmpty())
        return std::nullopt;
    const std::lock_guard lock(g_mutex);
    if (tag != g_handedTag)
        return std::nullopt;
    g_handedTag.clear();
    return std::exchange(g_handed, Value());
}

} // namespace json::sharedtrees
