/*
 * Holds the page's fixed Russian wording as one value type with one shared constant object.
 * SchedulePageModel::texts() hands the view a copy, while the page dump reads the object directly.
 * A new text needs both a member with its wording and a property: without the property QML cannot
 * read it.
 */
#pragma once
// The Schedule page's fixed texts: its view reads them as `schedule.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace schedule {

// A gadget rather than a QObject, so it can be copied and returned by value. It has no signals,
// which suits texts that do not change while the program runs.
struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString who MEMBER who CONSTANT)
    Q_PROPERTY(QString room MEMBER room CONSTANT)
    Q_PROPERTY(QString date MEMBER date CONSTANT)
    Q_PROPERTY(QString dateHint MEMBER dateHint CONSTANT)
    Q_PROPERTY(QString pickDate MEMBER pickDate CONSTANT)
    Q_PROPERTY(QString time MEMBER time CONSTANT)
    Q_PROPERTY(QString timeHint MEMBER timeHint CONSTANT)
    Q_PROPERTY(QString duration MEMBER duration CONSTANT)
    Q_PROPERTY(QString hoursLabel MEMBER hoursLabel CONSTANT)
    Q_PROPERTY(QString hours MEMBER hours CONSTANT)
    Q_PROPERTY(QString minutesLabel MEMBER minutesLabel CONSTANT)
    Q_PROPERTY(QString minutes MEMBER minutes CONSTANT)
    Q_PROPERTY(QString price MEMBER price CONSTANT)
    Q_PROPERTY(QString repeat MEMBER repeat CONSTANT)
    Q_PROPERTY(QString repeatLabel MEMBER repeatLabel CONSTANT)
    Q_PROPERTY(QString homework MEMBER homework CONSTANT)
    Q_PROPERTY(QString homeworkHint MEMBER homeworkHint CONSTANT)
    Q_PROPERTY(QString homeworkSign MEMBER homeworkSign CONSTANT)
    Q_PROPERTY(QString held MEMBER held CONSTANT)
    Q_PROPERTY(QString paid MEMBER paid CONSTANT)
    Q_PROPERTY(QString unpaid MEMBER unpaid CONSTANT)
    Q_PROPERTY(QString homeworkButton MEMBER homeworkButton CONSTANT)
public:
    QString title = QStringLiteral("Расписание");
    QString who = QStringLiteral("Кто");   // the selectors' labels
    QString room = QStringLiteral("Кабинет");
    QString date = QStringLiteral("Дата");
    QString dateHint = QStringLiteral("ДД.ММ.ГГГГ");
    QString pickDate = QStringLiteral("Выбрать в календаре");
    QString time = QStringLiteral("Время");
    QString timeHint = QStringLiteral("ЧЧ:ММ");
    QString duration = QStringLiteral("Длительность:");
    QString hoursLabel = QStringLiteral("Длительность, часов");
    // A unit that follows its number: in the dump, 1 and 30 read as "Длительность: 1 ч 30 мин".
    QString hours = QStringLiteral("ч");
    QString minutesLabel = QStringLiteral("Длительность, минут");
    QString minutes = QStringLiteral("мин");
    QString price = QStringLiteral("Цена, ₽");
    QString repeat = QStringLiteral("Повторять недель:");
    QString repeatLabel = QStringLiteral("Повторять недель");
    QString homework = QStringLiteral("Домашнее задание");   // the editor's label, and the name read for its button
    QString homeworkHint = QStringLiteral("Домашнее задание...");
    // The trailing space matters, as rowTexts() joins the homework straight on: "Глава 2" becomes
    // "📚 Глава 2".
    QString homeworkSign = QStringLiteral("📚 ");   // before a lesson's homework
    QString held = QStringLiteral("Проведён");
    // A row shows either this or `unpaid`, never both.
    QString paid = QStringLiteral("Оплачено");
    QString unpaid = QStringLiteral("Не оплачено");
    QString homeworkButton = QStringLiteral("📚 ДЗ");
};

// `inline` makes this one object shared by all files that include the header; a plain const would
// give each its own copy.
inline const Texts texts;

} // namespace schedule
