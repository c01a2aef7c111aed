#include "server/documentcache.h"

#include "server/log.h"
#include "service/freedmemory.h"
#include "service/json/diff.h"
#include "service/json/sharedtrees.h"

namespace kavri::server {

// At least one version is kept: with zero, keep would erase the tree it had just added, and at()
// would read the newest of an empty map.
DocumentCache::DocumentCache(Storage &storage, qint64 budgetBytes, int versionsKept)
    : m_storage(storage), m_budget(budgetBytes), m_versionsKept(std::max(1, versionsKept))
{
}

void DocumentCache::keep(Entry &entry, qint64 version, json::Value doc)
{
    auto &kept = entry.trees[version] = std::move(doc);
    if (entry.trees.rbegin()->first == version)
        json::sharedtrees::offer(kept);   // the program beside an embedded service reads the same
    while (int(entry.trees.size()) > m_versionsKept)
        entry.trees.erase(entry.trees.begin());
}

bool DocumentCache::catchUp(qint64 studioId, Entry &entry, qint64 version)
{
    if (entry.trees.empty())
        return false;
    qint64 at = entry.trees.rbegin()->first;
    if (at >= version)
        return at == version;   // ahead of the store only if it was put back: read it afresh
    // With 5 as the newest tree and 7 asked for, the journal after 5 has to begin with 6;
    // otherwise the patches do not fit this tree.
    const auto patches = m_storage.journal(studioId, at);
    if (!patches || patches->isEmpty() || patches->first().version != at + 1)
        return false;   // folded or saved whole meanwhile: the caller reads it afresh
    json::Value doc = entry.trees.rbegin()->second;
    for (const JournalEntry &e : *patches) {
        if (e.version != at + 1)
            break;
        const auto patch = json::parse(e.patch);
        auto next = patch ? json::applyDiff(doc, *patch) : std::nullopt;
        if (!next)
            return false;
        doc = std::move(*next);
        at = e.version;
        // Each step is kept, not just the last, so held() can answer for the versions in between.
        // The journal may also run past the version asked for, and then the tree ends up later.
        keep(entry, at, doc);
        ++entry.growth.patches;
        entry.growth.bytes += e.patch.size();
    }
    return at >= version;
}

bool DocumentCache::load(qint64 studioId, Entry &entry)
{
    // Versions held from before stay true (a version is stored once), and still answer
    // readers who hold them.
    const std::map<qint64, json::Value> earlier = std::move(entry.trees);
    // Another instance may fold the journal between reading the base and the journal:
    // then the journal no longer starts right after the base, and both are read again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto base = m_storage.documentBase(studioId);
        if (!base)
            return false;
        json::ParseError error;
        auto doc = json::parse(base->json, &error);
        if (!doc || !doc->isObject()) {
            qCWarning(lcServer) << "stored document of studio" << studioId
                                << "is unreadable:" << error.message;
            return false;
        }
        // Each attempt starts from an empty entry, so trees and growth counts from a failed replay
        // do not mix with the new base. This also clears `used`, which at() sets again.
        entry = Entry{};
        entry.textBytes = base->json.size();
        keep(entry, base->baseVersion, std::move(*doc));
        if (base->version == base->baseVersion || catchUp(studioId, entry, base->version)) {
            // Only versions older than the freshly read ones are put back, and only while there is
            // room; from the base upwards the store's content wins.
            const qint64 first = entry.trees.begin()->first;
            for (const auto &[version, doc] : earlier)
                if (version < first && int(entry.trees.size()) < m_versionsKept)
                    entry.trees.emplace(version, doc);
            return true;
        }
    }
    qCWarning(lcServer) << "the journal of studio" << studioId << "does not follow its base";
    return false;
}

void DocumentCache::trim(qint64 keepStudio)
{
    qint64 total = 0;
    for (const Entry &e : std::as_const(m_entries))
        total += e.textBytes;
    // With a budget of 96 MB and three studios of 40 MB, dropping one brings 120 down to 80 and
    // the loop ends. The studio in use is spared, so a single one larger than the budget stays.
    while (total > m_budget && m_entries.size() > 1) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it.key() != keepStudio && (oldest == m_entries.end() || it->used < oldest->used))
                oldest = it;
        if (oldest == m_entries.end())
            break;
        total -= oldest->textBytes;
        m_entries.erase(oldest);
    }
}

std::optional<DocumentCache::Tree> DocumentCache::at(qint64 studioId, qint64 version)
{
    Entry &entry = m_entries[studioId];
    entry.used = ++m_clock;
    const bool fresh = entry.trees.empty();
    if (fresh || !catchUp(studioId, entry, version)) {
        if (!load(studioId, entry)) {
            m_entries.remove(studioId);
            return std::nullopt;
        }
        entry.used = m_clock;
        // A large stored text and its parse's buffers are gone by now.
        if (entry.textBytes >= freedmemory::kLargeText)
            freedmemory::giveBack();
    }
    Tree out{entry.trees.rbegin()->second, entry.trees.rbegin()->first};
    if (fresh)
        trim(studioId);
    return out;
}

