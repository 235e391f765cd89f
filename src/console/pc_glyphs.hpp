// The PC's text-mode glyphs: the character generator's 8x16 font of code
// page 437, as plain data for every picture of cells (PNG, the HTML page's
// font, a canvas), and the VGA's rule for its 9-pixel character columns.
#pragma once

#include <array>
#include <cstdint>

namespace selfdoc {

inline constexpr int glyphWidth = 8;    // pixels of a glyph's row
inline constexpr int glyphHeight = 16;  // rows of a glyph
inline constexpr int vgaCellWidth = 9;  // the VGA's character column

// One glyph: its rows top to bottom, bit 7 of a row the leftmost pixel.
using PcGlyph = std::array<std::uint8_t, glyphHeight>;

// The glyph of every byte (src/console/pc_glyphs.cpp, generated).
extern const std::array<PcGlyph, 256> pcGlyphs;

// In 9-pixel columns the VGA draws the ninth pixel of a row as the eighth
// for the line-drawing characters C0h to DFh, so that their lines join the
// next cell; every other glyph has a blank ninth column.
constexpr bool repeatsEighthColumn(std::uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

}  // namespace selfdoc
