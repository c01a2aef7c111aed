/*
 * Turns the account document into what the Students page shows, and builds the next document or
 * editor copy for an edit. StudentsIndex does the work that depends on the document alone: it
 * reads records into cards, search texts, balances and one ready order per sort key, taking over
 * from a previous index what still shares storage with it. derive then walks one of those orders,
 * filters it by query and tag, and returns a PageView holding card positions rather than cards.
 * The builders leave their argument as it was and return the changed value.
 */
#include "records/students/students.h"

#include "service/document/keptresults.h"

#include "shell/kit/numbers.h"

#include "service/json/value.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace students {

QString sortKeyId(SortKey key)
{
    switch (key) {
    case SortKey::Name: return QStringLiteral("name");
    case SortKey::Balance: return QStringLiteral("balance");
    case SortKey::Lessons: return QStringLiteral("lessons");
    }
    return {};
}

SortKey sortKeyFromId(QStringView id)
{
    if (id == u"balance")
        return SortKey::Balance;
    if (id == u"lessons")
        return SortKey::Lessons;
    return SortKey::Name;
}

QHash<qint64, int> lessonCounts(const AccountDocument &doc)
{
    QHash<qint64, int> counts;
    for (const json::Value &lesson : doc.list(RecordList::Lessons)) {
        // A student_id that is missing or reads as 0 falls out here, so the hash holds no entry
        // for id 0.
        const qint64 id = lesson["student_id"].toInt(0);
        if (id != 0)
            ++counts[id];
    }
    return counts;
}

namespace {

// Compares raw code units, ignoring locale and case: "Я" (U+042F) comes before "а" (U+0430), and
// "ё" (U+0451) comes after "я" (U+044F). The name order uses Russian collation instead, so the two
// orders are not interchangeable.
bool utf16Less(const QString &a, const QString &b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(),
                                        b.utf16() + b.size());
}

QStringList sortedTags(const std::vector<Student> &list)
{
    // The set only answers whether a tag was seen; the list collects each tag once for sorting.
    QSet<QString> seen;
    QStringList tags;
    for (const Student &s : list) {
        for (const QString &t : s.tags) {
            if (!seen.contains(t)) {
                seen.insert(t);
                tags.push_back(t);
            }
        }
    }
    std::sort(tags.begin(), tags.end(), utf16Less);
    return tags;
}

} // namespace

QStringList tagList(const AccountDocument &doc) { return sortedTags(doc.students()); }

// Has to lower the case just as searchText does, because matches compares the two as plain
// substrings. Spaces inside the query stay.
QString normalizedQuery(const QString &search) { return search.toLower().trimmed(); }

QString searchText(const Student &s)
{
    // The spaces keep the end of one field from running into the start of the next. The balance
    // goes in unformatted, without the grouping that balanceText may add, so it is found by its
    // plain digits.
    const QString joined = s.name + u' ' + s.note + u' ' + s.link.value_or(QString()) + u' '
        + s.tags.join(u' ') + u' ' + json::numberToString(s.balance);
    return joined.toLower();
}

BalanceState balanceState(double balance, int lessonCount)
{
    // Debt is tested first, so a negative balance is Debt even with no lessons. With lessons, 0
    // and 2 give Low and 2.5 gives None; with no lessons, 0 gives None.
    if (balance < 0)
        return BalanceState::Debt;
    if (balance <= 2 && lessonCount > 0)
        return BalanceState::Low;
    return BalanceState::None;
}

QString balanceStateName(BalanceState state)
{
    switch (state) {
    case BalanceState::Debt: return QStringLiteral("debt");
    case BalanceState::Low: return QStringLiteral("low");
    case BalanceState::None: break;
    }
    return {};
}

QString avatarLetter(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // A letter outside the basic plane is one character in two code units.
    const qsizetype n = name.size() > 1 && name[0].isHighSurrogate() && name[1].isLowSurrogate() ? 2 : 1;
    return name.left(n).toUpper();
}

QString noteExcerpt(const QString &note)
{
    constexpr qsizetype kMax = 40;
    return note.size() > kMax ? note.left(kMax) + u'…' : note;
}

QString lessonsText(int lessonCount)
{
    return lessonCount > 0 ? QStringLiteral("📚 %1 ур.").arg(lessonCount) : QString();
}

QString balanceText(double balance)
{
    return shownNumber(balance);
}

QString editorTitle(const json::Value &storedRecord)
{
    // Goes by the stored name, not by whether the record was just created: an older student whose
    // name is still empty also gets the "new" title.
    return record::text(storedRecord["name"]).isEmpty() ? QStringLiteral("Новый ученик")
                                                          : QStringLiteral("Ученик");
}

QString noNameText() { return QStringLiteral("без имени"); }
QString deleteQuestion() { return QStringLiteral("Удалить ученика и все его уроки?"); }

// ---- index and page view --------------------------------------------------------------

