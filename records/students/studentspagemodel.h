#pragma once
// The Students page: its state (search, sort, tag filter, the open editor and the import
// dialog), the cards derived from the current document for that state, and the actions
// that hand a new document to the session. A fresh model is made each time the page opens.

#include "records/students/students.h"
#include "records/students/studentstexts.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/recordeditor.h"
#include "shell/kit/rowsmodel.h"

#include <QString>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class StudentsPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // Page state.
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QString sortKey READ sortKey WRITE setSortKey NOTIFY sortKeyChanged)
    Q_PROPERTY(QString tagFilter READ tagFilter NOTIFY tagFilterChanged)
    Q_PROPERTY(bool tagFilterSet READ tagFilterSet NOTIFY tagFilterChanged)
    Q_PROPERTY(bool importShown READ importShown NOTIFY importShownChanged)
    // Derived.
    Q_PROPERTY(LazyRowsModel *cards READ cards CONSTANT)
    Q_PROPERTY(int total READ total NOTIFY viewChanged)
    Q_PROPERTY(QStringList tags READ tags NOTIFY viewChanged)
    Q_PROPERTY(bool noStudents READ noStudents NOTIFY viewChanged)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY viewChanged)
    // The editor: open for a student of the document, editing a copy of the record.
    Q_PROPERTY(RecordEditor *editor READ editor CONSTANT)
    Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorOpenChanged)
    Q_PROPERTY(qint64 editorId READ editorId NOTIFY editorOpenChanged)
    Q_PROPERTY(QString editorTitle READ editorTitle NOTIFY editorOpenChanged)
    Q_PROPERTY(QString editorBalanceText READ editorBalanceText NOTIFY editorOpenChanged)
    Q_PROPERTY(QString editorName READ editorName WRITE setEditorName NOTIFY editorChanged)
    Q_PROPERTY(QString editorNote READ editorNote WRITE setEditorNote NOTIFY editorChanged)
    Q_PROPERTY(QString editorLink READ editorLink WRITE setEditorLink NOTIFY editorChanged)
    Q_PROPERTY(double editorBalance READ editorBalance NOTIFY editorChanged)
    Q_PROPERTY(QStringList editorTags READ editorTags NOTIFY editorChanged)
    Q_PROPERTY(QString tagDraft READ tagDraft WRITE setTagDraft NOTIFY tagDraftChanged)
    // The owner gives a student a teacher: "Без преподавателя", then the studio's teachers.
    // Shown only to the owner of a studio that has teachers.
    Q_PROPERTY(bool teacherChoice READ teacherChoice NOTIFY editorOpenChanged)
    Q_PROPERTY(QStringList editorTeachers READ editorTeachers NOTIFY editorOpenChanged)
    Q_PROPERTY(int editorTeacherIndex READ editorTeacherIndex NOTIFY editorChanged)
    // "🔗 Кабинет" and "Отозвать ссылку": the owner's only.
    Q_PROPERTY(bool linkOffered READ linkOffered NOTIFY editorOpenChanged)
    // Contacts: "Телефон", "Email", "Email родителя" and "Напоминать о занятиях по почте",
    // which only a service that mails reminders (its "reminders" feature) makes work.
    Q_PROPERTY(QString editorPhone READ editorPhone WRITE setEditorPhone NOTIFY editorChanged)
    Q_PROPERTY(QString editorEmail READ editorEmail WRITE setEditorEmail NOTIFY editorChanged)
    Q_PROPERTY(QString editorParentEmail READ editorParentEmail WRITE setEditorParentEmail NOTIFY editorChanged)
    Q_PROPERTY(bool editorRemind READ editorRemind WRITE setEditorRemind NOTIFY editorChanged)
    Q_PROPERTY(QString editorEmailError READ editorEmailError NOTIFY editorChanged)
    Q_PROPERTY(QString editorParentEmailError READ editorParentEmailError NOTIFY editorChanged)
    Q_PROPERTY(bool remindAvailable READ remindAvailable NOTIFY editorOpenChanged)
    Q_PROPERTY(QString remindReason READ remindReason NOTIFY editorOpenChanged)
    // The mail server refused the address the student (or the parent) still has.
    Q_PROPERTY(QString editorEmailUndelivered READ editorEmailUndelivered NOTIFY undeliveredChanged)
    Q_PROPERTY(QString editorParentEmailUndelivered READ editorParentEmailUndelivered NOTIFY undeliveredChanged)
    Q_PROPERTY(students::Texts texts READ texts CONSTANT)
