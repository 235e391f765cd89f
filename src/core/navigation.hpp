// The navigation commands that only move the view: paging, the jumps to the
// top and the end, and the sideways shifts. The one-line moves paint the
// line that comes in and live with the painting (render/line_scroll.hpp).
#pragma once

#include "core/viewer_core.hpp"

namespace selfdoc {

ReentryPoint shiftLeft(Viewer& viewer);
ReentryPoint shiftRight(Viewer& viewer);
ReentryPoint gotoTop(Viewer& viewer);
ReentryPoint gotoEnd(Viewer& viewer);
ReentryPoint pageUp(Viewer& viewer);
ReentryPoint pageDown(Viewer& viewer);

// The top line that puts the last document line on the last row of the
// text window (lineCount counts one line past the last).
int lastTopLine(const DocumentImage& image);
// Brings topLine into the range of top lines.
void clampTopLine(Viewer& viewer);

}  // namespace selfdoc
