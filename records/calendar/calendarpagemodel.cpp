#include "records/calendar/calendarpagemodel.h"

#include "service/time.h"

#include <QVariantMap>

#include <memory>

namespace {

// The week's hour rows, each made only when the grid asks for it.
class HourRows final : public RowSource {
public:
    explicit HourRows(calendar::Week week) : m_week(std::move(week)) {}

    int count() const override { return calendar::kHours; }
    qint64 id(int row) const override { return row; }
    QVariantList values(int row) const override
    {
        QVariantList cells;
        for (const calendar::Day &d : m_week.days) {
            QVariantList events;
            events.reserve(qsizetype(d.hours[row].size()));
            for (const calendar::Event &e : d.hours[row])
                events << QVariantMap{{QStringLiteral("eventId"), e.id},
                                      {QStringLiteral("who"), e.who},
                                      {QStringLiteral("detail"), e.detail},
                                      {QStringLiteral("status"), e.status}};
            cells << QVariant(events);
        }
        return {calendar::hourLabel(calendar::kFirstHour + row), cells};
    }
    bool sameAs(int row, const RowSource &previous, int before) const override
    {
        const auto *p = dynamic_cast<const HourRows *>(&previous);
        if (!p || row != before)
            return false;
        for (int d = 0; d < 7; ++d) {
            const std::vector<calendar::Event> &a = m_week.days[d].hours[row], &b = p->m_week.days[d].hours[row];
            if (!std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const calendar::Event &x, const calendar::Event &y) {
                    return x.id == y.id && x.who == y.who && x.detail == y.detail && x.status == y.status;
                }))
                return false;
        }
        return true;
    }

private:
    calendar::Week m_week;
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
    if (index >= 0 && index < int(m_options.size()))
        setRoomFilter(m_options[std::size_t(index)].value);
}

void CalendarPageModel::rederive()
{
    const AccountDocument &doc = document();
    m_options = calendar::roomFilterOptions(doc);
    // Today is read at every drawing: the page may stay open across midnight.
    calendar::Week week = calendar::derive(doc, dates::localDate(), m_offset, m_room);

    QVariantList days;
    for (const calendar::Day &d : week.days)
        days << QVariantMap{{QStringLiteral("head"), d.head},
                            {QStringLiteral("date"), d.date.toString(Qt::ISODate)},
                            {QStringLiteral("today"), d.today}};
    m_days = days;
    emit viewChanged();
    m_hours->setSource(std::make_shared<HourRows>(std::move(week)));
}
