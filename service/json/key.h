#pragma once
// An object member's name: one pointer wide.
//
// A large studio's tree holds about a million members that between them use a few dozen
// names, so a name is a pointer to its one shared text. Names met in records come from
// the process's pool of names, never freed, which a copy or a drop does not count;
// the pool is bounded, so objects keyed by data cannot grow it without end, and past the
// bound (or for a name the caller keeps out of it) a name is a counted box of its own.

#include <QHashFunctions>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <atomic>
#include <compare>
#include <cstdint>
#include <string_view>
#include <utility>

namespace json {

namespace detail {

struct KeyBox {
    std::atomic<std::uint32_t> refs{1};
    bool pooled = false;   // owned by the pool: never counted, never freed
    QString text;
};

} // namespace detail

class Key {
public:
    Key() noexcept;   // the empty name
    // From the pool while it has room.
    Key(const QString &name);
    Key(QStringView name);
    Key(QLatin1StringView name);
    Key(const char *utf8) : Key(QString::fromUtf8(utf8)) {}
    // A name from text read in a document: pooled while the pool has room.
    static Key pooledUtf8(std::string_view utf8);
    // A name that stays out of the pool (data, such as an id used as a key).
    static Key unpooled(QString name);
    static Key unpooledUtf8(std::string_view utf8);

    Key(const Key &other) noexcept : m_box(other.m_box) { retain(); }
    Key(Key &&other) noexcept : m_box(std::exchange(other.m_box, empty())) {}
    Key &operator=(const Key &other) noexcept
    {
        Key copy(other);
        std::swap(m_box, copy.m_box);
        return *this;
    }
    Key &operator=(Key &&other) noexcept
    {
        std::swap(m_box, other.m_box);
        return *this;
    }
    ~Key() { release(); }

    const QString &text() const { return m_box->text; }
    operator const QString &() const { return m_box->text; }
    operator QStringView() const { return m_box->text; }
    QStringView view() const { return m_box->text; }
    bool isEmpty() const { return m_box->text.isEmpty(); }
    // Equal identities are equal names; equal names may have two identities (a pooled and
    // a counted one).
    const void *identity() const { return m_box; }

    friend bool operator==(const Key &a, const Key &b) { return a.m_box == b.m_box || a.text() == b.text(); }
    friend bool operator==(const Key &a, const QString &b) { return a.text() == b; }
    friend bool operator==(const Key &a, QStringView b) { return QStringView(a.text()) == b; }
    friend bool operator==(const Key &a, QLatin1StringView b) { return a.text() == b; }
    friend std::strong_ordering operator<=>(const Key &a, const Key &b)
    {
        const int c = QStringView(a.text()).compare(QStringView(b.text()));
        return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }

private:
    explicit Key(detail::KeyBox *box) noexcept : m_box(box) {}
    static detail::KeyBox *empty();
    void retain() const
    {
        if (!m_box->pooled)
            m_box->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release()
    {
        if (!m_box->pooled && m_box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_box;
    }

    detail::KeyBox *m_box;
};

static_assert(sizeof(Key) == sizeof(void *));

inline std::size_t qHash(const Key &key, std::size_t seed = 0) noexcept { return qHash(key.text(), seed); }

} // namespace json
