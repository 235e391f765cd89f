// A short text written straight to the terminal, in its colours.
#include "document/one_screen.hpp"
#include "image/pc_palette.hpp"

#include <array>

#include "text/cp437.hpp"
#include "image/markup_walk.hpp"

namespace selfdoc {

namespace {

// The SGR sequence that gives `attribute`, the base's colours as the terminal's defaults.
std::string sgrFor(std::uint8_t attribute, std::uint8_t base) {
  if (attribute == base) return "\x1B[m";
  const int foreground = attribute & 0x0F;
  const int background = attribute >> 4 & 0x07;
  // The leading 0 resets everything first, so a colour equal to the base can be left out and falls
  // back to the terminal's default instead of keeping the previous one.
  std::string sgr = "\x1B[0";
  if (foreground != (base & 0x0F)) {
    sgr += ";" + std::to_string((foreground & 8 ? 90 : 30) + ansiOfPc[static_cast<std::size_t>(foreground & 7)]);
  }
  // Bit 7 is masked off on both sides: 0x87 over base 0x07 yields only the reset.
  if (background != (base >> 4 & 0x07)) sgr += ";" + std::to_string(40 + ansiOfPc[static_cast<std::size_t>(background)]);
  return sgr + "m";
}

}  // namespace

std::optional<std::string> oneScreenText(std::span<const std::uint8_t> stored, const OneScreen& screen) {
  std::string out;
  int rows = 0;
  for (const auto& line : storedLines(stored)) {
    std::uint8_t attribute = screen.base;
    std::uint8_t written = screen.base;
    int cells = 0;
    MarkupVisitor visitor;
    visitor.escape = [&](const Escape& escape) {
      if (escape.kind == EscapeKind::colour) attribute = escape.value;
    };
    visitor.cell = [&](std::size_t, int, std::uint8_t shown) {
      // Colour is written only when a cell needs it, so successive codes with no cell between them
      // cost one sequence at most.
      if (screen.colours && attribute != written) {
        out += sgrFor(attribute, screen.base);
        written = attribute;
      }
      appendUtf8(out, shown == 0 ? U' ' : cp437Glyph(shown));
      ++cells;
    };
    walkLine(line, 0, 1 << 30, visitor);
    if (written != screen.base) out += "\x1B[m";
    out += '\n';
    // An empty line still takes a row; otherwise the division rounds up, so 81 cells at 80 columns
    // take (81 + 79) / 80 = 2. The columns must not be zero.
    rows += cells == 0 ? 1 : (cells + screen.columns - 1) / screen.columns;
    // With 24 rows, 23 pass and the 24th drops the text gathered so far.
    if (rows > screen.rows - 1) return std::nullopt;
  }
  return out;
}

}  // namespace selfdoc
