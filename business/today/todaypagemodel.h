#pragma once
// The Today page: the date line, the four counters and one list of today's lessons,
// debtors and expiring packages (with their headings as rows), derived from the current
// document at the program's clock; and the test notification.

#include "business/today/today.h"
#include "business/today/todaytexts.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/rowsmodel.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class TodayPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString dateLine READ dateLine NOTIFY viewChanged)
    // Each counter a map of label, value and tone ("", "bad", "warn", "ok").
    Q_PROPERTY(QVariantList counters READ counters NOTIFY viewChanged)
    // Rows of kind "heading" (a section's title), "empty" (no lessons today), "lesson",
    // "debtor" and "expiring", in the order the page shows them.
    Q_PROPERTY(RowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(today::Texts texts READ texts CONSTANT)
public:
    explicit TodayPageModel(QObject *parent = nullptr);
    today::Texts texts() const { return today::texts; }

    QString dateLine() const { return m_dateLine; }
    QVariantList counters() const { return m_counters; }
    RowsModel *rows() const { return m_rows; }

    // "🔔 Тест уведомлений": a test notification when allowed, else the denial message.
    Q_INVOKABLE void testNotification();

signals:
    void viewChanged();

protected:
    void onDocumentChanged() override
    {
        followDay([this] { rederive(); });
        rederive();
    }

private:
    void rederive();

    QString m_dateLine;
    QVariantList m_counters;
    RowsModel *m_rows;
};
