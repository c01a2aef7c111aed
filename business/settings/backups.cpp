/*
 * Words the backup list and the restore prompts in Russian, and builds the document that a restore
 * puts in place. The question and the undo label both take their date from dayText, so they name a
 * day alike, and details starts from sizeText. restored merges two documents: content from the
 * copy, service members from the current one.
 */
#include "business/settings/backups.h"

#include "service/document/recordchanges.h"

#include <QLocale>

namespace backups {

namespace {
const QLocale &russian()
{
    static const QLocale l(QLocale::Russian, QLocale::Russia);
    return l;
}
} // namespace

QString dayText(QDate day, QDate today)
{
    return russian().toString(day, day.year() == today.year() ? QStringLiteral("d MMMM") : QStringLiteral("d MMMM yyyy"));
}

QString restoreQuestion(QDate day, QDate today)
{
    return QStringLiteral("Восстановить копию от %1? Текущие данные будут заменены").arg(dayText(day, today));
}

QString restoreLabel(QDate day, QDate today)
{
    return QStringLiteral("восстановление копии от %1").arg(dayText(day, today));
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 Б").arg(bytes);
    // Adding 512 rounds to the nearest whole unit: 1535 bytes give 1 КБ, 1536 give 2 КБ. One byte
    // below the next limit still reads 1024 КБ.
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 КБ").arg((bytes + 512) / 1024);
    const double mb = double(bytes) / (1024.0 * 1024.0);
    // One decimal below ten, none from there on: 1572864 bytes read "1,5 МБ".
    return russian().toString(mb, 'f', mb < 10 ? 1 : 0) + QStringLiteral(" МБ");
}

QString details(qint64 bytes, int students, int lessons)
{
    QString out = sizeText(bytes);
    if (students >= 0 && lessons >= 0)
        out += QStringLiteral(" · учеников: %1 · уроков: %2").arg(students).arg(lessons);
    return out;
}

Counts counts(const AccountDocument &doc)
{
    return {int(doc.list(RecordList::Students).size()), int(doc.list(RecordList::Lessons).size())};
}

std::optional<AccountDocument> restored(const AccountDocument &current, const QByteArray &bytes, QString *error)
{
    json::ParseError why;
    const std::optional<json::Value> copy = json::parse(bytes, &why);
    if (!copy || !copy->isObject()) {
        // Valid JSON that is not an object leaves no parser message, so it gets a text of its own.
        if (error)
            *error = copy ? QStringLiteral("в файле не документ студии") : why.message;
        return std::nullopt;
    }
    json::Members out;
    for (const json::Member &f : copy->toObject())
        if (!merge::serviceMember(f.first))
            out.push_back(f);
    // This filter is the exact opposite of the one above, so a member present in both documents is
    // taken from one side only.
    for (const json::Member &f : current.root().toObject())
        if (merge::serviceMember(f.first))
            out.push_back(f);
    return AccountDocument(json::Value::object(std::move(out)));
}

QString unreadable(const QString &reason)
{
    return QStringLiteral("Не удалось прочитать копию: ") + reason;
}

} // namespace backups
