/*
 * Keeps the labels of one page in a single value type and offers them twice from the same storage:
 * to C++ as plain members and to QML as constant properties, through one shared const instance.
 */
#pragma once
// The Settings page's fixed texts: its view reads them as `settings.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace exports {

struct Texts {
    // The macro gives the struct a meta-object without making it a QObject, so it can still be
    // copied and passed to QML by value. It also leaves the access level private, which is why
    // `public:` has to come before the members. A new text needs both a member and a Q_PROPERTY
    // line: with the member alone, C++ sees it and QML does not.
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString exportTitle MEMBER exportTitle CONSTANT)
    Q_PROPERTY(QString exportNote MEMBER exportNote CONSTANT)
    Q_PROPERTY(QString exportJson MEMBER exportJson CONSTANT)
    Q_PROPERTY(QString exportCsv MEMBER exportCsv CONSTANT)
    Q_PROPERTY(QString calendarTitle MEMBER calendarTitle CONSTANT)
    Q_PROPERTY(QString calendarNote MEMBER calendarNote CONSTANT)
    Q_PROPERTY(QString copyLink MEMBER copyLink CONSTANT)
    Q_PROPERTY(QString remindersTitle MEMBER remindersTitle CONSTANT)
    Q_PROPERTY(QString remindersIntro MEMBER remindersIntro CONSTANT)
    Q_PROPERTY(QString questionsTitle MEMBER questionsTitle CONSTANT)
    Q_PROPERTY(QString supportTitle MEMBER supportTitle CONSTANT)
    Q_PROPERTY(QString offer MEMBER offer CONSTANT)
    Q_PROPERTY(QString privacy MEMBER privacy CONSTANT)
    Q_PROPERTY(QString supportNote MEMBER supportNote CONSTANT)
public:
    QString title = QStringLiteral("⚙️ Настройки");
    QString exportTitle = QStringLiteral("💾 Экспорт и резервные копии");
    QString exportNote = QStringLiteral("Твои данные — твои. Скачай полную копию в любой момент.");
    QString exportJson = QStringLiteral("📦 Скачать всё (JSON)");
    QString exportCsv = QStringLiteral("📄 Ученики в Excel (CSV)");
    QString calendarTitle = QStringLiteral("📅 Календарь в телефоне");
    QString calendarNote = QStringLiteral("Уроки в календаре телефона: скопируй ссылку и добавь её как подписку — новые уроки появятся там сами.");
    QString copyLink = QStringLiteral("📋 Скопировать ссылку");
    QString remindersTitle = QStringLiteral("✉️ Напоминания ученикам");
    // The quoted switch label is part of this literal, so it does not follow when the wording on
    // the student's card changes.
    QString remindersIntro = QStringLiteral("Письмо ученику и родителю перед каждым занятием — тем, у кого в карточке включено «Напоминать о занятиях по почте».");
    QString questionsTitle = QStringLiteral("❓ Частые вопросы");
    QString supportTitle = QStringLiteral("📮 Поддержка");
    QString offer = QStringLiteral("Оферта");
    QString privacy = QStringLiteral("Политика конфиденциальности");
    QString supportNote = QStringLiteral("Отвечаем в течение дня. В письме укажи логин и опиши проблему.");
};

// `inline` makes this one object for the whole program, where a plain const in a header would give
// every including source file its own copy.
inline const Texts texts;

} // namespace exports
