/*
 * Holds the chosen student's id and the view derived from the current document, and passes them on
 * to the page. A new choice runs through setStudentId to rederive, which refreshes the view, cards
 * and lesson rows together. Edits take another path: the journal functions build a new document,
 * which goes to update().
 */
#include "records/journal/journalpagemodel.h"

#include "host/platform/desktop.h"
#include "service/time.h"

#include <QVariantMap>

using journal::Entry;

namespace {

const RoleTable<Entry> kRoles{&Entry::id, {
    {"lessonId", [](const Entry &e) { return e.id; }},
    {"when", [](const Entry &e) { return e.when; }},
    {"topicLine", [](const Entry &e) { return e.topicLine; }},
    {"topic", [](const Entry &e) { return e.topic; }},
    {"grade", [](const Entry &e) { return e.grade; }},
}};

} // namespace

JournalPageModel::JournalPageModel(QObject *parent)
    : PageModel(parent), m_lessons(new RowsModel(kRoles.names(), this))
{
}

void JournalPageModel::setStudentId(qint64 id)
{
    // Choosing the same student again neither derives nor signals.
    if (id == m_studentId)
        return;
    m_studentId = id;
    // Goes out while m_view still belongs to the previous student; viewChanged follows once the
    // view matches the new id.
    emit studentChanged();
    rederive();
}

int JournalPageModel::studentIndex() const
{
    if (m_studentId == 0)
        return 0;
    // -1 means an id is set but no student in the list has it, unlike 0 for no choice.
    return m_view.chosen > 0 ? m_view.chosen : -1;
}

void JournalPageModel::setStudentIndex(int index)
{
    // Ignores the -1 of an empty selection; index 0 maps to id 0 and clears the choice.
    if (index >= 0 && index < int(m_view.choiceIds.size()))
        setStudentId(m_view.choiceIds[std::size_t(index)]);
}

void JournalPageModel::rederive()
{
    const AccountDocument &doc = document();
    m_view = journal::derive(doc, m_studentId);
    QVariantList cards;
    for (const journal::Card &c : m_view.cards)
        cards << QVariantMap{{QStringLiteral("value"), c.value}, {QStringLiteral("label"), c.label}};
    m_cards = cards;
    m_lessons->setRows(kRoles.rows(m_view.entries));
    emit viewChanged();
}

void JournalPageModel::setGrade(qint64 lessonId, int n)
{
    // A refused edit gives nullopt, and the document stays as it is.
    if (std::optional<AccountDocument> next = journal::setGrade(document(), lessonId, n))
        update(std::move(*next));
}

void JournalPageModel::setTopic(qint64 lessonId, const QString &text)
{
    if (std::optional<AccountDocument> next = journal::setTopic(document(), lessonId, text))
        update(std::move(*next));
}

void JournalPageModel::copyReport()
{
    if (!m_view.studentExists)
        return;
    const QString report = journal::parentReport(document(), m_studentId, dates::currentMonth());
    Desktop *desktop = app() ? app()->platform().desktop : nullptr;
    // Without a desktop service, or if the clipboard refuses, the report text itself becomes the
    // message.
    const bool copied = desktop && desktop->setClipboardText(report);
    const QString shown = copied ? journal::copiedText() : report;
    // Copying again still sets the clipboard, but an unchanged message sends no signal.
    if (shown == m_message)
        return;
    m_message = shown;
    emit messageChanged();
}
