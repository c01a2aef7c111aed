// The week calendar as data (page id `calendar`): the controls, then each day with its
// hour rows and their events.

#include "records/calendar/calendar.h"
#include "records/calendar/calendartexts.h"

namespace calendar {

// Works from derive() rather than layout(), because the dump needs the text of every event in the
// week.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options)
{
    const Week week = derive(doc, options.localDate(), options.weekOffset, options.room);
    QStringList filter;
    QString chosen;
    for (const Option &o : roomFilterOptions(doc)) {
        filter << o.text;
        // Stays empty when the requested room matches no option; room 0 picks the all-rooms entry.
        if (o.value == options.room)
            chosen = o.text;
    }
    json::Value controls = pagedump::section(
        QStringLiteral("controls"),
        {texts.previousWeek, texts.today, texts.nextWeek, chosen});
    controls = controls.with(QStringLiteral("room"), pagedump::texts(filter));

    json::Array days;
    for (const Day &d : week.days) {
        json::Array hours;
        // Every hour row is written, even with no events, so each day has the same 14 rows: h = 0
        // is labelled 8:00 and h = 13 is 21:00.
        for (int h = 0; h < kHours; ++h) {
            json::Array events;
            // Only the name and detail are the row's visible texts; id and status go along as
            // named fields. Events keep the document order that layout() gave them.
            for (const Event &e : d.hours[h])
                events.push_back(pagedump::row({e.who, e.detail}, {{QStringLiteral("id"), json::Value(e.id)},
                                                                  {QStringLiteral("status"), json::Value(e.status)}}));
            hours.push_back(pagedump::row({hourLabel(kFirstHour + h)},
                                          {{QStringLiteral("events"), json::Value(std::move(events))}}));
        }
        days.push_back(pagedump::row({d.head}, {{QStringLiteral("date"), json::Value(d.date.toString(Qt::ISODate))},
                                               {QStringLiteral("today"), json::Value(d.today)},
                                               {QStringLiteral("hours"), json::Value(std::move(hours))}}));
    }
    // `days` is moved into the grid section, so it must not be used after this.
    return pagedump::page(QStringLiteral("calendar"), {
        pagedump::section(QStringLiteral("head"), {texts.title}),
        controls,
        pagedump::section(QStringLiteral("grid"), {}, std::move(days), true),
    });
}

} // namespace calendar
