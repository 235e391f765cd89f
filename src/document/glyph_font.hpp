// A TrueType font of the PC's 8x16 glyphs for web pages: each glyph's
// pixels are squares of its outline, so that drawn at 16px (one pixel of
// the glyph to one CSS pixel) the browser draws the picture's own pixels,
// and every cell is exactly 8 by 16 CSS pixels, edge to edge.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace selfdoc {

// The font's size in CSS pixels at which a glyph pixel is one CSS pixel.
inline constexpr int glyphFontPixels = 16;

// A font that maps the Unicode character of each code page 437 byte marked
// in `used` (cp437Glyph: 00h and FFh are the blank) to the byte's glyph;
// the blank is always in it.
std::vector<std::uint8_t> glyphFont(const std::array<bool, 256>& used);

}  // namespace selfdoc