StudentsIndex::StudentsIndex(const AccountDocument &doc, const StudentsIndex *previous)
    : m_students(doc.member(u"students")), m_lessons(doc.member(u"lessons"))
{
    // Counting walks every lesson record; a change of a student leaves them as they were.
    if (previous && m_lessons.sharesStorageWith(previous->m_lessons))
        m_lessonCounts = previous->m_lessonCounts;
    else
        m_lessonCounts = students::lessonCounts(doc);

    // Position i in this list is the position in m_cards, m_haystacks, m_keys and m_balances
    // alike, and the orders and PageView::visible refer to it. The loop below has to fill all four
    // in step.
    const json::Array &records = doc.list(RecordList::Students);
    const std::size_t n = records.size();
    m_cards.resize(n);
    m_haystacks.resize(n);
    m_keys.reserve(n);
    m_balances.resize(n);
    // Records in chunks shared with the previous list are the same records: what they
    // give is taken over, and only the others are read (one record after an edit).
    std::vector<int> from(n, -1);
    // from[i] is the position the same record had in the previous index, or -1 when it must be
    // read. A run with fromA 10, fromB 9 and count 3, as after a deletion further up, sets from[9]
    // to from[11] to 10, 11 and 12.
    if (previous && previous->m_students.isArray() && m_students.isArray()) {
        for (const json::Array::Run &run : json::Array::sharedRuns(previous->m_students.toArray(), records))
            for (std::size_t k = 0; k < run.count; ++k)
                from[run.fromB + k] = int(run.fromA + k);
    }
    QCollator collator{QLocale(QStringLiteral("ru"))};
    QSet<QString> seen;
    for (std::size_t i = 0; i < n; ++i) {
        Card &c = m_cards[i];
        if (from[i] >= 0) {
            const std::size_t at = std::size_t(from[i]);
            c = previous->m_cards[at];
            m_haystacks[i] = previous->m_haystacks[at];
            // A QCollatorSortKey has no default constructor, so the keys are pushed rather than
            // assigned. Both branches must push exactly one, or m_keys[i] stops belonging to
            // m_cards[i].
            m_keys.push_back(previous->m_keys[at]);
            m_balances[i] = previous->m_balances[at];
        } else {
            const Student s = Student::read(records[i]);
            c.id = s.id;
            c.name = s.name;
            c.avatar = avatarLetter(s.name);
            c.tags = s.tags;
            c.note = noteExcerpt(s.note);
            c.balance = balanceText(s.balance);
            // No real count is -1, so the comparison below is sure to fail for a newly read card
            // and its lessons text gets made.
            c.lessonCount = -1;
            m_haystacks[i] = searchText(s);
            m_keys.push_back(collator.sortKey(s.name));
            m_balances[i] = s.balance;
        }
        // The lesson count comes from other records, so it is looked up even for a card taken
        // over. A student absent from the hash gets 0.
        const int count = m_lessonCounts.value(c.id);
        if (count != c.lessonCount) {
            c.lessonCount = count;
            c.lessons = lessonsText(count);
        }
        // Worked out again for every card, because the state can change while the student's record
        // does not: at balance 1, a first lesson turns None into Low.
        c.state = balanceState(m_balances[i], count);
        // Tags are gathered from all cards, taken over or not, so a tag whose last holder lost it
        // drops out of the list.
        for (const QString &t : c.tags) {
            if (!seen.contains(t)) {
                seen.insert(t);
                m_tags.push_back(t);
            }
        }
    }
    std::sort(m_tags.begin(), m_tags.end(), utf16Less);

    // Each order starts from document order, and the stable sorts keep it among equals. Sorting
    // one order from the result of another would let the earlier key decide ties.
    std::vector<int> base(n);
    for (std::size_t i = 0; i < n; ++i)
        base[i] = int(i);

    // Comparing collation keys is cheap; making them is what was saved above.
    auto &byName = m_orders[int(SortKey::Name)];
    byName = base;
    std::stable_sort(byName.begin(), byName.end(), [&](int a, int b) {
        return m_keys[std::size_t(a)].compare(m_keys[std::size_t(b)]) < 0;
    });

    auto &byBalance = m_orders[int(SortKey::Balance)];
    byBalance = base;
    // Highest balance first, so debts come at the end.
    std::stable_sort(byBalance.begin(), byBalance.end(), [&](int a, int b) {
        return m_balances[std::size_t(a)] > m_balances[std::size_t(b)];
    });

    auto &byLessons = m_orders[int(SortKey::Lessons)];
    byLessons = base;
    std::stable_sort(byLessons.begin(), byLessons.end(), [&](int a, int b) {
        return m_cards[std::size_t(a)].lessonCount > m_cards[std::size_t(b)].lessonCount;
    });
}

std::shared_ptr<const StudentsIndex> StudentsIndex::of(const AccountDocument &doc)
{
    // The page lives on the interface's thread, and so does this.
    static std::shared_ptr<const StudentsIndex> last;
    // The static initialiser registers the callback once, however often of() is called; the comma
    // expression only supplies a value to initialise with.
    static const bool registered = (kept::onForget([] { last.reset(); }), true);
    Q_UNUSED(registered);
    // The old index lends its parts while the new one is built. It stays alive throughout, since
    // last is assigned only after the constructor has finished.
    if (!last || !last->isCurrentFor(doc))
        last = std::make_shared<const StudentsIndex>(doc, last.get());
    return last;
}

