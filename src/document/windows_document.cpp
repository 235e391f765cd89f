// The image's file and the Windows viewer in one file.
#include "document/windows_document.hpp"

#include <span>

#include "image/windows_part.hpp"

namespace selfdoc {

// The Windows viewer's bytes, from the source the build generates
// (cmake/windows_viewer.cmake).
extern const bool windowsViewerBuilt;
const std::uint8_t* windowsViewerBytes();
std::size_t windowsViewerSize();

bool hasWindowsViewer() { return windowsViewerBuilt; }

std::size_t windowsViewerProgramSize() { return windowsViewerSize(); }

Result<std::vector<std::uint8_t>> makeWindowsDocument(const DocumentImage& image) {
  if (!windowsViewerBuilt) {
    return Error{"this selfdoc was built without the Windows viewer (it needs mingw-w64: tools/deps.sh installs it)"};
  }
  return withWindowsPart(image.fileBytes(), std::span<const std::uint8_t>(windowsViewerBytes(), windowsViewerSize()));
}

}  // namespace selfdoc
