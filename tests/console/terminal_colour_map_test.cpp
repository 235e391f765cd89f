// PC attributes on terminal colours and on the monochrome display.
#include "console/terminal/colour_map.hpp"
#include "console/terminal/terminal_console.hpp"
#include "console/terminal/terminal_description.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace selfdoc {
namespace {

TEST(ColourMap, XtermPaletteEntries) {
  EXPECT_EQ(xtermColourRgb(16), 0x000000u);
  EXPECT_EQ(xtermColourRgb(19), 0x0000AFu);
  EXPECT_EQ(xtermColourRgb(130), 0xAF5F00u);
  EXPECT_EQ(xtermColourRgb(231), 0xFFFFFFu);
  EXPECT_EQ(xtermColourRgb(232), 0x080808u);
  EXPECT_EQ(xtermColourRgb(248), 0xA8A8A8u);
  EXPECT_EQ(xtermColourRgb(255), 0xEEEEEEu);
}

TEST(ColourMap, EachPcColourTakesItsNearestFixedXtermEntry) {
  // Worked out by hand from the CGA values: greys go to the grey ramp,
  // the rest to the colour cube.
  constexpr int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248,
                                240, 63, 83, 87, 203, 207, 227, 231};
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(terminalColour(pc, ColourDepth::xterm256), expected[pc]) << "PC colour " << pc;
    EXPECT_EQ(nearestXtermColour(pcColourRgb(pc)), expected[pc]) << "PC colour " << pc;
  }
}

TEST(ColourMap, AnsiColoursAreInAnsiOrder) {
  // PC 1 blue, 4 red, 6 brown, 14 yellow; ANSI 4 blue, 1 red, 3 yellow.
  EXPECT_EQ(terminalColour(1, ColourDepth::ansi16), 4);
  EXPECT_EQ(terminalColour(4, ColourDepth::ansi16), 1);
  EXPECT_EQ(terminalColour(6, ColourDepth::ansi16), 3);
  EXPECT_EQ(terminalColour(14, ColourDepth::ansi16), 11);
  EXPECT_EQ(terminalColour(9, ColourDepth::ansi16), 12);
  EXPECT_EQ(terminalColour(14, ColourDepth::ansi8), 3);
}

