#pragma once
// Rooms page logic: the list and the builders for add and remove.

#include "service/document/accountdocument.h"
#include "shell/dump/pagedump.h"

#include <QString>

#include <optional>
#include <vector>

namespace rooms {

struct Row {
    qint64 id = 0;
    QString name;   // "🚪 {name}"
};

std::vector<Row> rows(const AccountDocument &doc);
QString emptyListText();   // "Пока нет кабинетов — добавьте первый!"

// nullopt when the trimmed name is empty; two rooms may share a name.
std::optional<AccountDocument> addRoom(const AccountDocument &doc, const QString &name);
// Lessons keep their `room_id`.
AccountDocument removeRoom(const AccountDocument &doc, qint64 roomId);

// The page as data.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

} // namespace rooms
