/*
 * Mirrors the document's rooms into a row model and passes add and remove on to update as new
 * documents.
 */
#include "records/rooms/roomspagemodel.h"

namespace {

const RoleTable<rooms::Row> kRoles{&rooms::Row::id, {
    {"roomId", [](const rooms::Row &r) { return r.id; }},
    {"name", [](const rooms::Row &r) { return r.name; }},
}};

} // namespace

RoomsPageModel::RoomsPageModel(QObject *parent)
    : PageModel(parent), m_rooms(new RowsModel(kRoles.names(), this))
{
}

void RoomsPageModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

void RoomsPageModel::onDocumentChanged()
{
    // noRooms reads the row count, so the old answer must be taken before setRows replaces it.
    const bool wasEmpty = noRooms();
    m_rooms->setRows(kRoles.rows(rooms::rows(document())));
    if (wasEmpty != noRooms())
        emit noRoomsChanged();
}

void RoomsPageModel::add()
{
    std::optional<AccountDocument> next = rooms::addRoom(document(), m_name);
    if (!next || !canUpdate())
        return;
    // Clearing waits for the callback, so the typed name remains until then.
    update(std::move(*next), [this] { setName(QString()); });
}

void RoomsPageModel::remove(qint64 roomId)
{
    update(rooms::removeRoom(document(), roomId));
}
