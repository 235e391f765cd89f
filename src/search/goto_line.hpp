// Go to line: the N command.
#pragma once

#include "core/viewer_core.hpp"

namespace selfdoc {

// Where the go-to-line prompt's field starts on the status row.
inline constexpr int lineNumberFieldColumn = 19;

// Asks for a line number on the status row and shows that line at the top.
ReentryPoint gotoLine(Viewer& viewer);

}  // namespace selfdoc
