// A plain recursive-descent reader with JSON.parse's exact acceptance, used when simdjson
// refuses a text: simdjson rejects integers beyond 64 bits (JSON.stringify writes 1e20 as
// "100000000000000000000"), numbers beyond the double range (JavaScript reads them as
// Infinity or 0) and escaped lone surrogates, all of which a script client may have
// saved. It also gives a precise error position when the text really is broken.

#include "service/json/exactparse.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace json::detail {

namespace {

// Reads the text with a single cursor, m_pos, that moves forward through mutually recursive
// methods. value() looks at one character and hands over to the method for that kind, which starts
// on its first character and leaves the cursor just past its last. A failing method leaves its
// message in m_error and returns nullopt, which callers pass up unchanged. literal(), utf8() and
// escape() return false with the cursor unmoved, so that the caller reports where the bad piece
// starts.
class Reader {
public:
    Reader(std::string_view text, const ParseLimits &limits) : m_s(text), m_budget(limits) {}

    std::optional<Value> run(ParseError *error)
    {
        skipSpace();
        std::optional<Value> v = value(0);
        if (v) {
            skipSpace();
            // One value has to fill the whole text: "1 2" fails at offset 2.
            if (m_pos != m_s.size())
                v = failUnexpected();
        }
        // The caller's error is written on failure only; after a success it holds what it held
        // before.
        if (!v && error) {
            error->message = m_error;
            error->tooLarge = m_tooLarge;
        }
        return v;
    }

private:
    // Keeps the first message. The nullopt lets methods that return a Value write "return
    // fail(...)"; string() calls it as a statement and returns its own nullopt.
    std::optional<Value> fail(const QString &what)
    {
        if (m_error.isEmpty())
            m_error = what;
        return std::nullopt;
    }

    std::optional<Value> failTooLarge()
    {
        // The flag lets the caller tell a text that exceeds the limits from one that is broken.
        m_tooLarge = true;
        return fail(QStringLiteral("the text holds more than this reader takes at offset %1").arg(m_pos));
    }

    std::optional<Value> failUnexpected()
    {
        if (m_pos >= m_s.size())
            return fail(QStringLiteral("unexpected end of input at offset %1").arg(m_pos));
        const unsigned char c = static_cast<unsigned char>(m_s[m_pos]);
        // Visible ASCII is quoted as it is. Spaces, control characters and bytes from 0x7F up are
        // shown in hex, a tab as 0x09, since one byte of a longer sequence is no character by
        // itself.
        if (c >= 0x21 && c < 0x7F)
            return fail(QStringLiteral("unexpected character '%1' at offset %2").arg(QChar(c)).arg(m_pos));
        return fail(QStringLiteral("unexpected byte 0x%1 at offset %2").arg(c, 2, 16, QChar(u'0')).arg(m_pos));
    }

