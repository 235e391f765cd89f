// A text written for a terminal in the stored form: SGR colours as the PC's
// attributes, overstrike as bold and underline, other escapes dropped.
#include "text/terminal_colours.hpp"

#include <gtest/gtest.h>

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
      {"\x1B[2;3;5;9m", 0x07},       // dim, italic, blinking, crossed out: no PC form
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

}  // namespace
}  // namespace selfdoc
