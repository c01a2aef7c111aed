#include "service/document/lessonindex.h"

#include "service/document/records.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <tuple>
#include <utility>

namespace schedule {

namespace {

// Digits at [from, from + count) of `s`, or -1.
qint64 digits(const QString &s, qsizetype from, qsizetype count, qint64 n = 0)
{
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = s[i];
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// YYYYMMDD of a "YYYY-MM-DD" text, else -1.
qint64 packDate(const QString &date)
{
    if (date.size() != 10 || date[4] != u'-' || date[7] != u'-')
        return -1;
    qint64 n = digits(date, 0, 4);
    if (n >= 0)
        n = digits(date, 5, 2, n);
    if (n >= 0)
        n = digits(date, 8, 2, n);
    return n;
}

// Compares a1 + a2 with b1 + b2 as text without joining them.
int compareJoined(const QString &a1, const QString &a2, const QString &b1, const QString &b2)
{
    const qsizetype na = a1.size() + a2.size(), nb = b1.size() + b2.size();
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = i < a1.size() ? a1[i].unicode() : a2[i - a1.size()].unicode();
        const char16_t cb = i < b1.size() ? b1[i].unicode() : b2[i - b1.size()].unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// Where a record's id, date and time are (the first of each name counts, as a lookup
// finds it), in one pass over its members.
struct Fields {
    const json::Value *id = nullptr, *date = nullptr, *time = nullptr, *student = nullptr;
};

// The names with their lengths given: a bare u"..." is measured again at every comparison.
constexpr QStringView kId(u"id", 2), kDate(u"date", 4), kTime(u"time", 4), kStudent(u"student_id", 10);

Fields fieldsOf(const json::Value &lesson)
{
    Fields f;
    for (const json::Member &m : lesson.toObject()) {
        const QString &k = m.first;
        if (k.size() == 2) {
            if (!f.id && k == kId)
                f.id = &m.second;
        } else if (k.size() == 4) {
            if (!f.date && k == kDate)
                f.date = &m.second;
            else if (!f.time && k == kTime)
                f.time = &m.second;
        } else if (k.size() == 10) {
            if (!f.student && k == kStudent)
                f.student = &m.second;
        }
        if (f.id && f.date && f.time && f.student)
            break;
    }
    return f;
}

// The student a lesson names: its number truncated, or kNoStudent when it is not a number.
constexpr qint64 kNoStudent = std::numeric_limits<qint64>::min();
qint64 studentOf(const Fields &f)
{
    return f.student && f.student->isNumber() ? f.student->toInt(0) : kNoStudent;
}

std::pair<qint64, qint64> idAndKey(const Fields &f)
{
    // Only strings can have the digit shapes; record::text of a number never does.
    const QString *d = f.date ? f.date->stringIf() : nullptr;
    const QString *t = f.time ? f.time->stringIf() : nullptr;
    return {f.id ? f.id->toInt(0) : 0, d && t ? LessonIndex::pack(*d, *t) : -1};
}

struct Read {
    qint64 id, key, student;
};
Read readOne(const json::Value &lesson)
{
    const Fields f = fieldsOf(lesson);
    const auto [id, key] = idAndKey(f);
    return {id, key, studentOf(f)};
}

// Reads every record of `all` into `out(position, id, key)`. The records are scattered on
// the heap and reaching them is nearly all the cost, so each is fetched ahead in stages:
// the record, then its first members, then its date and time strings, then their texts.
template<typename Out>
void readAll(const json::Array &all, Out out)
{
    std::vector<const json::Value *> records;
    records.reserve(all.size());
    for (const json::Value &l : all)
        records.push_back(&l);
    const std::size_t n = records.size();
    constexpr std::size_t kAhead = 4;
    auto members = [&](std::size_t i) -> const json::Object & { return records[i]->toObject(); };
    // A string value's QString lives in a shared box: its address is known without
    // reading it, its text only once it is read.
    auto string = [](const json::Value *v) {
        if (const QString *s = v ? v->stringIf() : nullptr)
            __builtin_prefetch(s);
    };
    auto text = [](const json::Value *v) {
        if (const QString *s = v ? v->stringIf() : nullptr)
            __builtin_prefetch(s->constData());
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 3 * kAhead < n)
            __builtin_prefetch(&members(i + 3 * kAhead));
        if (i + 2 * kAhead < n) {
            const char *first = reinterpret_cast<const char *>(members(i + 2 * kAhead).begin());
            for (int line = 0; line < 5; ++line)
                __builtin_prefetch(first + 64 * line);
        }
        if (i + kAhead < n) {
            const Fields f = fieldsOf(*records[i + kAhead]);
            string(f.date);
            string(f.time);
        }
        if (i + kAhead / 2 < n) {
            const Fields f = fieldsOf(*records[i + kAhead / 2]);
            text(f.date);
            text(f.time);
        }
        const Read read = readOne(*records[i]);
        out(i, read);
    }
}

// Sorts (key, position) pairs given in position order by key, ties keeping that order:
// least significant digits first, 11 bits a pass over the keys' spread.
void radixSort(std::vector<std::pair<qint64, int>> &items)
{
    if (items.size() < 2)
        return;
    qint64 low = items[0].first, high = low;
    for (const auto &item : items) {
        low = std::min(low, item.first);
        high = std::max(high, item.first);
    }
    const quint64 spread = quint64(high - low);
    constexpr unsigned kBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    std::vector<std::pair<qint64, int>> other(items.size());
    std::vector<std::size_t> count(kBuckets);
    for (unsigned shift = 0; shift < 64 && (spread >> shift) != 0; shift += kBits) {
        std::fill(count.begin(), count.end(), 0);
        auto digit = [&](qint64 key) { return std::size_t((quint64(key - low) >> shift) & (kBuckets - 1)); };
        for (const auto &item : items)
            ++count[digit(item.first)];
        std::size_t at = 0;
        for (std::size_t &c : count)
            at += std::exchange(c, at);
        for (const auto &item : items)
            other[count[digit(item.first)]++] = item;
        items.swap(other);
    }
}

} // namespace

qint64 LessonIndex::pack(const QString &date, const QString &time)
{
    if (time.size() != 5 || time[2] != u':')
        return -1;
    const qint64 d = packDate(date);
    if (d < 0)
        return -1;
    const qint64 n = digits(time, 0, 2, d);
    return n < 0 ? -1 : digits(time, 3, 2, n);
}

LessonIndex::LessonIndex(const json::Value &lessons) : m_lessons(lessons)
{
    const json::Array &all = m_lessons.toArray();
    m_ids.reserve(all.size());
    m_packed.reserve(all.size());
    m_byKey.reserve(all.size());
    m_students.reserve(all.size());
    readAll(all, [&](std::size_t i, const Read &read) {
        m_ids.push_back(read.id);
        m_packed.push_back(read.key);
        m_students.push_back(read.student);
        if (read.key >= 0)
            m_byKey.push_back({read.key, int(i)});
    });
    radixSort(m_byKey);
    finish();
}

LessonIndex::LessonIndex(const json::Value &lessons, const LessonIndex &previous) : m_lessons(lessons)
{
    const json::Array &now = m_lessons.toArray();
    const json::Array &before = previous.m_lessons.toArray();
    constexpr qint64 kUnread = -2;
    m_ids.assign(now.size(), 0);
    m_packed.assign(now.size(), kUnread);
    m_students.assign(now.size(), kNoStudent);
    // Where each earlier record is now, -1 when it changed or went.
    std::vector<int> moved(before.size(), -1);
    for (const json::Array::Run &run : json::Array::sharedRuns(before, now)) {
        for (std::size_t k = 0; k < run.count; ++k) {
            m_ids[run.fromB + k] = previous.m_ids[run.fromA + k];
            m_packed[run.fromB + k] = previous.m_packed[run.fromA + k];
            m_students[run.fromB + k] = previous.m_students[run.fromA + k];
            moved[run.fromA + k] = int(run.fromB + k);
        }
    }
    std::vector<std::pair<qint64, int>> fresh;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (m_packed[i] != kUnread)
            continue;
        const Read read = readOne(now[i]);
        m_ids[i] = read.id;
        m_packed[i] = read.key;
        m_students[i] = read.student;
        if (m_packed[i] >= 0)
            fresh.push_back({m_packed[i], int(i)});
    }
    std::sort(fresh.begin(), fresh.end());
    // Positions move in step with the shared runs, so the kept entries stay sorted and
    // merge with the fresh ones in one pass.
    m_byKey.reserve(previous.m_byKey.size() + fresh.size());
    auto f = fresh.cbegin();
    for (const auto &[key, at] : previous.m_byKey) {
        const int to = moved[std::size_t(at)];
        if (to < 0)
            continue;
        const std::pair<qint64, int> kept{key, to};
        for (; f != fresh.cend() && *f < kept; ++f)
            m_byKey.push_back(*f);
        m_byKey.push_back(kept);
    }
    m_byKey.insert(m_byKey.end(), f, fresh.cend());
    finish();
}

void LessonIndex::finish()
{
    for (const qint64 id : m_ids)
        m_highestId = std::max(m_highestId, id);
    for (std::size_t i = 0; i < m_packed.size(); ++i) {
        if (m_packed[i] < 0)
            m_odd.push_back(int(i));
    }
    if (m_odd.empty()) {
        m_order.resize(m_byKey.size());
        for (std::size_t i = 0; i < m_byKey.size(); ++i)
            m_order[i] = m_byKey[i].second;
    } else {
        sortOrder();
    }
}

void LessonIndex::sortOrder()
{
    // Some date or time is not digits: the text of date followed by time decides, ties in
    // stored order. Rare, so the texts are read again here.
    const json::Array &all = m_lessons.toArray();
    struct Key {
        QString date, time;
        qint64 packed;
    };
    std::vector<Key> keys;
    keys.reserve(all.size());
    std::size_t i = 0;
    for (const json::Value &l : all)
        keys.push_back({record::text(l["date"]), record::text(l["time"]), m_packed[i++]});
    m_order.resize(all.size());
    for (std::size_t k = 0; k < m_order.size(); ++k)
        m_order[k] = int(k);
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const Key &x = keys[std::size_t(a)], &y = keys[std::size_t(b)];
        if (x.packed >= 0 && y.packed >= 0)
            return x.packed < y.packed;
        return compareJoined(x.date, x.time, y.date, y.time) < 0;
    });
}