    void skipSpace()
    {
        while (m_pos < m_s.size()) {
            const char c = m_s[m_pos];
            // JSON allows these four characters only, so a no-break space or a form feed between
            // tokens is an error.
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    bool literal(std::string_view word)
    {
        // substr() stops at the end of the text, so a word that is cut short compares unequal.
        if (m_s.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    // `depth` is the number of arrays and objects already open around this value, 0 at the top.
    std::optional<Value> value(std::size_t depth)
    {
        if (m_pos >= m_s.size())
            return failUnexpected();
        switch (m_s[m_pos]) {
        case '{':
        case '[':
            // Each level uses stack through value() and array() or object(), so the limit also
            // bounds the recursion.
            if (depth >= kMaxDepth)
                return fail(QStringLiteral("nesting deeper than %1 levels").arg(kMaxDepth));
            return m_s[m_pos] == '{' ? object(depth + 1) : array(depth + 1);
        case '"': {
            std::optional<QString> s = string();
            if (!s)
                return std::nullopt;
            // Charged once the length is known; a QString takes two bytes for each UTF-16 unit.
            if (!m_budget.bytes(kTextBoxBytes + std::size_t(s->size()) * 2))
                return failTooLarge();
            return Value(std::move(*s));
        }
        case 't':
            if (literal("true"))
                return Value(true);
            break;
        case 'f':
            if (literal("false"))
                return Value(false);
            break;
        case 'n':
            if (literal("null"))
                return Value();
            break;
        default:
            if (m_s[m_pos] == '-' || (m_s[m_pos] >= '0' && m_s[m_pos] <= '9'))
                return number();
        }
        // A word that does not match leaves the cursor on its first letter, so "nul" is reported
        // at its n.
        return failUnexpected();
    }

    std::optional<Value> array(std::size_t depth)
    {
        ++m_pos;   // '['
        Array out;
        skipSpace();
        // The only place where ']' may come without a value before it. In "[1,]" the loop goes
        // back to value(), which refuses the bracket.
        if (m_pos < m_s.size() && m_s[m_pos] == ']') {
            ++m_pos;
            return Value(std::move(out));
        }
        if (!m_budget.bytes(kHolderBytes))
            return failTooLarge();
        for (;;) {
            skipSpace();
            // Charged before the element is read, so a text over the limits stops here and not
            // after its next value is built.
            if (!m_budget.value(sizeof(Value)) || !m_budget.length(out.size() + 1))
                return failTooLarge();
            std::optional<Value> v = value(depth);
            if (!v)
                return std::nullopt;
            out.push_back(std::move(*v));
            skipSpace();
            if (m_pos < m_s.size() && m_s[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_s.size() && m_s[m_pos] == ']') {
                ++m_pos;
                return Value(std::move(out));
            }
            return failUnexpected();
        }
    }

    std::optional<Value> object(std::size_t depth)
    {
        ++m_pos;   // '{'
        Members out;
        skipSpace();
        if (m_pos < m_s.size() && m_s[m_pos] == '}') {
            ++m_pos;
            return Value(std::move(out));
        }
        if (!m_budget.bytes(kHolderBytes))
            return failTooLarge();
        // Past a record's few members, repeated keys are found by an index, not a search.
        QHash<QString, std::size_t> index;
        for (;;) {
            skipSpace();
            // Also reached after a comma, which is why "{"a":1,}" fails at the closing brace.
            if (m_pos >= m_s.size() || m_s[m_pos] != '"')
                return failUnexpected();
            if (!m_budget.value(sizeof(Member)) || !m_budget.length(out.size() + 1))
                return failTooLarge();
            std::optional<QString> key = string();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (m_pos >= m_s.size() || m_s[m_pos] != ':')
                return failUnexpected();
            ++m_pos;
            skipSpace();
            std::optional<Value> v = value(depth);
            if (!v)
                return std::nullopt;
            constexpr std::size_t kSearched = 32;
            // Fills the index when the object holds 32 members and another key has been read. If
            // that key is a repeat, the size stays 32 and the next key fills it again with the
            // same entries.
            if (out.size() == kSearched)
                for (std::size_t i = 0; i < out.size(); ++i)
                    index.insert(out[i].first, i);
            auto same = out.end();
            if (out.size() < kSearched) {
                same = std::find_if(out.begin(), out.end(), [&](const Member &m) { return m.first == *key; });
            } else if (const auto at = index.constFind(*key); at != index.constEnd()) {
                same = out.begin() + std::ptrdiff_t(*at);
            }
            if (same != out.end()) {
                // {"a":1,"b":2,"a":3} becomes {"a":3,"b":2}.
                same->second = std::move(*v);   // first place, last value
            } else {
                // Has to come before emplace_back(): the key may be moved away there, and
                // out.size() is still the place the new member will take.
                if (out.size() >= kSearched)
                    index.insert(*key, out.size());
                // A record's first members are named from the process's pool; further on
                // (an object keyed by ids) names are data and stay out of it.
                out.emplace_back(out.size() < 64 ? Key(*key) : Key::unpooled(std::move(*key)), std::move(*v));
            }
            skipSpace();
            if (m_pos < m_s.size() && m_s[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_s.size() && m_s[m_pos] == '}') {
                ++m_pos;
                return Value(std::move(out));
            }
            return failUnexpected();
        }
    }

    // Checks the JSON grammar by hand before converting, because std::from_chars also takes forms
    // that JSON forbids, such as "01" or "1.".
    std::optional<Value> number()
    {
        const std::size_t start = m_pos;
        auto digits = [this] {
            const std::size_t from = m_pos;
            while (m_pos < m_s.size() && m_s[m_pos] >= '0' && m_s[m_pos] <= '9')
                ++m_pos;
            return m_pos - from;
        };
        if (m_s[m_pos] == '-')
            ++m_pos;
        // A leading zero stands alone: "01" ends as 0 here, and the caller then refuses the 1.
        if (m_pos < m_s.size() && m_s[m_pos] == '0')
            ++m_pos;
        else if (digits() == 0)
            return failUnexpected();
        if (m_pos < m_s.size() && m_s[m_pos] == '.') {
            ++m_pos;
            if (digits() == 0)
                return failUnexpected();
        }
        bool negativeExponent = false;
        if (m_pos < m_s.size() && (m_s[m_pos] == 'e' || m_s[m_pos] == 'E')) {
            ++m_pos;
            // The sign is stepped over whichever it is; only a minus sets the flag.
            if (m_pos < m_s.size() && (m_s[m_pos] == '+' || m_s[m_pos] == '-'))
                negativeExponent = m_s[m_pos++] == '-';
            if (digits() == 0)
                return failUnexpected();
        }
        const char *first = m_s.data() + start;
        const char *last = m_s.data() + m_pos;
        double d = 0;
        // from_chars ignores the locale, so the decimal point is a dot everywhere. It leaves `d`
        // untouched when the number is out of range, so a value has to be set below.
        const auto res = std::from_chars(first, last, d);
        if (res.ec == std::errc::result_out_of_range) {
            // Beyond the double range: JavaScript reads Infinity, or 0 when too small.
            d = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
            // The substitutes carry no sign of their own: -1e400 becomes minus infinity.
            if (*first == '-')
                d = -d;
        } else if (res.ec != std::errc() || res.ptr != last) {
            m_pos = start;
            return failUnexpected();
        }
        return Value(d);
    }

    // Appends one UTF-8 sequence starting at m_pos as UTF-16; false when malformed.
    bool utf8(QString &out)
    {
        const auto b = [this](std::size_t i) { return static_cast<unsigned char>(m_s[i]); };
        const unsigned char c = b(m_pos);
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // The lead byte gives the length and the top bits. Continuation bytes, 0xC0, 0xC1 and
        // bytes above 0xF4 cannot start a sequence and fall through to false.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (m_pos + len > m_s.size())
            return false;
        for (std::size_t i = 1; i < len; ++i) {
            if ((b(m_pos + i) & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the
            // euro sign.
            cp = (cp << 6) | (b(m_pos + i) & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // Above 0xFFFF two units are needed. U+1F600 leaves 0xF600 after the subtraction: its
        // upper bits 0x3D give D83D, its lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            out.append(QChar(char16_t(0xD800 + ((cp - 0x10000) >> 10))));
            out.append(QChar(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        m_pos += len;
        return true;
    }

    std::optional<QString> string()
    {
        ++m_pos;   // opening quote
        QString out;
        for (;;) {
            if (m_pos >= m_s.size()) {
                fail(QStringLiteral("a string is not closed at offset %1").arg(m_pos));
                return std::nullopt;
            }
            // Unsigned, as a signed char would make bytes from 0x80 up negative and they would
            // pass for control characters below.
            const unsigned char c = static_cast<unsigned char>(m_s[m_pos]);
            if (c == '"') {
                ++m_pos;
                return out;
            }
            if (c < 0x20) {
                fail(QStringLiteral("control character in a string at offset %1").arg(m_pos));
                return std::nullopt;
            }
            if (c >= 0x80) {
                if (!utf8(out)) {
                    fail(QStringLiteral("invalid UTF-8 at offset %1").arg(m_pos));
                    return std::nullopt;
                }
                continue;
            }
            if (c != '\\') {
                out.append(QChar(c));
                ++m_pos;
                continue;
            }
            if (!escape(out)) {
                fail(QStringLiteral("invalid escape at offset %1").arg(m_pos));
                return std::nullopt;
            }
        }
    }

    // Starts on the backslash and moves past the escape only when it is complete, so a failure is
    // reported at the backslash.
    bool escape(QString &out)
    {
        if (m_pos + 1 >= m_s.size())
            return false;
        const char e = m_s[m_pos + 1];
        char16_t u = 0;
        switch (e) {
        case '"': u = '"'; break;
        case '\\': u = '\\'; break;
        case '/': u = '/'; break;
        case 'b': u = '\b'; break;
        case 'f': u = '\f'; break;
        case 'n': u = '\n'; break;
        case 'r': u = '\r'; break;
        case 't': u = '\t'; break;
        case 'u': {
            // The backslash, the u and four hex digits must all be there.
            if (m_pos + 6 > m_s.size())
                return false;
            for (std::size_t i = m_pos + 2; i < m_pos + 6; ++i) {
                const char h = m_s[i];
                int nibble = -1;
                if (h >= '0' && h <= '9')
                    nibble = h - '0';
                else if (h >= 'a' && h <= 'f')
                    nibble = h - 'a' + 10;
                else if (h >= 'A' && h <= 'F')
                    nibble = h - 'A' + 10;
                if (nibble < 0)
                    return false;
                u = char16_t((u << 4) | nibble);
            }
            // Surrogates, paired or not, are kept as the code units they are.
            out.append(QChar(u));
            m_pos += 6;
            return true;
        }
        default:
            return false;
        }
        out.append(QChar(u));
        m_pos += 2;
        return true;
    }

    // A view only, so the text must stay alive while the Reader runs.
    std::string_view m_s;
    // Counts bytes, so the offsets in messages are byte positions and not character positions.
    std::size_t m_pos = 0;
    QString m_error;
    // One budget for the whole text: nested arrays and objects draw on the same one.
    Budget m_budget;
    bool m_tooLarge = false;
};

} // namespace

std::optional<Value> parseExact(std::string_view utf8, ParseError *error, const ParseLimits &limits)
{
    // A new Reader for each call, so no position, error or used-up budget carries over to the next
    // text.
    return Reader(utf8, limits).run(error);
}

} // namespace json::detail
