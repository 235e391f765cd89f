// The direct-video switch and the retrace-timed store.
#include "render/video_call.hpp"

namespace selfdoc {

void videoCall(Viewer& viewer, SetCursorRequest request) {
  if (viewer.image.directVideo() == 0) {
    viewer.console.setCursor(request.row, request.column);
    return;
  }
  viewer.image.setCellOffset(static_cast<std::uint16_t>((request.row * screenColumns + request.column) * 2));
}

void videoCall(Viewer& viewer, WriteCellsRequest request) {
  Console& console = viewer.console;
  if (viewer.image.directVideo() == 0) {
    console.writeCells(request.character, request.attribute, request.count);
    return;
  }
  const auto word = static_cast<std::uint16_t>(request.attribute << 8 | request.character);
  const std::uint16_t port = viewer.image.statusPort();
  // Wait for the display to be drawing, then for the next retrace to begin.
  while ((console.readStatusPort(port) & 1) != 0) {
  }
  console.maskInterrupts();
  while ((console.readStatusPort(port) & 1) == 0) {
  }
  console.storeVideoWord(viewer.image.videoSegment(), viewer.image.cellOffset(), word);
  console.unmaskInterrupts();
}

}  // namespace selfdoc
