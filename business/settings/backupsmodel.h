#pragma once
// Settings' "Резервные копии": the automatic backups of the data folder, newest first, and
// their restore after the user's consent, saved as a change like any other (so Ctrl+Z
// takes it back).

#include "shell/kit/pagemodel.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class BackupsModel : public PageModel {
    Q_OBJECT
    QML_ELEMENT
    // Each a map: day ("2026-03-12"), title ("12 марта"), details ("14 КБ · учеников: 12 · уроков: 40").
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    // False where the program keeps no backups (a document looked at from a file).
    Q_PROPERTY(bool available READ available NOTIFY entriesChanged)
public:
    explicit BackupsModel(QObject *parent = nullptr);

    QVariantList entries() const { return m_entries; }
    bool available() const;

    // "Восстановить копию от 12 марта? Текущие данные будут заменены", then the copy's
    // document becomes current and is saved.
    Q_INVOKABLE void restore(const QString &day);

signals:
    void entriesChanged();

protected:
    void onDocumentChanged() override;

private:
    void refresh();
    QVariantList m_entries;
    bool m_listed = false;   // `available` is known once the app is set
};
