// A text written for a terminal in the stored form: SGR colours as the PC's
// attributes, overstrike as bold and underline, other escapes dropped.
#include "text/terminal_colours.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "image/markup_walk.hpp"
#include "text/text_encoding.hpp"

namespace selfdoc {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

std::string stored(std::string_view input, TerminalColours colours = {}, int tabSize = 8) {
  const TextInputOptions options{.plain = true, .tabSize = tabSize, .terminalColours = colours};
  const auto text = encodeText(bytesOf(input), options).stored;
  return {text.begin(), text.end()};
}

// The attribute one SGR sequence gives the letter after it, from the
// terminal's default colours (base 07h).
TEST(TerminalTextColours, SgrSequencesGiveThePcsAttributes) {
  struct Case {
    const char* sequence;
    std::uint8_t attribute;
  };
  const Case cases[] = {
      {"\x1B[31m", 0x04},            // red: the PC orders its colours otherwise
      {"\x1B[33m", 0x06},            // yellow is the PC's brown
      {"\x1B[34m", 0x01},            // blue
      {"\x1B[36m", 0x03},            // cyan
      {"\x1B[1m", 0x0F},             // bold: bright
      {"\x1B[1;31m", 0x0C},          // bold red: light red
      {"\x1B[01;31m", 0x0C},         // grep's match
      {"\x1B[91m", 0x0C},            // bright red
      {"\x1B[42m", 0x27},            // green background
      {"\x1B[102m", 0x27},           // a bright background keeps to the eight (bit 7 blinks)
      {"\x1B[7m", 0x70},             // reverse
      {"\x1B[1;7m", 0x70},           // bold reversed: the bright colour as background loses its brightness
      {"\x1B[31;7m", 0x40},          // reverse red
      {"\x1B[4m", 0x0F},             // underline on a colour screen: bright
      {"\x1B[38;5;196m", 0x04},      // 256 colours: the nearest of the sixteen
      {"\x1B[38;5;1m", 0x04},        //   its first sixteen are the ANSI colours
      {"\x1B[38;5;12m", 0x09},
      {"\x1B[38;5;240m", 0x08},      //   a grey
      {"\x1B[48;5;21m", 0x17},       //   as background
      {"\x1B[38;2;255;255;0m", 0x0E},  // direct colour
      {"\x1B[38:2::0:0:170m", 0x01},   //   with colons and a colour space
      {"\x1B[38:5:2m", 0x02},
      {"\x1B[31;39m", 0x07},         // default foreground again
      {"\x1B[41;49m", 0x07},
      {"\x1B[1;22m", 0x07},          // normal intensity
      {"\x1B[31;0m", 0x07},          // reset
      {"\x1B[31;m", 0x07},           // an empty parameter is 0
      {"\x1B[2;3;9m", 0x07},         // dim, italic, crossed out: no PC form
      {"\x1B[5m", 0x87},             // blinking: the PC's blink bit
      {"\x1B[6;41m", 0xC7},          //   rapid blinking is the same
      {"\x1B[5;25m", 0x07},
      {"\x1B[8m", 0x00},             // hidden: the foreground in the background's colour
      {"\x1B[8;31;44m", 0x11},
      {"\x1B[8;28;31m", 0x04},
      {"\x1B[1;8;7m", 0x77},         //   reversed, the foreground it hides in is the new background
      {"\x1B[>4;2m", 0x07},          // a private sequence is no SGR
  };
  for (const Case& c : cases) {
    const std::string input = std::string(c.sequence) + "x\n";
    const char digits[] = "0123456789ABCDEF";
    const std::string code = c.attribute == 0x07 ? "" : std::string{'~', digits[c.attribute >> 4], digits[c.attribute & 15]};
    EXPECT_EQ(stored(input), code + "x" + (code.empty() ? "" : "~07") + "\r\n") << testing::PrintToString(c.sequence);
  }
}

TEST(TerminalTextColours, UnderlineOnTheMonochromeScreenIsItsUnderline) {
  const TerminalColours mono{.base = 0x07, .monoUnderline = true};
  EXPECT_EQ(stored("\x1B[4mu\x1B[24m n\n", mono), "~01u~07 n\r\n");
  EXPECT_EQ(stored("\x1B[1;4mu\n", mono), "~09u~07\r\n");
  EXPECT_EQ(stored("_\bu\n", mono), "~01u~07\r\n");
}

TEST(TerminalTextColours, OverstrikeIsBoldAndUnderline) {
  struct Case {
    const char* input;
    const char* stored;
  };
  const Case cases[] = {
      {"N\bNA\bAM\bME\bE\n", "~0FNAME~07\r\n"},    // man's bold
      {"_\bf_\bi_\bl_\be\n", "~0Ffile~07\r\n"},    // man's underline
      {"f\b_\n", "~0Ff~07\r\n"},                    // the other order
      {"_\b_\n", "~0F_~07\r\n"},
      {"+\bo\n", "o\r\n"},                          // any other pair: the last struck
      {"\bx\n", "x\r\n"},                           // nothing to strike: dropped
      {"x\b\n", "x\r\n"},
      {"a\b\tb\n", "a       b\r\n"},                // no character after it
      {"\x1B[31mN\bN\x1B[m\n", "~0CN~07\r\n"},     // bold red
  };
  for (const Case& c : cases) EXPECT_EQ(stored(c.input), c.stored) << testing::PrintToString(c.input);
}

TEST(TerminalTextColours, OtherEscapeSequencesAreDropped) {
  struct Case {
    const char* input;
    const char* stored;
  };
  const Case cases[] = {
      {"a\x1B[Kb\n", "ab\r\n"},                      // erase in line
      {"a\x1B[2J\x1B[Hb\n", "ab\r\n"},               // clear and home
      {"a\x1B]0;title\x07" "b\n", "ab\r\n"},         // a window title, ended by BEL
      {"a\x1B]8;;http://x\x1B\\b\x1B]8;;\x1B\\c\n", "abc\r\n"},  // a hyperlink
      {"a\x1B(Bb\n", "ab\r\n"},                      // a character set
      {"a\x1B=b\n", "ab\r\n"},                       // keypad mode
      {"a\x1B[?25hb\n", "ab\r\n"},
      {"a\x1B\n", "a\r\n"},                          // cut at the line end
      {"a\x1B[31\nb\n", "a\r\nb\r\n"},              // an SGR cut by the line end sets nothing
      {"a\x1B]0;never ended\nb\n", "a\r\nb\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(stored(c.input), c.stored) << testing::PrintToString(c.input);
}

TEST(TerminalTextColours, ColoursGoOnAcrossLinesAndEachLineStartsFromTheBase) {
  EXPECT_EQ(stored("\x1B[31mone\ntwo\x1B[m three\n\nfour\n"), "~04one~07\r\n~04two~07 three\r\n\r\nfour\r\n");
  // A colour that ends in the middle of a line, and one that goes on past an empty line.
  EXPECT_EQ(stored("\x1B[44ma\n\nb\x1B[0m\n"), "~17a~07\r\n\r\n~17b~07\r\n");
}

TEST(TerminalTextColours, TildesNextToColourCodesStayTildes) {
  const std::string text = stored("~\x1B[31m~1F\x1B[m~\n~~#\n");
  EXPECT_EQ(shownText(bytesOf(text)), bytesOf("~~1F~\r\n~~#\r\n"));
}

TEST(TerminalTextColours, TabsCountTheCellsShownAndKeepTheirColour) {
  EXPECT_EQ(stored("\x1B[32mab\x1B[m\tc\n"), "~02ab~07      c\r\n");
  EXPECT_EQ(stored("\x1B[42ma\tb\n"), "~27a       b~07\r\n");
  EXPECT_EQ(stored("N\bNA\bA\tx\n"), "~0FNA~07      x\r\n");
}

TEST(TerminalTextColours, UtfEightTextKeepsItsArrowGlyphApartFromEscape) {
  // U+2190 is the glyph of the byte 1Bh; only the control ESC begins a sequence.
  EXPECT_EQ(stored("\xE2\x86\x90[31m \xC3\xA9\x1B[31mx\n"), "\x1B[31m \x82~04x~07\r\n");
}

TEST(TerminalTextColours, HoldsTerminalColoursFindsSgrAndOverstrikeOnly) {
  EXPECT_TRUE(holdsTerminalColours(bytesOf("plain\n\x1B[1mbold\x1B[m")));
  EXPECT_TRUE(holdsTerminalColours(bytesOf("N\bN")));
  EXPECT_FALSE(holdsTerminalColours(bytesOf("plain\x1B[K text\x1B]0;t\x07")));
  EXPECT_FALSE(holdsTerminalColours(bytesOf("\bat the start")));
}

// A background in a direct colour or one of the 256 is the nearest of the
// eight it may take, by the foreground's measure, not its bright colour
// darkened; with bright backgrounds in force, of all 16.
TEST(TerminalTextColours, BackgroundsAreTheNearestOfThoseBitSevenAllows) {
  struct Case {
    const char* sequence;
    std::uint8_t attribute;      // bit 7 blinks
    std::uint8_t iceAttribute;   // bit 7 is a bright background
  };
  const Case cases[] = {
      {"\x1B[48;2;45;242;143m", 0x37, 0xA7},  // nearer cyan than green; bright green among 16
      {"\x1B[48:2::45:242:143m", 0x37, 0xA7},
      {"\x1B[48;2;200;30;30m", 0x47, 0x47},   // red either way
      {"\x1B[48;2;250;250;250m", 0x77, 0xF7},  // white: light grey, or white itself
      {"\x1B[48;5;231m", 0x77, 0xF7},          // the cube's white
      {"\x1B[48;5;51m", 0x37, 0xB7},           // the cube's cyan
      {"\x1B[48;5;10m", 0x27, 0xA7},           // the sixteen: bright green darkened, or itself
      {"\x1B[102m", 0x27, 0xA7},
      {"\x1B[5;44m", 0x97, 0x17},              // with bright backgrounds nothing blinks
      {"\x1B[48;2;45;242;143;7m", 0x7A, 0x7A}, // reversed: the colour as a foreground, of all 16
  };
  const TerminalColours ice{.base = 0x07, .brightBackgrounds = true};
  const auto expected = [](std::uint8_t attribute) {
    const char digits[] = "0123456789ABCDEF";
    return std::string{'~', digits[attribute >> 4], digits[attribute & 15]} + "x~07\r\n";
  };
  for (const Case& c : cases) {
    const std::string input = std::string(c.sequence) + "x\n";
    EXPECT_EQ(stored(input), expected(c.attribute)) << testing::PrintToString(c.sequence);
    EXPECT_EQ(stored(input, ice), expected(c.iceAttribute)) << testing::PrintToString(c.sequence);
  }
}

// A sequence of a million bytes keeps no more parameters than a terminal
// does, and reading it is one pass: the parameters after the kept ones are
// read past, whatever colours they would set.
TEST(TerminalTextColours, LongSequencesKeepABoundedNumberOfParameters) {
  std::string parameters;
  while (parameters.size() < (1u << 20)) parameters += "38;5;1;";
  const std::string last = "48;5;4:7:7:7:7:7:7:7:7";
  const auto bytes = bytesOf(parameters + last);
  const SgrParameters kept = readSgrParameters(bytes);
  EXPECT_EQ(kept.count, sgrParametersKept);
  constexpr std::array<int, 3> repeated = {38, 5, 1};
  for (std::size_t g = 0; g < kept.count; ++g) EXPECT_EQ(kept.values[g][0], repeated[g % 3]);
  // Colons past the values kept are read past too.
  const SgrParameters colons = readSgrParameters(bytesOf(last));
  ASSERT_EQ(colons.count, 3u);
  EXPECT_EQ(colons.sizes[2], sgrValuesKept);
  // The kept ones act: red from the first 32; the blue background after them does not.
  const SgrState state = applySgr(SgrState{}, bytes);
  EXPECT_EQ(state.foreground, 4);
  EXPECT_EQ(state.background, -1);
  // The whole text, one line of a sequence of a million parameters.
  EXPECT_EQ(stored("\x1B[" + parameters + last + "mX\n"), "~04X~07\r\n");
  std::string many = "\x1B[";
  for (int i = 0; i < 40000; ++i) many += "38;2;170;0;0;";
  EXPECT_EQ(stored(many + "7mX\n"), "~04X~07\r\n");  // red, not reversed: the 7 is past the kept ones
}

}  // namespace
}  // namespace selfdoc
