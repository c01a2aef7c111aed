#pragma once
// The Leads page: counters, the new-lead form, the six columns of the board and the lead
// card dialog, over the current document; add, set stage, save note and delete.

#include "business/leads/leads.h"
#include "business/leads/leadstexts.h"
#include "shell/kit/pagemodel.h"
#include "shell/kit/rowsmodel.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class LeadsPageModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // Each counter a map of value and label.
    Q_PROPERTY(QVariantList counters READ counters NOTIFY viewChanged)
    // The form: open or not, and its four values (kept while the page is shown).
    Q_PROPERTY(bool formOpen READ formOpen WRITE setFormOpen NOTIFY formChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY formChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY formChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY formChanged)
    // The source choices: maps of value (stored) and label.
    Q_PROPERTY(QVariantList sources READ sources CONSTANT)
    // The six columns in stage order: maps of key, title and count. Their cards are
    // columnRows(index).
    Q_PROPERTY(QVariantList columns READ columns NOTIFY viewChanged)
    // The lead card dialog: shown while its lead exists.
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(qint64 dialogId READ dialogId NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogName READ dialogName NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogPhone READ dialogPhone NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogOrigin READ dialogOrigin NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogNote READ dialogNote NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogStage READ dialogStage NOTIFY dialogChanged)
    // The stage buttons: maps of key and text ("{icon} {label}").
    Q_PROPERTY(QVariantList stages READ stages CONSTANT)
    Q_PROPERTY(leads::Texts texts READ texts CONSTANT)
public:
    explicit LeadsPageModel(QObject *parent = nullptr);
    leads::Texts texts() const { return leads::texts; }

    QVariantList counters() const { return m_counters; }
    bool formOpen() const { return m_formOpen; }
    void setFormOpen(bool open);
    QString name() const { return m_form.name; }
    void setName(const QString &name);
    QString phone() const { return m_form.phone; }
    void setPhone(const QString &phone);
    QString source() const { return m_form.source; }
    void setSource(const QString &source);
    QString note() const { return m_form.note; }
    void setNote(const QString &note);
    QVariantList sources() const;
    QVariantList columns() const { return m_columns; }
    Q_INVOKABLE LazyRowsModel *columnRows(int index) const { return m_columnRows.value(index); }

    bool dialogOpen() const { return m_dialog.has_value(); }
    qint64 dialogId() const { return m_dialog ? m_dialog->id : 0; }
    QString dialogName() const { return m_dialog ? m_dialog->name : QString(); }
    QString dialogPhone() const { return m_dialog ? m_dialog->phone : QString(); }
    QString dialogOrigin() const { return m_dialog ? m_dialog->origin : QString(); }
    QString dialogNote() const { return m_dialog ? m_dialog->note : QString(); }
    QString dialogStage() const { return m_dialog ? m_dialog->stage : QString(); }
    QVariantList stages() const;

    // "+ Новый лид": opens the form, or closes it keeping what was typed.
    Q_INVOKABLE void toggleForm() { setFormOpen(!m_formOpen); }
    // "Добавить": a blank name changes nothing; otherwise, once saved, the form empties
    // and closes.
    Q_INVOKABLE void add();

    Q_INVOKABLE void openLead(qint64 id);
    Q_INVOKABLE void closeDialog();
    // The note field lost focus: saved as typed, and the dialog closes once that save has
    // ended.
    Q_INVOKABLE void saveNote(const QString &text);
    // A stage button: the dialog stays.
    Q_INVOKABLE void setStage(const QString &stage);
    // "Удалить", after "Удалить лида?".
    Q_INVOKABLE void deleteLead();

signals:
    void viewChanged();
    void formChanged();
    void dialogChanged();

protected:
    void onDocumentChanged() override { rederive(); }

private:
    void rederive();
    void rederiveDialog();

    QVariantList m_counters;
    QVariantList m_columns;
    QList<LazyRowsModel *> m_columnRows;
    bool m_formOpen = false;
    leads::NewLead m_form;
    qint64 m_openId = 0;
    std::optional<leads::Dialog> m_dialog;
};
