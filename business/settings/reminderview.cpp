/*
 * Turns the service's reminder answer into rows for the page and maps the sending choices between
 * list positions and service ids. rows looks up each student's name in the document, converts the
 * time to the caller's zone and takes its status wording from statusText. The functions hold no
 * state, so the same answer and document give the same rows.
 */
#include "business/settings/reminderview.h"

#include <QDateTime>

namespace reminderview {

QStringList modeLabels()
{
    return {QStringLiteral("Накануне в 18:00"), QStringLiteral("За 24 часа"), QStringLiteral("За 3 часа")};
}

// Position is the only link between these ids and modeLabels: index 1 is both "24h" and "За 24
// часа". Change the two lists together.
QStringList modeIds() { return {QStringLiteral("evening"), QStringLiteral("24h"), QStringLiteral("3h")}; }

// indexOf gives -1 for an id not in the list, which max turns into 0, the evening choice.
int modeIndex(const QString &id) { return std::max<int>(0, int(modeIds().indexOf(id))); }

QString statusText(const QString &kind, const QString &status, const QString &recipient)
{
    // A cancellation differs only in the wording for sent; its failures read like those of other
    // mails.
    const bool notice = kind == QLatin1String("cancel");
    if (status == QLatin1String("sent"))
        return notice ? QStringLiteral("✅ Отмена отправлена") : QStringLiteral("✅ Отправлено");
    if (status == QLatin1String("refused"))
        return recipient == QLatin1String("parent") ? QStringLiteral("❌ Письмо родителю не доставлено")
                                                    : QStringLiteral("❌ Письмо ученику не доставлено");
    if (status == QLatin1String("failed"))
        return QStringLiteral("❌ Не отправлено");
    // Any other status, an empty one included, reads as still on its way.
    return QStringLiteral("⏳ Отправляется");
}

std::vector<Row> rows(const AccountDocument &doc, const json::Value &reply, const QTimeZone &zone)
{
    std::vector<Row> out;
    // Rows keep the order of the answer; nothing is sorted here.
    for (const json::Value &r : reply[u"recent"].toArray()) {
        const json::Value *student = doc.record(RecordList::Students, r[u"student_id"].toInt());
        QString name = student ? record::text((*student)[u"name"]) : QString();
        if (name.isEmpty())
            name = QStringLiteral("—");
        const QString recipient = r[u"recipient"].toString();
        if (recipient == QLatin1String("parent"))
            name += QStringLiteral(" (родитель)");
        // The date can shift with the zone: 2026-03-12T21:30:00Z shown at UTC+3 is 13.03.2026
        // 00:30. A time that does not parse gives an empty date.
        const QDateTime at = QDateTime::fromString(r[u"at"].toString(), Qt::ISODate).toTimeZone(zone);
        const QString status = r[u"status"].toString();
        // Only refused and failed mark the row as bad, so a mail still being sent is not shown as
        // a failure.
        out.push_back(Row{at.toString(QStringLiteral("dd.MM.yyyy HH:mm")), name,
                          statusText(r[u"kind"].toString(), status, recipient),
                          status == QLatin1String("refused") || status == QLatin1String("failed")});
    }
    return out;
}

QString unavailableText()
{
    return QStringLiteral("Напоминания по почте отправляет сервер студии с настроенной почтой");
}

QString emptyText() { return QStringLiteral("Писем пока не было"); }

} // namespace reminderview
