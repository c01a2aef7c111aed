#include "records/students/studentspagemodel.h"

#include "host/platform/dialogs.h"
#include "service/session/session.h"

#include <QHash>

#include <cmath>

using students::Card;

const QList<QByteArray> StudentsPageModel::kCardRoles = {
    "studentId", "name", "nameless", "avatar", "tags", "lessons", "note", "balance", "balanceState",
};

namespace {

enum CardRole { Id, Name, Nameless, Avatar, Tags, Lessons, Note, Balance, State };

QVariant cardValue(const Card &c, int role)
{
    switch (CardRole(role)) {
    case Id: return c.id;
    case Name: return c.name.isEmpty() ? students::noNameText() : c.name;
    case Nameless: return c.name.isEmpty();
    case Avatar: return c.avatar;
    case Tags: return c.tags;
    case Lessons: return c.lessons;
    case Note: return c.note;
    case Balance: return c.balance;
    case State: return students::balanceStateName(c.state);
    }
    return {};
}

bool sameCard(const Card &a, const Card &b)
{
    return a.name == b.name && a.tags == b.tags && a.lessons == b.lessons && a.note == b.note
        && a.balance == b.balance && a.state == b.state;
}

const AccountDocument kNoDocument;

} // namespace

StudentsPageModel::StudentsPageModel(QObject *parent)
    : QObject(parent), m_cards(new RowsModel(kCardRoles, this))
{
}

StudentsPageModel::~StudentsPageModel() = default;

const AccountDocument &StudentsPageModel::document() const
{
    return m_app && m_app->session() ? m_app->session()->document() : kNoDocument;
}

void StudentsPageModel::setApp(AppContext *app)
{
    if (app == m_app)
        return;
    if (m_app && m_app->session())
        disconnect(m_app->session(), nullptr, this, nullptr);
    m_app = app;
    if (m_app && m_app->session())
        connect(m_app->session(), &service::Session::documentChanged, this, &StudentsPageModel::onDocumentChanged);
    emit appChanged();
    onDocumentChanged();
}

void StudentsPageModel::onDocumentChanged()
{
    rederive();
    // The editor lives only as long as its student: a newer document may have removed it.
    if (m_editor && !document().record(RecordList::Students, m_editor->id))
        setEditor(std::nullopt);
}

void StudentsPageModel::rederive()
{
    const AccountDocument &doc = document();
    const std::shared_ptr<const students::StudentsIndex> before = m_view.index;
    if (!m_index || !m_index->isCurrentFor(doc))
        m_index = std::make_shared<const students::StudentsIndex>(doc);

    students::PageView next = students::derive(m_index, m_state);
    std::vector<RowsModel::Entry> entries;
    entries.reserve(next.visible.size());
    for (int pos : next.visible)
        entries.push_back({m_index->card(pos).id, pos});

    RowsModel::Changed changed;
    if (before && before != m_index) {
        // Compare what a card shows only when the students or lessons changed.
        auto oldPos = std::make_shared<QHash<qint64, int>>();
        for (int i = before->size() - 1; i >= 0; --i)
            oldPos->insert(before->card(i).id, i);
        auto newPos = std::make_shared<QHash<qint64, int>>();
        for (const RowsModel::Entry &e : entries)
            newPos->insert(e.id, e.ref);
        changed = [before, after = m_index, oldPos, newPos](qint64 id) {
            const auto o = oldPos->constFind(id);
            const auto n = newPos->constFind(id);
            return o != oldPos->cend() && n != newPos->cend()
                && !sameCard(before->card(*o), after->card(*n));
        };
    }

    const bool summaryChanged = next.total != m_view.total || next.tags != m_view.tags
        || (next.count() == 0) != (m_view.count() == 0) || !m_view.index;
    m_view = std::move(next);
    m_cards->setRows(std::move(entries),
                     [index = m_index](int ref, int role) { return cardValue(index->card(ref), role); },
                     changed);
    if (summaryChanged)
        emit viewChanged();
}

void StudentsPageModel::setSearch(const QString &search)
{
    if (search == m_state.search)
        return;
    m_state.search = search;
    emit searchChanged();
    rederive();
}

void StudentsPageModel::setSortKey(const QString &key)
{
    const students::SortKey sort = students::sortKeyFromId(key);
    if (sort == m_state.sort)
        return;
    m_state.sort = sort;
    emit sortKeyChanged();
    rederive();
}

void StudentsPageModel::setTagFilter(const QString &tag)
{
    if (m_state.tag == tag)
        return;
    m_state.tag = tag;
    emit tagFilterChanged();
    rederive();
}

void StudentsPageModel::clearTagFilter()
{
    if (!m_state.tag)
        return;
    m_state.tag.reset();
    emit tagFilterChanged();
    rederive();
}

