// A TrueType font of the PC's 8x16 glyphs (or art's own) for web pages:
// each glyph's pixels are squares of its outline, so that drawn at the
// glyph's height in px (one pixel of the glyph to one CSS pixel) the
// browser draws the picture's own pixels, and every cell is exactly 8 (or
// 9) by 16 CSS pixels, edge to edge.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "art/ansi_art.hpp"

namespace selfdoc {

// The font's size in CSS pixels at which a glyph pixel of the PC's font is
// one CSS pixel.
inline constexpr int glyphFontPixels = 16;

// Which glyphs the font draws, and how wide its cells are.
struct GlyphShapes {
  const ArtFont* font = nullptr;  // the PC's 8x16 glyphs when none
  bool nineColumns = false;       // the VGA's 9-pixel columns
  int height() const;             // pixels: the font's size in CSS pixels
  int width() const;
  // Row y of a glyph, bit 8 its leftmost pixel, bit 0 the ninth.
  unsigned row(std::uint8_t character, int y) const;
  // The character that stands for a byte in the page and the font: its
  // code page 437 glyph; 00h and FFh, which share the space's in the PC's
  // font, their own private ones in a font where they differ from it.
  char32_t characterOf(std::uint8_t b) const;
};

// A font that maps the Unicode character of each code page 437 byte marked
// in `used` (cp437Glyph: 00h and FFh are the blank) to the byte's glyph;
// the blank is always in it.
std::vector<std::uint8_t> glyphFont(const std::array<bool, 256>& used, const GlyphShapes& shapes = {});

}  // namespace selfdoc
