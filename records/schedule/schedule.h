#pragma once
// Schedule page logic: the clock-time, date and duration rules the calendar shares, the
// add form with its room checks and the weekly series it builds, the lesson list in
// date order and the lifecycle builders (held / cancelled with the package debit, paid,
// homework, delete).

#include "service/document/lessonindex.h"
#include "service/document/accountdocument.h"
#include "shell/dump/pagedump.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace schedule {

// ---- rules shared with the week calendar ----------------------------------------------

// Minutes since midnight of an "HH:MM" text (hours × 60 + minutes); nullopt when the text
// has no hour and minute, as an empty time has none: such a lesson takes no place in a day.
std::optional<int> minutesOfDay(QStringView time);
// The date moved by `days` calendar days ("2024-12-25" + 7 = "2025-01-01"); "" when the
// text is not a date.
QString shiftDate(const QString &date, int days);
// "1 ч 30 мин", "2 ч", "45 мин", "0 мин".
QString durationText(int minutes);

// Status values, their labels and the kind of their tag ("", "ok", "bad").
inline const QString kScheduled = QStringLiteral("scheduled");
inline const QString kDone = QStringLiteral("done");
inline const QString kCancelled = QStringLiteral("cancelled");
QString statusLabel(QStringView status);
QString statusTagKind(QStringView status);

// Names the lesson rows show, looked up by id.
struct Names {
    explicit Names(const AccountDocument &doc);
    QHash<qint64, QString> students, groups, rooms;
    // "👥 {group}" (empty name for a deleted group), else the student's name or "—".
    QString who(const Lesson &lesson) const;
    // The room's name; "" for a removed room.
    QString room(qint64 id) const { return rooms.value(id); }
    bool operator==(const Names &other) const = default;
};

// ---- the add form ---------------------------------------------------------------------

struct Form {
    qint64 who = 0;        // 0 nothing, > 0 a student's id, < 0 minus a group's id
    qint64 room = 0;       // 0 no room
    QString date;          // YYYY-MM-DD or empty
    QString time = QStringLiteral("15:00");
    int hours = 1;
    int minutes = 0;
    double price = 500;
    int repeat = 1;
    int duration() const { return hours * 60 + minutes; }
};

// The repeat field limited to 1..52; 0 (an emptied field) gives 1.
int weeksOf(int repeat);

// The ranges of the form's whole-number fields, and the step of their arrows.
struct FieldRange {
    int min, max, step;
};
inline constexpr FieldRange kHoursRange{0, 12, 1};
inline constexpr FieldRange kMinutesRange{0, 59, 5};
inline constexpr FieldRange kRepeatRange{1, 52, 1};
// What a field's arrow (`direction` +1 or -1) makes of `value`: the next multiple of the
// step up or down, kept in the range; a step that would leave the range keeps the value.
int stepped(int value, int direction, FieldRange range);
// A whole-number field's text as a number: "" (an emptied field) and anything unreadable
// count as 0.
int fieldInt(const QString &text);
// A price field's text as the kit reads numbers ("1,5", "1.5"); "" and anything
// unreadable count as 0.
double fieldNumber(const QString &text);

struct Option {
    qint64 value = 0;
    QString text;
    bool section = false;   // a section title, not a choice
};
// "Кто: ученик или группа", the section "Ученики" with the students, the section
// "Группы" with "👥 " and each group's name (value minus its id).
std::vector<Option> whoOptions(const AccountDocument &doc);
// "Без кабинета", then the rooms.
std::vector<Option> roomOptions(const AccountDocument &doc);

// The local check of the first date: the time of the first lesson in the chosen room on
// the form's date, not cancelled, whose span overlaps the new one (a lesson without a
// duration takes 60 minutes here). Only with a room chosen.
std::optional<QString> firstDateConflict(const AccountDocument &doc, const Form &form);
// "⛔ Кабинет занят в {time} — выберите другое время или кабинет"
QString roomTakenMessage(const QString &time);

