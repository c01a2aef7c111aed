#pragma once
// The parsed documents of recently used studios, kept by version, so that a change costs
// what the change costs: a patch is checked and applied against the tree in memory, the
// stored text is read and parsed only when the studio is new to this instance. Every use
// names the version the store holds now; a tree behind it catches up from the journal
// (another instance saved meanwhile), so instances sharing one database stay correct.
// Trees are persistent: the few versions kept share everything that did not change.
// One cache per serving thread, like its storage.

#include "server/storage.h"
#include "service/json/value.h"

#include <QHash>

#include <map>
#include <optional>

namespace kavri::server {

class DocumentCache {
public:
    struct Tree {
        json::Value doc;       // as stored: forStore's form
        qint64 version = 0;
    };

    // budgetBytes: the stored texts of the cached studios add up to about this much
    // (a parsed tree takes a few times its text); the least recently used go first.
    explicit DocumentCache(Storage &storage, qint64 budgetBytes = 96LL * 1024 * 1024,
                           int versionsKept = 8);

    // The tree at `version`, the store's current one as the caller read it, or a later
    // one when the store moved on since. nullopt when the store fails or holds
    // something unreadable (logged).
    std::optional<Tree> at(qint64 studioId, qint64 version);
    // An earlier version still held in memory, or nullptr.
    const json::Value *held(qint64 studioId, qint64 version) const;
    // An earlier version for a reader who holds it: held in memory, or built again from
    // the journal (from an earlier tree held here, or from the base text when the journal
    // still starts at or before it). nullopt when the journal no longer reaches it. Call
    // at() afterwards for the current tree: building from the base replaces the trees
    // held, so that the two share what did not change and compare cheaply.
    std::optional<json::Value> recall(qint64 studioId, qint64 version);
    // A version the service just stored. `whole`: written as a whole text (the journal
    // starts again), with `textBytes` its size.
    void put(qint64 studioId, qint64 version, json::Value doc, bool whole, qint64 textBytes = 0);

    // The journal's growth since the base, as far as this instance has seen it; the
    // caller folds it once it passes its thresholds and then calls compacted().
    struct Growth {
        int patches = 0;
        qint64 bytes = 0;
    };
    Growth addPatch(qint64 studioId, qint64 bytes);
    void compacted(qint64 studioId);

private:
    struct Entry {
        std::map<qint64, json::Value> trees;   // by version, the newest last
        qint64 textBytes = 0;
        Growth growth;
        quint64 used = 0;
    };
    bool load(qint64 studioId, Entry &entry);
    bool catchUp(qint64 studioId, Entry &entry, qint64 version);
    std::optional<json::Value> replay(qint64 studioId, json::Value doc, qint64 from, qint64 to);
    void keep(Entry &entry, qint64 version, json::Value doc);
    void trim(qint64 keepStudio);

    Storage &m_storage;
    qint64 m_budget;
    int m_versionsKept;
    quint64 m_clock = 0;
    QHash<qint64, Entry> m_entries;
};

} // namespace kavri::server
