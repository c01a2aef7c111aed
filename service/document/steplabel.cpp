/*
 * Words the difference between two account documents as the label of one step, and builds the undo
 * and redo captions from such a text. describe() runs a Describer, which first collects the
 * changes of each record list through listChange(). The label comes from the strongest change
 * found: a removal, then an addition, then a lesson marked done or cancelled, then an edit. When
 * no list changed, otherMembers() compares the remaining members of the root, and nullopt means
 * there is nothing to name.
 */
#include "service/document/steplabel.h"

#include "service/document/recordchanges.h"
#include "service/document/records.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace steps {
namespace {

using json::Value;

// One list's difference, with a record in one group at most. The order inside a group comes from
// hash maps and means nothing, so the code below names a record only when its group holds just
// that one.
struct ListChange {
    RecordList list = RecordList::Students;
    std::vector<Value> added, removed;
    std::vector<std::pair<Value, Value>> edited;   // before, after
    bool any() const { return !added.empty() || !removed.empty() || !edited.empty(); }
};

ListChange listChange(RecordList list, const json::Array &before, const json::Array &after)
{
    ListChange c;
    c.list = list;
    // A list still on the same storage at the same size is taken as untouched, without looking at
    // its records.
    if (before.storage() == after.storage() && before.size() == after.size())
        return c;
    const merge::Side s = merge::changes(before, after);
    // Ids noted on both sides are compared by content: a record that merely moved, or was rebuilt
    // with equal members, is no edit.
    for (const auto &[id, at] : s.inSide) {
        if (const auto b = s.inBase.find(id); b == s.inBase.end())
            c.added.push_back(after[at]);
        else if (!(before[b->second] == after[at]))
            c.edited.push_back({before[b->second], after[at]});
    }
    for (const auto &[id, at] : s.inBase)
        if (!s.inSide.count(id))
            c.removed.push_back(before[at]);
    // Without a usable id there is nothing to pair a record by, so these count as added.
    for (std::size_t at : s.looseSide)
        c.added.push_back(after[at]);
    return c;
}

// The genitive noun of the pair's text, singular and plural.
QString noun(RecordList list, bool many)
{
    switch (list) {
    case RecordList::Students: return many ? QStringLiteral("учеников") : QStringLiteral("ученика");
    case RecordList::Lessons: return many ? QStringLiteral("уроков") : QStringLiteral("урока");
    case RecordList::Rooms: return many ? QStringLiteral("кабинетов") : QStringLiteral("кабинета");
    case RecordList::Groups: return many ? QStringLiteral("групп") : QStringLiteral("группы");
    case RecordList::Leads: return many ? QStringLiteral("лидов") : QStringLiteral("лида");
    case RecordList::Transactions: return many ? QStringLiteral("операций") : QStringLiteral("операции");
    }
    return {};
}

class Describer {
public:
    Describer(const AccountDocument &before, const AccountDocument &after)
        : m_before(before), m_after(after), m_names(before, after)
    {
    }

    std::optional<Label> run()
    {
        std::vector<ListChange> lists;
        for (RecordList list : merge::kLists)
            if (ListChange c = listChange(list, m_before.list(list), m_after.list(list)); c.any())
                lists.push_back(std::move(c));
        if (lists.empty())
            return otherMembers();

        // What owns other records names the step: a student's removal takes their lessons
        // along, a room's clears it from lessons.
        static constexpr RecordList owners[] = {RecordList::Students, RecordList::Groups, RecordList::Rooms,
                                                RecordList::Leads, RecordList::Transactions, RecordList::Lessons};
        // Tries the lists in the order of `owners` and returns the first that passes the test. The
        // pointer leads into `lists`, which must not change while it is in use.
        const auto find = [&](auto has) -> const ListChange * {
            for (RecordList list : owners)
                for (const ListChange &c : lists)
                    if (c.list == list && has(c))
                        return &c;
            return nullptr;
        };
        // Removing a student with five lessons leaves one removed student and five removed
        // lessons. Students stand first in `owners`, so the label names the student and not the
        // five lessons.
        if (const ListChange *c = find([](const ListChange &c) { return !c.removed.empty(); }))
            return removal(*c);
        if (const ListChange *c = find([](const ListChange &c) { return !c.added.empty(); }))
            return addition(*c);
        // A lesson held debits a package: the lesson names the step.
        if (const ListChange *c = find([](const ListChange &c) { return c.list == RecordList::Lessons; }))
            if (auto held = statusMark(*c))
                return held;
        // Additions and removals are ruled out by now, so each entry here holds at least one edit.
        // front() follows the order of kLists, not `owners`, which puts students before lessons.
        return edit(lists.front(), lists.size() > 1);
    }

private:
    QString title(RecordList list, const Value &r) const
    {
        // The title brings its own leading space, so a record without one leaves neither a
        // trailing space nor empty quotes in the label.
        const QString t = m_names.title(list, r);
        return t.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(t);
    }