// Does not count as a use and does not catch up. The pointer leads into the cache, so use it
// before the next at() or put(), which may drop that tree.
const json::Value *DocumentCache::held(qint64 studioId, qint64 version) const
{
    const auto e = m_entries.constFind(studioId);
    if (e == m_entries.constEnd())
        return nullptr;
    const auto t = e->trees.find(version);
    return t == e->trees.end() ? nullptr : &t->second;
}

std::optional<json::Value> DocumentCache::replay(qint64 studioId, json::Value doc, qint64 from, qint64 to)
{
    if (from == to)
        return doc;
    const auto patches = m_storage.journal(studioId, from);
    if (!patches || patches->isEmpty() || patches->first().version != from + 1)
        return std::nullopt;
    for (const JournalEntry &e : *patches) {
        if (e.version != from + 1)
            return std::nullopt;
        const auto patch = json::parse(e.patch);
        auto next = patch ? json::applyDiff(doc, *patch) : std::nullopt;
        if (!next)
            return std::nullopt;
        doc = std::move(*next);
        from = e.version;
        if (from == to)
            return doc;
    }
    return std::nullopt;
}

std::optional<json::Value> DocumentCache::recall(qint64 studioId, qint64 version)
{
    if (const json::Value *doc = held(studioId, version))
        return *doc;
    const auto e = m_entries.find(studioId);
    if (e == m_entries.end() || e->trees.empty())
        return std::nullopt;
    Entry &entry = *e;
    const qint64 newest = entry.trees.rbegin()->first;
    if (version > newest || version < 0)
        return std::nullopt;
    // From the newest tree held before it: a few patches.
    auto before = entry.trees.lower_bound(version);
    if (before != entry.trees.begin()) {
        --before;
        if (auto doc = replay(studioId, before->second, before->first, version))
            return doc;
    }
    // From the base: the whole chain to the newest version is built again, so that the
    // trees held afterwards share structure with the one handed back.
    const auto base = m_storage.documentBase(studioId);
    if (!base || base->baseVersion > version || base->version < newest)
        return std::nullopt;
    auto doc = json::parse(base->json);
    if (!doc || !doc->isObject())
        return std::nullopt;
    const auto patches = m_storage.journal(studioId, base->baseVersion);
    if (!patches)
        return std::nullopt;
    std::optional<json::Value> wanted;
    std::map<qint64, json::Value> chain{{base->baseVersion, *doc}};
    qint64 at = base->baseVersion;
    if (at == version)
        wanted = *doc;
    for (const JournalEntry &p : *patches) {
        if (p.version != at + 1 || at >= newest)
            break;
        const auto patch = json::parse(p.patch);
        auto next = patch ? json::applyDiff(*doc, *patch) : std::nullopt;
        if (!next)
            return std::nullopt;
        doc = std::move(next);
        at = p.version;
        if (at == version)
            wanted = *doc;
        chain.emplace(at, *doc);
        while (int(chain.size()) > m_versionsKept)
            chain.erase(chain.begin());
    }
    if (!wanted || at != newest)
        return std::nullopt;   // the journal moved meanwhile: the whole document answers
    entry.trees = std::move(chain);
    return wanted;
}

void DocumentCache::put(qint64 studioId, qint64 version, json::Value doc, bool whole, qint64 textBytes)
{
    Entry &entry = m_entries[studioId];
    entry.used = ++m_clock;
    // The version just stored replaces an equal or later one: with 5, 6 and 7 held, putting 6
    // drops 6 and 7. Otherwise 7 would remain the newest and later patches would go on top of it.
    if (!entry.trees.empty() && entry.trees.rbegin()->first >= version)
        entry.trees.erase(entry.trees.lower_bound(version), entry.trees.end());
    keep(entry, version, std::move(doc));
    if (whole) {
        entry.growth = {};
        entry.textBytes = textBytes;
        trim(studioId);
    }
}

// Counts a patch saved here; catchUp counts the ones it replays, so the totals cover both. put
// without `whole` leaves them alone.
DocumentCache::Growth DocumentCache::addPatch(qint64 studioId, qint64 bytes)
{
    Entry &entry = m_entries[studioId];
    ++entry.growth.patches;
    entry.growth.bytes += bytes;
    return entry.growth;
}

// Only the counts restart; the trees stay, and a studio not in the cache gets no entry.
void DocumentCache::compacted(qint64 studioId)
{
    const auto e = m_entries.find(studioId);
    if (e != m_entries.end())
        e->growth = {};
}

} // namespace kavri::server
