/*
 * Connects the Students page to the document and to the record editor. A change of search, sort or
 * tag updates m_state, emits its own signal and calls rederive, which refreshes the index if the
 * document moved on, derives a new view and hands it to the lazy row model. Editor getters read
 * the RecordEditor's working copy and setters write to it, so typed values reach the document
 * through saveEditor. Creating a student is different: the blank record is written first and then
 * opened. Calls to the service return later and hold the model through a QPointer.
 */
#include "records/students/studentspagemodel.h"

#include "service/client/secretlinks.h"
#include "service/session/session.h"
#include "shell/kit/numbers.h"

#include <QPointer>

#include <cmath>

using students::Card;

namespace {

// The roles of `cards`.
const RoleTable<Card> kCardRoles{&Card::id, {
    {"studentId", [](const Card &c) { return c.id; }},
    {"name", [](const Card &c) { return c.name.isEmpty() ? students::noNameText() : c.name; }},
    {"nameless", [](const Card &c) { return c.name.isEmpty(); }},
    {"avatar", [](const Card &c) { return c.avatar; }},
    {"tags", [](const Card &c) { return c.tags; }},
    {"lessons", [](const Card &c) { return c.lessons; }},
    {"note", [](const Card &c) { return c.note; }},
    {"balance", [](const Card &c) { return c.balance; }},
    {"balanceState", [](const Card &c) { return students::balanceStateName(c.state); }},
}};

// The cards in view order, made into rows only as the list shows them: a studio has
// thousands, and after an edit one of them differs.
struct CardList {
    // A view of its own, not a reference to the model's: it shares ownership of the index, so the
    // rows stay readable after the model has moved to a newer view.
    students::PageView view;
    std::size_t size() const { return view.visible.size(); }
    qint64 id(int row) const { return view.card(row).id; }
    const Card &row(int row) const { return view.card(row); }
    // Compares whole cards by value, so a card rebuilt with the same content counts as unchanged
    // even though it comes from another index.
    bool sameAs(int row, const CardList &previous, int before) const
    {
        return view.card(row) == previous.view.card(before);
    }
};

} // namespace

StudentsPageModel::StudentsPageModel(QObject *parent)
    : PageModel(parent),
      m_cards(new LazyRowsModel(kCardRoles.names(), this)),
      m_editor(new RecordEditor(this, RecordList::Students))
{
    connect(m_editor, &RecordEditor::openChanged, this, &StudentsPageModel::editorOpenChanged);
    connect(m_editor, &RecordEditor::changed, this, &StudentsPageModel::editorChanged);
}

StudentsPageModel::~StudentsPageModel() = default;

void StudentsPageModel::rederive()
{
    const AccountDocument &doc = document();
    // An index that still fits is kept, so a change of search, sort or tag only filters again.
    // Otherwise StudentsIndex::of supplies one, reusing what it can from the last it made.
    if (!m_index || !m_index->isCurrentFor(doc))
        m_index = students::StudentsIndex::of(doc);

    students::PageView next = students::derive(m_index, m_state);
    // Compared before m_view is replaced. Narrowing a search from 5 cards to 3 changes only the
    // rows, while going from 3 to 0 flips emptiness and does emit viewChanged. The missing index
    // marks the first derivation, which has to announce itself even if it equals the default view.
    const bool summaryChanged = next.total != m_view.total || next.tags != m_view.tags
        || (next.count() == 0) != (m_view.count() == 0) || !m_view.index;
    m_view = std::move(next);
    m_cards->setSource(std::make_shared<TableSource<Card, CardList>>(kCardRoles, CardList{m_view}));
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
    // Compared after conversion, so an unknown id acts as Name and does nothing when the page is
    // already sorted by name.
    const students::SortKey sort = students::sortKeyFromId(key);
    if (sort == m_state.sort)
        return;
    m_state.sort = sort;
    emit sortKeyChanged();
    rederive();
}

void StudentsPageModel::setTagFilter(const QString &tag)
{
    // An unset filter equals no string, not even an empty one, so passing "" here sets a filter
    // for an empty tag. Removing the filter is clearTagFilter's job.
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
    if (!canUpdate())
        return;
    // The blank record is written at once, then edited like any other.
    const students::Created created = students::createStudent(document());
    // Must come before openEditor, which looks the id up in the current document and returns
    // without opening anything when the record is not there.
    update(created.document);
    openEditor(created.id);
}

void StudentsPageModel::openEditor(qint64 id)
{
    if (!document().record(RecordList::Students, id))
        return;
    // Empties the draft so that text typed for one student's tags does not carry over to the next.
    setTagDraft(QString());
    m_editor->openRecord(id);
    fetchUndelivered();
}

