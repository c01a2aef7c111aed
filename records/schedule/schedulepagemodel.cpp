/*
 * Keeps the add form as typed text and turns the page's actions into new documents handed to
 * update(). A changed document comes back through onDocumentChanged(), which rebuilds the lesson
 * rows first, then the selector choices, and last closes an editor whose lesson is gone. Choices
 * are remembered by value, and their indexes are worked out on demand. add() runs the date check,
 * the lesson building and the save in that order, with m_adding set from the check to the end.
 */
#include "records/schedule/schedulepagemodel.h"

#include "records/schedule/lessonadder.h"
#include "service/session/session.h"
#include "service/time.h"
#include "shell/kit/dateinput.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>

namespace schedule {

namespace {

// Pairs each role name with its reader. The constructor takes the model's names from this table
// and listSource() takes the readers from it, so a new role needs an entry only here.
const RoleTable<Row> kRoles{&Row::id, {
    {"lessonId", [](const Row &r) { return r.id; }},
    {"name", [](const Row &r) { return r.name; }},
    {"detail", [](const Row &r) { return r.detail; }},
    {"homework", [](const Row &r) { return r.homework; }},
    {"status", [](const Row &r) { return r.status; }},
    {"statusLabel", [](const Row &r) { return r.statusLabel; }},
    {"statusKind", [](const Row &r) { return r.statusKind; }},
    {"scheduled", [](const Row &r) { return r.scheduled; }},
    {"paid", [](const Row &r) { return r.paid; }},
}};

// Returns the position in the full list, titles included, because the view's indexes count them
// too. Titles never match, whatever their value; a value that is absent gives -1.
int indexOf(const std::vector<Option> &options, qint64 value)
{
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (!options[i].section && options[i].value == value)
            return int(i);
    }
    return -1;
}

// One map per option, titles included, so that an index from the view fits the option vector
// directly.
QVariantList entries(const std::vector<Option> &options)
{
    QVariantList out;
    out.reserve(qsizetype(options.size()));
    for (const Option &o : options)
        out << QVariantMap{{QStringLiteral("text"), o.text}, {QStringLiteral("section"), o.section}};
    return out;
}

} // namespace

QList<QByteArray> rowRoleNames() { return kRoles.names(); }

std::shared_ptr<const ListSource> listSource(const AccountDocument &doc, const ListSource *previous)
{
    return std::make_shared<const ListSource>(kRoles, previous ? Listing(doc, previous->list()) : Listing(doc));
}

} // namespace schedule

using namespace schedule;

SchedulePageModel::SchedulePageModel(QObject *parent)
    : PageModel(parent), m_lessons(new LazyRowsModel(kRoles.names(), this))
{
    // The starting values come from the same default Form that the page dump shows. Numbers become
    // text because the fields hold what is typed; m_date is not set here and starts empty.
    const Form defaults;
    m_time = defaults.time;
    m_hours = QString::number(defaults.hours);
    m_minutes = QString::number(defaults.minutes);
    m_price = json::numberToString(defaults.price);
    m_repeat = QString::number(defaults.repeat);
}

SchedulePageModel::~SchedulePageModel() = default;

void SchedulePageModel::onDocumentChanged()
{
    // Read before setSource(), because noLessons() asks the model for its current count; read
    // later, the comparison would see no change.
    const bool wasEmpty = noLessons();
    // The old source stays alive until the assignment, so the new listing can be built from its
    // order.
    m_source = listSource(document(), m_source.get());
    m_lessons->setSource(m_source);
    if (wasEmpty != noLessons())
        emit noLessonsChanged();
    refreshChoices();
    // An editor whose lesson another device removed has nothing left to save to.
    if (m_homeworkLesson != 0 && !document().record(RecordList::Lessons, m_homeworkLesson))
        closeHomework();
}

void SchedulePageModel::refreshChoices()
{
    const AccountDocument &doc = document();
    const json::Value &students = doc.member(u"students"), &groups = doc.member(u"groups"),
                      &rooms = doc.member(u"rooms");
    // Compares storage, not content, so an unrelated change such as a paid mark costs no rebuild
    // when these members are still shared. The empty checks force the first build. A change on
    // either side rebuilds both lists.
    const bool sameWho = !m_whoChoices.empty() && students.sharesStorageWith(m_students) && groups.sharesStorageWith(m_groups);
    const bool sameRooms = !m_roomChoices.empty() && rooms.sharesStorageWith(m_rooms);
    if (sameWho && sameRooms)
        return;
    // Kept for the next storage comparison; without them each document change would rebuild the
    // choices.
    m_students = students;
    m_groups = groups;
    m_rooms = rooms;
    m_whoChoices = schedule::whoOptions(doc);
    m_roomChoices = schedule::roomOptions(doc);
    m_whoList = entries(m_whoChoices);
    m_roomList = entries(m_roomChoices);
    // A student, group or room that is gone can no longer be chosen.
    if (indexOf(m_whoChoices, m_who) < 0)
        m_who = 0;
    if (indexOf(m_roomChoices, m_room) < 0)
        m_room = 0;
    emit choicesChanged();
    // Indexes can move even when the choice stays: a student at index 3 is at 4 once another is
    // listed before it. The view must read whoIndex and roomIndex again.
    emit formChanged();
}

