#pragma once
// An immutable JSON value that keeps object members in their original order.
//
// Arrays are persistent vectors (array.h) and objects are counted blocks of members
// (Object), so copying a Value is O(1) and a changed document shares every
// untouched list, chunk of a list and record with the one it was made from (the way
// spread copies behave in a script engine). Nothing is ever edited in place: the "with"
// builders return a new value.

#include "service/json/array.h"
#include "service/json/key.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json {

class Value;
class Object;
using Member = std::pair<Key, Value>;
using Members = std::vector<Member>;   // an object being built; insertion order is the order written

namespace detail {

// A string value's text, shared by every copy of the value through one counted box: a
// pointer wide, so a value is no larger than its widest other payload (an object's
// shared_ptr), which keeps a record's members small.
class SharedText {
public:
    explicit SharedText(QString text) : m_box(new Box{{1}, std::move(text)}) {}
    SharedText(const SharedText &other) noexcept : m_box(other.m_box) { retain(); }
    SharedText(SharedText &&other) noexcept : m_box(std::exchange(other.m_box, empty())) {}
    SharedText &operator=(const SharedText &other) noexcept
    {
        SharedText copy(other);
        std::swap(m_box, copy.m_box);
        return *this;
    }
    SharedText &operator=(SharedText &&other) noexcept
    {
        std::swap(m_box, other.m_box);
        return *this;
    }
    ~SharedText() { release(); }

    const QString &text() const { return m_box->text; }
    bool sameBox(const SharedText &other) const { return m_box == other.m_box; }

private:
    struct Box {
        std::atomic<std::uint32_t> refs;
        QString text;
    };

