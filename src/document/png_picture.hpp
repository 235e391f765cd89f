// PNG pictures of PC text cells, drawn with the PC's 8x16 font by the
// system's libansilove, loaded only when a picture is asked for.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "console/pc_screen.hpp"
#include "image/result.hpp"

namespace selfdoc {

struct PngOptions {
  bool nineColumns = false;  // the VGA's 9-pixel character columns
  bool ice = false;          // bit 7 of an attribute: bright background, not blink
};

// Starts loading libansilove on a thread of its own, so that the libraries
// it brings load while the document is read and painted. drawCellsAsPng
// waits for it; calling this first is never needed, only quicker.
void preparePngDrawing();

// Rows of `columns` cells, top to bottom, as one picture of 8 (or 9) by 16
// pixels a cell. Without ice a blinking cell is drawn in its visible phase:
// its foreground on the dark background. Fails when libansilove cannot be
// loaded or cannot draw.
Result<std::vector<std::uint8_t>> drawCellsAsPng(std::span<const Cell> cells, int columns, const PngOptions& options);

}  // namespace selfdoc
