// The Teachers page as data (page id `teachers`), with the invite form empty.

#include "business/teachers/teachers.h"
#include "business/teachers/teacherstexts.h"
#include "shell/kit/commontexts.h"

namespace teachers {

// The id travels as an attribute of the row, not as one of its visible texts. The options have no
// effect on this page.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &)
{
    json::Array list;
    for (const Row &r : rows(doc))
        list.push_back(pagedump::row({r.name, r.login, CommonTexts::get().remove}, {{QStringLiteral("id"), json::Value(r.id)}}));
    // Read before the list is moved into its section: arguments are evaluated in no fixed order,
    // so testing the list there could find it already moved from.
    const bool empty = list.empty();
    return pagedump::page(QStringLiteral("teachers"), {
        pagedump::section(QStringLiteral("head"), {heading(), explanation()}),
        pagedump::section(QStringLiteral("add-row"),
                          {texts.nameHint, texts.loginHint,
                           texts.passwordHint, texts.invite}),
        pagedump::section(QStringLiteral("list"), empty ? QStringList{emptyList()} : QStringList{},
                          std::move(list), true),
    });
}

} // namespace teachers
