// What the terminfo description of $TERM says about the terminal, read
// without starting anything and without writing to the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/result.hpp"

namespace selfdoc {

// The terminal's output strings and flags, copied out of its description.
// An empty string: the terminal has no such capability. Parameterised
// strings are filled in with formatCapability.
struct OutputCapabilities {
  // Cursor motion.
  std::string cursorAddress;   // cup: row, column
  std::string columnAddress;   // hpa: column
  std::string rowAddress;      // vpa: row
  std::string cursorRight;     // cuf: count
  std::string cursorLeft;      // cub: count
  std::string cursorRightOne;  // cuf1
  std::string cursorLeftOne;   // cub1
  std::string cursorUpOne;     // cuu1
  std::string cursorDownOne;   // cud1
  std::string carriageReturn;  // cr
  // Scrolling inside a region of rows.
  std::string scrollRegion;        // csr: top row, bottom row
  std::string scrollForward;       // ind: the region's text up a line, at its bottom row
  std::string scrollReverse;       // ri: the region's text down a line, at its top row
  std::string scrollForwardLines;  // indn: count
  std::string scrollReverseLines;  // rin: count
  // Erasing.
  std::string clearScreen;       // clear: the whole screen, cursor home
  std::string clearToEndOfLine;  // el
  std::string eraseCharacters;   // ech: count, the cursor stays
  // Renditions.
  std::string attributesOff;  // sgr0
  std::string foreground;     // setaf: colour
  std::string background;     // setab: colour
  std::string bold;           // bold
  std::string blink;          // blink
  std::string underline;      // smul
  std::string reverse;        // rev
  // Modes.
  std::string cursorInvisible;  // civis
  std::string cursorNormal;     // cnorm
  std::string enterFullScreen;  // smcup: the full-screen (alternate) screen
  std::string exitFullScreen;   // rmcup
  std::string autoMarginsOff;   // rmam
  std::string autoMarginsOn;    // smam
  std::string keypadTransmit;   // smkx: the keypad and cursor keys send the codes named below
  std::string keypadLocal;      // rmkx: the keypad sends its own codes no more
  std::string audibleBell;      // bel
  bool autoMargins = false;      // am: writing the last column moves to the next row
  bool newlineGlitch = false;    // xenl: ... only when the next character comes
  bool backColourErase = false;  // bce: erased cells take the current background
  bool windowTitle = false;      // OSC 2 sets its window title, which CSI 22 t / 23 t save and give back
};

// The keys whose codes the description names (with the keypad transmitting).
enum class DescribedKey : std::uint8_t {
  up, down, left, right, home, end, pageUp, pageDown, insert, del,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10,
};

// A key's code as the description names it.
struct KeyCode {
  std::string sequence;
  DescribedKey key;
};

struct TerminalDescription {
  int colours = 0;  // how many colours it shows; 0 when it shows none
  int defaultRows = 0;  // its size when it reports none
  int defaultColumns = 0;
  OutputCapabilities output;
  std::vector<KeyCode> keys;  // the named key codes that begin with Esc
};

// The description of the terminal on fd (named by $TERM), or why there is none.
Result<TerminalDescription> describeTerminal(int fd);

// What the environment says of colour, judged in this one place for the
// viewer's terminal and for a text written straight to it.
struct ColourEnvironment {
  bool refused = false;            // NO_COLOR set to anything but the empty value
  bool colourlessTerminal = true;  // TERM unset, empty or "dumb"
  std::string_view terminalType;   // TERM, empty when unset
};
ColourEnvironment colourEnvironment();
// The description of a named terminal type.
Result<TerminalDescription> describeTerminalType(const std::string& type);

// A parameterised capability filled in with one or two numbers by the
// terminfo library. It is not quick: the frame writer keeps what it fills in.
std::string formatCapability(const std::string& capability, int first, int second = 0);

}  // namespace selfdoc