// A value not in the list shows as the first entry instead of -1.
int SchedulePageModel::whoIndex() const { return std::max(0, indexOf(m_whoChoices, m_who)); }

void SchedulePageModel::setWhoIndex(int index)
{
    const int size = int(m_whoChoices.size());
    auto section = [&](int i) { return m_whoChoices[std::size_t(i)].section; };
    // A section title is passed over in the direction of travel, so that the arrow keys
    // walk from the last student to the first group.
    const int step = index > whoIndex() ? 1 : -1;
    // The bounds are tested before section(), which indexes unchecked. With a title at 2, going
    // from 1 to 2 lands on 3, and from 3 to 2 lands on 1. Running off either end leaves m_who as
    // it was.
    while (index >= 0 && index < size && section(index))
        index += step;
    if (index >= 0 && index < size)
        m_who = m_whoChoices[std::size_t(index)].value;
    // Also when nothing was chosen: the selector goes back to the choice.
    emit formChanged();
}

int SchedulePageModel::roomIndex() const { return std::max(0, indexOf(m_roomChoices, m_room)); }

// Unlike setWhoIndex(), takes the option at the index without passing over titles. An index out of
// range changes nothing, but the signal still returns the selector to the stored room.
void SchedulePageModel::setRoomIndex(int index)
{
    if (index >= 0 && index < int(m_roomChoices.size()))
        m_room = m_roomChoices[std::size_t(index)].value;
    emit formChanged();
}

// `field` refers to one of the form's members. Setting an equal text emits nothing, which keeps a
// two-way binding from looping.
void SchedulePageModel::setField(QString &field, const QString &value)
{
    if (field == value)
        return;
    field = value;
    emit formChanged();
}

void SchedulePageModel::setDate(const QString &date)
{
    // A message about the text before stays only until the text changes.
    if (date != m_date)
        setDateError(QString());
    setField(m_date, date);
}

void SchedulePageModel::setDateError(const QString &error)
{
    if (error == m_dateError)
        return;
    m_dateError = error;
    emit dateErrorChanged();
}

void SchedulePageModel::checkDate() { setDateError(readDate(m_date).message()); }

QString SchedulePageModel::pickerDate() const
{
    const TypedDate typed = readDate(m_date);
    return typed.ok() ? typed.iso : dates::localDate().toString(Qt::ISODate);
}

void SchedulePageModel::pickDate(int year, int month, int day)
{
    // An impossible day such as 31 April is ignored. A valid one takes the same path as typed
    // text, so it also clears an old date message.
    const QDate date(year, month, day);
    if (date.isValid())
        setDate(typedDate(date));
}
void SchedulePageModel::setTime(const QString &time) { setField(m_time, time); }
void SchedulePageModel::setHours(const QString &hours) { setField(m_hours, hours); }
void SchedulePageModel::setMinutes(const QString &minutes) { setField(m_minutes, minutes); }
void SchedulePageModel::setPrice(const QString &price) { setField(m_price, price); }
void SchedulePageModel::setRepeat(const QString &repeat) { setField(m_repeat, repeat); }

// The text is read as a number, stepped, and stored as text again through the setter, which
// notifies the view.
void SchedulePageModel::stepHours(int direction)
{
    setHours(QString::number(stepped(fieldInt(m_hours), direction, kHoursRange)));
}

void SchedulePageModel::stepMinutes(int direction)
{
    setMinutes(QString::number(stepped(fieldInt(m_minutes), direction, kMinutesRange)));
}

void SchedulePageModel::stepRepeat(int direction)
{
    setRepeat(QString::number(stepped(fieldInt(m_repeat), direction, kRepeatRange)));
}

Form SchedulePageModel::form() const
{
    Form f;
    f.who = m_who;
    f.room = m_room;
    // The document and the service take YYYY-MM-DD; a text that is no date goes as typed
    // (the add has stopped on it before anything reads it).
    const TypedDate typed = readDate(m_date);
    f.date = typed.ok() ? typed.iso : m_date.trimmed();
    f.time = m_time;
    // Clamps only the value handed on; the field keeps showing what was typed.
    f.hours = std::clamp(fieldInt(m_hours), kHoursRange.min, kHoursRange.max);
    f.minutes = std::clamp(fieldInt(m_minutes), kMinutesRange.min, kMinutesRange.max);
    f.price = fieldNumber(m_price);
    f.repeat = fieldInt(m_repeat);
    return f;
}

