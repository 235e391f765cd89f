// The page's picture of the PC screen: every cell drawn with the PC's 8x16
// glyphs (9 pixels wide with the VGA's columns) in the PC's 16 colours, as
// RGBA pixels that the page puts on its canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "console/pc_screen.hpp"

namespace selfdoc {

class WebPicture {
 public:
  // Draws the screen; a cell whose attribute blinks (bit 7, unless ice)
  // shows its foreground only while blinking cells are visible.
  void draw(const PcScreen& screen, bool nineColumns, bool ice);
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
