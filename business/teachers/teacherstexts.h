#pragma once
// The Teachers page's fixed texts: its view reads them as `teachers.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace teachers {

struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString intro MEMBER intro CONSTANT)
    Q_PROPERTY(QString inviteName MEMBER inviteName CONSTANT)
    Q_PROPERTY(QString nameHint MEMBER nameHint CONSTANT)
    Q_PROPERTY(QString loginHint MEMBER loginHint CONSTANT)
    Q_PROPERTY(QString passwordHint MEMBER passwordHint CONSTANT)
    Q_PROPERTY(QString invite MEMBER invite CONSTANT)
    Q_PROPERTY(QString empty MEMBER empty CONSTANT)
public:
    QString title = QStringLiteral("Преподаватели");
    QString intro = QStringLiteral("преподаватель входит со своим логином и видит только своих учеников");
    QString inviteName = QStringLiteral("Пригласить преподавателя");   // the invite form, read aloud
    QString nameHint = QStringLiteral("Имя преподавателя");
    QString loginHint = QStringLiteral("Логин для входа");
    QString passwordHint = QStringLiteral("Пароль");
    QString invite = QStringLiteral("Пригласить");
    QString empty = QStringLiteral("Пока нет преподавателей — пригласите первого!");
};

inline const Texts texts;

} // namespace teachers
