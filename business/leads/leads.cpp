/*
 * Derives what the Leads page shows from an account document and builds the changed document for
 * each edit. Nothing here keeps state: the readers turn the stored lead records into counters,
 * columns and dialog text, and the writers return another document for the caller to save. The
 * stage keys tie the two sides together, since a lead is stored with a key and placed on the board
 * by matching it.
 */
#include "business/leads/leads.h"
#include "business/leads/leadstexts.h"

#include "business/figures.h"

namespace leads {

// The keys are stored in lead records, so changing one would orphan existing leads; label and icon
// can change freely. The order here is the order of the columns.
const std::vector<Choice> &stages()
{
    static const std::vector<Choice> list = {
        {QStringLiteral("new"), QStringLiteral("Новые"), QStringLiteral("🆕")},
        {QStringLiteral("contacted"), QStringLiteral("На связи"), QStringLiteral("📞")},
        {QStringLiteral("trial"), QStringLiteral("Пробный"), QStringLiteral("🎓")},
        {QStringLiteral("paid"), QStringLiteral("Оплатил"), QStringLiteral("✅")},
        {QStringLiteral("student"), QStringLiteral("Ученик"), QStringLiteral("📚")},
        {QStringLiteral("lost"), QStringLiteral("Потерян"), QStringLiteral("❌")},
    };
    return list;
}

const std::vector<Choice> &sources()
{
    static const std::vector<Choice> list = {
        {QStringLiteral("сайт"), QStringLiteral("Сайт"), {}},
        {QStringLiteral("авито"), QStringLiteral("Авито"), {}},
        {QStringLiteral("рекомендация"), QStringLiteral("Рекомендация"), {}},
        {QStringLiteral("инста"), QStringLiteral("Инстаграм"), {}},
        {QStringLiteral("другое"), QStringLiteral("Другое"), {}},
    };
    return list;
}

std::vector<Counter> counters(const AccountDocument &doc)
{
    // Total counts every lead whatever its stage, so it can exceed the cards on the board. With 8
    // leads, 2 of them students, the conversion is 2 of 8, 25%.
    int total = 0, students = 0, fresh = 0;
    for (const json::Value &record : doc.list(RecordList::Leads)) {
        ++total;
        const QString stage = record::text(record[u"stage"]);
        if (stage == QLatin1String("student"))
            ++students;
        else if (stage == QLatin1String("new"))
            ++fresh;
    }
    return {
        {QString::number(total), QStringLiteral("Всего лидов")},
        {QString::number(students), QStringLiteral("Стали учениками")},
        {QString::number(figures::percent(students, total)) + u'%', QStringLiteral("Конверсия")},
        {QString::number(fresh), QStringLiteral("Ждут звонка")},
    };
}

std::vector<Column> board(const AccountDocument &doc)
{
    std::vector<Column> columns;
    // A column is made for each stage before any lead is read, so a stage without leads still gets
    // its empty column.
    for (const Choice &s : stages())
        columns.push_back({s.key, s.icon + u' ' + s.label, {}});
    for (const json::Value &record : doc.list(RecordList::Leads)) {
        const Lead l = Lead::read(record);
        for (Column &c : columns) {
            if (c.key != l.stage)
                continue;
            // Without a phone the line stays empty here, while the dialog shows a dash in its
            // place.
            c.cards.push_back({l.id, l.name, l.phone.isEmpty() ? QString() : QStringLiteral("📞 ") + l.phone,
                               QStringLiteral("📍 ") + l.source + QStringLiteral(" • ") + l.created, l.note});
            // Stage keys are unique, so the first match is the only one.
            break;
        }
    }
    return columns;
}

std::optional<Dialog> dialog(const AccountDocument &doc, qint64 id)
{
    const json::Value *record = doc.record(RecordList::Leads, id);
    if (!record)
        return std::nullopt;
    const Lead l = Lead::read(*record);
    return Dialog{l.id,
                  l.name,
                  QStringLiteral("📞 ") + (l.phone.isEmpty() ? QStringLiteral("—") : l.phone),
                  QStringLiteral("📍 ") + l.source + QStringLiteral(" • создан ") + l.created,
                  l.note,
                  l.stage};
}

std::optional<AccountDocument> addLead(const AccountDocument &doc, const NewLead &form, const QString &today)
{
    const QString name = form.name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // The record must be appended to ids.document, not to doc: that copy carries the advanced id
    // counter, and without it the next lead could be given the same id.
    const IdAllocation ids = doc.allocateIds();
    return ids.document.appendRecord(RecordList::Leads, json::Value(json::Members{
                                                            {QStringLiteral("id"), json::Value(ids.first)},
                                                            {QStringLiteral("name"), json::Value(name)},
                                                            {QStringLiteral("phone"), json::Value(form.phone.trimmed())},
                                                            {QStringLiteral("source"), json::Value(form.source)},
                                                            {QStringLiteral("stage"), json::Value("new")},
                                                            {QStringLiteral("note"), json::Value(form.note.trimmed())},
                                                            {QStringLiteral("created"), json::Value(today)},
                                                        }));
}

// The key is stored as given, without a check against stages(); pass one of those keys, or the
// lead will be counted in the total but stand in no column.
AccountDocument setStage(const AccountDocument &doc, qint64 id, const QString &stage)
{
    return doc.setRecordFields(RecordList::Leads, id, {{QStringLiteral("stage"), json::Value(stage)}});
}

// The note is stored exactly as passed, unlike addLead, which trims it.
AccountDocument saveNote(const AccountDocument &doc, qint64 id, const QString &note)
{
    return doc.setRecordFields(RecordList::Leads, id, {{QStringLiteral("note"), json::Value(note)}});
}

AccountDocument deleteLead(const AccountDocument &doc, qint64 id)
{
    return doc.removeRecord(RecordList::Leads, id);
}

QString heading() { return texts.title; }
QString newLeadButton() { return texts.newLead; }
QString emptyColumn() { return texts.emptyColumn; }
QString deleteQuestion() { return texts.deleteQuestion; }

} // namespace leads
