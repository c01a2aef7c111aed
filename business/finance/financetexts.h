#pragma once
// The Finance page's fixed texts: its view reads them as `finance.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace finance {

struct Texts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString prevMonth MEMBER prevMonth CONSTANT)
    Q_PROPERTY(QString prevMonthName MEMBER prevMonthName CONSTANT)
    Q_PROPERTY(QString month MEMBER month CONSTANT)
    Q_PROPERTY(QString monthHint MEMBER monthHint CONSTANT)
    Q_PROPERTY(QString nextMonth MEMBER nextMonth CONSTANT)
    Q_PROPERTY(QString nextMonthName MEMBER nextMonthName CONSTANT)
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString income MEMBER income CONSTANT)
    Q_PROPERTY(QString expense MEMBER expense CONSTANT)
    Q_PROPERTY(QString category MEMBER category CONSTANT)
    Q_PROPERTY(QString amountHint MEMBER amountHint CONSTANT)
    Q_PROPERTY(QString amount MEMBER amount CONSTANT)
    Q_PROPERTY(QString commentHint MEMBER commentHint CONSTANT)
    Q_PROPERTY(QString comment MEMBER comment CONSTANT)
    Q_PROPERTY(QString empty MEMBER empty CONSTANT)
public:
    QString title = QStringLiteral("Финансы");
    QString prevMonth = QStringLiteral("‹");
    QString prevMonthName = QStringLiteral("Предыдущий месяц");   // read aloud for ‹
    QString month = QStringLiteral("Месяц");   // the month field's label
    QString monthHint = QStringLiteral("ГГГГ-ММ");
    QString nextMonth = QStringLiteral("›");
    QString nextMonthName = QStringLiteral("Следующий месяц");   // read aloud for ›
    QString kind = QStringLiteral("Тип");
    QString income = QStringLiteral("Доход");
    QString expense = QStringLiteral("Расход");
    QString category = QStringLiteral("Категория");
    QString amountHint = QStringLiteral("Сумма ₽");
    QString amount = QStringLiteral("Сумма, ₽");
    QString commentHint = QStringLiteral("Комментарий (аренда зала, реклама)");
    QString comment = QStringLiteral("Комментарий");
    QString empty = QStringLiteral("За этот месяц операций нет (уроки считаются автоматически)");
};

inline const Texts texts;

} // namespace finance
