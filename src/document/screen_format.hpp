// Pictures of the emulated screen for render: plain UTF-8 text, ANSI
// colours, or a standalone HTML page, on a terminal of a chosen size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/pc_screen.hpp"
#include "image/pc_palette.hpp"

namespace selfdoc {

enum class ScreenFormat { text, ansi, ansi256, html };

// The cells of a terminal of width x height with the 80x25 screen at its top
// left (from row 1 on a terminal of 24 rows, as the terminal shows it);
// cells beyond the screen are blank in attribute 07h.
struct ScreenGrid {
  int width = PcScreen::columns;
  int height = PcScreen::rows;
  std::vector<Cell> cells;
  const Cell& at(int row, int column) const { return cells[static_cast<std::size_t>(row * width + column)]; }
};

ScreenGrid gridOf(const PcScreen& screen, int width, int height);


// The entry of the fixed xterm 256-colour palette (16 to 255) nearest to a colour.
int nearestXterm256(std::uint32_t rgb);

// The PC colours that show a mode-7 attribute's look, for a picture of the
// monochrome screen: black (00h) where the cell is invisible, black on light
// grey for reverse, light grey or (intense) white on black otherwise, the
// blink bit kept. An underline shows as the plain look beneath it.
std::uint8_t monoColours(std::uint8_t attribute);

// Every cell shows its code page 437 glyph; no byte of the document reaches
// the output raw. `mono` renders the monochrome attributes of mode 7;
// `ice` reads bit 7 of a colour attribute as a bright background, not blink.
std::string formatScreen(const ScreenGrid& grid, ScreenFormat format, bool mono, const std::string& title,
                         bool ice = false);

}  // namespace selfdoc
