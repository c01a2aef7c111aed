// JSON text -> Value, on simdjson's On-Demand parser: the tree is built straight from the
// structural index, without the intermediate tape a DOM parse writes and reads back.
//
// Tree building dominates the cost for large documents, so the builder avoids
// allocations where it can: member names and short strings repeat a lot in an account
// (field names, dates, times, statuses, categories), and each distinct text is turned
// into a QString once per parse and then shared; member names once per process.

#include "service/json/value.h"
#include "service/json/exactparse.h"

#include <QHash>

#include <simdjson.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace json {

namespace {

namespace od = simdjson::ondemand;

// Strings up to this many UTF-8 bytes are shared within one parse: enough for the short
// Cyrillic texts that repeat (topics, homework), two bytes a letter.
constexpr std::size_t kInternLimit = 64;
// Members at places below this are named from the process's pool of names.
constexpr std::size_t kRecordFields = 64;
// Inputs up to this size leave the parser's buffers allocated for the next parse. The
// buffers take several times their input (the structural index alone is four bytes a
// character), so a whole document's are given back: it is read rarely, and patches,
// polls and replies are small.
constexpr std::size_t kKeepParserBuffersUpTo = std::size_t(1) << 20;

// Inputs from this size cut their objects from blocks (HolderArena); smaller ones
// (patches, replies, which a document keeps piecemeal) allocate them one by one.
constexpr std::size_t kArenaFrom = std::size_t(64) << 10;

// One parse's objects (each a header and its members in one block) taken from large
// blocks by a bump pointer: no allocation and no free per object. The blocks go back when
// the last object of that parse is gone; until then a replaced object's place stays
// reserved, which costs at most what the parse made.
class HolderArena final : public detail::ObjectArena {
public:
    // The builder holds the arena while it builds.
    static HolderArena *create() { return new HolderArena; }

    // One object's block. Only the building thread allocates, so the count is a plain one
    // until finish().
    void *allocate(std::size_t bytes) override
    {
        ++m_built;
        return take(bytes);
    }

