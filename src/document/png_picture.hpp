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
  // The legacy aspect of art drawn for a 4:3 screen of non-square pixels:
  // the picture is stretched to legacyAspectRatio times its height, its pixel
  // rows blended where a row of the picture covers parts of two.
  bool legacyAspect = false;
  int scale = 1;  // device pixels a pixel, across and down (1 to maxScale)
};

inline constexpr double legacyAspectRatio = 1.35;
inline constexpr int maxScale = 8;

// Rows of `columns` cells (any number of them), top to bottom, as one
// picture of 8 (or 9) by 16 pixels a cell. Without ice a blinking cell is
// drawn in its visible phase: its foreground on the dark background. The
// picture is made one pixel row at a time, so that only the cells and the
// compressed picture are held, however tall the art. Fails when there are
// no cells, or when the picture is wider or taller than a PNG can be.
// `exact` is empty, or holds one entry a cell: the exact colours that art's
// 24-bit colour sequences gave it, drawn in place of its attribute's. `font`, when given, draws the
// glyphs in place of the PC's, as many pixel rows a cell as it has. The
// picture holds as few bits a pixel as its colours need: 4 for 16 colours,
// 8 for up to 256, else 24.
Result<std::vector<std::uint8_t>> drawCellsAsPng(std::span<const Cell> cells, int columns, const PngOptions& options,
                                                 std::span<const TrueColours> exact = {},
                                                 const ArtFont* font = nullptr);

}  // namespace selfdoc
