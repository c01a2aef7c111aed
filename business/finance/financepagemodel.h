#pragma once
// The Finance page: the month shown, the form's state, the four totals and the month's
// transactions derived from the current document, and adding and deleting a transaction.

#include "business/finance/finance.h"
#include "business/finance/financetexts.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/rowsmodel.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class FinancePageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // Page state.
    Q_PROPERTY(QString month READ month WRITE setMonth NOTIFY monthChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY formChanged)
    Q_PROPERTY(QStringList categories READ categories NOTIFY formChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY formChanged)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY formChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY formChanged)
    // Derived: each card a map of value, label and tone ("", "ok", "bad").
    Q_PROPERTY(QVariantList cards READ cards NOTIFY viewChanged)
    Q_PROPERTY(LazyRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY viewChanged)
    Q_PROPERTY(finance::Texts texts READ texts CONSTANT)
public:
    explicit FinancePageModel(QObject *parent = nullptr);
    finance::Texts texts() const { return finance::texts; }

    QString month() const { return m_month; }
    void setMonth(const QString &month);
    // "‹" / "›": the month before or after the one shown (from the current one when the
    // picker is empty or unreadable).
    Q_INVOKABLE void shiftMonth(int months);
    QString kind() const { return m_form.kind; }
    // A new kind resets the category to that kind's first.
    void setKind(const QString &kind);
    QStringList categories() const { return finance::categories(m_form.kind); }
    QString category() const { return m_form.category; }
    void setCategory(const QString &category);
    QString amount() const { return m_amount; }
    void setAmount(const QString &amount);
    QString note() const { return m_form.note; }
    void setNote(const QString &note);

    QVariantList cards() const { return m_cards; }
    LazyRowsModel *rows() const { return m_rows; }
    bool empty() const { return m_rows->count() == 0; }

    // "Добавить": an amount that is not above 0 adds nothing. Once saved, the amount and
    // the note are emptied; the kind and category stay.
    Q_INVOKABLE void add();
    // "Удалить", at once.
    Q_INVOKABLE void remove(qint64 id);

signals:
    void monthChanged();
    void formChanged();
    void viewChanged();

protected:
    void onDocumentChanged() override { rederive(); }

private:
    void rederive();

    QString m_month;
    finance::NewTransaction m_form;
    QString m_amount;
    QVariantList m_cards;
    LazyRowsModel *m_rows;
};
