// Value -> JSON text, byte for byte as JavaScript's JSON.stringify writes it.

#include "service/json/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json {

namespace {

// Number to text by the ECMAScript Number::toString rule. Returns the length written;
// `out` needs 32 bytes.
std::size_t formatNumber(double d, char *out)
{
    if (!std::isfinite(d)) {
        std::memcpy(out, "null", 4);
        return 4;
    }
    if (d == 0) {
        out[0] = '0';
        return 1;
    }
    // Whole numbers (ids, prices, minutes) are most of a document's numbers: their
    // shortest form is their digits.
    if (d > -1e15 && d < 1e15 && d == double(std::int64_t(d))) {
        // The range is tested before the cast in the condition, which keeps that cast defined, and
        // whole numbers of this size are exact in a double. So -42.0 gives "-42".
        const auto res = std::to_chars(out, out + 32, std::int64_t(d));
        return std::size_t(res.ptr - out);
    }
    // Shortest round-trip digits in scientific form: "-d.ddde+XX".
    char sci[32];
    // For example, 1234.5 becomes "1.2345e+03", from which the digits "12345" (k = 5) and the
    // exponent 3 are read, so e = 4.
    const auto res = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
    const char *p = sci;
    const char *end = res.ptr;
    std::size_t n = 0;
    if (*p == '-') {
        out[n++] = '-';
        ++p;
    }
    // The shortest form of a double has at most 17 significant digits, so 20 places are enough.
    char digits[20];
    int k = 0;
    while (p < end && *p != 'e') {
        if (*p != '.')
            digits[k++] = *p;
        ++p;
    }
    int exp10 = 0;
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exp10);
    const int e = exp10 + 1;   // the decimal point sits after `e` digits
    if (k <= e && e <= 21) {
        // All digits lie before the point, and zeros fill up to it: 1e15 has k = 1 and e = 16,
        // giving a 1 and fifteen zeros.
        std::memcpy(out + n, digits, std::size_t(k));
        n += std::size_t(k);
        for (int i = k; i < e; ++i)
            out[n++] = '0';
    } else if (0 < e && e <= 21) {
        // The point falls inside the digits: "12345" with e = 4 gives "1234.5".
        std::memcpy(out + n, digits, std::size_t(e));
        n += std::size_t(e);
        out[n++] = '.';
        std::memcpy(out + n, digits + e, std::size_t(k - e));
        n += std::size_t(k - e);
    } else if (-6 < e && e <= 0) {
        // Small fractions need -e zeros after the point: 0.00123 has the digits "123" and e = -2,
        // giving "0.", "00" and "123".
        out[n++] = '0';
        out[n++] = '.';
        for (int i = e; i < 0; ++i)
            out[n++] = '0';
        std::memcpy(out + n, digits, std::size_t(k));
        n += std::size_t(k);
    } else {
        // Exponent form puts the point after the first digit, so the exponent shown is e - 1:
        // 1.5e-7 has e = -6 and is written "1.5e-7".
        out[n++] = digits[0];
        if (k > 1) {
            out[n++] = '.';
            std::memcpy(out + n, digits + 1, std::size_t(k - 1));
            n += std::size_t(k - 1);
        }
        out[n++] = 'e';
        out[n++] = e - 1 < 0 ? '-' : '+';
        // The sign is already out, so only the magnitude is written, without the padding zero that
        // the scientific form has.
        const auto r = std::to_chars(out + n, out + 32, std::abs(e - 1));
        n = std::size_t(r.ptr - out);
    }
    return n;
}

// An array index as a script engine orders object keys: "0", or digits without a leading
// zero, up to 2^32 - 2.
bool arrayIndex(const QString &key, quint32 *index)
{
    // More than ten digits cannot be in range, and the limit also keeps the sum below from
    // overflowing. "0" passes, "07" does not.
    const qsizetype n = key.size();
    if (n == 0 || n > 10 || (n > 1 && key.front() == u'0'))
        return false;
    quint64 v = 0;
    for (QChar c : key) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + quint64(c.unicode() - u'0');
    }
    if (v > 4294967294ULL)
        return false;
    *index = quint32(v);
    return true;
}

