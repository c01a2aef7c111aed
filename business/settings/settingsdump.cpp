// The Settings page as data (page id `settings`), with the questions closed and the
// default support address.

#include "business/settings/export.h"
#include "business/settings/settingstexts.h"
#include "shell/kit/commontexts.h"

namespace exports {

// Neither parameter is used: the page comes from fixed texts, so it is the same for any document.
json::Value dumpPage(const AccountDocument &, const pagedump::Options &)
{
    json::Array questionRows;
    // Only the question goes into a row. The answer is left out, as it is on a page whose
    // questions are closed.
    for (const Question &q : questions())
        questionRows.push_back(pagedump::row({q.question}));
    // An empty base is enough because only mailText is taken from the links. The offer and privacy
    // entries below are their labels, not their addresses, so no service needs to be known.
    const SupportLinks links = supportLinks({}, defaultSupportEmail());
    return pagedump::page(QStringLiteral("settings"), {
        pagedump::section(QStringLiteral("head"), {texts.title}),
        pagedump::section(QStringLiteral("export"),
                          {texts.exportTitle, texts.exportNote, texts.exportJson, texts.exportCsv}),
        pagedump::section(QStringLiteral("calendar"),
                          {texts.calendarTitle, texts.calendarNote, texts.copyLink, CommonTexts::get().revokeLink}),
        pagedump::section(QStringLiteral("questions"), {texts.questionsTitle}, std::move(questionRows), true),
        pagedump::section(QStringLiteral("support"),
                          {texts.supportTitle, links.mailText, texts.offer, texts.privacy, texts.supportNote}),
    });
}

} // namespace exports
