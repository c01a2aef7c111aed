// The Rooms page as data (page id `rooms`).

#include "records/rooms/rooms.h"
#include "records/rooms/roomstexts.h"
#include "shell/kit/commontexts.h"

namespace rooms {

// Rows come from the same rows() and texts the page uses. Each carries the room's name, the remove
// label and its id, which tells apart rooms sharing a name.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &)
{
    json::Array list;
    for (const Row &r : rows(doc))
        list.push_back(pagedump::row({r.name, CommonTexts::get().remove}, {{QStringLiteral("id"), json::Value(r.id)}}));
    // Read before the array is moved into its section, since afterwards its content is
    // unspecified.
    const bool empty = list.empty();
    return pagedump::page(QStringLiteral("rooms"), {
        pagedump::section(QStringLiteral("head"),
                          {texts.title,
                           texts.intro}),
        pagedump::section(QStringLiteral("add-row"),
                          {texts.nameHint, CommonTexts::get().add}),
        pagedump::section(QStringLiteral("list"), empty ? QStringList{emptyListText()} : QStringList{},
                          std::move(list), true),
    });
}

} // namespace rooms
