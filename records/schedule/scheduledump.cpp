// The Schedule page as data (page id `schedule`), at the form's defaults.

#include "records/schedule/schedule.h"
#include "records/schedule/scheduletexts.h"
#include "shell/kit/commontexts.h"

namespace schedule {

// Keeps a fixed order, with optional texts left out rather than blank. A scheduled lesson with
// homework gives nine texts; one that is neither scheduled nor has homework gives six: name,
// detail, status label, paid state and two buttons.
QStringList rowTexts(const Row &r)
{
    QStringList t{r.name, r.detail};
    if (!r.homework.isEmpty())
        t << texts.homeworkSign + r.homework;
    t << r.statusLabel;
    if (r.scheduled)
        t << texts.held << CommonTexts::get().cancel;
    t << (r.paid ? texts.paid : texts.unpaid)
      << texts.homeworkButton << CommonTexts::get().remove;
    return t;
}

json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &)
{
    const Form form;
    // Brackets mark a section title, so it cannot be mistaken for a choice with the same text.
    auto choices = [](const std::vector<Option> &options) {
        json::Array out;
        for (const Option &o : options)
            out.push_back(json::Value(o.section ? QStringLiteral("[") + o.text + u']' : o.text));
        return json::Value(std::move(out));
    };
    // Shows the first entry of each selector, so both option lists must hold at least one entry:
    // front() on an empty vector is undefined.
    json::Value addRow = pagedump::section(
        QStringLiteral("add-row"),
        {whoOptions(doc).front().text, roomOptions(doc).front().text, form.date, form.time,
         texts.duration, QString::number(form.hours), texts.hours,
         QString::number(form.minutes), texts.minutes, json::numberToString(form.price),
         texts.repeat, QString::number(form.repeat), CommonTexts::get().add});
    addRow = addRow.with(QStringLiteral("who"), choices(whoOptions(doc)))
                 .with(QStringLiteral("room"), choices(roomOptions(doc)));

    const Listing list(doc);
    json::Array rows;
    rows.reserve(std::size_t(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        const Row r = list.row(i);
        // Status and paid also go as raw values beside the texts, which carry only their labels.
        rows.push_back(pagedump::row(rowTexts(r), {{QStringLiteral("id"), json::Value(r.id)},
                                                   {QStringLiteral("status"), json::Value(r.status)},
                                                   {QStringLiteral("paid"), json::Value(r.paid)}}));
    }
    // The empty-list text appears only with zero rows, as on the page.
    return pagedump::page(QStringLiteral("schedule"), {
        pagedump::section(QStringLiteral("head"), {texts.title}),
        addRow,
        pagedump::section(QStringLiteral("list"), list.size() == 0 ? QStringList{emptyListText()} : QStringList{},
                          std::move(rows), true),
    });
}

} // namespace schedule
