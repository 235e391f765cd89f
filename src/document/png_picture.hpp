// PNG pictures of PC text cells, drawn with the PC's 8x16 glyphs: an
// indexed picture of the 16 colours, written with libpng.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "console/pc_screen.hpp"
#include "art/ansi_art.hpp"
#include "image/result.hpp"

namespace selfdoc {

struct PngOptions {
  bool nineColumns = false;  // the VGA's 9-pixel character columns
  bool ice = false;          // bit 7 of an attribute: bright background, not blink
};

// Rows of `columns` cells (any number of them), top to bottom, as one
// picture of 8 (or 9) by 16 pixels a cell. Without ice a blinking cell is
// drawn in its visible phase: its foreground on the dark background. The
// picture is made one pixel row at a time, so that only the cells and the
// compressed picture are held, however tall the art. Fails when there are
// no cells, or when the picture is wider or taller than a PNG can be.
// `exact` is empty, or holds one entry a cell: the exact colours that art's
// 24-bit colour sequences gave it, drawn in place of its attribute's (the
// picture is then one of 24-bit pixels). `font`, when given, draws the
// glyphs in place of the PC's, as many pixel rows a cell as it has.
Result<std::vector<std::uint8_t>> drawCellsAsPng(std::span<const Cell> cells, int columns, const PngOptions& options,
                                                 std::span<const TrueColours> exact = {},
                                                 const ArtFont* font = nullptr);

}  // namespace selfdoc
