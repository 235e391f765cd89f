// A one-shot message on the status row: shown by every status-row draw in
// place of the key help until the next command key is read.
#pragma once

#include <string_view>

#include "viewer/viewer_core.hpp"

namespace selfdoc {

// Sets the message (code page 437 bytes, cut or padded to 80 cells); the
// next status-row draw shows it.
void showStatusMessage(Viewer& viewer, std::string_view text);

// "Cannot write NAME: REASON", the name shortened with "..." when the whole
// would not fit on the row, so that the reason always shows.
void showWriteFailure(Viewer& viewer, std::string_view name, std::string_view reason);

// A command key was read: a pending message goes, and the status row shows
// its template again at once.
void dismissStatusMessage(Viewer& viewer);

}  // namespace selfdoc
