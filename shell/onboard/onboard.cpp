/*
 * Works out the quick-start panel from the document and the notification permission. Nothing is
 * stored: each step's done flag is computed afresh, doneCount adds the flags up, and shown takes
 * such a count to decide visibility.
 */
#include "shell/onboard/onboard.h"

namespace onboard {

std::array<Step, 3> steps(const json::Value &doc, bool notificationsAllowed)
{
    return {{
        {QStringLiteral("Добавь первого ученика"), QStringLiteral("Перейти"), QStringLiteral("students"),
         !doc[u"students"].toArray().empty()},
        {QStringLiteral("Создай первый урок"), QStringLiteral("Перейти"), QStringLiteral("schedule"),
         !doc[u"lessons"].toArray().empty()},
        {QStringLiteral("Включи уведомления о занятиях"), QStringLiteral("Включить"), QString(),
         notificationsAllowed},
    }};
}

int doneCount(const std::array<Step, 3> &steps)
{
    int n = 0;
    for (const Step &s : steps)
        n += s.done ? 1 : 0;
    return n;
}

bool shown(const json::Value &doc, bool dismissed, int done)
{
    // A role that is not a string counts as not a teacher, so the panel can still show.
    const json::Value &role = doc[u"role"];
    const bool teacher = role.isString() && role.toString() == QLatin1String("teacher");
    // The 3 must match the number of steps: two done keeps the panel, three hides it.
    return !teacher && !dismissed && done < 3;
}

} // namespace onboard
