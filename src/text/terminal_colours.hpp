// The colours that programs write into text for a terminal: SGR sequences
// (ESC [ ... m) and the overstrike of typewriter output ("c BS c" bold,
// "_ BS c" underline), read as the attributes of the PC's text screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace selfdoc {

// How a text's terminal colours become PC attributes.
struct TerminalColours {
  // The attribute of text in the terminal's default colours.
  std::uint8_t base = 0x07;
  // Underline as the monochrome screen's underline (foreground 1 on black);
  // otherwise, on a colour screen, as a bright foreground.
  bool monoUnderline = false;
};

// The SGR state at a point of a text: colours as PC colours (0 to 15), -1
// for the terminal's default.
struct SgrState {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  friend bool operator==(const SgrState&, const SgrState&) = default;
};

// The nearest of the PC's 16 colours to a colour of the 256-colour palette
// (0 to 15 the ANSI colours, 16 to 231 the cube, the rest greys); to an RGB
// colour: image/pc_palette.hpp.
int pcColourOf256(int index);

// The state after an SGR sequence whose parameter bytes (between "[" and
// "m") are `parameters`.
SgrState applySgr(SgrState state, std::span<const std::uint8_t> parameters);

// The attribute of a cell drawn in `state`, with overstrike's own bold and
// underline added.
std::uint8_t attributeOf(const SgrState& state, const TerminalColours& colours, bool overBold = false,
                         bool overUnderline = false);

// The length of the escape sequence that starts with the ESC at bytes[0]
// (CSI, OSC, DCS and the like, a two-byte escape), as far as the bytes
// hold it; an OSC or DCS without its end runs to the line's end.
std::size_t escapeSequenceLength(std::span<const std::uint8_t> bytes);

// Whether the bytes hold what a text's terminal colours are made of: an
// SGR sequence, or a backspace between two characters.
bool holdsTerminalColours(std::span<const std::uint8_t> bytes);

// The SGR state at the end of raw text bytes that start in `state`.
SgrState sgrStateAfter(SgrState state, std::span<const std::uint8_t> bytes);

}  // namespace selfdoc
