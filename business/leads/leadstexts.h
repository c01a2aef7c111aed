#pragma once
// The Leads page's fixed texts: its view reads them as `leads.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace leads {

struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString newLead MEMBER newLead CONSTANT)
    Q_PROPERTY(QString nameHint MEMBER nameHint CONSTANT)
    Q_PROPERTY(QString phoneHint MEMBER phoneHint CONSTANT)
    Q_PROPERTY(QString source MEMBER source CONSTANT)
    Q_PROPERTY(QString commentHint MEMBER commentHint CONSTANT)
    Q_PROPERTY(QString board MEMBER board CONSTANT)
    Q_PROPERTY(QString emptyColumn MEMBER emptyColumn CONSTANT)
    Q_PROPERTY(QString deleteQuestion MEMBER deleteQuestion CONSTANT)
    Q_PROPERTY(QString noteTitle MEMBER noteTitle CONSTANT)
    Q_PROPERTY(QString note MEMBER note CONSTANT)
    Q_PROPERTY(QString stageTitle MEMBER stageTitle CONSTANT)
public:
    QString title = QStringLiteral("Воронка лидов");
    QString newLead = QStringLiteral("+ Новый лид");
    QString nameHint = QStringLiteral("Имя");   // the form's placeholders
    QString phoneHint = QStringLiteral("Телефон");
    QString source = QStringLiteral("Источник");
    QString commentHint = QStringLiteral("Комментарий");
    QString board = QStringLiteral("Доска воронки");   // the board, read aloud
    QString emptyColumn = QStringLiteral("пусто");   // a stage without cards
    QString deleteQuestion = QStringLiteral("Удалить лида?");
    QString noteTitle = QStringLiteral("Заметка:");   // the lead dialog
    QString note = QStringLiteral("Заметка");
    QString stageTitle = QStringLiteral("Стадия:");
};

inline const Texts texts;

} // namespace leads
