#pragma once
// The quick-start panel's steps.

#include "service/json/value.h"

#include <QString>

#include <array>

namespace onboard {

struct Step {
    QString label;
    QString button;
    QString page;      // where "Перейти" goes; empty for the notifications step
    bool done = false;
};

std::array<Step, 3> steps(const json::Value &doc, bool notificationsAllowed);
int doneCount(const std::array<Step, 3> &steps);
// Shown for an owner who has not dismissed it while a step is still open.
bool shown(const json::Value &doc, bool dismissed, int done);

} // namespace onboard
