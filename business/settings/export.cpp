/*
 * Produces the contents and names of the two export files, along with the fixed questions and
 * support links of the settings page. studentsCsv joins each student to a teacher's name and
 * passes every line through line and quoted, which keep the file's quoting uniform. supportLinks
 * derives its addresses from the service base it is given. Nothing here writes to disk; callers
 * get bytes, texts and URLs.
 */
#include "business/settings/export.h"

#include "business/figures.h"
#include "shell/kit/utf8.h"

#include <QHash>
#include <QStringList>

namespace exports {

QByteArray backupText(const AccountDocument &doc)
{
    return json::stringifyAsScript(doc.root(), true);
}

QString backupFileName(const QString &today)
{
    return QStringLiteral("kavri-backup-") + today + QStringLiteral(".json");
}

namespace {
QString quoted(QString text)
{
    // Inner quotes are doubled before the outer pair is added; the other order would double the
    // outer ones too. Анна "Аня" becomes "Анна ""Аня""".
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// Since each field is quoted, a semicolon or line break inside a name does not start a new column
// or row.
QString line(std::initializer_list<QString> fields)
{
    QStringList out;
    for (const QString &f : fields)
        out << quoted(f);
    return out.join(u';');
}
} // namespace

QByteArray studentsCsv(const AccountDocument &doc)
{
    QHash<qint64, QString> teacherNames;
    // The first teacher with a given id wins; insert alone would let a later duplicate replace the
    // name.
    for (const Teacher &t : doc.teachers())
        if (!teacherNames.contains(t.id))
            teacherNames.insert(t.id, t.name);
    QStringList lines;
    lines << line({QStringLiteral("Имя"), QStringLiteral("Телефон"), QStringLiteral("Пакет (уроков)"),
                   QStringLiteral("Преподаватель"), QStringLiteral("Email"), QStringLiteral("Email родителя")});
    for (const json::Value &record : doc.list(RecordList::Students)) {
        const Student s = Student::read(record);
        // An absent or empty phone falls back to tel. The dereference is reached only when phone
        // holds a non-empty string.
        const QString phone = s.phone.value_or(QString()).isEmpty() ? s.tel.value_or(QString()) : *s.phone;
        // A student without a teacher, or with an id not in the list, gets an empty field, so the
        // columns stay aligned.
        const QString teacher = s.teacherId ? teacherNames.value(*s.teacherId) : QString();
        lines << line({s.name, phone, figures::plain(s.balance), teacher, record::text(record[u"email"]),
                       record::text(record[u"parent_email"])});
    }
    // The byte order mark lets Excel recognise the text as UTF-8; without it Cyrillic may be read
    // in a local code page. With no students the file is the header alone.
    return QByteArray("\xEF\xBB\xBF") + utf8ForFile(lines.join(u'\n'));
}

QString studentsFileName(const QString &today)
{
    return QStringLiteral("students-") + today + QStringLiteral(".csv");
}

QString jsonMediaType() { return QStringLiteral("application/json"); }
QString csvMediaType() { return QStringLiteral("text/csv;charset=utf-8"); }

const std::vector<Question> &questions()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<Question> list = {
        {QStringLiteral("Как добавить ученика?"),
         QStringLiteral("Раздел «Ученики» → поле ввода имени → «Добавить». Затем в «Расписание» — создай первый урок.")},
        {QStringLiteral("Как работает пакет уроков?"),
         QStringLiteral("Ученик оплачивает пакет (например 8 уроков) → кнопка «Пополнить» у ученика. При отметке "
                        "«Проведён» урок списывается автоматически.")},
        {QStringLiteral("Как дать ученику личный кабинет?"),
         QStringLiteral("Открой ученика → «🔗 Кабинет» → отправь ссылку ученику. Он увидит расписание, пакет и "
                        "домашки без пароля.")},
        {QStringLiteral("Как пригласить преподавателя?"),
         QStringLiteral("«Преподаватели» → имя, логин, пароль → «Пригласить». Преподаватель входит со своим логином "
                        "и видит только своих учеников и группы.")},
        {QStringLiteral("Где мои данные хранятся?"), QStringLiteral("Данные хранятся на защищённом сервере.")},
    };
    return list;
}

SupportLinks supportLinks(const QUrl &serviceBase, const QString &supportEmail)
{
    QString base = serviceBase.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // All trailing slashes go, so a base path of /studio// gives /studio/offer.html. An empty base
    // leaves just /offer.html.
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl mail;
    // Setting the parts separately keeps a question mark in the address within the path, where
    // parsing one joined string would start a query.
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(supportEmail);
    return {QStringLiteral("✉️ ") + supportEmail, mail, QUrl(base + QStringLiteral("/offer.html")),
            QUrl(base + QStringLiteral("/privacy.html"))};
}

QString defaultSupportEmail() { return QStringLiteral("support@kavri.ru"); }

} // namespace exports
