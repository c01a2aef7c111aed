/*
 * Turns a name into the box a Key points at. An empty name gets one static box; otherwise the
 * public constructors ask a mutex-guarded, process-wide pool, and fall back to a reference-counted
 * box when it has no room. The unpooled functions skip the pool, so equal names may sit in
 * different boxes.
 */
#include "service/json/key.h"

#include <mutex>
#include <unordered_map>

namespace json {

namespace {

struct ViewHash {
    std::size_t operator()(QStringView v) const { return qHash(v); }
};

// Never destroyed: its names outlive every document, on every thread.
class NamePool {
public:
    static NamePool &instance()
    {
        static NamePool *const pool = new NamePool;
        return *pool;
    }

    // The pooled box of this name, or nullptr when the pool is full.
    detail::KeyBox *find(QStringView name, const QString *text)
    {
        // Held across lookup and insertion, so two threads meeting a new name cannot each add a
        // box for it.
        const std::lock_guard lock(m_mutex);
        if (auto it = m_boxes.find(name); it != m_boxes.end())
            return it->second;
        // Checked after the lookup, so names already pooled are still found once it is full. With
        // 1048570 characters held, a 6-character name fits and a 7-character one does not.
        if (m_boxes.size() >= kMaxNames || m_chars + std::size_t(name.size()) > kMaxChars)
            return nullptr;
        auto *box = new detail::KeyBox;
        box->pooled = true;
        box->text = text ? *text : name.toString();
        m_chars += std::size_t(name.size());
        // The map key must view the box's own text, since the caller's characters may not outlive
        // this call.
        m_boxes.emplace(QStringView(box->text), box);
        return box;
    }

private:
    static constexpr std::size_t kMaxNames = 1u << 16;
    static constexpr std::size_t kMaxChars = std::size_t(1) << 20;   // 2 MiB of UTF-16

    std::mutex m_mutex;
    std::unordered_map<QStringView, detail::KeyBox *, ViewHash> m_boxes;   // views into the boxes' texts
    std::size_t m_chars = 0;
};

detail::KeyBox *countedBox(QString text)
{
    // The initial count of 1 belongs to the Key that takes this pointer, so that Key must not
    // retain it again.
    auto *box = new detail::KeyBox;
    box->text = std::move(text);
    return box;
}

} // namespace

detail::KeyBox *Key::empty()
{
    // Marked pooled so that release() never tries to delete this static object.
    static detail::KeyBox box{{1}, true, QString()};
    return &box;
}

Key::Key() noexcept : m_box(empty()) {}

Key::Key(const QString &name)
{
    if (name.isEmpty())
        m_box = empty();
    else if (detail::KeyBox *box = NamePool::instance().find(name, &name))
        m_box = box;
    else
        m_box = countedBox(name);
}

Key::Key(QStringView name)
{
    if (name.isEmpty())
        m_box = empty();
    else if (detail::KeyBox *box = NamePool::instance().find(name, nullptr))
        m_box = box;
    else
        m_box = countedBox(name.toString());
}

Key::Key(QLatin1StringView name) : Key(QString(name)) {}

Key Key::pooledUtf8(std::string_view utf8)
{
    return Key(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

Key Key::unpooled(QString name)
{
    if (name.isEmpty())
        return Key();
    return Key(countedBox(std::move(name)));
}

Key Key::unpooledUtf8(std::string_view utf8)
{
    return unpooled(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

} // namespace json
