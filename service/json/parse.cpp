// JSON text -> Value, on simdjson's DOM parser.
//
// Tree building dominates the cost for large documents, so the builder avoids
// allocations where it can: member names and short strings repeat a lot in an account
// (field names, dates, times, statuses, categories), and each distinct text is turned
// into a QString once per parse and then shared.

#include "service/json/value.h"
#include "service/json/exactparse.h"

#include <simdjson.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace json {

namespace {

namespace dom = simdjson::dom;

// Strings up to this many UTF-8 bytes are shared within one parse: enough for the short
// Cyrillic texts that repeat (topics, homework), two bytes a letter.
constexpr std::size_t kInternLimit = 64;
// Inputs up to this size leave the parser's buffers allocated for the next parse. The
// buffers take several times their input (a 17.5 MB document leaves about 60 MB
// resident), so a whole document's are given back: it is read rarely, and patches,
// polls and replies are small.
constexpr std::size_t kKeepParserBuffersUpTo = std::size_t(1) << 20;

// Inputs from this size cut their objects' holders from blocks (HolderArena); smaller
// ones (patches, replies, which a document keeps piecemeal) allocate them one by one.
constexpr std::size_t kArenaFrom = std::size_t(64) << 10;

// The holders of one parse's objects (the shared block with its members vector, the
// same size for every object) taken from large blocks by a bump pointer: one allocation
// per object fewer, and no free per object. The blocks go back when the last object of
// that parse is gone; until then a replaced object's holder stays reserved, which costs
// at most the holders of the objects the parse made.
class HolderArena {
public:
    // The caller holds the first reference.
    static HolderArena *create() { return new HolderArena; }

    void *allocate(std::size_t bytes)
    {
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (bytes > std::size_t(m_end - m_next)) {
            const std::size_t size = std::max(bytes, kBlock);
            m_blocks.emplace_back(new std::byte[size]);
            m_next = m_blocks.back().get();
            m_end = m_next + size;
        }
        void *p = m_next;
        m_next += bytes;
        m_live.fetch_add(1, std::memory_order_relaxed);
        return p;
    }

    // Objects are freed on whatever thread drops them last.
    void release()
    {
        if (m_live.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    static constexpr std::size_t kBlock = std::size_t(64) << 10;
    static constexpr std::size_t kAlign = alignof(std::max_align_t);

    HolderArena() = default;

    std::atomic<std::size_t> m_live{1};
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte *m_next = nullptr;
    std::byte *m_end = nullptr;
};

template<typename T>
struct HolderAllocator {
    using value_type = T;
    HolderArena *arena;

    explicit HolderAllocator(HolderArena *a) : arena(a) {}
    template<typename U>
    HolderAllocator(const HolderAllocator<U> &other) : arena(other.arena) {}

    T *allocate(std::size_t n)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        return static_cast<T *>(arena->allocate(n * sizeof(T)));
    }
    void deallocate(T *, std::size_t) { arena->release(); }

    template<typename U>
    bool operator==(const HolderAllocator<U> &other) const { return arena == other.arena; }
};

// Equal bytes, for the short texts that are compared most: two overlapping loads instead
// of a library call.
inline bool sameBytes(const char *a, const char *b, std::size_t n)
{
    if (n >= 8 && n <= 16) {
        std::uint64_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 8);
        std::memcpy(&y0, b, 8);
        std::memcpy(&x1, a + n - 8, 8);
        std::memcpy(&y1, b + n - 8, 8);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    if (n >= 4 && n < 8) {
        std::uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&y0, b, 4);
        std::memcpy(&x1, a + n - 4, 4);
        std::memcpy(&y1, b + n - 4, 4);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    return std::memcmp(a, b, n) == 0;
}

// Open-addressing table from UTF-8 text to its QString. The table and a copy of each
// distinct text are kept compact, so a lookup stays in cache instead of reaching back to
// the text's first place in the parser's buffer.
class Interner {
public:
    Interner() : m_slots(1024) {}

