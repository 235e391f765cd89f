// The page's picture of the PC screen: every cell drawn with the PC's 8x16
// glyphs (9 pixels wide with the VGA's columns) in the PC's 16 colours, as
// RGBA pixels that the page puts on its canvas. A page made from art draws
// the art's cells in their exact colours and its own font.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "art/ansi_art.hpp"
#include "console/pc_screen.hpp"

namespace selfdoc {

// What a page made from art carries beside its image: the art's canvas
// (its cells, their exact colours where it has them) and its font.
struct WebArt {
  int width = 0;
  std::vector<ArtCell> cells;
  std::vector<TrueColours> exact;  // one a cell, or empty
  std::optional<ArtFont> font;

  // Read from the page's form: width, rows and font height (32 bits, little
  // endian each), whether exact colours follow (one byte); the font's 256
  // glyphs; then a cell's character, attribute and, with exact colours,
  // foreground and background (32 bits each). None when malformed.
  static std::optional<WebArt> read(std::span<const std::uint8_t> bytes);
  int rows() const { return width == 0 ? 0 : static_cast<int>(cells.size() / static_cast<std::size_t>(width)); }
};

// Where the art stands on the screen: the canvas row of the text window's
// first row, and the columns shifted past.
struct ArtView {
  const WebArt* art = nullptr;
  long long firstRow = 0;
  long long shift = 0;
};

class WebPicture {
 public:
  // Draws the screen; a cell whose attribute blinks (bit 7, unless ice)
  // shows its foreground only while blinking cells are visible. With art,
  // the text window's cells that show the art's own cell take its exact
  // colours, and every cell the art's font.
  void draw(const PcScreen& screen, bool nineColumns, bool ice, const ArtView& view = {});
  void setBlinkVisible(bool visible) { blinkVisible_ = visible; }

  const std::uint8_t* pixels() const { return pixels_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::vector<std::uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
  bool blinkVisible_ = true;
};

}  // namespace selfdoc
