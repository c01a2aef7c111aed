// The Groups page as data (page id `groups`), every member panel closed.

#include "records/groups/groups.h"
#include "records/groups/groupstexts.h"
#include "shell/kit/commontexts.h"

namespace groups {

json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &)
{
    const PageView view = derive(doc);
    json::Array sections{pagedump::section(
        QStringLiteral("head"),
        {texts.title, texts.intro})};
    if (!view.teacherRole)
        sections.push_back(pagedump::section(QStringLiteral("add-row"),
                                             {texts.nameHint,
                                              view.newGroupTeachers.front().text, texts.create}));
    json::Array rows;
    for (const Row &r : view.rows) {
        QStringList t{r.name, r.members, r.tag};
        if (!view.teacherRole) {
            QString teacher = view.rowTeachers.front().text;
            for (const Option &o : view.rowTeachers) {
                if (o.value == r.teacherId)
                    teacher = o.text;
            }
            t << teacher;
        }
        t << json::numberToString(kDefaultTopUp) << texts.topUp << texts.members;
        if (!view.teacherRole)
            t << CommonTexts::get().remove;
        rows.push_back(pagedump::row(t, {{QStringLiteral("id"), json::Value(r.id)},
                                         {QStringLiteral("tag"), json::Value(r.tagBad ? "bad" : "ok")}}));
    }
    const bool empty = rows.empty();
    sections.push_back(pagedump::section(QStringLiteral("list"),
                                         empty ? QStringList{texts.empty}
                                                      : QStringList{},
                                         std::move(rows), true));
    return pagedump::page(QStringLiteral("groups"), std::move(sections));
}

} // namespace groups
