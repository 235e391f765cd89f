// Pictures of the emulated screen for render: plain UTF-8 text, ANSI
// colours, or a standalone HTML page, on a terminal of a chosen size.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "art/ansi_art.hpp"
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

// What the HTML page of art draws beside its cells' attributes, as the PNG
// picture does.
struct HtmlArt {
  std::span<const TrueColours> exact;  // empty, or one a grid cell: its exact colours
  const ArtFont* font = nullptr;       // the art's glyphs, in place of the PC's
  bool nineColumns = false;            // the VGA's 9-pixel columns
  bool legacyAspect = false;           // stretched to legacyAspectRatio times its height
};

// The HTML page, handed to `out` a piece at a time: its head and font, then
// one row of cells after another, so that a page of any size is never held
// whole.
void writeHtmlPage(const ScreenGrid& grid, bool mono, bool ice, const std::string& title, const HtmlArt& art,
                   const std::function<void(std::string_view)>& out);

// The least number of bytes the page of a grid takes: more than a browser
// shows well past some tens of megabytes.
std::size_t htmlPageLeastSize(const ScreenGrid& grid);

}  // namespace selfdoc
