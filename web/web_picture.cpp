// Drawing the screen's cells into the page's pixels.
#include "web/web_picture.hpp"

#include "console/pc_glyphs.hpp"
#include "image/pc_palette.hpp"

namespace selfdoc {

void WebPicture::draw(const PcScreen& screen, bool nineColumns, bool ice) {
  const int cellWidth = nineColumns ? vgaCellWidth : glyphWidth;
  width_ = PcScreen::columns * cellWidth;
  height_ = PcScreen::rows * glyphHeight;
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  for (int row = 0; row < PcScreen::rows; ++row) {
    for (int column = 0; column < PcScreen::columns; ++column) {
      const Cell& cell = screen.cell(row, column);
      const bool blinks = !ice && (cell.attribute & 0x80) != 0;
      const int background = ice ? cell.attribute >> 4 : (cell.attribute >> 4) & 0x07;
      const int foreground = blinks && !blinkVisible_ ? background : cell.attribute & 0x0F;
      const PcGlyph& glyph = pcGlyphs[cell.character];
      for (int y = 0; y < glyphHeight; ++y) {
        std::uint8_t* out = &pixels_[(static_cast<std::size_t>(row * glyphHeight + y) * static_cast<std::size_t>(width_) +
                                      static_cast<std::size_t>(column * cellWidth)) * 4];
        for (int x = 0; x < cellWidth; ++x) {
          const int bit = x < 8 ? x : (repeatsEighthColumn(cell.character) ? 7 : -1);
          const bool set = bit >= 0 && (glyph[static_cast<std::size_t>(y)] & (0x80 >> bit)) != 0;
          const std::uint32_t rgb = pcPalette[static_cast<std::size_t>(set ? foreground : background)];
          out[x * 4 + 0] = static_cast<std::uint8_t>(rgb >> 16);
          out[x * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
          out[x * 4 + 2] = static_cast<std::uint8_t>(rgb);
          out[x * 4 + 3] = 0xFF;
        }
      }
    }
  }
}

}  // namespace selfdoc