public:
    explicit StudentsPageModel(QObject *parent = nullptr);
    students::Texts texts() const { return students::texts; }
    ~StudentsPageModel() override;

    QString search() const { return m_state.search; }
    void setSearch(const QString &search);
    QString sortKey() const { return students::sortKeyId(m_state.sort); }
    void setSortKey(const QString &key);
    QString tagFilter() const { return m_state.tag.value_or(QString()); }
    bool tagFilterSet() const { return m_state.tag.has_value(); }
    // A tag chip: that tag becomes the filter (pressing it again keeps it).
    Q_INVOKABLE void setTagFilter(const QString &tag);
    // "Все".
    Q_INVOKABLE void clearTagFilter();

    LazyRowsModel *cards() const { return m_cards; }
    int total() const { return m_view.total; }
    QStringList tags() const { return m_view.tags; }
    bool noStudents() const { return m_view.noStudents(); }
    bool nothingFound() const { return m_view.count() == 0; }

    // "+ Новый ученик" / "+ Добавить ученика": a blank student is written, then edited.
    Q_INVOKABLE void createStudent();
    Q_INVOKABLE void openEditor(qint64 id);

    RecordEditor *editor() const { return m_editor; }
    bool teacherChoice() const;
    QStringList editorTeachers() const;
    int editorTeacherIndex() const;
    Q_INVOKABLE void setEditorTeacher(int index);
    bool editorOpen() const { return m_editor->isOpen(); }
    qint64 editorId() const { return m_editor->recordId(); }
    QString editorTitle() const;
    QString editorBalanceText() const;
    QString editorName() const;
    void setEditorName(const QString &name);
    QString editorNote() const;
    void setEditorNote(const QString &note);
    QString editorLink() const;
    void setEditorLink(const QString &link);
    double editorBalance() const;
    // The balance field's text: its numeric value, 0 when empty or not a number.
    Q_INVOKABLE void setEditorBalanceText(const QString &text);
    QStringList editorTags() const;
    QString tagDraft() const { return m_tagDraft; }
    void setTagDraft(const QString &text);
    // Enter or "+": the draft becomes a tag of the copy; the draft is emptied in any case.
    Q_INVOKABLE void addEditorTag();
    Q_INVOKABLE void removeEditorTag(const QString &tag);

    bool linkOffered() const { return editorOpen() && !document().isTeacher(); }
    // "🔗 Кабинет": the student's secret link, made or shown again, to the clipboard.
    Q_INVOKABLE void shareLink();
    // "Отозвать ссылку", after the user's consent.
    Q_INVOKABLE void revokeLink();

    QString editorPhone() const;
    void setEditorPhone(const QString &phone);
    QString editorEmail() const;
    void setEditorEmail(const QString &email);
    QString editorParentEmail() const;
    void setEditorParentEmail(const QString &email);
    bool editorRemind() const;
    void setEditorRemind(bool on);
    QString editorEmailError() const;
    QString editorParentEmailError() const;
    bool remindAvailable() const;
    QString remindReason() const;
    QString editorEmailUndelivered() const;
    QString editorParentEmailUndelivered() const;

    // "Сохранить": the fields changed in the editor land on the record as it is now;
    // an address that is no address keeps the editor open with its field marked.
    Q_INVOKABLE void saveEditor();
    // "Отмена" and the backdrop.
    Q_INVOKABLE void closeEditor();
    // "Удалить", after the user's consent.
    Q_INVOKABLE void deleteEditorStudent();

    bool importShown() const { return m_importShown; }
    Q_INVOKABLE void openImport();
    Q_INVOKABLE void closeImport();

signals:
    void searchChanged();
    void sortKeyChanged();
    void tagFilterChanged();
    void importShownChanged();
    void viewChanged();
    void editorOpenChanged();
    void editorChanged();
    void tagDraftChanged();
    void undeliveredChanged();

protected:
    void onDocumentChanged() override { rederive(); }

private:
    void rederive();

    students::PageState m_state;
    std::shared_ptr<const students::StudentsIndex> m_index;
    students::PageView m_view;
    LazyRowsModel *m_cards;
    RecordEditor *m_editor;
    void fetchUndelivered();
    QString m_tagDraft;
    // (student id, "student" or "parent") the service says were refused.
    QSet<QPair<qint64, QString>> m_undelivered;
    bool m_importShown = false;
};
