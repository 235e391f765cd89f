// Auto-scroll: the text moves by itself one line at a time, at a period of
// 1 to 256 timer ticks that Ins and Del change, until a key ends the run.
#pragma once

#include <cstdint>

#include "core/viewer_core.hpp"

namespace selfdoc {

enum class ScrollDirection : std::uint8_t { forward = 0, backward = 1 };

// A run from the current view. Ends at updateStatus, or hands on the
// continuation of an immediate command that abandoned a step's paint.
ReentryPoint autoScroll(Viewer& viewer, ScrollDirection direction);

// Waits until the tick count reaches the next boundary of the period that
// tickMask (10000h minus the period) gives, or its high word changes: true.
// A key that comes first ends the wait at once: false, the key left waiting.
bool waitTicks(Viewer& viewer, std::uint16_t tickMask);

}  // namespace selfdoc