    QString get(std::string_view s)
    {
        const std::uint64_t h = hash(s);
        const std::uint32_t tag = std::uint32_t(h >> 32);
        std::size_t i = std::size_t(h) & (m_slots.size() - 1);
        for (;;) {
            Slot &slot = m_slots[i];
            if (!slot.used) {
                if ((m_texts.size() + 1) * 2 > m_slots.size()) {
                    grow();
                    return get(s);
                }
                slot = {tag, std::uint32_t(s.size()), std::uint32_t(m_bytes.size()), std::uint32_t(m_texts.size()), true};
                m_bytes.insert(m_bytes.end(), s.begin(), s.end());
                m_hashes.push_back(h);
                m_texts.push_back(QString::fromUtf8(s.data(), qsizetype(s.size())));
                return m_texts.back();
            }
            if (slot.tag == tag && slot.size == s.size() && sameBytes(m_bytes.data() + slot.offset, s.data(), s.size()))
                return m_texts[slot.id];
            i = (i + 1) & (m_slots.size() - 1);
        }
    }

private:
    // Texts are at most kInternLimit bytes and a parse's input is below 4 GB.
    struct Slot {
        std::uint32_t tag = 0;   // the hash's high half
        std::uint32_t size = 0;
        std::uint32_t offset = 0;   // in m_bytes
        std::uint32_t id : 31 = 0;   // in m_texts and m_hashes
        std::uint32_t used : 1 = 0;
    };

    static std::uint64_t hash(std::string_view s)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ s.size();
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            h = (h ^ w) * 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 31;
        }
        if (i < s.size()) {
            // The tail: the last 8 bytes (overlapping) when the text is long enough,
            // else byte by byte; a variable-length memcpy would be a library call.
            std::uint64_t w = 0;
            if (s.size() >= 8) {
                std::memcpy(&w, s.data() + s.size() - 8, 8);
            } else {
                for (; i < s.size(); ++i)
                    w = (w << 8) | static_cast<unsigned char>(s[i]);
            }
            h = (h ^ w) * 0x94D049BB133111EBULL;
        }
        return h ^ (h >> 29);
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot &slot : old) {
            if (!slot.used)
                continue;
            std::size_t i = std::size_t(m_hashes[slot.id]) & (m_slots.size() - 1);
            while (m_slots[i].used)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::vector<char> m_bytes;   // every distinct text, one after another
    std::vector<std::uint64_t> m_hashes;
    std::vector<QString> m_texts;
};

class Builder {
public:
    explicit Builder(std::size_t inputSize) : m_arena(inputSize >= kArenaFrom ? HolderArena::create() : nullptr) {}
    ~Builder()
    {
        if (m_arena)
            m_arena->release();
    }
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;

    Value build(dom::element e) { return element(e); }

private:
    QString string(std::string_view s)
    {
        if (s.size() <= kInternLimit)
            return m_strings.get(s);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }

    Value element(dom::element e)
    {
        switch (e.type()) {
        case dom::element_type::ARRAY: {
            dom::array a;
            if (e.get_array().get(a))
                return {};
            // The elements gather on one stack shared by every level and become the
            // array's chunks once complete, so each array costs its chunks only.
            const std::size_t base = m_elements.size();
            for (dom::element child : a)
                m_elements.push_back(element(child));
            Array out = Array::adopt(std::span<Value>(m_elements).subspan(base));
            m_elements.resize(base);
            return Value(std::move(out));
        }
        case dom::element_type::OBJECT: {
            dom::object o;
            if (e.get_object().get(o))
                return {};
            return object(o);
        }
        case dom::element_type::INT64: {
            int64_t i = 0;
            if (e.get_int64().get(i))
                return {};
            return Value(double(i));
        }
        case dom::element_type::UINT64: {
            uint64_t u = 0;
            if (e.get_uint64().get(u))
                return {};
            return Value(double(u));
        }
        case dom::element_type::DOUBLE: {
            double d = 0;
            if (e.get_double().get(d))
                return {};
            return Value(d);
        }
        case dom::element_type::STRING: {
            std::string_view s;
            if (e.get_string().get(s))
                return {};
            return Value(string(s));
        }
        case dom::element_type::BOOL: {
            bool b = false;
            if (e.get_bool().get(b))
                return {};
            return Value(b);
        }
        case dom::element_type::NULL_VALUE:
            return {};
        }
        return {};
    }

    // Records of one list name the same members in the same order, so the name last seen
    // at this place of an object at this depth is nearly always the one coming.
    QString key(std::size_t depth, std::size_t index, std::string_view text)
    {
        if (depth >= m_keys.size())
            m_keys.resize(depth + 1);
        std::vector<KeySeen> &seen = m_keys[depth];
        if (index < seen.size()) {
            KeySeen &k = seen[index];
            if (k.size == text.size() && sameBytes(k.data, text.data(), text.size()))
                return k.text;
            k = {text.data(), text.size(), m_strings.get(text)};
            return k.text;
        }
        if (index == seen.size()) {
            seen.push_back({text.data(), text.size(), m_strings.get(text)});
            return seen.back().text;
        }
        return m_strings.get(text);
    }

