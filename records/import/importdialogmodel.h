#pragma once
// The student import dialog: step `select` (choose a file or download the template) and
// step `preview` (map the columns, see the first rows and the duplicate estimate, import).
// A fresh model is made each time the dialog opens.

#include "records/import/importtexts.h"
#include "records/import/studentimport.h"
#include "shell/kit/pagemodel.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ImportDialogModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString step READ step NOTIFY stepChanged)
    // The preview step.
    Q_PROPERTY(int rowCount READ rowCount NOTIFY stepChanged)
    // One entry per selector, in the dialog's order: {label, none, entries, current}.
    // `entries` is the first entry then every header; `current` indexes it.
    Q_PROPERTY(QVariantList selectors READ selectors NOTIFY mappingChanged)
    Q_PROPERTY(QStringList previewHeaders READ previewHeaders NOTIFY stepChanged)
    Q_PROPERTY(QVariantList previewRows READ previewRows NOTIFY stepChanged)
    Q_PROPERTY(QString moreRowsText READ moreRowsText NOTIFY stepChanged)
    Q_PROPERTY(QString duplicatesWarning READ duplicatesWarning NOTIFY stepChanged)
    Q_PROPERTY(QString importButtonText READ importButtonText NOTIFY stepChanged)
    Q_PROPERTY(studentimport::Texts texts READ texts CONSTANT)
public:
    explicit ImportDialogModel(QObject *parent = nullptr);
    studentimport::Texts texts() const { return studentimport::texts; }

    QString step() const;
    int rowCount() const;
    QVariantList selectors() const;
    QStringList previewHeaders() const;
    QVariantList previewRows() const;
    QString moreRowsText() const;
    QString duplicatesWarning() const;
    QString importButtonText() const;

    // "Выбрать файл": the file chooser, then the file is read into the preview.
    Q_INVOKABLE void chooseFile();
    // Reads a file as if it had been chosen (a local path or a file URL).
    Q_INVOKABLE void readFile(const QString &pathOrUrl);
    // A selector's choice: 0 leaves the field unmapped, n maps it to the n-th header.
    Q_INVOKABLE void setMapping(int selector, int entry);
    // "← Назад".
    Q_INVOKABLE void back();
    // "📥 Импортировать {n} учеников".
    Q_INVOKABLE void importRows();
    // "📄 Скачать шаблон".
    Q_INVOKABLE void downloadTemplate();

signals:
    void stepChanged();
    void mappingChanged();
    // The import is done and the dialog should close.
    void finished();

private:
    std::optional<studentimport::Preview> m_preview;   // set in step `preview`
};
