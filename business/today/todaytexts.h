#pragma once
// The Today page's fixed texts: its view reads them as `today.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace today {

struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString testNotification MEMBER testNotification CONSTANT)
public:
    QString title = QStringLiteral("Сегодня");
    QString testNotification = QStringLiteral("🔔 Тест уведомлений");
};

inline const Texts texts;

} // namespace today
