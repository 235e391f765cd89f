// The console driver's sequences drawn on the canvas, and the canvas as
// document text with colour codes.
#include "art/ansi_art.hpp"

#include <gtest/gtest.h>

#include <string>

namespace selfdoc {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A row's characters, with the blanks at its end dropped.
std::string rowText(const AnsiCanvas& canvas, int row) {
  std::string text;
  for (int c = 0; c < ansi::columns; ++c) text += static_cast<char>(canvas.at(row, c).character);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string storedOf(const std::string& art, bool ice = false) {
  const ArtDocument document = documentOfCanvas(drawAnsi(bytesOf(art)), ice);
  return std::string(document.stored.begin(), document.stored.end());
}

TEST(AnsiArt, DrawsWhereTheDriverPutsTheCursor) {
  struct Case {
    const char* name;
    std::string art;
    std::vector<std::string> rows;
  };
  const std::string eighty(80, 'x');
  const std::vector<Case> cases = {
      {"CR LF", "AB\r\nC", {"AB", "C"}},
      {"LF returns to column 0", "AB\nC", {"AB", "C"}},
      {"lone CR", "ABC\rX", {"XBC"}},
      {"wrap after column 80", eighty + "y", {eighty, "y"}},
      {"a line end after a full row leaves a row", eighty + "\r\ny", {eighty, "", "y"}},
      {"cursor forward", "A\x1b[3CB", {"A   B"}},
      {"cursor forward stops at column 80", "\x1b[200CZ", {std::string(79, ' ') + "Z"}},
      {"cursor back", "ABC\x1b[2DX", {"AXC"}},
      {"cursor back stops at column 1", "AB\x1b[9DX", {"XB"}},
      {"cursor up stops at the top", "\r\nA\x1b[5AX", {std::string(1, ' ') + "X", "A"}},
      {"cursor down", "A\x1b[2BX", {"A", "", " X"}},
      {"cursor position", "\x1b[3;5HX", {"", "", "    X"}},
      {"cursor position defaults to home", "AB\x1b[HX", {"XB"}},
      {"HVP with an empty row", "\x1b[;10fX", {std::string(9, ' ') + "X"}},
      {"save and restore", "AB\x1b[s\r\nCD\x1b[uE", {"ABE", "CD"}},
      {"restore without a save stays", "AB\x1b[uC", {"ABC"}},
      {"erase display clears the canvas and goes home", "ABC\r\nDEF\x1b[2JX", {"X"}},
      {"erase to the end of the line", "ABCDE\x1b[3D\x1b[K", {"AB"}},
      {"erase to the start of the line", "ABCDE\x1b[2D\x1b[1K", {"    E"}},
      {"erase the whole line", "ABCDE\x1b[2K", {""}},
      {"TAB to the next stop", "A\tB", {"A       B"}},
      {"end at 1Ah", "AB\x1a" "CD", {"AB"}},
      {"other controls are glyphs", "\x01\x07\x08", {"\x01\x07\x08"}},
      {"private sequence dropped", "\x1b[?33hA", {"A"}},
      {"unknown final dropped", "\x1b[5nA\x1b[1;2;3zB", {"AB"}},
      {"ESC without [ drops the next byte", "\x1bXA", {"A"}},
      {"a byte that cannot stand in a sequence ends it", "\x1b[3\rAB", {"AB"}},
      {"a sequence cut by the end of the text", "AB\x1b[12;3", {"AB"}},
      {"a sequence cut by 1Ah", "AB\x1b[1\x1a" "CD", {"AB"}},
      {"ESC at the very end", "AB\x1b", {"AB"}},
  };
  for (const Case& c : cases) {
    const AnsiCanvas canvas = drawAnsi(bytesOf(c.art));
    ASSERT_EQ(canvas.rows(), static_cast<int>(c.rows.size())) << c.name;
    for (int r = 0; r < canvas.rows(); ++r) EXPECT_EQ(rowText(canvas, r), c.rows[static_cast<std::size_t>(r)]) << c.name;
  }
}

TEST(AnsiArt, GraphicsGiveThePcAttribute) {
  struct Case {
    const char* name;
    std::string art;
    std::uint8_t attribute;
  };
  const std::vector<Case> cases = {
      {"default", "A", 0x07},
      {"bold red", "\x1b[1;31mA", 0x0C},
      {"blink yellow on blue", "\x1b[5;44;33mA", 0x96},
      {"each colour: green", "\x1b[32mA", 0x02},
      {"each colour: cyan on magenta", "\x1b[36;45mA", 0x53},
      {"reverse", "\x1b[7mA", 0x70},
      {"reverse keeps bold on the text side", "\x1b[1;7;34mA", 0x18},
      {"reset", "\x1b[1;31m\x1b[0mA", 0x07},
      {"no parameter resets", "\x1b[1;31m\x1b[mA", 0x07},
      {"an empty parameter resets", "\x1b[1;31;mA", 0x07},
      {"reset then colour in one", "\x1b[1;31;0;32mA", 0x02},
      {"unknown parameters change nothing", "\x1b[31;4;38;99mA", 0x04},
  };
  for (const Case& c : cases) {
    const AnsiCanvas canvas = drawAnsi(bytesOf(c.art));
    ASSERT_EQ(canvas.rows(), 1) << c.name;
    EXPECT_EQ(canvas.at(0, 0).attribute, c.attribute) << c.name;
  }
}

TEST(AnsiArt, ErasingAndTabsPaintTheCurrentBackground) {
  const AnsiCanvas erased = drawAnsi(bytesOf("\x1b[44mABC\x1b[2D\x1b[K"));
  EXPECT_EQ(erased.at(0, 0), (ArtCell{'A', 0x17}));
  for (int c = 1; c < ansi::columns; ++c) EXPECT_EQ(erased.at(0, c), (ArtCell{' ', 0x17})) << c;
  const AnsiCanvas tabbed = drawAnsi(bytesOf("\x1b[41mA\tB"));
  for (int c = 1; c < 8; ++c) EXPECT_EQ(tabbed.at(0, c), (ArtCell{' ', 0x47})) << c;
  EXPECT_EQ(tabbed.at(0, 8), (ArtCell{'B', 0x47}));
}

TEST(AnsiArt, HugeMovesStayOnABoundedCanvas) {
  // One cap for every move: a huge count of rows down and a huge row to go
  // to both end on the canvas's last row, at every width.
  for (const int width : {80, 132, 40}) {
    const int last = ansi::rowLimit(width) - 1;
    struct Case {
      std::string art;
      int row, column;
    };
    for (const Case& c : {Case{"\x1b[99999999999BX", last, 0}, Case{"\x1b[99999999999;99999999999HY", last, width - 1},
                          Case{"\x1b[99999B\x1b[99999B\x1b[99999BZ", last, 0},
                          Case{"\x1b[99999999999B\x1b[99999999999AW", 0, 0}, Case{"\x1b[12;9HV", 11, 8}}) {
      const AnsiCanvas canvas = drawAnsi(bytesOf(c.art), width);
      ASSERT_EQ(canvas.rows(), c.row + 1) << c.art << " at " << width;
      EXPECT_EQ(canvas.width, width);
      EXPECT_EQ(canvas.at(c.row, c.column).character, static_cast<std::uint8_t>(c.art.back())) << c.art << " at " << width;
    }
  }
}

// PabloDraw's 24-bit colours show as the nearest of the PC's (any of the
// sixteen in front, the eight dark ones behind) and are kept exact beside
// the cells; SGR colours and a reset end them, bold ends the one in front,
// blink the one behind, reverse both (its colours are the PC's).
TEST(AnsiArt, TwentyFourBitColoursGiveTheNearestPcColourAndKeepTheirOwn) {
  constexpr std::uint32_t none = noTrueColour;
  struct Case {
    const char* art;
    std::uint8_t attribute;
    std::size_t uses;
    TrueColours exact;
  };
  for (const Case& c : {Case{"\x1b[1;250;90;90tX", 0x0C, 1, {0xFA5A5A, none}},
                        Case{"\x1b[0;0;0;160tX", 0x17, 1, {none, 0x0000A0}},
                        Case{"\x1b[0;250;250;90t\x1b[1;10;10;10tX", 0x70, 2, {0x0A0A0A, 0xFAFA5A}},
                        Case{"\x1b[1;250;90;90t\x1b[32mX", 0x02, 1, {}}, Case{"\x1b[0;0;0;160t\x1b[0mX", 0x07, 1, {}},
                        Case{"\x1b[1;250;90;90t\x1b[0;0;0;160t\x1b[1mX", 0x1F, 2, {none, 0x0000A0}},
                        Case{"\x1b[1;250;90;90t\x1b[0;0;0;160t\x1b[5mX", 0x8C, 2, {0xFA5A5A, none}},
                        Case{"\x1b[1;250;90;90t\x1b[0;0;0;160t\x1b[7mX", 0x70, 2, {}},
                        Case{"\x1b[7m\x1b[1;250;90;90tX", 0x70, 1, {}},
                        Case{"\x1b[1;1;250;90;90tX", 0x07, 0, {}}, Case{"\x1b[2;250;90;90tX", 0x07, 0, {}},
                        Case{"\x1b[1;999;255;999tX", 0x0F, 1, {0xFFFFFF, none}}}) {
    const AnsiCanvas canvas = drawAnsi(bytesOf(c.art));
    EXPECT_EQ(canvas.at(0, 0), (ArtCell{'X', c.attribute})) << c.art;
    EXPECT_EQ(canvas.trueColours, c.uses) << c.art;
    ASSERT_EQ(canvas.exact.size(), c.uses > 0 ? canvas.cells.size() : 0U) << c.art;
    if (c.uses > 0) {
      EXPECT_EQ(canvas.exact[0], c.exact) << c.art;
    }
  }
  // Cells drawn before the first 24-bit colour, and after a clear, have none.
  const AnsiCanvas cleared = drawAnsi(bytesOf("ab\x1b[1;9;9;9tc\x1b[2J\x1b[0;1;2;3tde"));
  ASSERT_EQ(cleared.exact.size(), cleared.cells.size());
  EXPECT_EQ(cleared.exact[0], (TrueColours{0x090909, 0x010203}));
  EXPECT_EQ(cleared.exact[2], TrueColours{});
  const AnsiCanvas before = drawAnsi(bytesOf("ab\x1b[1;9;9;9tc"));
  EXPECT_EQ(before.exact[1], TrueColours{});
  EXPECT_EQ(before.exact[2], (TrueColours{0x090909, none}));
}

// Art as wide as it says: text wraps after the last column, and moves stop there.
TEST(AnsiArt, WideArtWrapsAtItsOwnWidth) {
  const AnsiCanvas wide = drawAnsi(bytesOf(std::string(131, 'a') + "bc\x1b[999CZ"), 132);
  ASSERT_EQ(wide.rows(), 2);
  EXPECT_EQ(wide.at(0, 131).character, 'b');
  EXPECT_EQ(wide.at(1, 0).character, 'c');
  EXPECT_EQ(wide.at(1, 131).character, 'Z');
  const AnsiCanvas clamped = drawAnsi(bytesOf("x"), 100000);
  EXPECT_EQ(clamped.width, ansi::maxColumns);
}

TEST(AnsiArt, RecognisedByNameOrBySequence) {
  EXPECT_TRUE(hasAnsiExtension("art/WELCOME.ANS"));
  EXPECT_TRUE(hasAnsiExtension("x.ans"));
  EXPECT_TRUE(hasAnsiExtension("x.AnS"));
  EXPECT_FALSE(hasAnsiExtension("x.asc"));
  EXPECT_FALSE(hasAnsiExtension("ans"));
  EXPECT_FALSE(hasAnsiExtension("x.ansi"));
  EXPECT_TRUE(looksLikeAnsi(bytesOf("a\x1b[0mb")));
  EXPECT_FALSE(looksLikeAnsi(bytesOf("a\x1b")));
}

TEST(AnsiArtDocument, ColourCodesWhereTheLookChanges) {
  struct Case {
    const char* name;
    std::string art;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"plain text", "Hello", "Hello\r\n"},
      {"a tilde is doubled", "a~b", "a~~b\r\n"},
      {"blank rows stay", "A\r\n\r\nB", "A\r\n\r\nB\r\n"},
      {"trailing blanks in the base dropped", "AB   \x1b[0m", "AB\r\n"},
      // A code at the very start of the text would colour the clear: the
      // base stands in front of it.
      {"colour from the first cell", "\x1b[31mAB", "~07~04AB~07\r\n"},
      {"colour in the middle returns to the base", "A\x1b[1;32mB\x1b[0mC", "A~0AB~07C\r\n"},
      {"a background beyond the text is kept", "A\x1b[44m  \x1b[0m", "A~17  ~07\r\n"},
      {"a blank's foreground needs no code", "A\x1b[31m \x1b[0mB", "A B\r\n"},
      {"each line ends in the base", "\x1b[35mA\r\nB", "~07~05A~07\r\n~05B~07\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(storedOf(c.art), c.stored) << c.name;
}

TEST(AnsiArtDocument, AFullRowEndsInTheBaseWhenItsLastCellAllows) {
  // The 80th cell is blank on black: painted in 07h it looks the same, so
  // the row can end in the base although it is full.
  // (No line end between the rows: the wrap after the 80th cell is one.)
  const std::string art = "\x1b[44m" + std::string(79, ' ') + "\x1b[0m \x1b[44m" + std::string(80, ' ');
  const ArtDocument document = documentOfCanvas(drawAnsi(bytesOf(art)), false);
  EXPECT_EQ(document.textAttribute, 0x07);
  // The second row's 80th cell needs blue: it cannot return before the row ends.
  EXPECT_EQ(document.rowsLeavingColour, std::vector<int>{1});
}

TEST(AnsiArtDocument, TheBaseIsChosenSoFullRowsEndInIt) {
  // Every row is blue to the 80th cell: blue becomes the base, and the rows
  // need no code at all.
  std::string art;
  for (int r = 0; r < 3; ++r) art += "\x1b[44m" + std::string(80, r == 1 ? '#' : ' ');
  const ArtDocument document = documentOfCanvas(drawAnsi(bytesOf(art)), false);
  EXPECT_TRUE(document.rowsLeavingColour.empty());
  EXPECT_EQ(document.textAttribute, 0x17);
  const std::string stored(document.stored.begin(), document.stored.end());
  EXPECT_EQ(stored, "\r\n" + std::string(80, '#') + "\r\n\r\n");
}

TEST(AnsiArtDocument, IceMakesTheBrightBackgroundCount) {
  // Blink on a blank: invisible without ice, a grey background with it.
  const std::string art = "A\x1b[5m \x1b[0m";
  EXPECT_EQ(storedOf(art, false), "A\r\n");
  EXPECT_EQ(storedOf(art, true), "A~87 ~07\r\n");
}

}  // namespace
}  // namespace selfdoc
