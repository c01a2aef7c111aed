#pragma once
// The Journal page: the chosen student and the banner (page state only), that student's
// held lessons, counters and parent report from the current document, and the grade and
// topic changes.

#include "records/journal/journal.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/rowsmodel.h"

#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class JournalPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // 0 while none is chosen.
    Q_PROPERTY(qint64 studentId READ studentId WRITE setStudentId NOTIFY studentChanged)
    // "Выберите ученика", then every student by name; the index of the chosen one (-1
    // when the chosen student is gone).
    Q_PROPERTY(QStringList students READ students NOTIFY viewChanged)
    Q_PROPERTY(int studentIndex READ studentIndex WRITE setStudentIndex NOTIFY viewChanged)
    Q_PROPERTY(bool studentExists READ studentExists NOTIFY viewChanged)
    // The banner; "" when none.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // Three maps {value, label}.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY viewChanged)
    Q_PROPERTY(RowsModel *lessons READ lessons CONSTANT)
    Q_PROPERTY(bool noLessons READ noLessons NOTIFY viewChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(journal::Texts texts READ texts CONSTANT)
public:
    explicit JournalPageModel(QObject *parent = nullptr);

    qint64 studentId() const { return m_studentId; }
    void setStudentId(qint64 id);
    QStringList students() const { return m_view.choices; }
    int studentIndex() const;
    void setStudentIndex(int index);
    bool studentExists() const { return m_view.studentExists; }
    QString message() const { return m_message; }
    QVariantList cards() const { return m_cards; }
    RowsModel *lessons() const { return m_lessons; }
    bool noLessons() const { return m_view.entries.empty(); }
    QString emptyText() const { return journal::emptyListText(); }
    journal::Texts texts() const { return journal::texts; }

    // Star n of a lesson: its grade becomes n (1..5).
    Q_INVOKABLE void setGrade(qint64 lessonId, int n);
    // The topic field lost focus: its text is stored as typed, also unchanged or empty.
    Q_INVOKABLE void setTopic(qint64 lessonId, const QString &text);
    // "📋 Отчёт родителю": the report of the current UTC month to the clipboard; the
    // banner confirms, or shows the report itself when the clipboard refused it.
    Q_INVOKABLE void copyReport();

signals:
    void studentChanged();
    void viewChanged();
    void messageChanged();

protected:
    void onDocumentChanged() override { rederive(); }

private:
    void rederive();

    qint64 m_studentId = 0;
    QString m_message;
    journal::PageView m_view;
    QVariantList m_cards;
    RowsModel *m_lessons;
};
