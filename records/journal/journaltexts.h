#pragma once
// The Journal page's fixed texts: its view reads them as `journal.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace journal {

struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString student MEMBER student CONSTANT)
    Q_PROPERTY(QString choose MEMBER choose CONSTANT)
    Q_PROPERTY(QString report MEMBER report CONSTANT)
    Q_PROPERTY(QString star MEMBER star CONSTANT)
    Q_PROPERTY(QString grade MEMBER grade CONSTANT)
    Q_PROPERTY(QString topic MEMBER topic CONSTANT)
    Q_PROPERTY(QString topicHint MEMBER topicHint CONSTANT)
public:
    QString title = QStringLiteral("Электронный журнал");
    QString student = QStringLiteral("Ученик");            // the selector's label
    QString choose = QStringLiteral("Выберите ученика");   // the selector's first entry
    QString report = QStringLiteral("📋 Отчёт родителю");
    QString star = QStringLiteral("★");
    QString grade = QStringLiteral("Оценка ");              // + 1..5, read aloud for a star
    QString topic = QStringLiteral("Тема урока");           // the topic field's label
    QString topicHint = QStringLiteral("Тема урока (аккорды, гаммы, вокал)...");
};

inline const Texts texts;

} // namespace journal
