/*
 * Keeps two bounded stacks of steps and moves a step between them. A recorded change goes on the
 * undo list and empties the redo list; undo and redo share one routine that pops a step, reverts
 * it against the current document and pushes the inverse on the other list. Nothing is saved here:
 * the caller gets the resulting document back.
 */
#include "service/session/history.h"

#include "service/document/merge.h"
#include "service/document/steplabel.h"

namespace service {

bool History::record(const AccountDocument &before, const AccountDocument &after)
{
    const std::optional<steps::Label> label = steps::describe(before, after);
    if (!label)
        return false;
    m_redo.clear();
    m_undo.push_back({label->text, label->toast, before, after});
    // The oldest step goes first: a 51st change drops the first one.
    while (m_undo.size() > limit)
        m_undo.pop_front();
    return true;
}

bool History::record(const AccountDocument &before, const AccountDocument &after, const QString &label)
{
    // The description only decides whether this counts as a step; the caller's label replaces its
    // text, and the empty toast means nothing is announced.
    if (!steps::describe(before, after))
        return false;
    m_redo.clear();
    m_undo.push_back({label, {}, before, after});
    while (m_undo.size() > limit)
        m_undo.pop_front();
    return true;
}

void History::clear()
{
    m_undo.clear();
    m_redo.clear();
}

History::Applied History::apply(std::deque<Step> &from, std::deque<Step> &to, const AccountDocument &current)
{
    // `from` must not be empty; undo and redo check that first.
    Step step = std::move(from.back());
    from.pop_back();
    merge::Result r = merge::revert(step.before, step.after, current);
    Applied out{r.document, std::move(r.notices), step.label, r.changed};
    // The taking back is itself a step, from the current document to the result: doing it
    // again reverts that.
    to.push_back({step.label, {}, current, r.document});
    while (to.size() > limit)
        to.pop_front();
    return out;
}

std::optional<History::Applied> History::undo(const AccountDocument &current)
{
    if (m_undo.empty())
        return std::nullopt;
    return apply(m_undo, m_redo, current);
}

std::optional<History::Applied> History::redo(const AccountDocument &current)
{
    if (m_redo.empty())
        return std::nullopt;
    return apply(m_redo, m_undo, current);
}

} // namespace service
