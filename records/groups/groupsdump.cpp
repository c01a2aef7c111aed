// The Groups page as data (page id `groups`), every member panel closed.

#include "records/groups/groups.h"
#include "shell/kit/commontexts.h"

namespace groups {

json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &)
{
    const PageView view = derive(doc);
    json::Array sections{pagedump::section(
        QStringLiteral("head"),
        {QStringLiteral("Группы"), QStringLiteral("Групповые занятия — пакет уроков списывается с баланса группы")})};
    if (!view.teacherRole)
        sections.push_back(pagedump::section(QStringLiteral("add-row"),
                                             {QStringLiteral("Название группы (гитара-начальные)"),
                                              view.newGroupTeachers.front().text, QStringLiteral("Создать группу")}));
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
        t << json::numberToString(kDefaultTopUp) << QStringLiteral("Пополнить") << QStringLiteral("Состав");
        if (!view.teacherRole)
            t << CommonTexts::get().remove;
        rows.push_back(pagedump::row(t, {{QStringLiteral("id"), json::Value(r.id)},
                                         {QStringLiteral("tag"), json::Value(r.tagBad ? "bad" : "ok")}}));
    }
    const bool empty = rows.empty();
    sections.push_back(pagedump::section(QStringLiteral("list"),
                                         empty ? QStringList{QStringLiteral("Пока нет групп — создайте первую!")}
                                                      : QStringList{},
                                         std::move(rows), true));
    return pagedump::page(QStringLiteral("groups"), std::move(sections));
}

} // namespace groups
