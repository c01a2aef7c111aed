#pragma once
// The undo history of this device while the program runs: each change made here is kept
// as the documents before and after it. An undo is a new change built from the current
// document (merge::revert), so what happened since, here or on another device, stays; the
// undo goes on the redo list as a step of its own, and a redo reverts that step in turn.

#include "service/document/accountdocument.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace service {

class History {
public:
    static constexpr std::size_t limit = 50;

    // A change made on this device; clears what could be redone. A change that touches
    // only what the service writes is not a step (false).
    bool record(const AccountDocument &before, const AccountDocument &after);
    // The same, named by the caller ("восстановление копии от 12 марта").
    bool record(const AccountDocument &before, const AccountDocument &after, const QString &label);
    void clear();

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    std::size_t undoDepth() const { return m_undo.size(); }
    // What the next undo or redo would take back ("удаление ученика «Анна Петрова»").
    QString undoLabel() const { return m_undo.empty() ? QString() : m_undo.back().label; }
    QString redoLabel() const { return m_redo.empty() ? QString() : m_redo.back().label; }
    // The line shown with "Отменить" after the last change, when it is one announced.
    QString lastToast() const { return m_undo.empty() ? QString() : m_undo.back().toast; }

    struct Applied {
        AccountDocument document;   // the current document with the step taken back
        QStringList notices;        // what was kept as it is now, for the user
        QString label;
        bool changed = false;       // the document differs from the current one
    };
    // nullopt when there is nothing to undo (or redo).
    std::optional<Applied> undo(const AccountDocument &current);
    std::optional<Applied> redo(const AccountDocument &current);

private:
    struct Step {
        QString label, toast;
        AccountDocument before, after;
    };
    static Applied apply(std::deque<Step> &from, std::deque<Step> &to, const AccountDocument &current);

    std::deque<Step> m_undo, m_redo;
};

} // namespace service