// The start sent with the service's room check: minutes of the form's time (0 when the
// time does not read).
int startOf(const Form &form);

// Every week of the series whose date holds a lesson in the chosen room that overlaps
// (stored duration; a lesson without one never matches): "{date} {time}" per week.
QStringList weeklyConflicts(const AccountDocument &doc, const Form &form);
// "Конфликт! Кабинет занят: {notes joined by ", "}"
QString weeklyConflictBanner(const QStringList &notes);

// Validation, the weekly check and the lessons built, in that order.
struct Series {
    enum class Outcome { Invalid, Conflict, Built };
    Outcome outcome = Outcome::Invalid;
    QString banner;            // Conflict
    AccountDocument document;  // Built: the lessons appended, `next_id` advanced
    qint64 firstId = 0;
    int count = 0;
};
Series buildSeries(const AccountDocument &doc, const Form &form);

// The form after a completed add: date emptied, repeat back to 1.
Form afterAdd(Form form);

// ---- the lesson list ------------------------------------------------------------------

struct Row {
    qint64 id = 0;
    QString name;          // `name`
    QString detail;        // "{date} {time} • {duration} • {price} ₽[ • 🚪 {room}]"
    QString homework;      // the lesson's homework ("" hides the line)
    QString status;        // the stored value
    QString statusLabel;
    QString statusKind;    // tag kind
    bool scheduled = false;
    bool paid = false;
};

// The list of a document: every lesson, ordered by the text of date followed by time
// (equal keys keep the stored order). Rows are made on demand, so a long list costs only
// the order.
class Listing {
public:
    explicit Listing(const AccountDocument &doc);
    // The listing of `doc` made from `previous` where the change allows: when no lesson
    // was added, removed or moved in time, the order is kept and only the names and
    // records are taken from `doc`.
    Listing(const AccountDocument &doc, const Listing &previous);

    int size() const { return int(m_index->order().size()); }
    const std::vector<int> &order() const { return m_index->order(); }   // positions in `lessons`
    qint64 id(int row) const;
    Row row(int row) const;
    // Whether `row` shows what row `before` of `previous` showed: the same lesson record
    // under the same names (a record another device rewrote unchanged counts as changed).
    bool sameAs(int row, const Listing &previous, int before) const;
    // Of the pairs (rows[k], before[k] of `previous`), the k not sameAs, ascending: read
    // from what the two lessons arrays share.
    std::vector<int> changedRows(const Listing &previous, const std::vector<int> &rows,
                                 const std::vector<int> &before) const;

private:
    const json::Value &lessonAt(int row) const
    {
        return m_index->lessons().toArray()[std::size_t(order()[std::size_t(row)])];
    }

    // The order and the ids, shared with the other pages that read lessons by date.
    std::shared_ptr<const LessonIndex> m_index;
    std::shared_ptr<const Names> m_names;
    json::Value m_students, m_groups, m_rooms;
};

Row makeRow(const Lesson &lesson, const Names &names);
QString emptyListText();   // "Нет уроков — добавьте первый!"
// The row's texts in reading order, the buttons included.
QStringList rowTexts(const Row &row);

// The page as data, at the form's defaults.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

// ---- lifecycle builders ---------------------------------------------------------------

// `done` or `cancelled`. Held debits one lesson from the student's, or for a group lesson
// the group's, package while it is above 0 and then marks the lesson paid; a lesson that
// is already held debits nothing. nullopt when the lesson is gone.
std::optional<AccountDocument> setStatus(const AccountDocument &doc, qint64 lessonId,
                                         QStringView status);
std::optional<AccountDocument> togglePaid(const AccountDocument &doc, qint64 lessonId);
// Stores the text as typed.
std::optional<AccountDocument> setHomework(const AccountDocument &doc, qint64 lessonId,
                                           const QString &text);
AccountDocument deleteLesson(const AccountDocument &doc, qint64 lessonId);

} // namespace schedule