bool StudentsIndex::isCurrentFor(const AccountDocument &doc) const
{
    const json::Value &s = doc.member(u"students");
    const json::Value &l = doc.member(u"lessons");
    // Two empty lists of the same type count as the same even without shared storage, which spares
    // a rebuild when there is nothing to index. An empty array against a missing member differs in
    // type and does cause one.
    auto same = [](const json::Value &a, const json::Value &b) {
        return a.sharesStorageWith(b) || (a.size() == 0 && b.size() == 0 && a.type() == b.type());
    };
    return same(s, m_students) && same(l, m_lessons);
}

// The query must already have gone through normalizedQuery; an upper-case letter in it would find
// nothing in the lowered texts. The tag has to equal one of the card's tags exactly, and both
// conditions must hold.
bool StudentsIndex::matches(int i, const QString &query, const std::optional<QString> &tag) const
{
    const Card &c = m_cards[std::size_t(i)];
    if (tag && !c.tags.contains(*tag))
        return false;
    return query.isEmpty() || m_haystacks[std::size_t(i)].contains(query);
}

PageView derive(std::shared_ptr<const StudentsIndex> index, const PageState &state)
{
    PageView view;
    const QString query = normalizedQuery(state.search);
    // Filtering in the order's own sequence leaves the result sorted, so a new search or tag costs
    // one pass and no sort.
    for (int i : index->order(state.sort)) {
        if (index->matches(i, query, state.tag))
            view.visible.push_back(i);
    }
    view.total = index->size();
    view.tags = index->tags();
    // Moved last, because the lines above still read through index.
    view.index = std::move(index);
    return view;
}

PageView derivePage(const AccountDocument &doc, const PageState &state)
{
    // Builds an index of its own and leaves the one kept by StudentsIndex::of untouched.
    return derive(std::make_shared<const StudentsIndex>(doc), state);
}

// ---- builders -------------------------------------------------------------------------

Created createStudent(const AccountDocument &doc)
{
    const IdAllocation ids = doc.allocateIds(1);
    const json::Value blank(json::Members{
        {QStringLiteral("id"), json::Value(ids.first)},
        {QStringLiteral("name"), json::Value(QString())},
        {QStringLiteral("tags"), json::Value::array()},
        {QStringLiteral("note"), json::Value(QString())},
        {QStringLiteral("balance"), json::Value(0)},
    });
    // Appends to ids.document, not to doc: the allocation's advanced id counter lives in that
    // document, and starting from doc would lose it.
    return {ids.document.appendRecord(RecordList::Students, blank), ids.first};
}

AccountDocument deleteStudent(const AccountDocument &doc, qint64 id)
{
    return doc.removeRecord(RecordList::Students, id)
        .removeRecords(RecordList::Lessons, [id](const json::Value &lesson) {
            // The type is checked first so that a missing or non-number student_id, which would
            // read as 0, is not taken for a match.
            return lesson["student_id"].isNumber() && lesson["student_id"].toInt(0) == id;
        });
}

json::Value addTag(const json::Value &copy, const QString &text)
{
    const QString tag = text.trimmed();
    const json::Value &tags = copy["tags"];
    if (tag.isEmpty())
        return copy;
    // Only string entries are compared, and case counts: "Math" can be added beside "math".
    for (const json::Value &t : tags.toArray()) {
        if (t.isString() && t.toString() == tag)
            return copy;
    }
    // When tags is missing or not an array, a new array holding just this tag takes its place.
    return copy.with(QStringLiteral("tags"), tags.isArray() ? tags.appended(json::Value(tag))
                                                            : json::Value(json::Array{json::Value(tag)}));
}

json::Value removeTag(const json::Value &copy, const QString &tag)
{
    json::Array kept;
    // Entries that are not strings are kept. The field is written back even when nothing matched,
    // so a copy without tags gains an empty array.
    for (const json::Value &t : copy["tags"].toArray()) {
        if (!(t.isString() && t.toString() == tag))
            kept.push_back(t);
    }
    return copy.with(QStringLiteral("tags"), json::Value(std::move(kept)));
}

bool plausibleEmail(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    const qsizetype at = t.indexOf(QLatin1Char('@'));
    if (at <= 0 || at != t.lastIndexOf(QLatin1Char('@')) || t.size() > 254)
        return false;
    const QString domain = t.mid(at + 1);
    const qsizetype dot = domain.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == domain.size() - 1 || domain.contains(QLatin1String("..")))
        return false;
    for (const QChar c : t)
        if (c.isSpace() || c.category() == QChar::Other_Control || QStringView(u"<>,;\"\\()[]").contains(c))
            return false;
    return true;
}

QString emailError() { return QStringLiteral("Проверьте адрес почты"); }
QString remindUnavailableText() { return QStringLiteral("Напоминания по почте отправляет сервер студии с настроенной почтой"); }
QString undeliveredText() { return QStringLiteral("Письмо ученику не доставлено"); }

} // namespace students
