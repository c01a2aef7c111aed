#include "shell/kit/screenreader.h"

#include <QStringList>

#include <algorithm>

ScreenReader::ScreenReader(QObject *parent) : QObject(parent), m_active(QAccessible::isActive())
{
    QAccessible::installActivationObserver(this);
}

ScreenReader::~ScreenReader()
{
    QAccessible::removeActivationObserver(this);
}

void ScreenReader::accessibilityActiveChanged(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

namespace {
// Letters, digits and the marks that belong to them are words; so are the currency and
// the signs a figure carries ("−500", "100%"). Pictographs, arrows, crosses, bullets and
// the joiners between emoji are decoration.
bool isWord(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Symbol_Currency:
        return true;
    default:
        return c == U'%' || c == U'«' || c == U'»' || c == U'"' || c == U'(' || c == U')' || c == U'?'
               || c == U'!' || c == U'.' || c == U'…';
    }
}
} // namespace

QString ScreenReader::spoken(const QString &text)
{
    const QList<uint> cps = text.toUcs4();
    qsizetype from = 0, to = cps.size();
    // A plus, a minus or a dash right before a digit is the figure's sign.
    auto signedFigure = [&](qsizetype i) {
        return (cps[i] == U'-' || cps[i] == U'−' || cps[i] == U'+') && i + 1 < to && QChar::isDigit(cps[i + 1]);
    };
    while (from < to && !isWord(cps[from]) && !signedFigure(from))
        ++from;
    // Closing punctuation stays with the words ("Без ДЗ?"); a trailing sign goes.
    while (to > from && !isWord(cps[to - 1]))
        --to;
    if (from >= to)
        return QString();
    const QString kept =
        QString::fromUcs4(reinterpret_cast<const char32_t *>(cps.constData() + from), to - from).simplified();
    // Between words, a bullet is a pause and a pictograph ("• 🚪 Зал 1") says nothing; a
    // dash stays, it is read as a pause.
    QStringList words;
    for (const QString &token : kept.split(QLatin1Char(' '))) {
        const QList<uint> t = token.toUcs4();
        if (std::any_of(t.begin(), t.end(), [](uint c) { return isWord(c); }) || token == QStringLiteral("—")
            || token == QStringLiteral("–") || token == QStringLiteral("-")) {
            words << token;
        } else if ((token == QStringLiteral("•") || token == QStringLiteral("·")) && !words.isEmpty()
                   && !words.last().endsWith(QLatin1Char(','))) {
            words.last() += QLatin1Char(',');
        }
    }
    return words.join(QLatin1Char(' '));
}

QString ScreenReader::joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts) {
        const QString s = spoken(p);
        if (!s.isEmpty())
            kept << s;
    }
    return kept.join(QStringLiteral(", "));
}