    Value object(dom::object o)
    {
        const std::size_t depth = m_depth++;
        struct Leave {
            std::size_t &depth;
            ~Leave() { --depth; }
        } leave{m_depth};
        Members out;
        out.reserve(o.size());
        // Every key is interned, so equal keys share their text: a duplicate is found by
        // comparing data pointers. Large objects (e.g. id -> name maps) use a hash set.
        std::unordered_map<const QChar *, std::size_t> index;   // filled only for large objects
        for (dom::key_value_pair field : o) {
            QString key = this->key(depth, out.size(), field.key);
            Value v = element(field.value);
            std::size_t found = out.size();
            if (out.size() < 64) {
                for (std::size_t i = 0; i < out.size(); ++i) {
                    if (out[i].first.constData() == key.constData()) {
                        found = i;
                        break;
                    }
                }
            } else {
                if (index.empty()) {
                    for (std::size_t i = 0; i < out.size(); ++i)
                        index.emplace(out[i].first.constData(), i);
                }
                auto it = index.find(key.constData());
                if (it != index.end())
                    found = it->second;
                else
                    index.emplace(key.constData(), out.size());
            }
            // As in JavaScript, a repeated key keeps its first place and its last value.
            if (found < out.size())
                out[found].second = std::move(v);
            else
                out.emplace_back(std::move(key), std::move(v));
        }
        if (m_arena)
            return Value(std::allocate_shared<const Members>(HolderAllocator<Members>(m_arena), std::move(out)));
        return Value(std::move(out));
    }

    struct KeySeen {
        const char *data;   // in the parser's string buffer, alive for the build
        std::size_t size;
        QString text;
    };

    HolderArena *m_arena;   // nullptr for small inputs
    Interner m_strings;
    std::vector<Value> m_elements;
    std::vector<std::vector<KeySeen>> m_keys;   // by object depth, then member place
    std::size_t m_depth = 0;
};

QString describe(simdjson::error_code code)
{
    switch (code) {
    case simdjson::EMPTY:
        return QStringLiteral("empty input: no JSON value");
    case simdjson::DEPTH_ERROR:
        return QStringLiteral("nesting deeper than %1 levels").arg(kMaxDepth);
    case simdjson::UTF8_ERROR:
        return QStringLiteral("the text is not valid UTF-8");
    case simdjson::UNCLOSED_STRING:
        return QStringLiteral("a string is not closed");
    case simdjson::STRING_ERROR:
        return QStringLiteral("a string has an invalid escape or control character");
    case simdjson::NUMBER_ERROR:
        return QStringLiteral("a number is malformed or out of range");
    case simdjson::CAPACITY:
        return QStringLiteral("the text is too large");
    case simdjson::MEMALLOC:
        return QStringLiteral("out of memory");
    default:
        return QStringLiteral("invalid JSON: %1").arg(QString::fromUtf8(simdjson::error_message(code)));
    }
}

std::optional<Value> parseText(const char *data, std::size_t size, bool padded, ParseError *error)
{
    auto fail = [error](simdjson::error_code code) -> std::optional<Value> {
        if (error)
            error->message = describe(code);
        return std::nullopt;
    };
    // The parser's buffers are kept for the next parse of this thread, so small texts
    // touch no fresh memory; large inputs release them.
    thread_local dom::parser parser;
    struct Release {
        std::size_t size;
        ~Release()
        {
            if (size > kKeepParserBuffersUpTo)
                parser = dom::parser();
        }
    } release{size};
    // The nesting limit: simdjson's own stages are iterative, so a deep input ends in
    // DEPTH_ERROR instead of exhausting the stack, and the builder's recursion is
    // bounded by the same limit.
    const std::size_t capacity = std::max<std::size_t>(size, 64);
    if (parser.capacity() < capacity || parser.max_depth() != kMaxDepth) {
        if (auto code = parser.allocate(capacity, kMaxDepth))
            return fail(code);
    }
    dom::element root;
    if (auto code = parser.parse(data, size, !padded).get(root)) {
        if (code == simdjson::MEMALLOC || code == simdjson::CAPACITY)
            return fail(code);
        // simdjson is stricter than JSON.parse in a few corners, and vaguer about where
        // a text is broken: the exact reader settles both.
        return detail::parseExact(std::string_view(data, size), error);
    }
    Builder builder(size);
    return builder.build(root);
}

} // namespace

std::optional<Value> parse(std::string_view utf8, ParseError *error)
{
    return parseText(utf8.data(), utf8.size(), false, error);
}

std::optional<Value> parse(const QByteArray &utf8, ParseError *error)
{
    // Spare capacity past the end lets simdjson read in place instead of copying.
    const bool padded = utf8.capacity() - utf8.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    return parseText(utf8.constData(), std::size_t(utf8.size()), padded, error);
}

} // namespace json