// The order in which a script engine enumerates the members: array-index keys first,
// ascending, then the rest in insertion order. Empty when that is the insertion order.
std::vector<std::size_t> scriptOrder(const Object &m)
{
    // Pairs of index and position. For the keys "b", "10", "a", "2" they are (10, 1) and (2, 3);
    // sorting puts 2 first, and the remaining positions follow, so the order is 3, 1, 0, 2.
    std::vector<std::pair<quint32, std::size_t>> indices;
    quint32 index = 0;
    for (std::size_t i = 0; i < m.size(); ++i) {
        const QString &key = m[i].first;
        // The test of the first character spares ordinary names the full check.
        if (!key.isEmpty() && key.front() >= u'0' && key.front() <= u'9' && arrayIndex(key, &index))
            indices.emplace_back(index, i);
    }
    if (indices.empty())
        return {};
    std::stable_sort(indices.begin(), indices.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::size_t> order;
    order.reserve(m.size());
    std::vector<bool> taken(m.size());
    for (const auto &[key, i] : indices) {
        order.push_back(i);
        taken[i] = true;
    }
    for (std::size_t i = 0; i < m.size(); ++i)
        if (!taken[i])
            order.push_back(i);
    // An object such as "1", "2", "a" is already in script order; the empty result lets the writer
    // go by plain position.
    bool same = true;
    for (std::size_t i = 0; i < order.size() && same; ++i)
        same = order[i] == i;
    return same ? std::vector<std::size_t>{} : order;
}

// Appends the text of one value tree to a single buffer. The size of m_out is the space available
// and m_len the part written, so each step must reserve its room before it writes. A writer serves
// one document: finish() moves the buffer out and leaves m_len as it was.
class Writer {
public:
    Writer(bool pretty, bool scriptOrder = false) : m_pretty(pretty), m_scriptOrder(scriptOrder)
    {
        m_out.resize(4096);
    }

    QByteArray finish()
    {
        m_out.truncate(qsizetype(m_len));
        return std::move(m_out);
    }

    // Calls itself for each element and member with depth + 1. The depth only sets the indent in
    // pretty form: items stand one level deeper than the brackets around them, and the closing
    // bracket returns to the container's own level.
    void value(const Value &v, int depth)
    {
        switch (v.type()) {
        case Value::Type::Null:
            raw("null", 4);
            break;
        case Value::Type::Bool:
            if (v.toBool())
                raw("true", 4);
            else
                raw("false", 5);
            break;
        case Value::Type::Number: {
            // This is the room formatNumber() asks for, and it must come first because growing may
            // move the buffer that the number is written into.
            reserve(32);
            m_len += formatNumber(v.toDouble(), m_out.data() + m_len);
            break;
        }
        case Value::Type::String:
            string(*v.stringIf());
            break;
        case Value::Type::Array: {
            const Array &a = v.toArray();
            // Handled apart so that the pretty form has no line break between the brackets; empty
            // objects are treated alike.
            if (a.empty()) {
                raw("[]", 2);
                break;
            }
            put('[');
            bool first = true;
            for (const Value &item : a) {
                if (!first)
                    put(',');
                first = false;
                newline(depth + 1);
                value(item, depth + 1);
            }
            newline(depth);
            put(']');
            break;
        }
        case Value::Type::Object: {
            const Object &m = v.toObject();
            if (m.empty()) {
                raw("{}", 2);
                break;
            }
            put('{');
            // Worked out anew for each object, and only when asked for; an empty order means the
            // members are taken as they stand.
            const std::vector<std::size_t> order = m_scriptOrder ? scriptOrder(m) : std::vector<std::size_t>{};
            for (std::size_t i = 0; i < m.size(); ++i) {
                if (i > 0)
                    put(',');
                const Member &member = m[order.empty() ? i : order[i]];
                newline(depth + 1);
                string(member.first);
                if (m_pretty)
                    raw(": ", 2);
                else
                    put(':');
                value(member.second, depth + 1);
            }
            newline(depth);
            put('}');
            break;
        }
        }
    }

private:
    // At least doubles the buffer when it grows, so that many small appends do not each copy it:
    // with 4096 bytes, a need of 4100 gives 8192, while a need of 10000 gives 10000. Pointers into
    // the buffer taken before the call may no longer hold.
    void reserve(std::size_t extra)
    {
        const std::size_t need = m_len + extra;
        if (need > std::size_t(m_out.size()))
            m_out.resize(qsizetype(std::max(need, std::size_t(m_out.size()) * 2)));
    }
    void put(char c)
    {
        reserve(1);
        m_out.data()[m_len++] = c;
    }
    void raw(const char *s, std::size_t n)
    {
        reserve(n);
        std::memcpy(m_out.data() + m_len, s, n);
        m_len += n;
    }
    void newline(int depth)
    {
        if (!m_pretty)
            return;
        // One line break and two spaces for each level.
        reserve(1 + 2 * std::size_t(depth));
        char *p = m_out.data() + m_len;
        *p++ = '\n';
        std::memset(p, ' ', 2 * std::size_t(depth));
        m_len += 1 + 2 * std::size_t(depth);
    }

    // Converts UTF-16 straight to quoted, escaped UTF-8 through a raw pointer. Nothing inside the
    // loop reserves space or updates m_len, so it relies on the worst-case reservation made up
    // front; a new escape longer than six bytes per unit would need that figure raised.
    void string(const QString &s)
    {
        static const char hex[] = "0123456789abcdef";
        const char16_t *c = reinterpret_cast<const char16_t *>(s.constData());
        const qsizetype n = s.size();
        // Worst case: 6 bytes per UTF-16 unit (\uXXXX) plus quotes.
        reserve(std::size_t(n) * 6 + 2);
        char *o = m_out.data() + m_len;
        *o++ = '"';
        for (qsizetype i = 0; i < n; ++i) {
#if defined(__SSE2__)
            // Eight plain ASCII units at a time (no quote, backslash or control).
            while (i + 8 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i));
                // A unit is ASCII when none of its bits above the low seven is set.
                const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
                // The comparison is signed, so units from 0x8000 up also count as special; that
                // does no harm, as they already fail the ASCII test.
                const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(0x20)),
                                                                  _mm_cmpeq_epi16(v, _mm_set1_epi16('"'))),
                                                     _mm_cmpeq_epi16(v, _mm_set1_epi16('\\')));
                // Each unit gives two mask bits, so 0xFFFF means that all eight are plain.
                // Otherwise the code below handles one unit, and the next round tries a block
                // again from there.
                if (_mm_movemask_epi8(_mm_andnot_si128(special, ascii)) != 0xFFFF)
                    break;
                // Narrows the eight units to eight bytes; the saturation has no effect on values
                // below 0x80.
                _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(v, v));
                o += 8;
                i += 8;
            }
            // The blocks may end exactly at the end of the text; without this test the unit past
            // it would be written too.
            if (i == n)
                break;
