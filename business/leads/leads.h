#pragma once
// Leads funnel logic: stages and sources, counters, the board and the lead dialog, and
// the builders for add, set stage, save note and delete.

#include "service/document/accountdocument.h"
#include "shell/dump/pagedump.h"

#include <QString>

#include <optional>
#include <vector>

namespace leads {

struct Choice {
    QString key;     // stored value
    QString label;
    QString icon;    // stages only
};
const std::vector<Choice> &stages();    // board order: new, contacted, trial, paid, student, lost
const std::vector<Choice> &sources();   // "сайт" (the default), "авито", "рекомендация", "инста", "другое"

struct Counter {
    QString value;
    QString label;
};
// "Всего лидов", "Стали учениками", "Конверсия" ({n}%), "Ждут звонка".
std::vector<Counter> counters(const AccountDocument &doc);

struct Card {
    qint64 id = 0;
    QString name;
    QString phone;    // "📞 {phone}", or "" when there is no phone
    QString origin;   // "📍 {source} • {created}"
    QString note;     // "" when there is none
    bool operator==(const Card &) const = default;
};

struct Column {
    QString key;
    QString title;    // "{icon} {label}"
    std::vector<Card> cards;   // document order; "пусто" when empty
};
// Six columns in stage order; a lead of another stage stands in none.
std::vector<Column> board(const AccountDocument &doc);

struct Dialog {
    qint64 id = 0;
    QString name;
    QString phone;    // "📞 {phone}" or "📞 —"
    QString origin;   // "📍 {source} • создан {created}"
    QString note;
    QString stage;    // the present stage key: that button is `tag ok`
};
// The lead's dialog, or nullopt when the lead is gone.
std::optional<Dialog> dialog(const AccountDocument &doc, qint64 id);

struct NewLead {
    QString name;
    QString phone;
    QString source = QStringLiteral("сайт");
    QString note;
};
// Appends the lead (trimmed name, phone and note; stage "new"; created `today`) and
// advances `next_id`; nullopt when the trimmed name is empty.
std::optional<AccountDocument> addLead(const AccountDocument &doc, const NewLead &form, const QString &today);
AccountDocument setStage(const AccountDocument &doc, qint64 id, const QString &stage);
AccountDocument saveNote(const AccountDocument &doc, qint64 id, const QString &note);
AccountDocument deleteLead(const AccountDocument &doc, qint64 id);

QString heading();          // "Воронка лидов"
QString newLeadButton();    // "+ Новый лид"
QString emptyColumn();      // "пусто"
QString deleteQuestion();   // "Удалить лида?"

// The page as data, with the new-lead form closed.
json::Value dumpPage(const AccountDocument &doc, const pagedump::Options &options);

} // namespace leads
