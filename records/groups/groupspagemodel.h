#pragma once
// The Groups page: the group rows of the current document and the page's state (the new
// group's name and teacher, each group's top-up amount, the one open member panel and its
// search), and the actions that hand a new document to the session.

#include "records/groups/groups.h"
#include "records/groups/groupstexts.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/rowsmodel.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class GroupsPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY newNameChanged)
    // Index into `newGroupTeachers`.
    Q_PROPERTY(int newTeacherIndex READ newTeacherIndex WRITE setNewTeacherIndex NOTIFY newTeacherIndexChanged)
    Q_PROPERTY(QStringList newGroupTeachers READ newGroupTeachers NOTIFY viewChanged)
    Q_PROPERTY(QStringList rowTeachers READ rowTeachers NOTIFY viewChanged)
    Q_PROPERTY(bool teacherRole READ teacherRole NOTIFY viewChanged)
    Q_PROPERTY(bool noGroups READ noGroups NOTIFY viewChanged)
    Q_PROPERTY(RowsModel *groups READ groups CONSTANT)
    // The open member panel (0: none), its search and what the search offers.
    Q_PROPERTY(qint64 openGroup READ openGroup NOTIFY panelChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY panelChanged)
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY panelChanged)
    Q_PROPERTY(QString nothingFound READ nothingFound NOTIFY panelChanged)
    Q_PROPERTY(groups::Texts texts READ texts CONSTANT)
public:
    explicit GroupsPageModel(QObject *parent = nullptr);
    groups::Texts texts() const { return groups::texts; }

    QString newName() const { return m_newName; }
    void setNewName(const QString &name);
    int newTeacherIndex() const { return m_newTeacherIndex; }
    void setNewTeacherIndex(int index);
    QStringList newGroupTeachers() const;
    QStringList rowTeachers() const;
    bool teacherRole() const { return m_view.teacherRole; }
    bool noGroups() const { return m_view.rows.empty(); }
    RowsModel *groups() const { return m_groups; }

    qint64 openGroup() const { return m_openGroup; }
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    QVariantList suggestions() const;
    QString nothingFound() const;

    // "Создать группу": the name field empties once the save has ended.
    Q_INVOKABLE void createGroup();
    Q_INVOKABLE void deleteGroup(qint64 groupId);
    // `index` into `rowTeachers`.
    Q_INVOKABLE void assignTeacher(qint64 groupId, int index);
    Q_INVOKABLE void setTopUpText(qint64 groupId, const QString &text);
    Q_INVOKABLE void topUp(qint64 groupId);
    // "Состав" / "Готово".
    Q_INVOKABLE void togglePanel(qint64 groupId);
    // The "×" of a member tag.
    Q_INVOKABLE void removeMember(qint64 groupId, qint64 studentId);
    // A suggestion: the search empties once the save has ended.
    Q_INVOKABLE void addMember(qint64 studentId);

signals:
    void newNameChanged();
    void newTeacherIndexChanged();
    void viewChanged();
    void panelChanged();

protected:
    void onDocumentChanged() override;

private:
    void refill();
    QString topUpText(qint64 groupId) const;

    groups::PageView m_view;
    RowsModel *m_groups;
    QString m_newName;
    int m_newTeacherIndex = 0;
    QHash<qint64, QString> m_topUp;
    qint64 m_openGroup = 0;
    QString m_search;
};
