#pragma once
// The Groups page's fixed texts: its view reads them as `groups.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace groups {

struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString intro MEMBER intro CONSTANT)
    Q_PROPERTY(QString nameHint MEMBER nameHint CONSTANT)
    Q_PROPERTY(QString teacher MEMBER teacher CONSTANT)
    Q_PROPERTY(QString create MEMBER create CONSTANT)
    Q_PROPERTY(QString empty MEMBER empty CONSTANT)
    Q_PROPERTY(QString topUpLabel MEMBER topUpLabel CONSTANT)
    Q_PROPERTY(QString topUp MEMBER topUp CONSTANT)
    Q_PROPERTY(QString members MEMBER members CONSTANT)
    Q_PROPERTY(QString done MEMBER done CONSTANT)
    Q_PROPERTY(QString membersNote MEMBER membersNote CONSTANT)
    Q_PROPERTY(QString removeMember MEMBER removeMember CONSTANT)
    Q_PROPERTY(QString removeMemberName MEMBER removeMemberName CONSTANT)
    Q_PROPERTY(QString noMembers MEMBER noMembers CONSTANT)
    Q_PROPERTY(QString addMember MEMBER addMember CONSTANT)
    Q_PROPERTY(QString addMemberHint MEMBER addMemberHint CONSTANT)
    Q_PROPERTY(QString addMemberName MEMBER addMemberName CONSTANT)
public:
    QString title = QStringLiteral("Группы");
    QString intro = QStringLiteral("Групповые занятия — пакет уроков списывается с баланса группы");
    QString nameHint = QStringLiteral("Название группы (гитара-начальные)");
    QString teacher = QStringLiteral("Преподаватель");   // the teacher selectors' label
    QString create = QStringLiteral("Создать группу");
    QString empty = QStringLiteral("Пока нет групп — создайте первую!");
    QString topUpLabel = QStringLiteral("Уроков в пакете");
    QString topUp = QStringLiteral("Пополнить");
    QString members = QStringLiteral("Состав");   // opens a group's member panel
    QString done = QStringLiteral("Готово");   // closes it
    QString membersNote = QStringLiteral("Состав группы — крестик убирает ученика:");
    QString removeMember = QStringLiteral("Убрать из группы");
    QString removeMemberName = QStringLiteral("Убрать из группы: ");   // + the student's name, read aloud
    QString noMembers = QStringLiteral("пока пусто — добавьте через поиск ниже");
    QString addMember = QStringLiteral("Добавить ученика");
    QString addMemberHint = QStringLiteral("🔍 Добавить ученика: начните печатать имя...");
    QString addMemberName = QStringLiteral("Добавить: ");   // + the student's name, read aloud
};

inline const Texts texts;

} // namespace groups