    // What a moved-from value holds: an empty text, never counted or freed.
    static inline Box s_empty{{1}, QString()};
    static Box *empty() { return &s_empty; }
    void retain() const
    {
        if (m_box != empty())
            m_box->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release()
    {
        if (m_box != empty() && m_box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_box;
    }

    Box *m_box;
};

// Where an object's memory comes from when not from the heap: one parse's blocks.
class ObjectArena {
public:
    virtual void *allocate(std::size_t bytes) = 0;
    virtual void release() = 0;   // one object made from it is gone

protected:
    ~ObjectArena() = default;
};

// A counted reference to an object, a pointer wide.
class ObjectRef {
public:
    explicit ObjectRef(Object *object) noexcept : m_object(object) {}   // adopts one count
    inline ObjectRef(const ObjectRef &other) noexcept;
    inline ObjectRef(ObjectRef &&other) noexcept;
    ObjectRef &operator=(const ObjectRef &other) noexcept
    {
        ObjectRef copy(other);
        std::swap(m_object, copy.m_object);
        return *this;
    }
    ObjectRef &operator=(ObjectRef &&other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    inline ~ObjectRef();
    const Object &operator*() const { return *m_object; }
    Object *get() const { return m_object; }

private:
    Object *m_object;
};

// The members moved into one new object, from `arena` (or the heap when null).
Value objectFrom(std::span<Member> members, ObjectArena *arena);

} // namespace detail

class Value {
public:
    enum class Type : std::uint8_t { Null, Bool, Number, String, Array, Object };

    Value() = default;                       // null
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    Value(double d) : m_v(d) {}
    // Any integer becomes a double, as in JavaScript.
    template<std::integral I>
        requires(!std::same_as<I, bool>)
    Value(I i) : m_v(double(i)) {}
    Value(const QString &s) : m_v(detail::SharedText(s)) {}
    Value(QString &&s) : m_v(detail::SharedText(std::move(s))) {}
    Value(const char *utf8);                 // convenience for literals
    Value(Array a);
    Value(Members m);

    static Value array(Array a = {}) { return Value(std::move(a)); }
    static Value object(Members m = {}) { return Value(std::move(m)); }

    Type type() const { return Type(m_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // Lenient readers: a value of another type gives the fallback.
    bool toBool(bool fallback = false) const;
    double toDouble(double fallback = 0) const;
    qint64 toInt(qint64 fallback = 0) const;          // numbers truncated toward zero; NaN/Inf -> fallback
    QString toString(const QString &fallback = {}) const;
    const QString *stringIf() const   // nullptr unless a string
    {
        const auto *s = std::get_if<detail::SharedText>(&m_v);
        return s ? &s->text() : nullptr;
    }
    const Array &toArray() const;                      // empty array unless an array
    const Object &toObject() const;                    // no members unless an object
    const Object *objectIf() const;                    // nullptr unless an object

    // JavaScript truthiness (false, 0, NaN, "", null are falsy).
    bool truthy() const;

    // Object access. Missing member or non-object -> null value.
    const Value &operator[](QStringView key) const;
    const Value *find(QStringView key) const;          // nullptr when absent
    bool contains(QStringView key) const { return find(key) != nullptr; }
    // Same, for ASCII literals: v["id"].
    template<std::size_t N>
    const Value &operator[](const char (&key)[N]) const { return (*this)[QLatin1StringView(key, N - 1)]; }
    template<std::size_t N>
    const Value *find(const char (&key)[N]) const { return find(QLatin1StringView(key, N - 1)); }
    template<std::size_t N>
    bool contains(const char (&key)[N]) const { return find(key) != nullptr; }
    const Value &operator[](QLatin1StringView key) const;
    const Value *find(QLatin1StringView key) const;
    // Array access. Out of range or non-array -> null value.
    const Value &operator[](std::size_t i) const;
    std::size_t size() const;                          // members or elements; 0 otherwise

    // Copy with one member replaced in place (kept at its position) or appended at the end.
    // On a non-object this yields an object holding just that member.
    Value with(const Key &key, Value v) const;
    // Copy without the member (no-op when absent).
    Value without(QStringView key) const;
    // Copy of an array with element i replaced / appended. Out of range (or a
    // non-array) leaves the value as it is / starts a new array.
    Value withAt(std::size_t i, Value v) const;
    Value appended(Value v) const;

    // Deep structural equality (object member order matters).
    friend bool operator==(const Value &a, const Value &b);

    // Identity of the shared payload: two values that share their array/object storage.
    bool sharesStorageWith(const Value &other) const;

    // Holds an object through the given reference (internal: the object's own makers).
    explicit Value(detail::ObjectRef object) : m_v(std::move(object)) {}

private:
    // The alternatives' order is the order of Type.
    std::variant<std::monostate, bool, double, detail::SharedText, json::Array, detail::ObjectRef> m_v;
};

static_assert(sizeof(detail::ArrayLeaf) % alignof(Value) == 0);
static_assert(sizeof(Value) <= 16, "a value is a pointer and its type");

// An object's members, in their order: read-only, held by a Value (never copied itself).
// The members follow the header in the same block, so an object is one allocation.
class Object {
public:
    using value_type = Member;
    using size_type = std::size_t;
    using const_iterator = const Member *;
    using iterator = const Member *;

    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const Member *begin() const { return items(); }
    const Member *end() const { return items() + m_count; }
    const Member &operator[](std::size_t i) const { return items()[i]; }
    const Member &front() const { return items()[0]; }
    const Member &back() const { return items()[m_count - 1]; }
    // A copy of the members to build a changed object from.
    Members toMembers() const { return Members(begin(), end()); }

    friend bool operator==(const Object &a, const Object &b);

    // A reference that does not keep the members alive: lock() gives the object while
    // someone else still holds it, else null.
    class Weak {
    public:
        Weak() noexcept = default;
        explicit Weak(const Value &v) noexcept;
        Weak(const Weak &other) noexcept;
        Weak &operator=(const Weak &other) noexcept;
        ~Weak();
        Value lock() const;

    private:
        Object *m_object = nullptr;
    };

private:
    friend class detail::ObjectRef;
    friend class Value;
    friend Value detail::objectFrom(std::span<Member> members, detail::ObjectArena *arena);

    Object(std::uint32_t count, detail::ObjectArena *arena) : m_count(count), m_arena(arena) {}
    ~Object() = default;
    Member *items() { return reinterpret_cast<Member *>(this + 1); }
    const Member *items() const { return reinterpret_cast<const Member *>(this + 1); }
    // What a moved-from reference and a non-object's toObject() hold: never counted.
    static Object s_empty;
    static Object *emptyObject() { return &s_empty; }
    void retain()
    {
        if (this != emptyObject())
            m_refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release()
    {
        if (this != emptyObject() && m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }
    void destroy();     // the members go with the last reference
    void dropWeak();    // the memory goes with the last weak one

    std::atomic<std::uint32_t> m_refs{1};
    std::atomic<std::uint32_t> m_weak{1};   // Weak handles, plus one while m_refs > 0
    std::uint32_t m_count;
    detail::ObjectArena *m_arena;   // nullptr: the heap
};

static_assert(sizeof(Object) % alignof(Member) == 0);
inline Object Object::s_empty(0, nullptr);

inline detail::ObjectRef::ObjectRef(const ObjectRef &other) noexcept : m_object(other.m_object) { m_object->retain(); }
inline detail::ObjectRef::ObjectRef(ObjectRef &&other) noexcept
    : m_object(std::exchange(other.m_object, Object::emptyObject()))
{
}
inline detail::ObjectRef::~ObjectRef() { m_object->release(); }

// ---- Array's inline parts, which need Value complete ----

inline const Value &Array::operator[](std::size_t i) const
{
    return detail::leafFor(m_root, i)->items()[i];
}

inline Array::const_iterator &Array::const_iterator::operator++()
{
    ++m_pos;
    if (++m_cur == m_last)
        seek();
    return *this;
}

inline Array::const_iterator &Array::const_iterator::operator--()
{
    --m_pos;
    if (m_cur && m_cur != m_first)
        --m_cur;
    else
        seek();
    return *this;
}

inline Array::const_iterator &Array::const_iterator::operator+=(difference_type n)
{
    m_pos = std::size_t(difference_type(m_pos) + n);
    const difference_type offset = (m_cur - m_first) + n;
    if (m_cur && offset >= 0 && offset < m_last - m_first)
        m_cur = m_first + offset;
    else
        seek();
    return *this;
}

template<typename... Args>
void Array::emplace_back(Args &&...args)
{
    push_back(Value(std::forward<Args>(args)...));
}

struct ParseError {
    QString message;   // readable, e.g. "unexpected character at offset 12"
    bool tooLarge = false;   // a ParseLimits bound was passed
};

// Bounds on what one parse may build, for text from outside (a request body): the tree
// of a small text can take many times its size ("[[],[],...]" is 3 bytes a value), so
// past any bound the parse stops at once and fails with `tooLarge`.
struct ParseLimits {
    std::size_t maxValues = SIZE_MAX;   // values in the whole text
    std::size_t maxArray = SIZE_MAX;    // elements of one array, members of one object
    std::size_t maxBytes = SIZE_MAX;    // the tree's memory, as estimated while it grows
};

// Deepest nesting of arrays and objects that parse accepts.
inline constexpr std::size_t kMaxDepth = 512;

// Parses JSON text (UTF-8). Duplicate object keys: the last one wins at the first one's place.
std::optional<Value> parse(std::string_view utf8, ParseError *error = nullptr);
std::optional<Value> parse(const QByteArray &utf8, ParseError *error = nullptr);
std::optional<Value> parse(const QByteArray &utf8, const ParseLimits &limits, ParseError *error);

// Writes as JavaScript's JSON.stringify does: compact, or pretty with a two-space indent.
// Numbers: shortest round-trip, fixed notation for 1e-7 <= |x| < 1e21, otherwise
// exponent form ("1e+21"); -0 -> "0"; NaN/Infinity -> "null". Non-ASCII as UTF-8.
QByteArray stringify(const Value &v);
QByteArray stringifyPretty(const Value &v);
// The same, after a script engine has held the value: its objects enumerate array-index
// keys ("0", "7", "12", up to 2^32 - 2) first in ascending order, then the other keys in
// their order. So JSON.stringify(JSON.parse(text), null, 2) is stringifyAsScript(parse(text), true).
QByteArray stringifyAsScript(const Value &v, bool pretty);
// The number rule alone, for the rest of the program ("plain" numbers on screen).
QString numberToString(double d);

} // namespace json
