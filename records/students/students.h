#pragma once
// Students page logic: lesson counts, the tag list, filter and sort, what a card shows,
// and the builders of the next document for create, save, delete and the editor's tags.

#include "service/document/accountdocument.h"
#include "shell/dump/pagedump.h"

#include <QHash>
#include <QCollator>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace students {

enum class SortKey { Name, Balance, Lessons };
// `name`, `balance`, `lessons` and back; an unknown id gives Name.
QString sortKeyId(SortKey key);
SortKey sortKeyFromId(QStringView id);

struct PageState {
    QString search;
    SortKey sort = SortKey::Name;
    std::optional<QString> tag;   // the tag filter
};

// Lessons per student id, whatever their status; group lessons (`student_id` 0) count
// for nobody.
QHash<qint64, int> lessonCounts(const AccountDocument &doc);
// Every tag once, in UTF-16 code-unit order.
QStringList tagList(const AccountDocument &doc);

// The search text as compared: lower case, trimmed.
QString normalizedQuery(const QString &search);
// Lower-cased name, note, link, tags and plain balance joined by single spaces.
QString searchText(const Student &student);

enum class BalanceState { None, Low, Debt };
BalanceState balanceState(double balance, int lessonCount);
QString balanceStateName(BalanceState state);   // "", "low", "debt"

// Card texts.
QString avatarLetter(const QString &name);      // first character upper-cased, or "?"
QString noteExcerpt(const QString &note);       // first 40 UTF-16 units + "…" when longer
QString lessonsText(int lessonCount);           // "📚 {n} ур.", or "" for none
QString balanceText(double balance);            // Russian format: "1 234,5" (U+00A0 groups)
QString editorTitle(const json::Value &storedRecord);   // "Ученик" / "Новый ученик"
QString noNameText();                           // "без имени"
QString deleteQuestion();                       // "Удалить ученика и все его уроки?"

struct Card {
    qint64 id = 0;
    QString name;           // as stored; the view shows noNameText() when empty
    QString avatar;
    QStringList tags;
    int lessonCount = 0;
    QString lessons;        // lessonsText
    QString note;           // noteExcerpt
    QString balance;        // balanceText
    BalanceState state = BalanceState::None;

    bool operator==(const Card &) const = default;
};

// Everything about the students that does not depend on the page state, computed once per
// change of the document's students or lessons.
class StudentsIndex {
public:
    // `previous`, an index of an earlier document, lends what did not change with it: the
    // lesson counts while the lessons are the same list, and what a student's own record
    // gives (texts, search text, collation key) for every record still shared with it.
    explicit StudentsIndex(const AccountDocument &doc, const StudentsIndex *previous = nullptr);
    // True while the document's students and lessons lists are the ones indexed.
    bool isCurrentFor(const AccountDocument &doc) const;
    // The index of `doc`, kept for the next call: a page opened again, or the next change,
    // starts from the last index made (forgotten at sign-out).
    static std::shared_ptr<const StudentsIndex> of(const AccountDocument &doc);

    int size() const { return int(m_cards.size()); }
    const Card &card(int i) const { return m_cards[std::size_t(i)]; }
    const QHash<qint64, int> &lessonCounts() const { return m_lessonCounts; }
    const QStringList &tags() const { return m_tags; }
    // Card positions in the order of a sort key (ties keep the document's order).
    const std::vector<int> &order(SortKey key) const { return m_orders[int(key)]; }
    bool matches(int i, const QString &query, const std::optional<QString> &tag) const;

private:
    json::Value m_students, m_lessons;
    std::vector<Card> m_cards;
    std::vector<QString> m_haystacks;
    std::vector<QCollatorSortKey> m_keys;   // of the names, Russian collation
    std::vector<double> m_balances;
    QHash<qint64, int> m_lessonCounts;
    QStringList m_tags;
    std::vector<int> m_orders[3];
};

// The page as shown for one page state.
struct PageView {
    std::shared_ptr<const StudentsIndex> index;
    std::vector<int> visible;   // card positions, filtered and sorted
    int total = 0;              // every student of the document (the count pill)
    QStringList tags;           // the tag row; hidden when empty
    bool noStudents() const { return total == 0; }
    int count() const { return int(visible.size()); }
    const Card &card(int i) const { return index->card(visible[std::size_t(i)]); }
};

PageView derive(std::shared_ptr<const StudentsIndex> index, const PageState &state);
PageView derivePage(const AccountDocument &doc, const PageState &state);

// ---- builders -------------------------------------------------------------------------

struct Created {
    AccountDocument document;
    qint64 id = 0;   // the editor opens for it
};
// Appends a blank student {id, name "", tags [], note "", balance 0} and advances `next_id`.
Created createStudent(const AccountDocument &doc);

// Removes the student and the lessons whose `student_id` is its id; group lessons and
// group member lists stay.
AccountDocument deleteStudent(const AccountDocument &doc, qint64 id);

// The editor's tag field: the trimmed text is appended unless empty or already there
// (exact comparison). The field is emptied in every case.
json::Value addTag(const json::Value &copy, const QString &text);
json::Value removeTag(const json::Value &copy, const QString &tag);

// ---- contacts and reminders --------------------------------------------------------------

// An address the editor takes: empty, or one trimmed local@domain.tld without spaces.
bool plausibleEmail(const QString &text);
// The texts of the editor's contacts.
QString emailError();           // under a field whose text is no address
QString remindUnavailableText(); // the disabled check box's reason
QString undeliveredText();       // an address the mail server refused

// The page as data, as it opens.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

} // namespace students
