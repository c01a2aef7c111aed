/*
 * Edits one record through two values: the original as opened and a copy that takes the changes. A
 * non-empty m_open means the editor is open, and set() is the one place that opens or closes it,
 * so both signals go out together. The page model supplies the current document, carries out saves
 * and questions, and reports document changes, on which the editor checks that its record still
 * exists.
 */
#include "shell/kit/recordeditor.h"

#include "shell/kit/pagemodel.h"

#include <QPointer>

namespace {
const json::Value kNull;
}

// Converts recursively. Null becomes an invalid QVariant, and numbers become doubles, ids
// included.
QVariant toVariant(const json::Value &v)
{
    switch (v.type()) {
    case json::Value::Type::Null: return {};
    case json::Value::Type::Bool: return v.toBool();
    case json::Value::Type::Number: return v.toDouble();
    case json::Value::Type::String: return v.toString();
    case json::Value::Type::Array: {
        QVariantList out;
        for (const json::Value &e : v.toArray())
            out << toVariant(e);
        return out;
    }
    case json::Value::Type::Object: {
        QVariantMap out;
        for (const json::Member &m : v.toObject())
            out.insert(m.first, toVariant(m.second));
        return out;
    }
    }
    return {};
}

// The page is also the QObject parent and deletes the editor with itself, which is why m_page can
// be a plain pointer.
RecordEditor::RecordEditor(PageModel *page, RecordList list)
    : QObject(page), m_page(page), m_list(list)
{
    connect(page, &PageModel::currentDocumentChanged, this, &RecordEditor::onDocumentChanged);
}

const json::Value &RecordEditor::original() const
{
    return m_open ? m_open->original : kNull;
}

const json::Value &RecordEditor::copy() const
{
    return m_open ? m_open->copy : kNull;
}

QVariantMap RecordEditor::fields() const
{
    // While closed, copy() is null and this gives an empty map.
    return toVariant(copy()).toMap();
}

bool RecordEditor::openRecord(qint64 id)
{
    // On an unknown id an editor that is already open stays as it was; on a known one, its unsaved
    // edits are replaced.
    const json::Value *record = m_page->document().record(m_list, id);
    if (!record)
        return false;
    set(Open{id, *record, *record});
    return true;
}

void RecordEditor::close()
{
    if (m_open)
        set(std::nullopt);
}

void RecordEditor::set(std::optional<Open> open)
{
    m_open = std::move(open);
    emit openChanged();
    emit changed();
}

void RecordEditor::onDocumentChanged()
{
    // Only the record's presence is checked. If it changed elsewhere, the edits and the original
    // stay as they are, and save() works from the newer document.
    if (m_open && !m_page->document().record(m_list, m_open->id))
        set(std::nullopt);
}

void RecordEditor::setValue(const QString &key, json::Value value)
{
    if (!m_open)
        return;
    if (const json::Value *now = m_open->copy.find(key); now && *now == value)
        return;
    m_open->copy = m_open->copy.with(key, std::move(value));
    emit changed();
}

void RecordEditor::setCopy(json::Value copy)
{
    if (!m_open || copy == m_open->copy)
        return;
    // The id is put back after the comparison, so a copy with another id cannot redirect the edit
    // to a different record.
    m_open->copy = std::move(copy).with(QStringLiteral("id"), json::Value(m_open->id));
    emit changed();
}

void RecordEditor::setField(const QString &key, const QVariant &value)
{
    if (!m_open)
        return;
    switch (value.typeId()) {
    case QMetaType::Bool: return setValue(key, value.toBool());
    // Integers and floating-point values alike are stored as JSON numbers through double.
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double: case QMetaType::Float:
        return setValue(key, value.toDouble());
    case QMetaType::UnknownType:
        if (m_open->copy.contains(key)) {
            m_open->copy = m_open->copy.without(key);
            emit changed();
        }
        return;
    default: return setValue(key, value.toString());
    }
}

void RecordEditor::save()
{
    if (!m_open || !m_page->canUpdate())
        return;
    // Built before closing because it reads m_open. Closing comes before update(), so the editor
    // is already closed when the new document becomes current.
    const AccountDocument next = m_page->document().saveEdited(m_list, m_open->original, m_open->copy);
    set(std::nullopt);
    m_page->update(next);
}

void RecordEditor::remove(const QString &question,
                          std::function<AccountDocument(const AccountDocument &, qint64)> removal)
{
    if (!m_open)
        return;
    const qint64 id = m_open->id;
    QPointer<RecordEditor> self(this);
    m_page->confirm(
        question,
        [self, id, removal = std::move(removal)] {
            // The removal works on the document as it is at the time of the answer, not as it was
            // when the question was asked.
            const AccountDocument next = removal(self->m_page->document(), id);
            self->set(std::nullopt);
            // The condition below has already checked that self exists and is open on this id, so
            // self is used here without a test.
            self->m_page->update(next);
        },
        [self, id] { return self && self->m_open && self->m_open->id == id; });
}
