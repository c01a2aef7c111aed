#pragma once
// Settings' "Резервные копии": the automatic backups as the list shows them, the question
// before a restore, and the restored document (a change like any other, so it can be undone).

#include "service/document/accountdocument.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

namespace backups {

// "12 марта", with the year when it is not this one ("12 марта 2025").
QString dayText(QDate day, QDate today);
// "Восстановить копию от 12 марта? Текущие данные будут заменены"
QString restoreQuestion(QDate day, QDate today);
// The undo pair's name of the step: "восстановление копии от 12 марта".
QString restoreLabel(QDate day, QDate today);
// "812 Б", "14 КБ", "1,2 МБ".
QString sizeText(qint64 bytes);
// "14 КБ · учеников: 12 · уроков: 40"; the counts left out when unknown (< 0).
QString details(qint64 bytes, int students, int lessons);

struct Counts {
    int students = 0;
    int lessons = 0;
};
Counts counts(const AccountDocument &doc);

// The copy's document in place of `current`: every member as the copy has it, except what
// the service writes (the version the save is based on, role, teachers, names), which stay
// the current ones. nullopt with *error when the file is not a JSON object.
std::optional<AccountDocument> restored(const AccountDocument &current, const QByteArray &bytes, QString *error);

// "Не удалось прочитать копию: {reason}"
QString unreadable(const QString &reason);

} // namespace backups
