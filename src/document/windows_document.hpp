// A document that shows itself on Windows too: the document image for DOS
// with the Windows viewer (a console program built with mingw-w64) after
// its load module, found by Windows through the pointer at 3Ch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/document_image.hpp"
#include "image/result.hpp"

namespace selfdoc {

// Whether this selfdoc was built with the Windows viewer.
bool hasWindowsViewer();
// The Windows viewer's own size, as the linker wrote it.
std::size_t windowsViewerProgramSize();

// The image's file with the Windows viewer after it. Fails when this
// selfdoc has no Windows viewer.
Result<std::vector<std::uint8_t>> makeWindowsDocument(const DocumentImage& image);

}  // namespace selfdoc