void LessonIndex::addRange(std::vector<int> &out, qint64 from, qint64 to) const
{
    auto it = std::lower_bound(m_byKey.begin(), m_byKey.end(), std::pair<qint64, int>{from, -1});
    for (; it != m_byKey.end() && it->first <= to; ++it)
        out.push_back(it->second);
}

std::vector<int> LessonIndex::withOdd(std::vector<int> out) const
{
    out.insert(out.end(), m_odd.begin(), m_odd.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<int> LessonIndex::candidates(const QString &first, const QString &last) const
{
    std::vector<int> out;
    const qint64 from = packDate(first), to = packDate(last);
    // A well-formed date never equals a malformed text, so then only the odd ones remain.
    if (from >= 0 && to >= 0)
        addRange(out, from * 10000, to * 10000 + 9999);
    return withOdd(std::move(out));
}

std::vector<int> LessonIndex::candidates(const std::vector<QString> &dates) const
{
    std::vector<int> out;
    for (const QString &date : dates) {
        const qint64 d = packDate(date);
        if (d >= 0)
            addRange(out, d * 10000, d * 10000 + 9999);
    }
    return withOdd(std::move(out));
}

std::optional<std::vector<int>> LessonIndex::candidatesStartingWith(const QString &prefix) const
{
    // The prefix completed with the least and the greatest digits: a well-formed date starts
    // with it exactly when its packed form lies between the two.
    static const QString least = QStringLiteral("0000-00-00"), most = QStringLiteral("9999-99-99");
    if (prefix.isEmpty() || prefix.size() > least.size())
        return std::nullopt;
    const qint64 from = packDate(prefix + least.mid(prefix.size()));
    const qint64 to = packDate(prefix + most.mid(prefix.size()));
    if (from < 0 || to < 0)
        return std::nullopt;
    std::vector<int> out;
    addRange(out, from * 10000, to * 10000 + 9999);
    return withOdd(std::move(out));
}

std::vector<int> LessonIndex::ofStudent(qint64 studentId) const
{
    // Sorted on the first question only: most documents never open a journal.
    std::call_once(m_byStudentMade, [this] {
        m_byStudent.reserve(m_students.size());
        for (std::size_t i = 0; i < m_students.size(); ++i) {
            if (m_students[i] != kNoStudent)
                m_byStudent.push_back({m_students[i], int(i)});
        }
        // Pushed in position order, so a stable sort by student is the pairs' order.
        radixSort(m_byStudent);
    });
    auto it = std::lower_bound(m_byStudent.begin(), m_byStudent.end(), std::pair<qint64, int>{studentId, -1});
    std::vector<int> out;
    for (; it != m_byStudent.end() && it->first == studentId; ++it)
        out.push_back(it->second);
    return out;
}

namespace {

// The last index only: pages ask about the current document, and the next document
// shares most chunks with it. Never destroyed, so exit order does not matter.
struct Kept {
    std::mutex lock;
    std::shared_ptr<const LessonIndex> last;
};

Kept &kept()
{
    static Kept *const k = new Kept;
    return *k;
}

} // namespace

void LessonIndex::forget()
{
    std::shared_ptr<const LessonIndex> dropped;   // freed outside the lock
    const std::lock_guard<std::mutex> hold(kept().lock);
    dropped.swap(kept().last);
}

std::shared_ptr<const LessonIndex> LessonIndex::of(const json::Value &lessons)
{
    Kept &k = kept();
    const std::lock_guard<std::mutex> hold(k.lock);
    auto *const last = &k.last;
    if (*last && (*last)->m_lessons.sharesStorageWith(lessons))
        return *last;
    *last = *last ? std::make_shared<const LessonIndex>(lessons, **last)
                  : std::make_shared<const LessonIndex>(lessons);
    return *last;
}

} // namespace schedule
