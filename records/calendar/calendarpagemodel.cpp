#include "records/calendar/calendarpagemodel.h"

#include "service/time.h"

#include <QVariantMap>

#include <memory>

namespace {

// An event's handle: the derivation that made it, its cell (hour row and day) and its place
// in that cell. A row drawn again gets handles it never had, so the grid makes its lessons
// anew; a row that is the same as before keeps its handles, and each still names the same
// lesson in the current week. Kept within a double's exact integers: handles go through QML.
constexpr qint64 kCells = 7 * calendar::kHours;
constexpr qint64 kPlaces = qint64(1) << 27;   // room for a cell of 1.3 million lessons
constexpr qint64 kSerials = qint64(1) << 25;
qint64 handleOf(qint64 serial, int row, int day, std::size_t k)
{
    return (serial % kSerials) * kPlaces + qint64(k) * kCells + row * 7 + day;
}

// The week's hour rows, each made only when the grid asks for it: the handles of each
// cell's events, whose texts the grid asks for as it draws them.
class HourRows final : public RowSource {
public:
    HourRows(std::shared_ptr<const calendar::Layout> layout, std::shared_ptr<const schedule::Names> names,
             qint64 serial)
        : m_layout(std::move(layout)), m_names(std::move(names)), m_serial(serial)
    {
    }

    int count() const override { return calendar::kHours; }
    qint64 id(int row) const override { return row; }
    QVariantList values(int row) const override
    {
        QVariantList cells;
        for (int d = 0; d < 7; ++d) {
            const std::vector<int> &at = m_layout->cells[d][row];
            QVariantList handles;
            handles.reserve(qsizetype(at.size()));
            for (std::size_t k = 0; k < at.size(); ++k)
                handles << handleOf(m_serial, row, d, k);
            cells << QVariant(handles);
        }
        return {calendar::hourLabel(calendar::kFirstHour + row), cells};
    }
    // The same lesson records in the same places, named from the same lists.
    bool sameAs(int row, const RowSource &previous, int before) const override
    {
        const auto *p = dynamic_cast<const HourRows *>(&previous);
        if (!p || row != before || p->m_names != m_names)
            return false;
        const json::Array &now = m_layout->lessons.toArray(), &then = p->m_layout->lessons.toArray();
        for (int d = 0; d < 7; ++d) {
            const std::vector<int> &a = m_layout->cells[d][row], &b = p->m_layout->cells[d][row];
            if (a.size() != b.size())
                return false;
            for (std::size_t k = 0; k < a.size(); ++k) {
                if (!now[std::size_t(a[k])].sharesStorageWith(then[std::size_t(b[k])]))
                    return false;
            }
        }
        return true;
    }

private:
    std::shared_ptr<const calendar::Layout> m_layout;
    std::shared_ptr<const schedule::Names> m_names;
    qint64 m_serial;
};

} // namespace

CalendarPageModel::CalendarPageModel(QObject *parent)
    : PageModel(parent), m_hours(new LazyRowsModel({"label", "cells"}, this))
{
}

void CalendarPageModel::setWeekOffset(int offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    // Sent before the rebuild: a directly connected slot still reads the old days here, and
    // viewChanged announces the new ones.
    emit filterChanged();
    rederive();
}

void CalendarPageModel::setRoomFilter(qint64 room)
{
    if (room == m_room)
        return;
    m_room = room;
    emit filterChanged();
    rederive();
}

QStringList CalendarPageModel::roomOptions() const
{
    QStringList out;
    for (const calendar::Option &o : m_options)
        out << o.text;
    return out;
}

int CalendarPageModel::roomIndex() const
{
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        if (m_options[i].value == m_room)
            return int(i);
    }
    return -1;
}

void CalendarPageModel::setRoomIndex(int index)
{
    // An index outside the list changes nothing, so writing back the -1 that roomIndex gives for a
    // missing room keeps the filter.
    if (index >= 0 && index < int(m_options.size()))
        setRoomFilter(m_options[std::size_t(index)].value);
}

void CalendarPageModel::rederive()
{
    const AccountDocument &doc = document();
    m_options = calendar::roomFilterOptions(doc);
    // The names are read again only when a list they come from changed.
    const json::Value from[3] = {doc.member(u"students"), doc.member(u"groups"), doc.member(u"rooms")};
    bool sameNames = m_names != nullptr;
    for (int i = 0; i < 3 && sameNames; ++i)
        sameNames = from[i].sharesStorageWith(m_namesFrom[i]) || (from[i].isNull() && m_namesFrom[i].isNull());
    if (!sameNames) {
        m_names = std::make_shared<const schedule::Names>(doc);
        for (int i = 0; i < 3; ++i)
            m_namesFrom[i] = from[i];
    }
    // Today is read at every drawing: the page may stay open across midnight.
    m_layout = std::make_shared<const calendar::Layout>(calendar::layout(doc, dates::localDate(), m_offset, m_room));

    QVariantList days;
    for (const calendar::Layout::DayHead &d : m_layout->days)
        days << QVariantMap{{QStringLiteral("head"), d.head},
                            {QStringLiteral("date"), d.date.toString(Qt::ISODate)},
                            {QStringLiteral("today"), d.today}};
    m_days = days;
    emit viewChanged();
    m_hours->setSource(std::make_shared<HourRows>(m_layout, m_names, ++m_serial));
}

QVariantMap CalendarPageModel::event(qint64 handle) const
{
    if (!m_layout || handle < 0)
        return {};
    const qint64 place = handle % kPlaces;
    const qint64 cell = place % kCells;
    const std::size_t k = std::size_t(place / kCells);
    const std::vector<int> &at = m_layout->cells[cell % 7][cell / 7];
    if (k >= at.size())
        return {};
    const calendar::Event e = calendar::eventOf(m_layout->lessons.toArray()[std::size_t(at[k])], *m_names);
    return {{QStringLiteral("eventId"), e.id},
            {QStringLiteral("who"), e.who},
            {QStringLiteral("detail"), e.detail},
            {QStringLiteral("status"), e.status}};
}
