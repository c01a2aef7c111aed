/*
 * Keeps a week offset and a room choice and turns them, with the current document, into day
 * headers and hour rows. Both setters store the new value, announce it and then rebuild everything
 * through rederive, which also refreshes the room entries that the index methods search.
 */
#include "records/calendar/calendarpagemodel.h"

#include "service/time.h"

#include <QVariantMap>

CalendarPageModel::CalendarPageModel(QObject *parent)
    : PageModel(parent), m_hours(new RowsModel({"label", "cells"}, this))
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
    // Today is read at every drawing: the page may stay open across midnight.
    const calendar::Week week = calendar::derive(doc, dates::localDate(), m_offset, m_room);

    QVariantList days;
    for (const calendar::Day &d : week.days)
        days << QVariantMap{{QStringLiteral("head"), d.head},
                            {QStringLiteral("date"), d.date.toString(Qt::ISODate)},
                            {QStringLiteral("today"), d.today}};
    std::vector<RowsModel::Row> hours;
    // The derived week runs day by day but the grid is drawn by hour, so the loops are swapped:
    // row h collects hour h of each day.
    for (int h = 0; h < calendar::kHours; ++h) {
        QVariantList cells;
        for (const calendar::Day &d : week.days) {
            QVariantList events;
            for (const calendar::Event &e : d.hours[h])
                events << QVariantMap{{QStringLiteral("eventId"), e.id},
                                      {QStringLiteral("who"), e.who},
                                      {QStringLiteral("detail"), e.detail},
                                      {QStringLiteral("status"), e.status}};
            cells << QVariant(events);
        }
        hours.push_back({h, {calendar::hourLabel(calendar::kFirstHour + h), cells}});
    }
    // The days are stored before viewChanged goes out, so that whoever reads them on the signal
    // gets the new week.
    m_days = days;
    emit viewChanged();
    m_hours->setRows(std::move(hours));
}
