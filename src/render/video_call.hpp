// videoCall: the switch between the BIOS video service and direct stores
// into video memory for the cells and placements of text, title and status.
#pragma once

#include <cstdint>

#include "core/viewer_core.hpp"

namespace selfdoc {

struct SetCursorRequest {
  int row = 0;
  int column = 0;
};

struct WriteCellsRequest {
  std::uint8_t character = 0;
  std::uint8_t attribute = 0;
  int count = 1;
};

// directVideo 0: the BIOS placement. 1: only cellOffset is set.
void videoCall(Viewer& viewer, SetCursorRequest request);
// directVideo 0: the BIOS write. 1: one cell stored at cellOffset, timed to
// the start of a retrace interval, whatever the count.
void videoCall(Viewer& viewer, WriteCellsRequest request);

}  // namespace selfdoc
