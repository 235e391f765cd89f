// The colours that programs write into text for a terminal: SGR sequences
// (ESC [ ... m) and the overstrike of typewriter output ("c BS c" bold,
// "_ BS c" underline), read as the attributes of the PC's text screen.
#pragma once

#include <cstddef>
#include <array>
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
  // Attribute bit 7 is a bright background (--ice) rather than blink: a
  // background may be any of the 16 colours, and blinking text has no form.
  bool brightBackgrounds = false;
};

// The SGR state at a point of a text: colours as PC colours (0 to 15), -1
// for the terminal's default; a background of the 256-colour cube or a
// direct colour as directColour(0xRRGGBB), since the PC colours it may take
// (8, or 16 with bright backgrounds) are only known where it is shown.
struct SgrState {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool blink = false;   // SGR 5 and 6: the PC's blink bit
  bool hidden = false;  // SGR 8: the foreground in the background's colour
  friend bool operator==(const SgrState&, const SgrState&) = default;
};

inline constexpr int directColourFlag = 0x1000000;
constexpr int directColour(std::uint32_t rgb) { return directColourFlag | static_cast<int>(rgb & 0xFFFFFF); }

// An SGR sequence keeps at most this many parameters, as terminals do; the
// rest are read past, so that a sequence costs its length and no more.
inline constexpr std::size_t sgrParametersKept = 32;
// Each parameter keeps at most this many colon-joined values ("38:2:S:R:G:B").
inline constexpr std::size_t sgrValuesKept = 6;

// The parameters of an SGR sequence as they are kept: each with the values
// that colons join to it, an empty one 0, numbers held below a million.
struct SgrParameters {
  std::array<std::array<int, sgrValuesKept>, sgrParametersKept> values{};
  std::array<std::uint8_t, sgrParametersKept> sizes{};  // values kept of each parameter (1 or more)
  std::size_t count = 0;
};
SgrParameters readSgrParameters(std::span<const std::uint8_t> bytes);

// The nearest of the PC's 16 colours to a colour of the 256-colour palette
// (0 to 15 the ANSI colours, 16 to 231 the cube, the rest greys); to an RGB
// colour: image/pc_palette.hpp.
int pcColourOf256(int index);
// The colour of the 256-colour palette's cube or greys (16 to 255) as 0xRRGGBB.
std::uint32_t rgbOf256(int index);

// The state after an SGR sequence whose parameter bytes (between "[" and
// "m") are `parameters`.
SgrState applySgr(SgrState state, std::span<const std::uint8_t> parameters);

// The attribute of a cell drawn in `state`, with overstrike's own bold and
// underline added. Dim, italic and crossed-out text have no PC form and
// show plain; blink sets bit 7 unless that is a bright background.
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