void StudentsPageModel::fetchUndelivered()
{
    // Teachers are left out, and so is a client without the reminders feature or a page without a
    // session; the set found earlier then stays as it is.
    if (!remindAvailable() || document().isTeacher() || !app() || !app()->client() || !app()->session())
        return;
    QPointer<StudentsPageModel> self(this);
    app()->client()->reminderState(app()->session()->token(), [self](const service::JsonReply &r) {
        // The reply can arrive after the model is gone, which the QPointer shows as null. A failed
        // reply keeps the earlier set rather than clearing the notices.
        if (!self || !r.ok || r.status != 200)
            return;
        // Pairs of student id and recipient for all students in the reply, not only the open one,
        // so the getters below filter by editorId(). As a set, repeated entries collapse and the
        // comparison ignores their order.
        QSet<QPair<qint64, QString>> found;
        for (const json::Value &u : r.body[u"undelivered"].toArray())
            found.insert({u[u"student_id"].toInt(), u[u"recipient"].toString()});
        if (found == self->m_undelivered)
            return;
        self->m_undelivered = found;
        emit self->undeliveredChanged();
    });
}

QString StudentsPageModel::editorPhone() const { return record::text(m_editor->copy()["phone"]); }
QString StudentsPageModel::editorEmail() const { return record::text(m_editor->copy()["email"]); }
QString StudentsPageModel::editorParentEmail() const { return record::text(m_editor->copy()["parent_email"]); }
bool StudentsPageModel::editorRemind() const { return m_editor->copy()["remind"].toBool(false); }
void StudentsPageModel::setEditorPhone(const QString &phone) { m_editor->setValue(QStringLiteral("phone"), phone); }
void StudentsPageModel::setEditorEmail(const QString &email) { m_editor->setValue(QStringLiteral("email"), email); }
void StudentsPageModel::setEditorParentEmail(const QString &email)
{
    m_editor->setValue(QStringLiteral("parent_email"), email);
}

void StudentsPageModel::setEditorRemind(bool on)
{
    // Turning it on where nothing would send is refused; turning it off always works.
    if (on && !remindAvailable())
        return;
    m_editor->setValue(QStringLiteral("remind"), on);
}

QString StudentsPageModel::editorEmailError() const
{
    // An empty result means the address is acceptable, which includes an empty field; saveEditor
    // relies on this.
    return students::plausibleEmail(editorEmail()) ? QString() : students::emailError();
}

QString StudentsPageModel::editorParentEmailError() const
{
    return students::plausibleEmail(editorParentEmail()) ? QString() : students::emailError();
}

bool StudentsPageModel::remindAvailable() const
{
    return app() && app()->client() && app()->client()->features().reminders;
}

QString StudentsPageModel::remindReason() const
{
    return remindAvailable() ? QString() : students::remindUnavailableText();
}

QString StudentsPageModel::editorEmailUndelivered() const
{
    // The recipient must be the word the service sends: "student" here and "parent" for the other
    // field.
    return editorOpen() && m_undelivered.contains({editorId(), QStringLiteral("student")}) ? students::undeliveredText()
                                                                                           : QString();
}

QString StudentsPageModel::editorParentEmailUndelivered() const
{
    return editorOpen() && m_undelivered.contains({editorId(), QStringLiteral("parent")}) ? students::undeliveredText()
                                                                                          : QString();
}

QString StudentsPageModel::editorTitle() const
{
    return editorOpen() ? students::editorTitle(m_editor->original()) : QString();
}

QString StudentsPageModel::editorBalanceText() const
{
    // Reads original() where editorBalance reads copy(), so the number setEditorBalanceText puts
    // into the copy does not come back as reformatted text while the user is typing.
    return editorOpen() ? fieldNumber(m_editor->original()["balance"].toDouble(0)) : QString();
}

QString StudentsPageModel::editorName() const { return record::text(m_editor->copy()["name"]); }
QString StudentsPageModel::editorNote() const { return record::text(m_editor->copy()["note"]); }
QString StudentsPageModel::editorLink() const { return record::text(m_editor->copy()["link"]); }
double StudentsPageModel::editorBalance() const { return m_editor->copy()["balance"].toDouble(0); }

QStringList StudentsPageModel::editorTags() const
{
    QStringList tags;
    for (const json::Value &t : m_editor->copy()["tags"].toArray())
        tags << record::text(t);
    return tags;
}

bool StudentsPageModel::teacherChoice() const
{
    return editorOpen() && !document().isTeacher() && !document().teachers().empty();
}

