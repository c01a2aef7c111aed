/*
 * Keeps the page's wording as default member values of one gadget type, each exposed to QML by a
 * property of the same name, with one constant instance for the whole program.
 */
#pragma once
// The Finance page's fixed texts: its view reads them as `finance.texts.…`, its dump by
// name, so the two cannot drift apart.

#include <QObject>
#include <QString>

namespace finance {

// A new text needs both a member and a Q_PROPERTY line that reads it; renaming a property breaks
// the QML that uses the old name.
struct Texts {
    // A gadget has properties but no signals or QObject identity, so the struct can be copied by
    // value. CONSTANT suits it, since the shared instance below is const.
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString prevMonth MEMBER prevMonth CONSTANT)
    Q_PROPERTY(QString nextMonth MEMBER nextMonth CONSTANT)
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
    QString nextMonth = QStringLiteral("›");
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
