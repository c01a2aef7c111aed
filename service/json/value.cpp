/*
 * Implements the parts of the value tree that are not inline: the lifetime of object blocks, the
 * lenient readers and lookups, the builders that return a changed copy, and equality. An object
 * block carries two counts: the last strong reference destroys the members, the last weak one
 * returns the memory. Readers that miss return references to shared static empties, so a chain of
 * lookups needs no checks between its steps. Builders copy the member list or the array handle,
 * change that copy and wrap it, leaving the source untouched.
 */
#include "service/json/value.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace json {

namespace {

const Value &nullValue()
{
    static const Value v;
    return v;
}

const Array &emptyArray()
{
    static const Array a;
    return a;
}

// Scans in member order and stops at the first match, so a lookup costs time in proportion to the
// object's size. One template serves both UTF-16 and Latin-1 names.
template<typename Name>
const Value *findIn(const Object &members, Name key)
{
    for (const Member &m : members) {
        if (m.first == key)
            return &m.second;
    }
    return nullptr;
}

} // namespace

Value::Value(const char *utf8) : m_v(detail::SharedText(QString::fromUtf8(utf8))) {}

Value::Value(Array a)
{
    a.ensureRoot();
    m_v = std::move(a);
}

Value::Value(Members m) : Value(detail::objectFrom(m, nullptr)) {}

// Builds header and members in one block. The new object starts with one strong count, which the
// ObjectRef adopts without adding to it, and one weak count standing for all strong references
// together. The caller's members are left moved-from.
Value detail::objectFrom(std::span<Member> members, ObjectArena *arena)
{
    const std::size_t bytes = sizeof(Object) + members.size() * sizeof(Member);
    void *memory = arena ? arena->allocate(bytes) : ::operator new(bytes);
    auto *object = new (memory) Object(std::uint32_t(members.size()), arena);
    // The space behind the header is raw memory, so the members are constructed there rather than
    // assigned.
    std::uninitialized_move(members.begin(), members.end(), object->items());
    return Value(ObjectRef(object));
}

// Runs when the last strong reference goes. Nested values are released at once, but the header
// stays readable because Weak handles may still look at its counts; dropWeak() then gives up the
// weak count that the strong references held together.
void Object::destroy()
{
    std::destroy_n(items(), m_count);
    m_count = 0;
    dropWeak();
}

void Object::dropWeak()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last one.
    if (m_weak.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Read before the destructor runs, as the header must not be used afterwards.
    detail::ObjectArena *arena = m_arena;
    this->~Object();
    if (arena)
        arena->release();
    else
        ::operator delete(this);
}

Object::Weak::Weak(const Value &v) noexcept
{
    if (const Object *o = v.objectIf()) {
        // The cast is needed only to change the count; the members stay untouched. Relaxed order
        // is enough because the value passed in keeps the object alive meanwhile.
        m_object = const_cast<Object *>(o);
        m_object->m_weak.fetch_add(1, std::memory_order_relaxed);
    }
}

Object::Weak::Weak(const Weak &other) noexcept : m_object(other.m_object)
{
    if (m_object)
        m_object->m_weak.fetch_add(1, std::memory_order_relaxed);
}

Object::Weak &Object::Weak::operator=(const Weak &other) noexcept
{
    // Adding before dropping keeps self-assignment from bringing the count to zero and freeing the
    // block.
    if (other.m_object)
        other.m_object->m_weak.fetch_add(1, std::memory_order_relaxed);
    if (m_object)
        m_object->dropWeak();
    m_object = other.m_object;
    return *this;
}

Object::Weak::~Weak()
{
    if (m_object)
        m_object->dropWeak();
}

