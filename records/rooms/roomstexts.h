#pragma once
// The Rooms page's fixed texts: its view reads them as `rooms.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace rooms {

struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString intro MEMBER intro CONSTANT)
    Q_PROPERTY(QString nameHint MEMBER nameHint CONSTANT)
    Q_PROPERTY(QString empty MEMBER empty CONSTANT)
public:
    QString title = QStringLiteral("Кабинеты");
    QString intro = QStringLiteral("Учебные комнаты студии — привязывайте их к урокам в расписании");
    QString nameHint = QStringLiteral("Название кабинета (зал 1, класс вокала)");
    QString empty = QStringLiteral("Пока нет кабинетов — добавьте первый!");
};

inline const Texts texts;

} // namespace rooms
