#pragma once
// The Schedule page: the add form's state and choices, the conflict banner, every lesson of
// the current document as a lazy list, the homework being edited, and the actions that
// hand a new document to the session.

#include "records/schedule/schedule.h"
#include "records/schedule/scheduletexts.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/rowsmodel.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace schedule {
using ListSource = TableSource<Row, Listing>;
// The roles of a lesson row.
QList<QByteArray> rowRoleNames();
// The rows of `doc` for the lesson list, reusing the order of `previous` where it holds.
std::shared_ptr<const ListSource> listSource(const AccountDocument &doc, const ListSource *previous);
} // namespace schedule

class SchedulePageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // The selectors' entries: maps of `text` and `section` (a title, not a choice).
    Q_PROPERTY(QVariantList whoOptions READ whoOptions NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList roomOptions READ roomOptions NOTIFY choicesChanged)
    // The form; number fields as typed (an emptied field counts as 0).
    Q_PROPERTY(int whoIndex READ whoIndex WRITE setWhoIndex NOTIFY formChanged)
    Q_PROPERTY(int roomIndex READ roomIndex WRITE setRoomIndex NOTIFY formChanged)
    // The date as typed ("31.01.2027" or "2027-01-31"); the add reads it as a date.
    Q_PROPERTY(QString date READ date WRITE setDate NOTIFY formChanged)
    // What is wrong with the typed date, under the field: "" while nothing is.
    Q_PROPERTY(QString dateError READ dateError NOTIFY dateErrorChanged)
    // The typed date as YYYY-MM-DD, where the calendar opens; today's local date otherwise.
    Q_PROPERTY(QString pickerDate READ pickerDate NOTIFY formChanged)
    Q_PROPERTY(QString time READ time WRITE setTime NOTIFY formChanged)
    Q_PROPERTY(QString hours READ hours WRITE setHours NOTIFY formChanged)
    Q_PROPERTY(QString minutes READ minutes WRITE setMinutes NOTIFY formChanged)
    Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY formChanged)
    Q_PROPERTY(QString repeat READ repeat WRITE setRepeat NOTIFY formChanged)
    // An add between the press and the end of its save.
    Q_PROPERTY(bool adding READ adding NOTIFY addingChanged)
    Q_PROPERTY(QString banner READ banner NOTIFY bannerChanged)
    Q_PROPERTY(LazyRowsModel *lessons READ lessons CONSTANT)
    Q_PROPERTY(bool noLessons READ noLessons NOTIFY noLessonsChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    // The lesson whose homework is open in the editor (0: none), and the edited text.
    Q_PROPERTY(qint64 homeworkLesson READ homeworkLesson NOTIFY homeworkChanged)
    Q_PROPERTY(QString homeworkText READ homeworkText WRITE setHomeworkText NOTIFY homeworkChanged)
    Q_PROPERTY(schedule::Texts texts READ texts CONSTANT)
public:
    explicit SchedulePageModel(QObject *parent = nullptr);
    schedule::Texts texts() const { return schedule::texts; }
    ~SchedulePageModel() override;

    QVariantList whoOptions() const { return m_whoList; }
    QVariantList roomOptions() const { return m_roomList; }
    int whoIndex() const;
    // A section title is not a choice: the next choice beyond it is taken.
    void setWhoIndex(int index);
    int roomIndex() const;
    void setRoomIndex(int index);
    QString date() const { return m_date; }
    void setDate(const QString &date);
    QString dateError() const { return m_dateError; }
    QString pickerDate() const;
    // The field has lost the keyboard: a date that does not read is told at once.
    Q_INVOKABLE void checkDate();
    // A day chosen in the calendar (month from 1).
    Q_INVOKABLE void pickDate(int year, int month, int day);
    QString time() const { return m_time; }
    void setTime(const QString &time);
    QString hours() const { return m_hours; }
    void setHours(const QString &hours);
    QString minutes() const { return m_minutes; }
    void setMinutes(const QString &minutes);
    QString price() const { return m_price; }
    void setPrice(const QString &price);
    QString repeat() const { return m_repeat; }
    void setRepeat(const QString &repeat);
    // The arrows of the hours, minutes and repeat fields (+1 / -1).
    Q_INVOKABLE void stepHours(int direction);
    Q_INVOKABLE void stepMinutes(int direction);
    Q_INVOKABLE void stepRepeat(int direction);
    // The form as the add reads it.
    schedule::Form form() const;

    bool adding() const { return m_adding; }
    QString banner() const { return m_banner; }
    LazyRowsModel *lessons() const { return m_lessons; }
    bool noLessons() const { return m_lessons->count() == 0; }
    QString emptyText() const { return schedule::emptyListText(); }
    qint64 homeworkLesson() const { return m_homeworkLesson; }
    QString homeworkText() const { return m_homeworkText; }
    void setHomeworkText(const QString &text);

    // "Добавить": a typed date that does not read stops it with the message under the
    // field; then the room checks, then the series; date and repeat reset once its save has
    // ended. A press while an add is under way is ignored: both would be built on the
    // same document and the second save would drop the first's lessons.
    Q_INVOKABLE void add();
    // "Проведён" / "Отмена" of a scheduled lesson.
    Q_INVOKABLE void markHeld(qint64 lessonId);
    Q_INVOKABLE void cancelLesson(qint64 lessonId);
    Q_INVOKABLE void togglePaid(qint64 lessonId);
    // "📚 ДЗ": opens the editor on this lesson (closing any other).
    Q_INVOKABLE void editHomework(qint64 lessonId);
    // "Сохранить": the text as typed; the editor closes once the save has ended.
    Q_INVOKABLE void saveHomework();
    Q_INVOKABLE void closeHomework();
    // "Удалить", at once.
    Q_INVOKABLE void remove(qint64 lessonId);

signals:
    void choicesChanged();
    void formChanged();
    void dateErrorChanged();
    void addingChanged();
    void bannerChanged();
    void noLessonsChanged();
    void homeworkChanged();

protected:
    void onDocumentChanged() override;

private:
    void refreshChoices();
    void setAdding(bool adding);
    void setBanner(const QString &banner);
    void setDateError(const QString &error);
    void setField(QString &field, const QString &value);
    void changeStatus(qint64 lessonId, QStringView status);

    // The form.
    qint64 m_who = 0;
    qint64 m_room = 0;
    QString m_date;
    QString m_dateError;
    QString m_time;
    QString m_hours, m_minutes, m_price, m_repeat;

    // The choices, made again only when students, groups or rooms change.
    json::Value m_students, m_groups, m_rooms;
    std::vector<schedule::Option> m_whoChoices, m_roomChoices;
    QVariantList m_whoList, m_roomList;

    bool m_adding = false;
    QString m_banner;
    LazyRowsModel *m_lessons;
    std::shared_ptr<const schedule::ListSource> m_source;
    qint64 m_homeworkLesson = 0;
    QString m_homeworkText;
};