Value Object::Weak::lock() const
{
    if (!m_object)
        return {};
    // A plain increment could revive an object whose members are already destroyed. The count is
    // therefore raised only from a value seen to be nonzero; a failed exchange reloads refs and
    // the loop tests it again. With one holder left it goes from 1 to 2, and the returned
    // reference adopts the added count.
    std::uint32_t refs = m_object->m_refs.load(std::memory_order_relaxed);
    while (refs != 0) {
        if (m_object->m_refs.compare_exchange_weak(refs, refs + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return Value(detail::ObjectRef(m_object));
    }
    return {};
}

bool operator==(const Object &a, const Object &b)
{
    // The four-iterator form also compares lengths, so an object that is a prefix of another is
    // not equal to it.
    return &a == &b || std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool Value::toBool(bool fallback) const
{
    const bool *b = std::get_if<bool>(&m_v);
    return b ? *b : fallback;
}

double Value::toDouble(double fallback) const
{
    const double *d = std::get_if<double>(&m_v);
    return d ? *d : fallback;
}

qint64 Value::toInt(qint64 fallback) const
{
    const double *d = std::get_if<double>(&m_v);
    if (!d || !std::isfinite(*d))
        return fallback;
    // Clamp so that the conversion is defined for any finite number.
    constexpr double lo = double(std::numeric_limits<qint64>::min());
    // The largest qint64 has no exact double: it rounds up to 2^63, which would overflow on
    // conversion. So 1e19 gives 9223372036854774784, while -2.7 is in range and gives -2.
    constexpr double hi = 9223372036854774784.0;   // largest double below 2^63
    if (*d <= lo)
        return std::numeric_limits<qint64>::min();
    if (*d >= hi)
        return qint64(hi);
    return qint64(*d);
}

QString Value::toString(const QString &fallback) const
{
    const QString *s = stringIf();
    return s ? *s : fallback;
}

const Array &Value::toArray() const
{
    const auto *a = std::get_if<Array>(&m_v);
    return a ? *a : emptyArray();
}

const Object &Value::toObject() const
{
    const auto *o = std::get_if<detail::ObjectRef>(&m_v);
    return o ? **o : Object::s_empty;
}

const Object *Value::objectIf() const
{
    const auto *o = std::get_if<detail::ObjectRef>(&m_v);
    return o ? o->get() : nullptr;
}

bool Value::truthy() const
{
    switch (type()) {
    case Type::Null:
        return false;
    case Type::Bool:
        return std::get<bool>(m_v);
    case Type::Number: {
        const double d = std::get<double>(m_v);
        // NaN compares unequal to 0, so it needs its own test to count as false.
        return d != 0 && !std::isnan(d);
    }
    case Type::String:
        return !std::get<detail::SharedText>(m_v).text().isEmpty();
    case Type::Array:
    case Type::Object:
        return true;
    }
    return false;
}

const Value &Value::operator[](QStringView key) const
{
    const Value *v = find(key);
    return v ? *v : nullValue();
}

const Value *Value::find(QStringView key) const
{
    return findIn(toObject(), key);
}

const Value &Value::operator[](QLatin1StringView key) const
{
    const Value *v = find(key);
    return v ? *v : nullValue();
}

const Value *Value::find(QLatin1StringView key) const
{
    return findIn(toObject(), key);
}

const Value &Value::operator[](std::size_t i) const
{
    const Array &a = toArray();
    return i < a.size() ? a[i] : nullValue();
}

std::size_t Value::size() const
{
    if (isArray())
        return toArray().size();
    if (isObject())
        return toObject().size();
    return 0;
}

Value Value::with(const Key &key, Value v) const
{
    const Object &old = toObject();
    Members m;
    m.reserve(old.size() + 1);
    bool replaced = false;
    for (const Member &member : old) {
        // The flag matters if a key occurs twice: v has been moved away after the first match, so
        // a later member with the same key is copied as it stands.
        if (!replaced && member.first == key) {
            m.emplace_back(member.first, std::move(v));
            replaced = true;
        } else {
            m.push_back(member);
        }
    }
    if (!replaced)
        m.emplace_back(key, std::move(v));
    return Value(std::move(m));
}

Value Value::without(QStringView key) const
{
    // Returning the value itself keeps its storage shared instead of building an equal copy.
    if (!find(key))
        return *this;
    const Object &old = toObject();
    Members m;
    m.reserve(old.size());
    for (const Member &member : old) {
        if (member.first != key)
            m.push_back(member);
    }
    return Value(std::move(m));
}

Value Value::withAt(std::size_t i, Value v) const
{
    if (i >= toArray().size())
        return *this;
    Array a = toArray();   // shares every chunk; set() copies the path to i
    a.set(i, std::move(v));
    return Value(std::move(a));
}

Value Value::appended(Value v) const
{
    Array a = toArray();
    a.push_back(std::move(v));
    return Value(std::move(a));
}

// Values of different types are never equal. Shared storage settles arrays and objects without a
// walk, which also means that a list holding NaN equals its own copy, although NaN as a number
// does not equal itself.
bool operator==(const Value &a, const Value &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Value::Type::Null:
        return true;
    case Value::Type::Bool:
        return a.toBool() == b.toBool();
    case Value::Type::Number:
        return a.toDouble() == b.toDouble();
    case Value::Type::String:
    {
        const auto &x = std::get<detail::SharedText>(a.m_v);
        const auto &y = std::get<detail::SharedText>(b.m_v);
        return x.sameBox(y) || x.text() == y.text();
    }
    case Value::Type::Array:
        return a.sharesStorageWith(b) || a.toArray() == b.toArray();
    case Value::Type::Object:
        return a.sharesStorageWith(b) || a.toObject() == b.toObject();
    }
    return false;
}

// Only arrays and objects can answer true; two strings that share one text box still give false.
bool Value::sharesStorageWith(const Value &other) const
{
    if (isArray() && other.isArray())
        return toArray().storage() == other.toArray().storage();
    if (isObject() && other.isObject())
        return objectIf() == other.objectIf();
    return false;
}

} // namespace json
