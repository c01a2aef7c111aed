#pragma once
// A page as data: what a page shows, every text in reading order, grouped by the page's
// sections and rows, as one JSON object. `kavri-crm --dump-page ID` prints it and golden
// files may pin it. Each page folder writes the dump of its pages; the program's table
// (host/app/pagedump.cpp) maps page ids to them.

#include "service/document/accountdocument.h"
#include "service/json/value.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace pagedump {

// What the command line picks; everything else is the page's defaults.
struct Options {
    QDateTime now;          // the clock; its zone stands for the local one
    int weekOffset = 0;     // calendar
    qint64 room = 0;        // calendar filter: 0 all rooms, -1 without a room, a room id
    qint64 student = 0;     // journal (0: none chosen)
    QString month;          // YYYY-MM; empty: the current UTC month

    QDate localDate() const { return now.date(); }
    QString utcMonth() const { return now.toUTC().date().toString(QStringLiteral("yyyy-MM")); }
    QString monthOrCurrent() const { return month.isEmpty() ? utcMonth() : month; }
};

using DumpFn = json::Value (*)(const AccountDocument &doc, const Options &options);

struct Entry {
    const char *page;
    DumpFn dump;
};

inline json::Value texts(const QStringList &list)
{
    json::Array out;
    out.reserve(std::size_t(list.size()));
    for (const QString &t : list)
        out.push_back(json::Value(t));
    return json::Value(std::move(out));
}

// {"section": name, "texts": [...]} and, when given, "rows": [...].
inline json::Value section(const QString &name, const QStringList &list, json::Array rows = {},
                           bool withRows = false)
{
    json::Members m{{QStringLiteral("section"), json::Value(name)}, {QStringLiteral("texts"), texts(list)}};
    if (withRows || !rows.empty())
        m.emplace_back(QStringLiteral("rows"), json::Value(std::move(rows)));
    return json::Value(std::move(m));
}

// {"texts": [...], ...more}
inline json::Value row(const QStringList &list, json::Members more = {})
{
    json::Members m{{QStringLiteral("texts"), texts(list)}};
    for (auto &x : more)
        m.push_back(std::move(x));
    return json::Value(std::move(m));
}

// {"page": id, "sections": [...]}
inline json::Value page(const QString &id, json::Array sections)
{
    return json::Value(json::Members{{QStringLiteral("page"), json::Value(id)},
                                     {QStringLiteral("sections"), json::Value(std::move(sections))}});
}

} // namespace pagedump
