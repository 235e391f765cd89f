// The key help: one page listing the PC's command keys and the pager keys,
// shown over the view as an overlay until the next key.
#pragma once

#include "console/pc_screen.hpp"
#include "core/viewer_core.hpp"

namespace selfdoc {

// The page, drawn from the key tables: the title row, the PC's keys on the
// left, the pager keys on the right, the way back on the status row. With
// `textKeys`, the keys of a text read as a pager reads it and the PC's keys
// they leave.
PcScreen keyHelpPage(bool textKeys = false);

// Shows the page over the view, waits for a key and takes it away again:
// the key is used up, and the view, the PC screen and the state are as
// they were.
void showKeyHelp(Viewer& viewer);

}  // namespace selfdoc
