// The navigation commands: paging, one-line scrolls, the jumps to the top
// and the end, and the sideways shifts.
#pragma once

#include "viewer/viewer_core.hpp"

namespace selfdoc {

ReentryPoint shiftLeft(Viewer& viewer);
ReentryPoint shiftRight(Viewer& viewer);
ReentryPoint gotoTop(Viewer& viewer);
ReentryPoint gotoEnd(Viewer& viewer);
ReentryPoint pageUp(Viewer& viewer);
ReentryPoint pageDown(Viewer& viewer);
ReentryPoint lineUp(Viewer& viewer);
ReentryPoint lineDown(Viewer& viewer);

// Moves the view up one line and paints the new top line. The caller makes
// sure that topLine is above 0.
PaintOutcome scrollUpOne(Viewer& viewer);
// Moves the view down one line, unless the last page is shown, and paints
// the line that comes in at the bottom.
PaintOutcome scrollDownOne(Viewer& viewer);
// Brings topLine into the range of top lines.
void clampTopLine(Viewer& viewer);

}  // namespace selfdoc
