#pragma once
// Internal: the slow, exact reader behind json::parse.

#include "service/json/value.h"

namespace json::detail {

// Accepts exactly what JavaScript's JSON.parse accepts (on UTF-8 text); errors carry
// the byte offset.
std::optional<Value> parseExact(std::string_view utf8, ParseError *error, const ParseLimits &limits = {});

// What a parse has built so far, against its limits.
class Budget {
public:
    explicit Budget(const ParseLimits &limits) : m_limits(limits) {}
    // One more value, held in a place of `slotBytes`; false once a bound is passed.
    bool value(std::size_t slotBytes)
    {
        m_bytes += slotBytes;
        return ++m_values <= m_limits.maxValues && m_bytes <= m_limits.maxBytes;
    }
    // A container's own allocation, or a long text.
    bool bytes(std::size_t n) { return (m_bytes += n) <= m_limits.maxBytes; }
    bool length(std::size_t n) const { return n <= m_limits.maxArray; }
    bool limited() const
    {
        return m_limits.maxValues != SIZE_MAX || m_limits.maxArray != SIZE_MAX || m_limits.maxBytes != SIZE_MAX;
    }

private:
    ParseLimits m_limits;
    std::size_t m_values = 0;
    std::size_t m_bytes = 0;
};

// Estimated costs: an array or object holder, and a text's own box.
inline constexpr std::size_t kHolderBytes = 64;
inline constexpr std::size_t kTextBoxBytes = 48;

} // namespace json::detail
