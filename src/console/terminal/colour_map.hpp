// How a PC text attribute looks on a terminal: the sixteen PC colours on the
// terminal's palette, or the attributes of the monochrome display (mode 7).
#pragma once

#include <cstdint>

namespace selfdoc {

// What the terminal can show.
enum class ColourDepth {
  none,      // no colours: monochrome attributes only
  ansi8,     // the eight ANSI colours; bright foregrounds as bold
  ansi16,    // the sixteen ANSI colours
  xterm256,  // the fixed xterm palette, entries 16 to 255
  direct,    // any colour by its value: the PC's own
};

// How one cell is drawn. Colours are terminal colour numbers; -1 is the
// terminal's own default (monochrome cells use no colour).
struct TerminalStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;  // drawn as a blank
  friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

// The colours of the PC's colour text modes, as 0xRRGGBB, for 0 to 15.
std::uint32_t pcColourRgb(int pcColour);
// An entry 16 to 255 of the xterm 256-colour palette, as 0xRRGGBB.
std::uint32_t xtermColourRgb(int index);
// The entry 16 to 255 of the xterm palette nearest to a colour.
int nearestXtermColour(std::uint32_t rgb);
// The terminal colour that shows PC colour 0 to 15 (0 to 7 on ansi8; the
// PC colour itself with direct colour, sent as its value).
int terminalColour(int pcColour, ColourDepth depth);

// What bit 7 of an attribute means: blinking, as the PC has it at start, or
// an intense background colour, as after the video BIOS's blink switch.
enum class BlinkBit { blink, brightBackground };

// The attribute's look: colour modes take the background from bits 4 to 6
// and blink for bit 7 (with BlinkBit::brightBackground, bits 4 to 7 are the
// background and nothing blinks; eight colours keep bits 4 to 6);
// ColourDepth::none gives the monochrome look (normal, intense as bold,
// underline for foreground 1, reverse for background 7, invisible for
// foreground and background 0).
TerminalStyle styleForAttribute(std::uint8_t attribute, ColourDepth depth,
                                BlinkBit blinkBit = BlinkBit::blink);

}  // namespace selfdoc
