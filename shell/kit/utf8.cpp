/*
 * Copies the runs between lone surrogates, putting U+FFFD in place of each, then encodes the
 * result.
 */
#include "shell/kit/utf8.h"

#include <QString>

QByteArray utf8ForFile(QStringView text)
{
    QString clean;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;   // a pair: one character beyond the basic plane
            continue;
        }
        clean += text.sliced(from, i - from);
        clean += QChar(QChar::ReplacementCharacter);
        from = i + 1;
    }
    // Each replacement sets `from` to at least 1, so 0 means there was none and the text converts
    // directly.
    if (from == 0)
        return text.toUtf8();
    clean += text.sliced(from);
    return clean.toUtf8();
}