QStringList StudentsPageModel::editorTeachers() const
{
    // The entry for no teacher takes index 0, so teacher i of the document is at i + 1.
    // editorTeacherIndex and setEditorTeacher count the same way and must change together with
    // this list.
    QStringList out{QStringLiteral("Без преподавателя")};
    for (const Teacher &t : document().teachers())
        out << t.name;
    return out;
}

int StudentsPageModel::editorTeacherIndex() const
{
    const qint64 id = qint64(m_editor->copy()["teacher_id"].toDouble(0));
    const std::vector<Teacher> teachers = document().teachers();
    for (std::size_t i = 0; i < teachers.size(); ++i) {
        if (teachers[i].id == id)
            return int(i) + 1;
    }
    // Also reached when teacher_id names a teacher who is no longer in the document; the choice
    // then shows as no teacher.
    return 0;
}

void StudentsPageModel::setEditorTeacher(int index)
{
    const std::vector<Teacher> teachers = document().teachers();
    // An index equal to the number of teachers is valid because of the extra first entry: with 3
    // teachers, 0 to 3 are accepted and 3 means teachers[2].
    if (document().isTeacher() || index < 0 || index > int(teachers.size()))
        return;
    // "Без преподавателя" leaves the record without the field, as a group's choice does.
    if (index == 0)
        m_editor->setCopy(m_editor->copy().without(u"teacher_id"));
    else
        m_editor->setValue(QStringLiteral("teacher_id"), json::Value(teachers[std::size_t(index - 1)].id));
}

void StudentsPageModel::setEditorName(const QString &name) { m_editor->setValue(QStringLiteral("name"), name); }
void StudentsPageModel::setEditorNote(const QString &note) { m_editor->setValue(QStringLiteral("note"), note); }
void StudentsPageModel::setEditorLink(const QString &link) { m_editor->setValue(QStringLiteral("link"), link); }

void StudentsPageModel::setEditorBalanceText(const QString &text)
{
    // Text that does not read as a number, an emptied field included, stores 0 instead of keeping
    // the previous balance.
    m_editor->setValue(QStringLiteral("balance"), readNumber(text).value_or(0));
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
    // The draft is cleared even if addTag refused it as empty or a duplicate, or if no editor is
    // open.
    if (editorOpen())
        m_editor->setCopy(students::addTag(m_editor->copy(), m_tagDraft));
    setTagDraft(QString());
}

void StudentsPageModel::removeEditorTag(const QString &tag)
{
    if (editorOpen())
        m_editor->setCopy(students::removeTag(m_editor->copy(), tag));
}

void StudentsPageModel::saveEditor()
{
    // A bad address in either field stops the save before anything is changed, leaving the editor
    // open with its error texts.
    if (!editorEmailError().isEmpty() || !editorParentEmailError().isEmpty())
        return;
    // Addresses are kept trimmed, as the service reads them.
    for (const QString key : {QStringLiteral("email"), QStringLiteral("parent_email")})
        if (m_editor->copy().contains(key))
            m_editor->setValue(key, record::text(m_editor->copy()[key]).trimmed());
    m_editor->save();
}

void StudentsPageModel::closeEditor()
{
    m_editor->close();
}

void StudentsPageModel::deleteEditorStudent()
{
    // deleteStudent is handed over as the builder of the next document, so the student and their
    // lessons go in a single change.
    m_editor->remove(students::deleteQuestion(), students::deleteStudent);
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

void StudentsPageModel::shareLink()
{
    // linkOffered is checked first, then the client and session that the call below dereferences.
    if (!linkOffered() || !app() || !app()->client() || !app()->session())
        return;
    QPointer<StudentsPageModel> self(this);
    service::secretlinks::share(*app()->client(), app()->session()->token(), app()->platform().desktop,
                                service::secretlinks::Kind::StudentPage, editorId(),
                                [self](const QString &text) {
                                    if (self)
                                        self->message(text);
                                });
}

void StudentsPageModel::revokeLink()
{
    if (!linkOffered() || !app() || !app()->client() || !app()->session())
        return;
    // Taken before the question is asked, so the answer applies to the student it was asked about
    // even if the editor has moved to another by then.
    const qint64 id = editorId();
    QPointer<StudentsPageModel> self(this);
    confirm(service::secretlinks::revokeQuestion(service::secretlinks::Kind::StudentPage), [self, id] {
        if (!self->app() || !self->app()->client() || !self->app()->session())
            return;
        service::secretlinks::revoke(*self->app()->client(), self->app()->session()->token(),
                                     service::secretlinks::Kind::StudentPage, id, [self](const QString &text) {
                                         if (self)
                                             self->message(text);
                                     });
    });
}
