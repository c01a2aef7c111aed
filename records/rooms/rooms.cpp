/*
 * Derives the display rows from a document's rooms and builds the changed documents for add and
 * remove. Both builders take the document as const and return a new one, so the caller decides
 * whether to save it.
 */
#include "records/rooms/rooms.h"
#include "records/rooms/roomstexts.h"

namespace rooms {

std::vector<Row> rows(const AccountDocument &doc)
{
    std::vector<Row> out;
    for (const json::Value &r : doc.list(RecordList::Rooms))
        out.push_back({record::id(r), QStringLiteral("🚪 ") + record::text(r["name"])});
    return out;
}

QString emptyListText() { return texts.empty; }

std::optional<AccountDocument> addRoom(const AccountDocument &doc, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The record is appended to ids.document, not doc, so the allocation and its use stay
    // together.
    const IdAllocation ids = doc.allocateIds(1);
    return ids.document.appendRecord(RecordList::Rooms, json::Value(json::Members{
        {QStringLiteral("id"), json::Value(ids.first)},
        {QStringLiteral("name"), json::Value(trimmed)},
    }));
}

AccountDocument removeRoom(const AccountDocument &doc, qint64 roomId)
{
    return doc.removeRecord(RecordList::Rooms, roomId);
}

} // namespace rooms