TEST(ColourMap, AttributesInColour) {
  struct Case {
    std::uint8_t attribute;
    ColourDepth depth;
    TerminalStyle style;
  };
  const Case cases[] = {
      {0x1F, ColourDepth::xterm256, {231, 19}},             // text: white on blue
      {0x70, ColourDepth::xterm256, {16, 248}},             // frame: black on light grey
      {0x71, ColourDepth::xterm256, {19, 248}},
      {0x9F, ColourDepth::xterm256, {231, 19, false, true}},  // bit 7 blinks over bits 4 to 6
      {0xF0, ColourDepth::xterm256, {16, 248, false, true}},
      {0x1F, ColourDepth::ansi16, {15, 4}},
      {0x4E, ColourDepth::ansi16, {11, 1}},
      {0x1F, ColourDepth::ansi8, {7, 4, true}},               // bright as bold
      {0x08, ColourDepth::ansi8, {0, 0, true}},
      {0x17, ColourDepth::ansi8, {7, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(styleForAttribute(c.attribute, c.depth), c.style)
        << "attribute " << std::hex << int(c.attribute) << " depth " << int(c.depth);
  }
}

TEST(ColourMap, BitSevenAsABrightBackground) {
  struct Case {
    std::uint8_t attribute;
    ColourDepth depth;
    TerminalStyle style;
  };
  const Case cases[] = {
      // Bits 4 to 7 are the background and nothing blinks.
      {0x9F, ColourDepth::xterm256, {231, terminalColour(9, ColourDepth::xterm256)}},
      {0xF0, ColourDepth::xterm256, {16, 231}},
      {0x1F, ColourDepth::xterm256, {231, 19}},
      {0xCE, ColourDepth::ansi16, {11, 9}},
      {0x8F, ColourDepth::ansi16, {15, 8}},
      // Eight colours have no intense background: bits 4 to 6 only.
      {0x9F, ColourDepth::ansi8, {7, 4, true}},
      // The monochrome look: reverse stays reverse, and nothing blinks.
      {0xF0, ColourDepth::none, {-1, -1, false, false, false, true}},
      {0x87, ColourDepth::none, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(styleForAttribute(c.attribute, c.depth, BlinkBit::brightBackground), c.style)
        << "attribute " << std::hex << int(c.attribute) << " depth " << int(c.depth);
  }
}

TEST(ColourMap, MonochromeAttributes) {
  struct Case {
    std::uint8_t attribute;
    bool bold, blink, underline, reverse, invisible;
  };
  const Case cases[] = {
      {0x07, false, false, false, false, false},  // normal
      {0x0F, true, false, false, false, false},   // intense
      {0x1F, true, false, false, false, false},   // a colour background shows as black
      {0x01, false, false, true, false, false},   // underline
      {0x09, true, false, true, false, false},
      {0x70, false, false, false, true, false},   // reverse
      {0x71, false, false, false, true, false},
      {0x78, true, false, false, true, false},
      {0xF0, false, true, false, true, false},
      {0x87, false, true, false, false, false},
      {0x00, false, false, false, false, true},   // invisible
      {0x08, false, false, false, false, true},
      {0x80, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    const TerminalStyle style = styleForAttribute(c.attribute, ColourDepth::none);
    SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int(c.attribute));
    EXPECT_EQ(style.foreground, -1);
    EXPECT_EQ(style.background, -1);
    EXPECT_EQ(style.bold, c.bold);
    EXPECT_EQ(style.blink, c.blink);
    EXPECT_EQ(style.underline, c.underline);
    EXPECT_EQ(style.reverse, c.reverse);
    EXPECT_EQ(style.invisible, c.invisible);
  }
}

}  // namespace
}  // namespace selfdoc

namespace selfdoc {
namespace {

// $COLORTERM comes from the terminal outside a multiplexer: it counts where
// the multiplexer passes direct colours on (tmux), and under GNU screen only
// makes the terminal be asked.
TEST(ColourChoice, ColortermCountsOutsideGnuScreen) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool inTmux;
    bool inScreen;
    bool xterm;
    int colours;
    ColourDepth depth;
    bool askDirect;
  };
  const Case cases[] = {
      {"xterm-256color", "truecolor", false, false, false, 256, ColourDepth::direct, false},
      {"xterm", "24bit", false, false, false, 8, ColourDepth::direct, false},
      {"screen", "truecolor", false, true, false, 8, ColourDepth::ansi8, true},
      {"screen.xterm-256color", "truecolor", false, true, false, 256, ColourDepth::xterm256, true},
      // GNU screen started in tmux: $TMUX inherited, $STY its own.
      {"screen", "truecolor", true, true, false, 8, ColourDepth::ansi8, true},
      {"screen-256color", "truecolor", true, false, false, 256, ColourDepth::direct, false},  // tmux's old TERM
      {"tmux-256color", "truecolor", false, false, false, 256, ColourDepth::direct, false},
      {"tmux-256color", "truecolor", true, true, false, 256, ColourDepth::direct, false},  // tmux in GNU screen
      {"screen", "", false, true, false, 8, ColourDepth::ansi8, false},
      {"screen", "", false, true, true, 8, ColourDepth::xterm256, false},
      {"xterm", "", false, false, true, 8, ColourDepth::xterm256, false},
      {"linux", "", false, false, false, 8, ColourDepth::ansi8, false},
      {"rxvt-unicode-256color", "rxvt-xpm", false, false, false, 256, ColourDepth::xterm256, false},
  };
  for (const Case& c : cases) {
    const ColourChoice choice = chooseColours(c.colours, c.term, c.colorterm, c.inTmux, c.inScreen, c.xterm);
    EXPECT_EQ(choice.depth, c.depth) << c.term << " " << c.colorterm;
    EXPECT_EQ(choice.askDirect, c.askDirect) << c.term << " " << c.colorterm;
  }
}

// Sets or unsets one environment variable and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value == nullptr) ::unsetenv(name);
    else ::setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ColourEnvironment, NoColorRefusesWhenSetToAnythingButEmptyAndTermNamesTheTerminal) {
  struct Case {
    const char* noColor;  // nullptr: unset
    const char* term;
    bool refused;
    bool colourless;
  };
  const Case cases[] = {
      {nullptr, "xterm", false, false}, {"", "xterm", false, false},  {"1", "xterm", true, false},
      {"0", "linux", true, false},      {nullptr, "dumb", false, true}, {nullptr, "", false, true},
      {nullptr, nullptr, false, true},
  };
  for (const Case& c : cases) {
    const ScopedVariable noColor("NO_COLOR", c.noColor);
    const ScopedVariable term("TERM", c.term);
    const ColourEnvironment environment = colourEnvironment();
    const std::string label = std::string(c.noColor ? c.noColor : "(unset)") + " " + (c.term ? c.term : "(unset)");
    EXPECT_EQ(environment.refused, c.refused) << label;
    EXPECT_EQ(environment.colourlessTerminal, c.colourless) << label;
    EXPECT_EQ(environment.terminalType, c.term ? c.term : "") << label;
  }
}

}  // namespace
}  // namespace selfdoc
