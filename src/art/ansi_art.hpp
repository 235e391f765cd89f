// ANSI art: text with the escape sequences of the PC's ANSI console driver,
// drawn on a canvas of any height (80 columns unless the art says how wide
// it is), and the document that shows that canvas through the viewer's own
// colour codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "image/format.hpp"

namespace selfdoc {

namespace ansi {

inline constexpr int columns = format::screenColumns;  // the driver wraps where the screen ends
// The widest canvas: art wider than this is drawn this wide.
inline constexpr int maxColumns = 1000;
// The canvas holds at most this many cells (131,072 rows of 80): it stops
// growing at the row limit, and every cursor move and text beyond it lands
// on its last row.
inline constexpr std::size_t maxCells = std::size_t{80} << 17;
inline constexpr int rowLimit(int width) { return static_cast<int>(maxCells / static_cast<std::size_t>(width)); }
inline constexpr int tabStop = 8;
inline constexpr std::uint8_t defaultAttribute = 0x07;
inline constexpr std::uint8_t escape = format::esc;
inline constexpr std::uint8_t endOfFile = format::endOfFile;

}  // namespace ansi

struct ArtCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = ansi::defaultAttribute;
  friend bool operator==(const ArtCell&, const ArtCell&) = default;
};

// The exact colours of a cell that PabloDraw's 24-bit colour sequences set,
// as 0xRRGGBB; noTrueColour where the cell's attribute gives the colour.
inline constexpr std::uint32_t noTrueColour = 0xFFFFFFFF;
struct TrueColours {
  std::uint32_t foreground = noTrueColour;
  std::uint32_t background = noTrueColour;
  friend bool operator==(const TrueColours&, const TrueColours&) = default;
};

// A font that art carries: 256 glyphs of `height` rows (1 to 32), a byte
// a row, bit 7 the leftmost pixel.
struct ArtFont {
  int height = 0;
  std::vector<std::uint8_t> rows;  // 256 * height bytes, glyph after glyph
  std::uint8_t row(std::uint8_t character, int y) const {
    return rows[static_cast<std::size_t>(character) * static_cast<std::size_t>(height) + static_cast<std::size_t>(y)];
  }
};

// Rows of `width` cells; a row that nothing was drawn on is blank in 07h.
struct AnsiCanvas {
  int width = ansi::columns;
  std::vector<ArtCell> cells;
  // How many of PabloDraw's 24-bit colour sequences the art uses: its cells
  // hold the nearest PC colours, and `exact` their own colours.
  std::size_t trueColours = 0;
  // One a cell, beside `cells`, once a 24-bit colour was set or the art
  // carries a palette of its own (else empty).
  std::vector<TrueColours> exact;
  std::optional<ArtFont> font;  // the art's own font, when it carries one
  int rows() const { return static_cast<int>(cells.size() / static_cast<std::size_t>(width)); }
  const ArtCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)];
  }
};

// Draws the bytes as the console driver would: SGR (reset, bold, blink,
// reverse, the eight colours for text and background; and PabloDraw's
// 24-bit colours "ESC[0;R;G;Bt" and "ESC[1;R;G;Bt", as the nearest PC
// colours and in `exact`; bold, blink and reverse give the PC's colours
// again), cursor up, down,
// forward, back and position, save and restore, erase in display and in
// line, CR, LF (which also returns to column 0), TAB, the wrap after the
// last column, and the end at 1Ah. Every other byte is drawn as its glyph.
// Unknown and malformed sequences are dropped whole. The canvas is `width`
// columns wide (1 to maxColumns) and as tall as the lowest row drawn or
// erased on; rows the cursor only passed add none, but bytes that draw
// nothing (a screen cleared at the end) make one blank row.
AnsiCanvas drawAnsi(std::span<const std::uint8_t> bytes, int width = ansi::columns);

// True when the bytes hold at least one sequence of the driver (ESC "[").
bool looksLikeAnsi(std::span<const std::uint8_t> bytes);

// True when the file name ends in ".ans", in any case.
bool hasAnsiExtension(std::string_view path);

// The canvas as stored document text: one line per row, ended with CR LF;
// a colour code wherever the attribute that a cell needs changes, "~~" for
// a tilde, and the blanks at the end of a row dropped when they show the
// document's background and no row can leave another one behind (else
// every row writes all its cells and states its first colour, so that a
// row looks the same whichever row was painted before it).
struct ArtDocument {
  std::vector<std::uint8_t> stored;
  // The attribute that every line returns to before it ends, stored as the
  // image's textAttribute: so the viewer's clears and scrolls always blank
  // rows in it, whatever was painted last.
  std::uint8_t textAttribute = ansi::defaultAttribute;
  // Rows whose 80th cell needs another background than the base's: the
  // viewer reads nothing after the 80th cell, so the row cannot return to
  // the base, and a clear or scroll after it blanks rows in that colour.
  // (A row that leaves only another foreground is harmless: every line then
  // states its first colour.) When there are any, no row leaves a blank to
  // the clear.
  std::vector<int> rowsLeavingColour;
};

// `ice`: bit 7 of an attribute gives a bright background rather than a
// blink, so a blank's background reads with all four bits.
ArtDocument documentOfCanvas(const AnsiCanvas& canvas, bool ice);

}  // namespace selfdoc