#endif
            const char16_t u = c[i];
            if (u < 0x80) {
                if (u >= 0x20 && u != '"' && u != '\\') {
                    *o++ = char(u);
                    continue;
                }
                *o++ = '\\';
                switch (u) {
                case '"': *o++ = '"'; break;
                case '\\': *o++ = '\\'; break;
                case '\b': *o++ = 'b'; break;
                case '\f': *o++ = 'f'; break;
                case '\n': *o++ = 'n'; break;
                case '\r': *o++ = 'r'; break;
                case '\t': *o++ = 't'; break;
                default:
                    *o++ = 'u';
                    *o++ = '0';
                    *o++ = '0';
                    *o++ = hex[u >> 4];
                    *o++ = hex[u & 0xF];
                }
            } else if (u < 0x800) {
                *o++ = char(0xC0 | (u >> 6));
                *o++ = char(0x80 | (u & 0x3F));
            } else if (u >= 0xD800 && u <= 0xDFFF) {
                // Only a high surrogate directly followed by a low one makes a pair; the bounds
                // test comes before the look at the next unit. 0xD83D and 0xDE00 combine to
                // 0x1F600, written as the bytes F0 9F 98 80.
                const bool pair = u <= 0xDBFF && i + 1 < n && c[i + 1] >= 0xDC00 && c[i + 1] <= 0xDFFF;
                if (pair) {
                    const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(c[i + 1]) - 0xDC00);
                    // The second half is used up here; otherwise the next round would write it as
                    // a lone surrogate.
                    ++i;
                    *o++ = char(0xF0 | (cp >> 18));
                    *o++ = char(0x80 | ((cp >> 12) & 0x3F));
                    *o++ = char(0x80 | ((cp >> 6) & 0x3F));
                    *o++ = char(0x80 | (cp & 0x3F));
                } else {
                    // A lone surrogate cannot be UTF-8: written as an escape, as JSON.stringify does.
                    *o++ = '\\';
                    *o++ = 'u';
                    *o++ = hex[(u >> 12) & 0xF];
                    *o++ = hex[(u >> 8) & 0xF];
                    *o++ = hex[(u >> 4) & 0xF];
                    *o++ = hex[u & 0xF];
                }
            } else {
                *o++ = char(0xE0 | (u >> 12));
                *o++ = char(0x80 | ((u >> 6) & 0x3F));
                *o++ = char(0x80 | (u & 0x3F));
            }
        }
        *o++ = '"';
        // Only now does the text count as written; the unused part of the reservation is left for
        // what follows.
        m_len = std::size_t(o - m_out.data());
    }

    QByteArray m_out;
    std::size_t m_len = 0;
    bool m_pretty;
    bool m_scriptOrder;
};

QByteArray write(const Value &v, bool pretty, bool scriptOrder = false)
{
    Writer w(pretty, scriptOrder);
    w.value(v, 0);
    return w.finish();
}

} // namespace

QByteArray stringify(const Value &v)
{
    return write(v, false);
}

QByteArray stringifyPretty(const Value &v)
{
    return write(v, true);
}

QByteArray stringifyAsScript(const Value &v, bool pretty)
{
    return write(v, pretty, true);
}

QString numberToString(double d)
{
    char buf[32];
    const std::size_t n = formatNumber(d, buf);
    // formatNumber() writes no terminator, so the length is passed on. Its output is plain ASCII,
    // which Latin-1 reads unchanged.
    return QString::fromLatin1(buf, qsizetype(n));
}

} // namespace json