    // Objects are freed on whatever thread drops them last.
    void release() override
    {
        if (m_live.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // The builder lets go: from now on the objects alone hold the arena.
    void finish()
    {
        const std::size_t drop = kBuilding - m_built;
        if (m_live.fetch_sub(drop, std::memory_order_acq_rel) == drop)
            delete this;
    }

private:
    static constexpr std::size_t kBlock = std::size_t(64) << 10;
    static constexpr std::size_t kAlign = alignof(json::Member);
    // Held while building, above any count of objects, so that an object dropped during
    // the build (a repeated key's first value) cannot bring the count to zero.
    static constexpr std::size_t kBuilding = std::size_t(1) << 62;

    HolderArena() = default;
    ~HolderArena() = default;

    void *take(std::size_t bytes)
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
        return p;
    }

    std::atomic<std::size_t> m_live{kBuilding};
    std::size_t m_built = 0;
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte *m_next = nullptr;
    std::byte *m_end = nullptr;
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
template<typename T>
class Interner {
public:
    // How a text met for the first time becomes a T.
    using Make = T (*)(std::string_view);
    explicit Interner(Make make) : m_make(make), m_slots(1024) {}

    T get(std::string_view s)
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
                m_texts.push_back(m_make(s));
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

    Make m_make;
    std::vector<Slot> m_slots;
    std::vector<char> m_bytes;   // every distinct text, one after another
    std::vector<std::uint64_t> m_hashes;
    std::vector<T> m_texts;
};

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

Value textValue(std::string_view s)
{
    return Value(fromUtf8(s));
}

struct ViewHash {
    std::size_t operator()(QStringView v) const { return qHash(v); }
};

class Builder {
    // One level of nesting, for as long as it lives.
    struct Nest {
        std::size_t &level;
        explicit Nest(std::size_t &l) : level(l) { ++level; }
        ~Nest() { --level; }
        Nest(const Nest &) = delete;
        Nest &operator=(const Nest &) = delete;
    };

    struct KeySeen {
        const char *data;   // in the parser's string buffer, alive for the build
        std::size_t size;
        Key text;
    };

public:
    Builder(std::size_t inputSize, const ParseLimits &limits)
        : m_arena(inputSize >= kArenaFrom ? HolderArena::create() : nullptr), m_budget(limits)
    {
    }
    // The build stopped at a bound of its limits.
    bool tooLarge() const { return m_tooLarge; }
    ~Builder()
    {
        if (m_arena)
            m_arena->finish();
    }
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;

    // nullopt when the text is not JSON (or not the JSON simdjson accepts).
    std::optional<Value> build(od::document &doc)
    {
        od::json_type type;
        if (doc.type().get(type))
            return std::nullopt;
        Value root;
        switch (type) {
        case od::json_type::array: {
            od::array a;
            if (doc.get_array().get(a))
                return std::nullopt;
            root = array(a);
            break;
        }
        case od::json_type::object: {
            od::object o;
            if (doc.get_object().get(o))
                return std::nullopt;
            root = object(o);
            break;
        }
        default:
            // A lone value: simdjson 3.0 lets some text after a lone literal pass
            // ("false/"), and such a document is tiny, so the exact reader takes it.
            return std::nullopt;
        }
        if (m_failed || doc.current_location().error() != simdjson::OUT_OF_BOUNDS)
            return std::nullopt;
        return root;
    }

private:
    Value string(std::string_view s)
    {
        if (!m_budget.bytes(detail::kTextBoxBytes + s.size() * 2))
            return tooMuch();
        if (s.size() <= kInternLimit)
            return m_texts.get(s);
        return textValue(s);
    }

    // simdjson reads a number exactly up to 19 significant digits, and checks its form;
    // past that (a long fraction) its value can be far off, so the standard library reads
    // the token again. `token` may run on past the number: from_chars stops there. Kept
    // out of line: the element reader stays small enough to be inlined where it is used.
    Q_NEVER_INLINE Q_DECL_COLD_FUNCTION static bool longNumber(std::string_view token, double &out)
    {
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
        return ec == std::errc();
    }

    Value fail()
    {
        m_failed = true;
        return {};
    }

    Value tooMuch()
    {
        m_tooLarge = true;
        return fail();
    }

    Value element(od::value v)
    {
        od::json_type type;
        if (v.type().get(type))
            return fail();
        switch (type) {
        case od::json_type::array: {
            od::array a;
            if (v.get_array().get(a))
                return fail();
            return array(a);
        }
        case od::json_type::object: {
            od::object o;
            if (v.get_object().get(o))
                return fail();
            return object(o);
        }
        case od::json_type::number: {
            const std::string_view token = v.raw_json_token();
            double d;
            if (v.get_double().get(d) || (token.size() > 19 && !longNumber(token, d)))
                return fail();
            return Value(d);
        }
        case od::json_type::string: {
            std::string_view t;
            if (v.get_string().get(t))
                return fail();
            return string(t);
        }
        case od::json_type::boolean: {
            bool b;
            if (v.get_bool().get(b))
                return fail();
            return Value(b);
        }
        case od::json_type::null: {
            bool n = false;
            if (v.is_null().get(n) || !n)
                return fail();
            return {};
        }
        }
        return fail();
    }

    Value array(od::array a)
    {
        const Nest nest(m_nesting);
        if (m_nesting > kMaxDepth)
            return fail();
        // The elements gather on one stack shared by every level and become the
        // array's chunks once complete, so each array costs its chunks only.
        const std::size_t base = m_elements.size();
        if (!m_budget.bytes(detail::kHolderBytes))
            return tooMuch();
        for (auto child : a) {
            od::value v;
            if (std::move(child).get(v)) {
                fail();
                break;
            }
            if (!m_budget.value(sizeof(Value)) || !m_budget.length(m_elements.size() - base + 1)) {
                tooMuch();
                break;
            }
            m_elements.push_back(element(v));
            if (m_failed)
                break;
        }
        Array out = Array::adopt(std::span<Value>(m_elements).subspan(base));
        m_elements.resize(base);
        return Value(std::move(out));
    }

    // Records of one list name the same members in the same order, so the name last seen
    // at this place of an object at this depth is nearly always the one coming.
    Key key(std::size_t depth, std::size_t index, std::string_view text)
    {
        if (depth >= m_keys.size())
            m_keys.resize(depth + 1);
        std::vector<KeySeen> &seen = m_keys[depth];
        if (index < seen.size()) {
            KeySeen &k = seen[index];
            if (k.size != text.size() || !sameBytes(k.data, text.data(), text.size()))
                k = {text.data(), text.size(), name(index, text)};
            return k.text;
        }
        if (index == seen.size()) {
            seen.push_back({text.data(), text.size(), name(index, text)});
            return seen.back().text;
        }
        return name(index, text);
    }

    // The first members of an object are a record's field names; further on (an object
    // keyed by ids or dates) they are data, which stays out of the process's names.
    Key name(std::size_t index, std::string_view text)
    {
        if (index < kRecordFields && text.size() <= kInternLimit)
            return m_names.get(text);
        return m_strings.get(text);
    }

    Value object(od::object o)
    {
        const Nest nest(m_nesting);
        if (m_nesting > kMaxDepth)
            return fail();
        const std::size_t depth = m_depth;
        const Nest objects(m_depth);
        // Members gather on one stack like array elements, so the object's own vector is
        // allocated once at its final size.
        const std::size_t base = m_members.size();
        // Within the first kRecordFields members equal keys share their text, so a key's
        // data pointer names it, and `names` has a bit per pointer hash for the keys so far:
        // a key whose bit is clear is new, which spares the search for nearly every
        // member. Large objects (id -> name maps) keep an index by text.
        static_assert(kRecordFields == 64);
        std::uint64_t names = 0;
        std::unordered_map<QStringView, std::size_t, ViewHash> index;   // filled only for large objects
        if (!m_budget.bytes(detail::kHolderBytes))
            return tooMuch();
        for (auto item : o) {
            od::field field;
            std::string_view name;
            if (std::move(item).get(field) || field.unescaped_key().get(name)) {
                fail();
                break;
            }
            const std::size_t count = m_members.size() - base;
            if (!m_budget.value(sizeof(Member)) || !m_budget.length(count + 1)) {
                tooMuch();
                break;
            }
            Key key = this->key(depth, count, name);
            Value v = element(field.value());
            if (m_failed)
                break;
            const std::uint64_t bit = std::uint64_t(1) << ((std::uintptr_t(key.identity()) * 0x9E3779B97F4A7C15ULL) >> 58);
            std::size_t found = count;
            if (count >= kRecordFields) {
                if (index.empty()) {
                    for (std::size_t i = 0; i < count; ++i)
                        index.emplace(m_members[base + i].first.view(), i);
                }
                auto it = index.find(key.view());
                if (it != index.end())
                    found = it->second;
                else
                    index.emplace(key.view(), count);
            } else if (names & bit) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (m_members[base + i].first.identity() == key.identity()) {
                        found = i;
                        break;
                    }
                }
            }
            names |= bit;
            // As in JavaScript, a repeated key keeps its first place and its last value.
            if (found < count)
                m_members[base + found].second = std::move(v);
            else
                m_members.emplace_back(std::move(key), std::move(v));
        }
        // Small inputs' objects come from the heap, one by one.
        Value out = detail::objectFrom(std::span<Member>(m_members).subspan(base), m_arena);
        m_members.resize(base);
        return out;
    }


