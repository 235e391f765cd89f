// A plain text short enough for one screen of the terminal, written to it
// as the viewer shows its lines (a pager's quit-if-one-screen): glyphs as
// UTF-8, colour codes as the terminal's colours.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace selfdoc {

struct OneScreen {
  int rows = 24;      // the terminal's size
  int columns = 80;
  std::uint8_t base = 0x07;  // the text's attribute: shown in the terminal's own colours
  bool colours = true;       // false: no colour at all (NO_COLOR, a monochrome terminal)
};

// The stored text's lines for the terminal, each line's cells from the
// base attribute on, every attribute but the base as SGR colours (the PC's
// 16, bright foregrounds as the bright ANSI colours), each line ended with
// the terminal's default colours and a line end; empty when the lines,
// wrapped at the terminal's width, would take more rows than the screen has
// above its last (where the shell's prompt comes).
std::optional<std::string> oneScreenText(std::span<const std::uint8_t> stored, const OneScreen& screen);

}  // namespace selfdoc
