#pragma once
// The lessons of a document indexed once for every page that reads them by date: the list's
// order (date then time, ties in stored order), each lesson's id, and the lessons of a
// date range. Walking 100,000 records costs two cache misses each; the index is made once
// per lessons array and, for the next document, only the lessons that changed are read
// again (the arrays' shared chunks tell which).

#include "service/json/value.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace schedule {

class LessonIndex {
public:
    // A fresh index of `lessons` (an array of lesson records).
    explicit LessonIndex(const json::Value &lessons);
    // The index of `lessons` made from `previous`: records held in the same chunks keep
    // their entries, the others are read again.
    LessonIndex(const json::Value &lessons, const LessonIndex &previous);

    // The index of this lessons array, kept for the next call: the same array is indexed
    // once, and a changed one is made from the last index.
    static std::shared_ptr<const LessonIndex> of(const json::Value &lessons);
    // Drops the kept index, and with it the lessons it holds (at sign-out: nothing of a
    // studio stays in memory once its document is gone).
    static void forget();

    const json::Value &lessons() const { return m_lessons; }
    std::size_t size() const { return m_ids.size(); }
    // Positions in `lessons`, in list order.
    const std::vector<int> &order() const { return m_order; }
    qint64 id(std::size_t position) const { return m_ids[position]; }
    // The highest lesson id, 0 for none (or none above 0).
    qint64 highestId() const { return m_highestId; }
    // Whether the record's date and time read as digits: a candidate that does lies in the
    // asked range for sure, the others are checked by their text.
    bool readsAsDigits(std::size_t position) const { return m_packed[position] >= 0; }
    // For such a record, its date and time as one number: YYYYMMDDHHMM.
    qint64 key(std::size_t position) const { return m_packed[position]; }

    // Every position whose record may have a date text in [first, last] (both "YYYY-MM-DD"),
    // in stored order: those whose date and time read as digits and fall in the range, and
    // every record whose date or time does not read so (the caller checks those itself).
    std::vector<int> candidates(const QString &first, const QString &last) const;
    // The same for several single dates at once.
    std::vector<int> candidates(const std::vector<QString> &dates) const;
    // Every position whose date text may start with `prefix` (a leading part of a
    // "YYYY-MM-DD" text, such as a month), in stored order, the odd records included;
    // nothing when the prefix is empty or not such a part (the caller walks them all).
    std::optional<std::vector<int>> candidatesStartingWith(const QString &prefix) const;

    // Every position whose "student_id" is a number that truncates to `studentId`, in stored order.
    std::vector<int> ofStudent(qint64 studentId) const;

    // A date and time packed into one number whose order is the text order; -1 when
    // either is not digits in the "YYYY-MM-DD" and "HH:MM" shape.
    static qint64 pack(const QString &date, const QString &time);

private:
    void finish();   // the order and the odd positions from the keys
    void sortOrder();
    void addRange(std::vector<int> &out, qint64 from, qint64 to) const;
    std::vector<int> withOdd(std::vector<int> out) const;

    json::Value m_lessons;
    std::vector<qint64> m_ids;      // stored order
    std::vector<qint64> m_packed;   // stored order; -1 for an odd date or time
    // The well-formed keys with their positions, sorted: a date range is one stretch.
    std::vector<std::pair<qint64, int>> m_byKey;
    std::vector<qint64> m_students;  // stored order; the least qint64 when not a number
    // (student, position), sorted; made on the first ofStudent.
    mutable std::vector<std::pair<qint64, int>> m_byStudent;
    mutable std::once_flag m_byStudentMade;
    std::vector<int> m_odd;         // positions whose key is -1, in stored order
    std::vector<int> m_order;
    qint64 m_highestId = 0;
};

// Calls `f` with every record of `lessons` whose date text starts with `prefix`, in stored
// order: through the index when the prefix allows it, else by walking them all.
template <class F>
void forEachLessonDated(const json::Value &lessons, const QString &prefix, F &&f)
{
    const auto startsWith = [&](const json::Value &record) { return record[u"date"].toString().startsWith(prefix); };
    if (!prefix.isEmpty()) {
        const auto index = LessonIndex::of(lessons);
        if (const auto at = index->candidatesStartingWith(prefix)) {
            const json::Array &all = index->lessons().toArray();
            for (const int i : *at) {
                const json::Value &record = all[std::size_t(i)];
                if (index->readsAsDigits(std::size_t(i)) || startsWith(record))
                    f(record);
            }
            return;
        }
    }
    for (const json::Value &record : lessons.toArray())
        if (startsWith(record))
            f(record);
}

} // namespace schedule
