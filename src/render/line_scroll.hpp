// The one-line moves: the view moved up or down by a line, and the line
// that comes in painted (where its markup acts).
#pragma once

#include "core/viewer_core.hpp"

namespace selfdoc {

ReentryPoint lineUp(Viewer& viewer);
ReentryPoint lineDown(Viewer& viewer);

// Moves the view up one line and paints the new top line. The caller makes
// sure that topLine is above 0.
PaintOutcome scrollUpOne(Viewer& viewer);
// Moves the view down one line, unless the last page is shown, and paints
// the line that comes in at the bottom.
PaintOutcome scrollDownOne(Viewer& viewer);

}  // namespace selfdoc
