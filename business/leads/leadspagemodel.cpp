/*
 * Connects the Leads view to the leads logic: the document becomes properties and card rows, and
 * the user's actions become new documents handed to update(). A document change runs rederive(),
 * which refreshes counters, columns and then the dialog. The dialog has two parts of state:
 * m_openId is the lead asked for, with 0 for none, and m_dialog is what is shown now. The form's
 * values live only in m_form until add() turns them into a lead.
 */
#include "business/leads/leadspagemodel.h"

#include "service/time.h"

#include <QVariantMap>

using leads::Card;

namespace {

const RoleTable<Card> kCardRoles{&Card::id, {
    {"leadId", [](const Card &c) { return c.id; }},
    {"name", [](const Card &c) { return c.name; }},
    {"phone", [](const Card &c) { return c.phone; }},
    {"origin", [](const Card &c) { return c.origin; }},
    {"note", [](const Card &c) { return c.note; }},
}};

// Compares field by field, so a field added to Dialog must be added here too, or a change in it
// alone would never reach the view. Past the first check, an empty a means both are empty.
bool sameDialog(const std::optional<leads::Dialog> &a, const std::optional<leads::Dialog> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->id == b->id && a->name == b->name && a->phone == b->phone && a->origin == b->origin
                  && a->note == b->note && a->stage == b->stage);
}

} // namespace

// One row model per stage, made once and owned by this object. board() returns its columns in the
// same stage order, so index i means the same column in both.
LeadsPageModel::LeadsPageModel(QObject *parent) : PageModel(parent)
{
    for (std::size_t i = 0; i < leads::stages().size(); ++i)
        m_columnRows << new LazyRowsModel(kCardRoles.names(), this);
}

void LeadsPageModel::rederive()
{
    const AccountDocument &doc = document();
    QVariantList counters;
    for (const leads::Counter &c : leads::counters(doc))
        counters << QVariantMap{{QStringLiteral("value"), c.value}, {QStringLiteral("label"), c.label}};
    m_counters = counters;

    QVariantList columns;
    std::vector<leads::Column> board = leads::board(doc);
    for (std::size_t i = 0; i < board.size(); ++i) {
        leads::Column &c = board[i];
        // The count is read before the cards are moved into the row source below; after the move
        // it could no longer be relied on.
        columns << QVariantMap{{QStringLiteral("key"), c.key}, {QStringLiteral("title"), c.title},
                               {QStringLiteral("count"), int(c.cards.size())}};
        // A busy funnel's column holds hundreds of cards and shows a few: those are made.
        m_columnRows.at(qsizetype(i))->setSource(
            std::make_shared<TableSource<leads::Card, VectorRows<leads::Card>>>(kCardRoles, VectorRows<leads::Card>(std::move(c.cards))));
    }
    m_columns = columns;
    // Emitted once counters, columns and card rows are all in place, so a binding never sees a mix
    // of old and new.
    emit viewChanged();
    rederiveDialog();
}

void LeadsPageModel::rederiveDialog()
{
    std::optional<leads::Dialog> next = m_openId ? leads::dialog(document(), m_openId) : std::nullopt;
    // A dialog whose lead is gone stays gone, even if a lead with that id came back.
    if (!next)
        m_openId = 0;
    // A document change that leaves this lead as it was ends here, without disturbing the open
    // dialog.
    if (sameDialog(next, m_dialog))
        return;
    m_dialog = std::move(next);
    emit dialogChanged();
}

void LeadsPageModel::setFormOpen(bool open)
{
    if (open == m_formOpen)
        return;
    m_formOpen = open;
    emit formChanged();
}

void LeadsPageModel::setName(const QString &name)
{
    if (name == m_form.name)
        return;
    m_form.name = name;
    emit formChanged();
}

void LeadsPageModel::setPhone(const QString &phone)
{
    if (phone == m_form.phone)
        return;
    m_form.phone = phone;
    emit formChanged();
}

// A key that is not in sources() is ignored without a signal, so the form always holds a known
// source.
void LeadsPageModel::setSource(const QString &source)
{
    if (source == m_form.source)
        return;
    for (const leads::Choice &c : leads::sources()) {
        if (c.key == source) {
            m_form.source = source;
            emit formChanged();
            return;
        }
    }
}

void LeadsPageModel::setNote(const QString &note)
{
    if (note == m_form.note)
        return;
    m_form.note = note;
    emit formChanged();
}

QVariantList LeadsPageModel::sources() const
{
    QVariantList out;
    for (const leads::Choice &c : leads::sources())
        out << QVariantMap{{QStringLiteral("value"), c.key}, {QStringLiteral("label"), c.label}};
    return out;
}

QVariantList LeadsPageModel::stages() const
{
    QVariantList out;
    for (const leads::Choice &c : leads::stages())
        out << QVariantMap{{QStringLiteral("key"), c.key}, {QStringLiteral("text"), c.icon + u' ' + c.label}};
    return out;
}

void LeadsPageModel::add()
{
    if (!canUpdate())
        return;
    const std::optional<AccountDocument> next = leads::addLead(document(), m_form, dates::today());
    if (!next)
        return;
    update(*next, [this] {
        // A fresh NewLead also sets the source back to "сайт".
        m_form = leads::NewLead();
        m_formOpen = false;
        emit formChanged();
    });
}

void LeadsPageModel::openLead(qint64 id)
{
    m_openId = id;
    rederiveDialog();
}

void LeadsPageModel::closeDialog()
{
    m_openId = 0;
    rederiveDialog();
}

void LeadsPageModel::saveNote(const QString &text)
{
    if (!m_dialog || !canUpdate())
        return;
    // The id is copied because m_dialog may be replaced or emptied before the callback runs. If
    // lead 7's note is saved and lead 9 opened meanwhile, m_openId is 9 and the dialog stays.
    const qint64 id = m_dialog->id;
    update(leads::saveNote(document(), id, text), [this, id] {
        // Only the dialog the note was typed in; another lead's may be open by now.
        if (m_openId == id)
            closeDialog();
    });
}

void LeadsPageModel::setStage(const QString &stage)
{
    if (!m_dialog || !canUpdate())
        return;
    update(leads::setStage(document(), m_dialog->id, stage));
}

void LeadsPageModel::deleteLead()
{
    if (!m_dialog)
        return;
    const qint64 id = m_dialog->id;
    // The document is read when the action runs, not when the question is asked, so changes made
    // in between are kept. The second function tells whether the lead still exists.
    confirm(leads::deleteQuestion(), [this, id] { update(leads::deleteLead(document(), id)); },
            [this, id] { return document().record(RecordList::Leads, id) != nullptr; });
}
