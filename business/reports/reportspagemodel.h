#pragma once
// The Reports page: the month shown, its four figures and the per-student rows derived
// from the current document, and the month's report file saved through the save flow.

#include "business/reports/reports.h"
#include "business/reports/reportstexts.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/rowsmodel.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class ReportsPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // YYYY-MM, at first the current UTC month; "" is all time.
    Q_PROPERTY(QString month READ month WRITE setMonth NOTIFY monthChanged)
    // Each card a map of value and label.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY viewChanged)
    Q_PROPERTY(LazyRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY viewChanged)
    Q_PROPERTY(reports::Texts texts READ texts CONSTANT)
public:
    explicit ReportsPageModel(QObject *parent = nullptr);
    reports::Texts texts() const { return reports::texts; }

    QString month() const { return m_view.month; }
    void setMonth(const QString &month);
    QVariantList cards() const { return m_cards; }
    LazyRowsModel *rows() const { return m_rows; }
    bool empty() const { return m_view.rows.empty(); }

    // "Скачать Excel": the report of the month shown, "otchet-{month}.csv".
    Q_INVOKABLE void download();

signals:
    void monthChanged();
    void viewChanged();

protected:
    void onDocumentChanged() override { rederive(m_view.month); }

private:
    void rederive(const QString &month);

    reports::View m_view;
    QVariantList m_cards;
    LazyRowsModel *m_rows;
};
