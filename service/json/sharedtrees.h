#pragma once
// One tree for a document held twice in one process. kavri-crm runs its own service
// in-process: the service keeps the studio's parsed document, and the program parses
// the same document from the service's reply. The service offers its newest tree here,
// and the program, having read a whole document, takes the offered lists and records
// that are equal to its own instead of keeping both (a large studio's tree is ~70 MB).
// Values are immutable and their sharing is thread-safe, so the two threads may hold
// the same nodes. Off unless enabled, as a service with devices of its own has no use
// for it.

#include "service/json/value.h"

#include <QByteArray>

#include <optional>

namespace json::sharedtrees {

void enable(bool on);
// The top-level arrays and objects of `root` become what adopt() may hand out; only
// the latest offer per member name is kept, and only as long as someone else holds it.
void offer(const Value &root);
// `root` with each top-level array or object equal to the one offered under the same
// name replaced by the offered one; the rest as it is.
Value adopt(const Value &root);

// A whole answer the service is about to send, handed to the program beside it under a
// fresh tag that the answer names: the program takes the tree instead of parsing the
// answer's text into a second one (the large studio's peak). Only the latest is kept,
// until taken. An empty tag when sharing is off.
QByteArray handOver(const Value &answer);
// The answer handed over under `tag`, once; none for any other tag.
std::optional<Value> take(const QByteArray &tag);

} // namespace json::sharedtrees
