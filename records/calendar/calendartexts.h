#pragma once
// The Calendar page's fixed texts: its view reads them as `cal.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace calendar {

struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString previousWeek MEMBER previousWeek CONSTANT)
    Q_PROPERTY(QString previousWeekName MEMBER previousWeekName CONSTANT)
    Q_PROPERTY(QString today MEMBER today CONSTANT)
    Q_PROPERTY(QString nextWeek MEMBER nextWeek CONSTANT)
    Q_PROPERTY(QString nextWeekName MEMBER nextWeekName CONSTANT)
    Q_PROPERTY(QString room MEMBER room CONSTANT)
public:
    QString title = QStringLiteral("Календарь");
    QString previousWeek = QStringLiteral("← Неделя");
    QString previousWeekName = QStringLiteral("Предыдущая неделя");   // read aloud for ← Неделя
    QString today = QStringLiteral("Сегодня");
    QString nextWeek = QStringLiteral("Неделя →");
    QString nextWeekName = QStringLiteral("Следующая неделя");   // read aloud for Неделя →
    QString room = QStringLiteral("Кабинет");   // the room filter's label
};

inline const Texts texts;

} // namespace calendar