    Label removal(const ListChange &c) const
    {
        if (c.removed.size() > 1)
            return {QStringLiteral("удаление %1 (%2)").arg(noun(c.list, true)).arg(c.removed.size()),
                    QStringLiteral("Удалено: %1").arg(c.removed.size())};
        const Value &r = c.removed.front();
        const QString name = m_names.title(c.list, r);
        // The two-argument arg() fills both places in one pass, so a name that itself contains
        // "%2" is not expanded again. Chained calls would replace it.
        return {QStringLiteral("удаление %1%2").arg(noun(c.list, false), title(c.list, r)),
                QStringLiteral("Удалено: %1").arg(c.list == RecordList::Lessons ? QStringLiteral("урок «%1»").arg(name) : name)};
    }

    Label addition(const ListChange &c) const
    {
        // A new student starts without a name; named ones at once come from the import.
        if (c.list == RecordList::Students
            && std::all_of(c.added.begin(), c.added.end(), [](const Value &r) { return !record::text(r[u"name"]).isEmpty(); }))
            return {QStringLiteral("импорт учеников (%1)").arg(c.added.size()),
                    QStringLiteral("Импортировано учеников: %1").arg(c.added.size())};
        // For students this is reached when at least one of them has no name.
        if (c.added.size() > 1)
            return {QStringLiteral("добавление %1 (%2)").arg(noun(c.list, true)).arg(c.added.size()), {}};
        return {QStringLiteral("добавление %1%2").arg(noun(c.list, false), title(c.list, c.added.front())), {}};
    }

    std::optional<Label> statusMark(const ListChange &c) const
    {
        // Edits in other lists, such as the debited balance, do not matter here. Several lessons
        // edited at once are left to edit().
        if (c.edited.size() != 1 || !c.added.empty() || !c.removed.empty())
            return std::nullopt;
        const auto &[b, a] = c.edited.front();
        const QString was = record::text(b[u"status"]), now = record::text(a[u"status"]);
        if (was == now)
            return std::nullopt;
        if (now == u"done")
            return Label{QStringLiteral("отметка урока%1 проведённым").arg(title(c.list, a)),
                         QStringLiteral("Урок отмечен проведённым")};
        if (now == u"cancelled")
            return Label{QStringLiteral("отметка урока%1 отменённым").arg(title(c.list, a)),
                         QStringLiteral("Урок отмечен отменённым")};
        // Any other new status, such as a return to "scheduled", gets the plain edit label.
        return std::nullopt;
    }

    Label edit(const ListChange &c, bool more) const
    {
        // `more` keeps a balance given back from reading as a top-up: a lesson returned to
        // "scheduled" together with a balance going from 3 to 4 edits two lists, so it is labelled
        // as a change of the student.
        if (c.edited.size() == 1 && !more) {
            const auto &[b, a] = c.edited.front();
            if (c.list == RecordList::Groups && onlyBalanceRose(b, a))
                return {QStringLiteral("пополнение группы%1").arg(title(c.list, a)),
                        QStringLiteral("Пакет группы пополнен: %1").arg(m_names.title(c.list, a))};
            if (c.list == RecordList::Students && onlyBalanceRose(b, a))
                return {QStringLiteral("пополнение пакета ученика%1").arg(title(c.list, a)), {}};
            return {QStringLiteral("изменение %1%2").arg(noun(c.list, false), title(c.list, a)), {}};
        }
        if (c.edited.size() == 1)
            return {QStringLiteral("изменение %1%2").arg(noun(c.list, false), title(c.list, c.edited.front().second)), {}};
        return {QStringLiteral("изменение %1 (%2)").arg(noun(c.list, true)).arg(c.edited.size()), {}};
    }

    static bool onlyBalanceRose(const Value &b, const Value &a)
    {
        // The rest of the record must be equal: 4 -> 8 alone counts, but 4 -> 8 with a new name
        // does not, nor does 8 -> 4. A missing balance reads as 0, so the first package counts
        // too.
        return b.without(u"balance") == a.without(u"balance") && a[u"balance"].toDouble(0) > b[u"balance"].toDouble(0);
    }

    std::optional<Label> otherMembers() const
    {
        bool any = false;
        const auto look = [&](const Value &x, const Value &y) {
            for (const json::Member &f : x.toObject()) {
                // The service's own members are not part of the user's step, and the record lists
                // have already been found unchanged.
                if (merge::serviceMember(f.first) || merge::recordList(f.first))
                    continue;
                const Value *other = y.find(f.first);
                if (!other || !(*other == f.second))
                    any = true;
            }
        };
        // Both directions are needed: the first pass finds members that changed or went away, the
        // second those that are new in `after`.
        look(m_before.root(), m_after.root());
        look(m_after.root(), m_before.root());
        if (!any)
            return std::nullopt;
        return Label{QStringLiteral("изменение настроек"), {}};
    }

    // Both documents are held by reference and must outlive the Describer. m_names looks in
    // `before` first, so a lesson's title carries the student's name from before the step, even
    // when the step removed that student.
    const AccountDocument &m_before, &m_after;
    merge::Names m_names;
};

} // namespace

std::optional<Label> describe(const AccountDocument &before, const AccountDocument &after)
{
    return Describer(before, after).run();
}

QString undoText(const QString &text)
{
    // An empty text gives the bare verb, without the colon.
    return text.isEmpty() ? QStringLiteral("Отменить") : QStringLiteral("Отменить: ") + text;
}

QString redoText(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("Повторить") : QStringLiteral("Повторить: ") + text;
}

} // namespace steps