    HolderArena *m_arena;   // nullptr for small inputs
    Interner<Value> m_texts{&textValue};      // string values
    Interner<Key> m_strings{&Key::unpooledUtf8};   // names past a record's fields
    Interner<Key> m_names{&Key::pooledUtf8};         // the process's pool of names
    std::vector<Value> m_elements;
    std::vector<Member> m_members;
    // By object depth, then member place; sized for the deepest nesting up front, so a
    // place stays where it is while the values inside it are built.
    std::vector<std::vector<KeySeen>> m_keys = std::vector<std::vector<KeySeen>>(kMaxDepth + 1);
    KeySeen m_odd;   // a member past the places kept
    std::size_t m_depth = 0;     // objects
    std::size_t m_nesting = 0;   // arrays and objects: simdjson's On-Demand stages leave the limit to the reader
    detail::Budget m_budget;
    bool m_failed = false;
    bool m_tooLarge = false;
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

std::optional<Value> parseText(const char *data, std::size_t size, std::size_t capacity, const ParseLimits &limits,
                               ParseError *error)
{
    auto fail = [error](simdjson::error_code code) -> std::optional<Value> {
        if (error)
            error->message = describe(code);
        return std::nullopt;
    };
    if (size == 0)   // nothing to index (and an empty view may have no data at all)
        return detail::parseExact(std::string_view(), error, limits);
    // The parser's buffers are kept for the next parse of this thread, so small texts
    // touch no fresh memory; large inputs release them.
    thread_local od::parser parser;
    thread_local simdjson::padded_string copy;
    struct Release {
        std::size_t size;
        ~Release()
        {
            if (size > kKeepParserBuffersUpTo) {
                parser = od::parser();
                copy = simdjson::padded_string();
            }
        }
    } release{size};
    // The nesting limit: simdjson's own stages are iterative, and the builder, which
    // recurses, stops at the same depth, so a deep input never exhausts the stack.
    const std::size_t wanted = std::max<std::size_t>(size, 64);
    if (parser.capacity() < wanted || parser.max_depth() != kMaxDepth) {
        if (auto code = parser.allocate(wanted, kMaxDepth))
            return fail(code);
    }
    simdjson::padded_string_view text;
    if (capacity >= size + simdjson::SIMDJSON_PADDING) {
        text = simdjson::padded_string_view(data, size, capacity);
    } else {
        if (copy.size() < size || copy.size() > std::max<std::size_t>(size * 2, 4096))
            copy = simdjson::padded_string(size);
        std::memcpy(copy.data(), data, size);
        std::memset(copy.data() + size, ' ', copy.size() - size);
        text = simdjson::padded_string_view(copy.data(), size, copy.size() + simdjson::SIMDJSON_PADDING);
    }
    od::document doc;
    if (auto code = parser.iterate(text).get(doc)) {
        if (code == simdjson::MEMALLOC || code == simdjson::CAPACITY)
            return fail(code);
        return detail::parseExact(std::string_view(data, size), error, limits);
    }
    Builder builder(size, limits);
    if (auto value = builder.build(doc))
        return value;
    if (builder.tooLarge()) {
        if (error) {
            error->message = QStringLiteral("the text holds more values than this reader takes");
            error->tooLarge = true;
        }
        return std::nullopt;
    }
    // simdjson is stricter than JSON.parse in a few corners, and vaguer about where
    // a text is broken: the exact reader settles both.
    return detail::parseExact(std::string_view(data, size), error, limits);
}

} // namespace

std::optional<Value> parse(std::string_view utf8, ParseError *error)
{
    return parseText(utf8.data(), utf8.size(), 0, {}, error);
}

std::optional<Value> parse(const QByteArray &utf8, ParseError *error)
{
    // Spare capacity past the end lets simdjson read in place instead of copying.
    return parseText(utf8.constData(), std::size_t(utf8.size()), std::size_t(utf8.capacity()), {}, error);
}

std::optional<Value> parse(const QByteArray &utf8, const ParseLimits &limits, ParseError *error)
{
    return parseText(utf8.constData(), std::size_t(utf8.size()), std::size_t(utf8.capacity()), limits, error);
}

} // namespace json
