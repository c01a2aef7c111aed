/*
 * Counts one month's lessons into totals and per-student rows, then formats that result as page
 * texts and as a CSV file. derive() does the counting in two passes, lessons first and students
 * second, and everything after it works from the finished View or its parts. KeptView stores the
 * last View with the lists it was made from, so an unchanged document is not counted again.
 */
#include "business/reports/reports.h"
#include "business/reports/reportstexts.h"

#include "business/figures.h"
#include "service/document/keptresults.h"
#include "service/document/lessonindex.h"
#include "shell/kit/utf8.h"

#include <QHash>

namespace reports {

View derive(const AccountDocument &doc, const QString &month)
{
    View v;
    v.month = month;
    struct Tally {
        int done = 0, cancelled = 0;
        double paid = 0;
    };
    QHash<qint64, Tally> perStudent;
    Figures &f = v.figures;
    schedule::forEachLessonDated(doc.member(u"lessons"), month, [&](const json::Value &record) {
        // Lessons with any other status, or one that is not a string, are left out of every figure
        // and are skipped before the full record is read.
        const json::Value &status = record[u"status"];
        const bool done = status.isString() && status.toString() == QLatin1String("done");
        const bool cancelled = !done && status.isString() && status.toString() == QLatin1String("cancelled");
        if (!done && !cancelled)
            return;
        const Lesson l = Lesson::read(record);
        // A lesson without a student still counts in the month's figures but gets no row, so the
        // totals can exceed the sum of the rows. The pointer is used only within this call,
        // because a later insertion into the hash may move its entries.
        Tally *t = l.studentId != 0 ? &perStudent[l.studentId] : nullptr;
        if (cancelled) {
            ++f.cancelled;
            if (t)
                ++t->cancelled;
            return;
        }
        ++f.held;
        if (t)
            ++t->done;
        if (l.paid) {
            f.income += l.price;
            if (t)
                t->paid += l.price;
        } else {
            // Debts are kept for the month only. Two held lessons at 1500, one of them paid, give
            // income 1500 and debts 1500, and the student's row shows just the 1500 paid.
            f.debts += l.price;
        }
    });
    // Attendance is held out of held plus cancelled: 3 held and 1 cancelled give 75.
    f.attendance = figures::percent(f.held, f.held + f.cancelled);

    // Walking the students rather than the hash gives rows in document order; tallies whose
    // student is no longer listed make no row.
    for (const json::Value &record : doc.list(RecordList::Students)) {
        const qint64 id = record::id(record);
        const auto it = perStudent.constFind(id);
        if (it == perStudent.cend() || it->done + it->cancelled == 0)
            continue;
        const Student s = Student::read(record);
        v.rows.push_back({id, s.name, it->done, it->cancelled, it->paid,
                          figures::percent(it->done, it->done + it->cancelled), s.balance});
    }
    return v;
}

bool KeptView::holds(const AccountDocument &doc, const QString &month) const
{
    // m_made is needed because a new KeptView has an empty month, which would otherwise match a
    // request for all time.
    return m_made && month == m_view.month && doc.member(u"lessons").sharesStorageWith(m_lessons)
        && doc.member(u"students").sharesStorageWith(m_students);
}

// The reference points into this object, and a later call for another month or changed lists
// overwrites what it shows.
const View &KeptView::of(const AccountDocument &doc, const QString &month)
{
    if (!holds(doc, month)) {
        m_view = derive(doc, month);
        m_lessons = doc.member(u"lessons");
        m_students = doc.member(u"students");
        m_made = true;
    }
    return m_view;
}

KeptView &KeptView::kept()
{
    return kept::one<KeptView>();
}

namespace {
// Names are the one free text in the file: one holding the separator, a quote or a line
// break is quoted (inner quotes doubled) so it stays one field of one line.
QString field(const QString &text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, or the outer ones would be doubled
    // too: a;"b" becomes "a;""b""".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
} // namespace

QByteArray reportCsv(const View &view)
{
    using figures::plain;
    QStringList lines;
    lines << QStringLiteral("Ученик;Проведено;Отменено;Посещаемость %;Оплачено руб;Остаток пакета");
    for (const StudentRow &r : view.rows)
        lines << QStringList{field(r.name), QString::number(r.done), QString::number(r.cancelled),
                             QString::number(r.attendance), plain(r.paid), plain(r.balance)}
                     .join(u';');
    lines << QString();
    const Figures &f = view.figures;
    // The last field is left empty to keep six fields as in the header, since package balances are
    // not summed.
    lines << QStringList{QStringLiteral("ИТОГО"), QString::number(f.held), QString::number(f.cancelled),
                         QString::number(f.attendance), plain(f.income), QString()}
                 .join(u';');
    // The byte order mark lets Excel recognise UTF-8, without which the Cyrillic text may be
    // misread.
    return QByteArray("\xEF\xBB\xBF") + utf8ForFile(lines.join(u'\n'));
}

QString fileName(const QString &month)
{
    return QStringLiteral("otchet-") + month + QStringLiteral(".csv");
}

QString mediaType()
{
    return QStringLiteral("text/csv;charset=utf-8");
}

std::vector<Card> cards(const Figures &f)
{
    using figures::plain;
    return {
        {plain(f.income) + QStringLiteral(" ₽"), QStringLiteral("Доход за месяц")},
        {QString::number(f.held), QStringLiteral("Уроков проведено")},
        {QString::number(f.attendance) + u'%', QStringLiteral("Посещаемость")},
        {plain(f.debts) + QStringLiteral(" ₽"), QStringLiteral("Долги")},
    };
}

QString rowSub(const StudentRow &row)
{
    // The last percent sign has no digit after it, so arg() leaves it as plain text.
    return QStringLiteral("проведено: %1 • отменено: %2 • посещаемость: %3%")
        .arg(row.done)
        .arg(row.cancelled)
        .arg(row.attendance);
}

QString rowPaid(const StudentRow &row) { return figures::plain(row.paid) + QStringLiteral(" ₽"); }
QString rowBalance(const StudentRow &row) { return QStringLiteral("пакет: ") + figures::plain(row.balance); }
// Balances can be fractional: 2 is low, 2.5 is not, and zero or less is low as well.
bool rowBalanceLow(const StudentRow &row) { return row.balance <= 2; }

QString heading() { return texts.title; }
QString downloadButton() { return texts.download; }
QString rowsHeading() { return texts.rowsTitle; }
QString noRows() { return texts.empty; }

} // namespace reports
