#pragma once
// `kavri-crm --dump-page ID`: one page as data, printed as JSON without a window.

#include "host/app/options.h"
#include "service/document/accountdocument.h"

#include <optional>

// Whether a page has a dump.
bool hasPageDump(const QString &page);

// The document a dump reads: --document FILE, or a generated demo studio dated by the
// clock. nullopt with *error set when the file cannot be read or is not a document.
std::optional<AccountDocument> dumpDocument(const AppOptions &options, const QDateTime &now,
                                            QString *error);

// Prints the page and returns the exit code.
int runPageDump(const AppOptions &options);