void SchedulePageModel::setAdding(bool adding)
{
    if (adding == m_adding)
        return;
    m_adding = adding;
    emit addingChanged();
}

void SchedulePageModel::setBanner(const QString &banner)
{
    if (banner == m_banner)
        return;
    m_banner = banner;
    emit bannerChanged();
}

void SchedulePageModel::add()
{
    if (m_adding || !canUpdate())
        return;
    const TypedDate typed = readDate(m_date);
    // Only these two kinds stop the add here; any other kind goes on to addLessons().
    if (typed.kind == TypedDate::Kind::Impossible || typed.kind == TypedDate::Kind::Unreadable) {
        setDateError(typed.message());
        return;
    }
    setAdding(true);
    // The answer may arrive after the page is destroyed; the QPointer is null by then and the
    // callback does nothing.
    QPointer<SchedulePageModel> self(this);
    addLessons(app()->client(), app()->session()->token(), document(), form(), [self](AddOutcome out) {
        if (!self)
            return;
        // Every outcome must end in setAdding(false), or add() would ignore all later presses.
        // Built does it only when its update has ended.
        switch (out.kind) {
        case AddOutcome::Kind::RoomTaken:
            self->setAdding(false);
            self->message(out.message);
            return;
        case AddOutcome::Kind::Invalid:
            self->setAdding(false);
            return;
        // The banner stays until another conflict replaces it or a built series clears it; the
        // other outcomes leave it alone.
        case AddOutcome::Kind::Conflict:
            self->setBanner(out.banner);
            self->setAdding(false);
            return;
        case AddOutcome::Kind::Built:
            self->setBanner(QString());
            // Also after a refused save: the update has reported it by then.
            self->update(std::move(out.document), [self] {
                // Reads the form as it is when the save ends, not as it was at the press. Only
                // date and repeat are written back, so the other fields are ready for a similar
                // lesson.
                Form reset = afterAdd(self->form());
                self->setDate(reset.date);
                self->setRepeat(QString::number(reset.repeat));
                self->setAdding(false);
            });
            return;
        }
    });
}

void SchedulePageModel::changeStatus(qint64 lessonId, QStringView status)
{
    // No resulting document means nothing to save, so update() is not called.
    if (std::optional<AccountDocument> next = setStatus(document(), lessonId, status))
        update(std::move(*next));
}

void SchedulePageModel::markHeld(qint64 lessonId) { changeStatus(lessonId, kDone); }
void SchedulePageModel::cancelLesson(qint64 lessonId) { changeStatus(lessonId, kCancelled); }

void SchedulePageModel::togglePaid(qint64 lessonId)
{
    // The qualifier is needed: inside the class, the member togglePaid hides the free function of
    // the same name.
    if (std::optional<AccountDocument> next = schedule::togglePaid(document(), lessonId))
        update(std::move(*next));
}

void SchedulePageModel::setHomeworkText(const QString &text)
{
    if (text == m_homeworkText)
        return;
    m_homeworkText = text;
    emit homeworkChanged();
}

void SchedulePageModel::editHomework(qint64 lessonId)
{
    // An unknown lesson leaves any open editor and its text untouched.
    const json::Value *lesson = document().record(RecordList::Lessons, lessonId);
    if (!lesson)
        return;
    // Lesson and text share one signal, so both are set before it is emitted. Unsaved text of
    // another lesson is replaced.
    m_homeworkLesson = lessonId;
    m_homeworkText = Lesson::read(*lesson).homework;
    emit homeworkChanged();
}

void SchedulePageModel::saveHomework()
{
    const qint64 id = m_homeworkLesson;
    std::optional<AccountDocument> next = setHomework(document(), id, m_homeworkText);
    if (!next) {
        closeHomework();
        return;
    }
    // The editor may have moved on during the save: if lesson 4 is being saved and 9 is opened,
    // the id differs and 9 stays open.
    update(std::move(*next), [this, id] {
        if (m_homeworkLesson == id)
            closeHomework();
    });
}

void SchedulePageModel::closeHomework()
{
    // Already closed: no signal.
    if (m_homeworkLesson == 0 && m_homeworkText.isEmpty())
        return;
    m_homeworkLesson = 0;
    m_homeworkText.clear();
    emit homeworkChanged();
}

void SchedulePageModel::remove(qint64 lessonId)
{
    // An editor open on this lesson needs no care here; onDocumentChanged() closes it once the
    // record is gone.
    update(deleteLesson(document(), lessonId));
}