// ---- the editor -----------------------------------------------------------------------

void StudentsPageModel::createStudent()
{
    if (!m_app || !m_app->session())
        return;
    // Algorithm: the blank record is written at once, then edited like any other.
    const students::Created created = students::createStudent(document());
    m_app->session()->update(created.document);
    openEditor(created.id);
}

void StudentsPageModel::openEditor(qint64 id)
{
    const json::Value *record = document().record(RecordList::Students, id);
    if (!record)
        return;
    setTagDraft(QString());
    setEditor(Editor{id, *record, *record});
}

void StudentsPageModel::setEditor(std::optional<Editor> editor)
{
    m_editor = std::move(editor);
    emit editorOpenChanged();
    emit editorChanged();
}

QString StudentsPageModel::editorTitle() const
{
    return m_editor ? students::editorTitle(m_editor->original) : QString();
}

QString StudentsPageModel::editorBalanceText() const
{
    return m_editor ? json::numberToString(m_editor->original["balance"].toDouble(0)) : QString();
}

QString StudentsPageModel::editorName() const
{
    return m_editor ? record::text(m_editor->copy["name"]) : QString();
}

QString StudentsPageModel::editorNote() const
{
    return m_editor ? record::text(m_editor->copy["note"]) : QString();
}

QString StudentsPageModel::editorLink() const
{
    return m_editor ? record::text(m_editor->copy["link"]) : QString();
}

double StudentsPageModel::editorBalance() const
{
    return m_editor ? m_editor->copy["balance"].toDouble(0) : 0;
}

QStringList StudentsPageModel::editorTags() const
{
    QStringList tags;
    if (m_editor) {
        for (const json::Value &t : m_editor->copy["tags"].toArray())
            tags << record::text(t);
    }
    return tags;
}

void StudentsPageModel::setEditorField(const QString &key, json::Value value)
{
    if (!m_editor)
        return;
    if (const json::Value *now = m_editor->copy.find(key); now && *now == value)
        return;
    m_editor->copy = m_editor->copy.with(key, std::move(value));
    emit editorChanged();
}

void StudentsPageModel::setEditorName(const QString &name) { setEditorField(QStringLiteral("name"), name); }
void StudentsPageModel::setEditorNote(const QString &note) { setEditorField(QStringLiteral("note"), note); }
void StudentsPageModel::setEditorLink(const QString &link) { setEditorField(QStringLiteral("link"), link); }

void StudentsPageModel::setEditorBalanceText(const QString &text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        value = 0;
    setEditorField(QStringLiteral("balance"), value);
}

void StudentsPageModel::setTagDraft(const QString &text)
{
    if (text == m_tagDraft)
        return;
    m_tagDraft = text;
    emit tagDraftChanged();
}

void StudentsPageModel::addEditorTag()
{
    if (m_editor) {
        const json::Value next = students::addTag(m_editor->copy, m_tagDraft);
        if (!(next == m_editor->copy)) {
            m_editor->copy = next;
            emit editorChanged();
        }
    }
    setTagDraft(QString());
}

void StudentsPageModel::removeEditorTag(const QString &tag)
{
    if (!m_editor)
        return;
    m_editor->copy = students::removeTag(m_editor->copy, tag);
    emit editorChanged();
}

void StudentsPageModel::saveEditor()
{
    if (!m_editor || !m_app || !m_app->session())
        return;
    const AccountDocument next = students::saveEdited(document(), m_editor->original, m_editor->copy);
    setEditor(std::nullopt);
    m_app->session()->update(next);
}

void StudentsPageModel::closeEditor()
{
    if (m_editor)
        setEditor(std::nullopt);
}

void StudentsPageModel::deleteEditorStudent()
{
    if (!m_editor || !m_app || !m_app->platform().dialogs)
        return;
    const qint64 id = m_editor->id;
    // The answer may come after the page is gone or the editor has closed.
    QPointer<StudentsPageModel> self(this);
    m_app->platform().dialogs->confirm(students::deleteQuestion(), [self, id](bool yes) {
        if (!yes || !self || !self->m_editor || self->m_editor->id != id || !self->m_app)
            return;
        const AccountDocument next = students::deleteStudent(self->document(), id);
        self->setEditor(std::nullopt);
        self->m_app->session()->update(next);
    });
}

// ---- the import dialog ----------------------------------------------------------------

void StudentsPageModel::openImport()
{
    if (m_importShown)
        return;
    m_importShown = true;
    emit importShownChanged();
}

void StudentsPageModel::closeImport()
{
    if (!m_importShown)
        return;
    m_importShown = false;
    emit importShownChanged();
}
