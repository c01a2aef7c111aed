#pragma once
// Texts several pages show (the add and delete buttons, a dialog's cancel): views read
// them from the `Texts` singleton, page dumps from `CommonTexts::get()`, so a change
// here reaches every page and its dump at once. A page's own texts sit in its folder's
// `…texts.h`, the same way.

#include "service/document/steplabel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CommonTexts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON
    Q_PROPERTY(QString add MEMBER add CONSTANT)
    Q_PROPERTY(QString remove MEMBER remove CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString save MEMBER save CONSTANT)
    Q_PROPERTY(QString month MEMBER month CONSTANT)
    Q_PROPERTY(QString monthHint MEMBER monthHint CONSTANT)
    Q_PROPERTY(QString previousMonth MEMBER previousMonth CONSTANT)
    Q_PROPERTY(QString nextMonth MEMBER nextMonth CONSTANT)
    Q_PROPERTY(QString revokeLink MEMBER revokeLink CONSTANT)
    Q_PROPERTY(QString close MEMBER close CONSTANT)
    Q_PROPERTY(QString undo MEMBER undo CONSTANT)
public:
    using QObject::QObject;
    static const CommonTexts &get();

    QString add = QStringLiteral("Добавить");
    QString remove = QStringLiteral("Удалить");
    QString cancel = QStringLiteral("Отмена");
    QString save = QStringLiteral("Сохранить");
    QString month = QStringLiteral("Месяц");              // a month field's label
    QString monthHint = QStringLiteral("ГГГГ-ММ");        // its placeholder
    QString previousMonth = QStringLiteral("Предыдущий месяц");   // the month arrows' names
    QString nextMonth = QStringLiteral("Следующий месяц");
    QString close = QStringLiteral("Закрыть");                  // a dialog's close button
    QString undo = steps::undoText(QString());                  // the button after a change
    QString revokeLink = QStringLiteral("Отозвать ссылку");      // the calendar feed's and a student's link
};
