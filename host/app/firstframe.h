#pragma once
// Start-up figures for the start-up benchmark: with KAVRI_FIRST_FRAME set in the
// environment, the program prints when its window drew its first frame and when it
// first drew `ready` (the studio's page), on CLOCK_MONOTONIC so the launcher can subtract
// its own clock, then its peak and current resident memory half a second later, and
// exits 0.
//
//   first-frame-ns 123456789
//   ready-frame-ns 234567890
//   vmhwm-kb 250000
//   vmrss-kb 240000

#include <functional>

class QQuickWindow;

namespace firstframe {

bool requested();
// `ready` is asked after each frame; the first frame after which it holds ends the
// program. An empty `ready` counts the first frame as ready.
void watch(QQuickWindow *window, std::function<bool()> ready = {});

} // namespace firstframe
