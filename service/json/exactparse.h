#pragma once
// Internal: the slow, exact reader behind json::parse.

#include "service/json/value.h"

namespace json::detail {

// Accepts exactly what JavaScript's JSON.parse accepts (on UTF-8 text); errors carry
// the byte offset.
std::optional<Value> parseExact(std::string_view utf8, ParseError *error);

} // namespace json::detail
