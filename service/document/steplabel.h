#pragma once
// What one change of the document was, in the words of the "Отменить: …" / "Повторить: …"
// pair ("удаление ученика «Анна Петрова»"), and the short line shown with "Отменить" after
// the changes that are easy to make by a slip ("Удалено: Анна Петрова", "Урок отмечен
// проведённым"). Read from the two documents, so the page builders need not say.

#include "service/document/accountdocument.h"

#include <QString>

#include <optional>

namespace steps {

struct Label {
    QString text;    // "удаление ученика «Анна Петрова»"
    QString toast;   // "" when the change is not one that is announced
};

// nullopt when the documents differ only in what the service writes (or not at all).
std::optional<Label> describe(const AccountDocument &before, const AccountDocument &after);

// "Отменить: {text}" and "Повторить: {text}"; "Отменить" / "Повторить" alone with no text.
QString undoText(const QString &text);
QString redoText(const QString &text);

} // namespace steps
