#include "records/groups/groupspagemodel.h"

#include <QVariantMap>

#include <cmath>

namespace {

QStringList optionTexts(const std::vector<groups::Option> &options)
{
    QStringList out;
    for (const groups::Option &o : options)
        out << o.text;
    return out;
}

int indexOf(const std::vector<groups::Option> &options, qint64 value)
{
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i].value == value)
            return int(i);
    }
    // A value that is not in the list falls back to entry 0, the "no teacher" choice, so a row
    // always has a valid selection.
    return 0;
}

} // namespace

GroupsPageModel::GroupsPageModel(QObject *parent)
    : PageModel(parent),
      m_groups(new RowsModel({"groupId", "name", "members", "tag", "tagBad", "teacherIndex",
                              "memberList", "topUpText", "panelOpen"}, this))
{
}

void GroupsPageModel::onDocumentChanged()
{
    m_view = groups::derive(document());
    // The teacher list may have become shorter: with 3 entries left, a stored index of 3 goes back
    // to 0, while 2 stays.
    if (m_newTeacherIndex >= int(m_view.newGroupTeachers.size()))
        setNewTeacherIndex(0);
    refill();
    emit viewChanged();
    emit panelChanged();
}

void GroupsPageModel::refill()
{
    std::vector<RowsModel::Row> rows;
    for (const groups::Row &r : m_view.rows) {
        QVariantList members;
        for (const groups::Member &m : r.memberList)
            members << QVariantMap{{QStringLiteral("studentId"), m.id}, {QStringLiteral("name"), m.name}};
        // The values follow the order of the role names given in the constructor; a new role has
        // to be put at the same place in both.
        rows.push_back({r.id, {r.id, r.name, r.members, r.tag, r.tagBad,
                               indexOf(m_view.rowTeachers, r.teacherId), members,
                               topUpText(r.id), r.id == m_openGroup}});
    }
    m_groups->setRows(std::move(rows));
}

QString GroupsPageModel::topUpText(qint64 groupId) const
{
    // Only edited groups have an entry; the others show the default amount.
    return m_topUp.value(groupId, json::numberToString(groups::kDefaultTopUp));
}

void GroupsPageModel::setNewName(const QString &name)
{
    if (name == m_newName)
        return;
    m_newName = name;
    emit newNameChanged();
}

void GroupsPageModel::setNewTeacherIndex(int index)
{
    if (index == m_newTeacherIndex)
        return;
    m_newTeacherIndex = index;
    emit newTeacherIndexChanged();
}

QStringList GroupsPageModel::newGroupTeachers() const { return optionTexts(m_view.newGroupTeachers); }
QStringList GroupsPageModel::rowTeachers() const { return optionTexts(m_view.rowTeachers); }

void GroupsPageModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    // Suggestions and the "nothing found" text are worked out on each read, so this signal is what
    // makes bindings ask for them again.
    emit panelChanged();
}

QVariantList GroupsPageModel::suggestions() const
{
    QVariantList out;
    if (m_openGroup == 0)
        return out;
    for (const groups::Member &m : groups::suggestions(document(), m_openGroup, m_search))
        out << QVariantMap{{QStringLiteral("studentId"), m.id}, {QStringLiteral("name"), m.name}};
    return out;
}

QString GroupsPageModel::nothingFound() const
{
    return m_openGroup == 0 ? QString() : groups::nothingFoundText(document(), m_openGroup, m_search);
}

void GroupsPageModel::createGroup()
{
    if (m_view.teacherRole || !canUpdate())
        return;
    // The index is clamped into the list, so -1 picks the first entry, whose value 0 means no
    // teacher.
    const qint64 teacher = m_view.newGroupTeachers.empty()
        ? 0 : m_view.newGroupTeachers.at(std::size_t(qBound(0, m_newTeacherIndex, int(m_view.newGroupTeachers.size()) - 1))).value;
    // A blank name gives no document and nothing is sent. The field is emptied in the callback,
    // not here, so the typed name remains while the save runs.
    if (std::optional<AccountDocument> next = groups::createGroup(document(), m_newName, teacher))
        update(std::move(*next), [this] { setNewName(QString()); });
}

void GroupsPageModel::deleteGroup(qint64 groupId)
{
    if (m_view.teacherRole)
        return;
    update(groups::deleteGroup(document(), groupId));
}

void GroupsPageModel::assignTeacher(qint64 groupId, int index)
{
    if (m_view.teacherRole || index < 0 || index >= int(m_view.rowTeachers.size()))
        return;
    if (std::optional<AccountDocument> next = groups::assignTeacher(document(), groupId, m_view.rowTeachers[std::size_t(index)].value))
        update(std::move(*next));
}

void GroupsPageModel::setTopUpText(qint64 groupId, const QString &text)
{
    // Both tests are needed: an unedited group already reads as the default, so typing exactly
    // that text still has to be stored once.
    if (topUpText(groupId) == text && m_topUp.contains(groupId))
        return;
    m_topUp.insert(groupId, text);
    refill();
}

void GroupsPageModel::topUp(qint64 groupId)
{
    const double amount = groups::parseAmount(topUpText(groupId));
    if (std::optional<AccountDocument> next = groups::topUp(document(), groupId, amount))
        update(std::move(*next));
}

void GroupsPageModel::togglePanel(qint64 groupId)
{
    // The open group's own id closes the panel; another id moves it there, as one panel at most is
    // open.
    m_openGroup = m_openGroup == groupId ? 0 : groupId;
    // Cleared directly instead of through setSearch, so that panelChanged goes out once, after the
    // rows show the new open state.
    m_search.clear();
    refill();
    emit panelChanged();
}

void GroupsPageModel::removeMember(qint64 groupId, qint64 studentId)
{
    if (std::optional<AccountDocument> next = groups::toggleMember(document(), groupId, studentId))
        update(std::move(*next));
}

void GroupsPageModel::addMember(qint64 studentId)
{
    // The group is not passed in: the open panel decides who gets the student, and with none open
    // nothing happens.
    if (m_openGroup == 0)
        return;
    if (std::optional<AccountDocument> next = groups::toggleMember(document(), m_openGroup, studentId))
        update(std::move(*next), [this] { setSearch(QString()); });
}
