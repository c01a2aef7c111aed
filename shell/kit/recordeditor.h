#pragma once
// An editor over one record of a document list: the record as it was opened and an
// edited copy. Nothing is written before save(), which lands only the fields the user
// changed on the record as it is now. It closes itself when a newer document no longer
// holds the record, and a deletion runs only after the user's consent and only while
// the editor is still open on that record.
//
// Owned by a page model; views read the copy through `fields` (e.g. `editor.fields.name`)
// and write through setField().

#include "service/document/accountdocument.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class PageModel;

class RecordEditor : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(qint64 recordId READ recordId NOTIFY openChanged)
    Q_PROPERTY(QVariantMap fields READ fields NOTIFY changed)
public:
    RecordEditor(PageModel *page, RecordList list);

    bool isOpen() const { return m_open.has_value(); }
    qint64 recordId() const { return m_open ? m_open->id : 0; }
    // The record when the editor opened, and the edited copy (null while closed).
    const json::Value &original() const;
    const json::Value &copy() const;
    QVariantMap fields() const;

    // Opens on the record with this id in the current document; false when there is none.
    Q_INVOKABLE bool openRecord(qint64 id);
    Q_INVOKABLE void close();

    // Changes one field of the copy; nothing happens (and nothing is signalled) when the
    // value is the same.
    void setValue(const QString &key, json::Value value);
    // Replaces the whole copy (its id stays the record's).
    void setCopy(json::Value copy);
    // From a view: text, numbers and booleans; an invalid value removes the field.
    Q_INVOKABLE void setField(const QString &key, const QVariant &value);

    // Closes, then writes the changed fields onto the current record and saves.
    Q_INVOKABLE void save();
    // Asks `question`; on consent, while still open on the same record, closes and saves
    // the document that `removal` builds from the current one.
    void remove(const QString &question,
                std::function<AccountDocument(const AccountDocument &, qint64 id)> removal);

signals:
    void openChanged();
    void changed();

private:
    struct Open {
        qint64 id = 0;
        json::Value original;
        json::Value copy;
    };
    void set(std::optional<Open> open);
    void onDocumentChanged();

    PageModel *m_page;
    RecordList m_list;
    std::optional<Open> m_open;
};

// A JSON value as a view sees it: objects as maps, arrays as lists.
QVariant toVariant(const json::Value &value);
