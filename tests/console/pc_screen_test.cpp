// PcScreen, the emulated text screen every other test reads: teletype
// output with its controls, wrapping and scrolling, window scrolls and
// clears with their attributes, and placement one past the row's end.
#include "console/pc_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace selfdoc {
namespace {

constexpr int lastRow = PcScreen::rows - 1;
constexpr int lastColumn = PcScreen::columns - 1;

// The characters of one row, trailing blanks kept.
std::string rowText(const PcScreen& screen, int row) {
  std::string text;
  for (int c = 0; c < PcScreen::columns; ++c) text += static_cast<char>(screen.cell(row, c).character);
  return text;
}

void teletype(PcScreen& screen, std::string_view text) {
  for (char c : text) screen.teletype(static_cast<std::uint8_t>(c));
}

// Every cell of the screen gets a character that names its row and an
// attribute of its own, so a moved or a blanked cell shows.
void fillNumbered(PcScreen& screen) {
  for (int r = 0; r < PcScreen::rows; ++r) {
    screen.setCursor(r, 0);
    screen.writeCells(static_cast<std::uint8_t>('A' + r), static_cast<std::uint8_t>(0x10 + r), PcScreen::columns);
  }
}

TEST(PcScreen, StartsBlankInLightGreyOnBlackWithTheCursorAtTheTop) {
  const PcScreen screen;
  for (int r = 0; r < PcScreen::rows; ++r) {
    for (int c = 0; c < PcScreen::columns; ++c) EXPECT_EQ(screen.cell(r, c), (Cell{' ', 0x07}));
  }
  EXPECT_EQ(screen.cursor(), (Position{0, 0}));
  EXPECT_EQ(screen.hardwareCursor(), (Position{0, 0}));
}

// Teletype output from a cursor: where the cursor ends and what it wrote.
TEST(PcScreen, TeletypeControlsMoveTheCursorAndWriteNothing) {
  struct Case {
    const char* name;
    Position start;
    std::string_view output;
    Position end;
    unsigned bells;
  };
  const Case cases[] = {
      {"CR returns to column 0", {5, 40}, "\r", {5, 0}, 0},
      {"LF goes down and keeps the column", {5, 40}, "\n", {6, 40}, 0},
      {"BS goes back one", {5, 40}, "\b", {5, 39}, 0},
      {"BS stops at column 0 of its row", {5, 0}, "\b", {5, 0}, 0},
      {"BEL rings and stays", {5, 40}, "\a\a", {5, 40}, 2},
      {"CR LF starts the next row", {5, 40}, "\r\n", {6, 0}, 0},
  };
  for (const Case& c : cases) {
    PcScreen screen;
    fillNumbered(screen);
    const PcScreen before = screen;
    screen.setCursor(c.start.row, c.start.column);
    teletype(screen, c.output);
    EXPECT_EQ(screen.cursor(), c.end) << c.name;
    EXPECT_EQ(screen.hardwareCursor(), c.end) << c.name;
    EXPECT_EQ(screen.bells(), c.bells) << c.name;
    for (int r = 0; r < PcScreen::rows; ++r) EXPECT_EQ(rowText(screen, r), rowText(before, r)) << c.name;
  }
}

TEST(PcScreen, TeletypeWritesTheCharacterAndKeepsTheCellsAttribute) {
  PcScreen screen;
  screen.setCursor(3, 10);
  screen.writeCells(' ', 0x4E, 3);
  teletype(screen, "ab");
  EXPECT_EQ(screen.cell(3, 10), (Cell{'a', 0x4E}));
  EXPECT_EQ(screen.cell(3, 11), (Cell{'b', 0x4E}));
  EXPECT_EQ(screen.cell(3, 12), (Cell{' ', 0x4E}));
  EXPECT_EQ(screen.cursor(), (Position{3, 12}));
}

TEST(PcScreen, TeletypeWrapsAtTheRowsEndToTheNextRow) {
  PcScreen screen;
  screen.setCursor(7, lastColumn - 1);
  teletype(screen, "xyz");
  EXPECT_EQ(screen.cell(7, lastColumn - 1).character, 'x');
  EXPECT_EQ(screen.cell(7, lastColumn).character, 'y');
  EXPECT_EQ(screen.cell(8, 0).character, 'z');
  EXPECT_EQ(screen.cursor(), (Position{8, 1}));
}

TEST(PcScreen, TeletypeFillingTheLastCellOfARowStandsAtTheNextRowsStart) {
  PcScreen screen;
  screen.setCursor(7, lastColumn);
  teletype(screen, "y");
  EXPECT_EQ(screen.cursor(), (Position{8, 0}));
  EXPECT_EQ(rowText(screen, 8), std::string(PcScreen::columns, ' '));
}

// At the bottom row a line feed, or a character written in the last cell,
// scrolls the whole screen up one; the new bottom row is blank in the
// attribute of the cell under the cursor when the line ends (after a CR,
// the row's first cell).
TEST(PcScreen, TeletypeScrollsTheScreenAtTheBottom) {
  struct Case {
    const char* name;
    int column;
    std::string_view output;
    Position end;
    char written;     // what the old bottom row holds at column, now one row up
    std::uint8_t blank;  // the attribute of the new bottom row
  };
  const Case cases[] = {
      {"LF on the bottom row", 30, "\n", {lastRow, 30}, 'Y', 0x5A},
      {"CR LF on the bottom row", 30, "\r\n", {lastRow, 0}, 'Y', 0x10 + lastRow},
      {"a character in the last cell", lastColumn, "*", {lastRow, 0}, '*', 0x5A},
  };
  for (const Case& c : cases) {
    PcScreen screen;
    fillNumbered(screen);
    screen.setCursor(lastRow, c.column);
    screen.writeCells('Y', 0x5A, 1);  // the cell under the cursor gives the new row's attribute
    teletype(screen, c.output);
    EXPECT_EQ(screen.cursor(), c.end) << c.name;
    EXPECT_EQ(rowText(screen, 0), std::string(PcScreen::columns, 'B')) << c.name;
    EXPECT_EQ(screen.cell(lastRow - 2, 0), (Cell{'X', 0x10 + lastRow - 1})) << c.name;
    EXPECT_EQ(screen.cell(lastRow - 1, c.column).character, c.written) << c.name;
    EXPECT_EQ(screen.cell(lastRow - 1, c.column).attribute, 0x5A) << c.name;
    for (int col = 0; col < PcScreen::columns; ++col) {
      ASSERT_EQ(screen.cell(lastRow, col), (Cell{' ', c.blank})) << c.name << " column " << col;
    }
  }
}

TEST(PcScreen, CarriageReturnAndBackspaceNeverScroll) {
  PcScreen screen;
  fillNumbered(screen);
  screen.setCursor(lastRow, lastColumn);
  teletype(screen, "\b\r\b\a");
  EXPECT_EQ(screen.cursor(), (Position{lastRow, 0}));
  EXPECT_EQ(rowText(screen, 0), std::string(PcScreen::columns, 'A'));
  EXPECT_EQ(rowText(screen, lastRow), std::string(PcScreen::columns, 'A' + lastRow));
}

// A window of rows 5 to 9, columns 10 to 19, inside a numbered screen.
constexpr Window window{5, 10, 9, 19};

bool inside(const Window& w, int r, int c) { return r >= w.top && r <= w.bottom && c >= w.left && c <= w.right; }

struct WindowCase {
  const char* name;
  void (*act)(PcScreen&);
  int (*sourceRow)(int row);  // where a cell inside the window comes from; -1: blanked
};

TEST(PcScreen, WindowScrollsAndClearsTouchOnlyTheWindow) {
  const WindowCase cases[] = {
      {"scroll up", [](PcScreen& s) { s.scrollWindowUp(window, 0x3C); },
       [](int r) { return r == window.bottom ? -1 : r + 1; }},
      {"scroll down", [](PcScreen& s) { s.scrollWindowDown(window, 0x3C); },
       [](int r) { return r == window.top ? -1 : r - 1; }},
      {"clear", [](PcScreen& s) { s.clearWindow(window, 0x3C); }, [](int) { return -1; }},
  };
  for (const WindowCase& c : cases) {
    PcScreen screen;
    fillNumbered(screen);
    screen.setCursor(2, 3);
    c.act(screen);
    for (int r = 0; r < PcScreen::rows; ++r) {
      for (int col = 0; col < PcScreen::columns; ++col) {
        Cell expected{static_cast<std::uint8_t>('A' + r), static_cast<std::uint8_t>(0x10 + r)};
        if (inside(window, r, col)) {
          const int from = c.sourceRow(r);
          expected = from < 0 ? Cell{' ', 0x3C}
                              : Cell{static_cast<std::uint8_t>('A' + from), static_cast<std::uint8_t>(0x10 + from)};
        }
        ASSERT_EQ(screen.cell(r, col), expected) << c.name << " at " << r << "," << col;
      }
    }
    // Scrolls and clears leave the cursor where it was.
    EXPECT_EQ(screen.cursor(), (Position{2, 3})) << c.name;
  }
}

TEST(PcScreen, AOneRowWindowScrollsToABlankRow) {
  for (const bool up : {true, false}) {
    PcScreen screen;
    fillNumbered(screen);
    const Window row{lastRow, 0, lastRow, lastColumn};
    if (up) screen.scrollWindowUp(row, 0x70);
    else screen.scrollWindowDown(row, 0x70);
    for (int c = 0; c < PcScreen::columns; ++c) EXPECT_EQ(screen.cell(lastRow, c), (Cell{' ', 0x70})) << up;
    EXPECT_EQ(rowText(screen, lastRow - 1), std::string(PcScreen::columns, 'A' + lastRow - 1)) << up;
  }
}

TEST(PcScreen, TheWholeScreenScrollsAndClears) {
  PcScreen screen;
  fillNumbered(screen);
  const Window whole{0, 0, lastRow, lastColumn};
  screen.scrollWindowDown(whole, 0x1F);
  EXPECT_EQ(screen.cell(0, 0), (Cell{' ', 0x1F}));
  EXPECT_EQ(rowText(screen, lastRow), std::string(PcScreen::columns, 'A' + lastRow - 1));
  screen.clearWindow(whole, 0x07);
  for (int r = 0; r < PcScreen::rows; ++r) {
    for (int c = 0; c < PcScreen::columns; ++c) ASSERT_EQ(screen.cell(r, c), (Cell{' ', 0x07}));
  }
}

// The title row is placed cell by cell up to column 80: one past the row,
// where nothing is written.
TEST(PcScreen, PlacementOnePastTheRowsEndIsKept) {
  PcScreen screen;
  fillNumbered(screen);
  screen.setCursor(0, PcScreen::columns);
  EXPECT_EQ(screen.cursor(), (Position{0, PcScreen::columns}));
  EXPECT_EQ(screen.hardwareCursor(), (Position{0, PcScreen::columns}));
  EXPECT_EQ(rowText(screen, 0), std::string(PcScreen::columns, 'A'));
  EXPECT_EQ(rowText(screen, 1), std::string(PcScreen::columns, 'B'));
}

TEST(PcScreen, PlacementBeyondTheScreenIsHeldAtItsEdges) {
  struct Case {
    Position asked;
    Position placed;
  };
  const Case cases[] = {
      {{-1, -5}, {0, 0}},
      {{PcScreen::rows, 3}, {lastRow, 3}},
      {{4, PcScreen::columns + 7}, {4, PcScreen::columns}},
  };
  for (const Case& c : cases) {
    PcScreen screen;
    screen.setCursor(c.asked.row, c.asked.column);
    EXPECT_EQ(screen.cursor(), c.placed) << c.asked.row << "," << c.asked.column;
  }
}

// writeCells runs on through video memory, row after row, and never moves
// the cursor; past the last cell nothing is shown.
TEST(PcScreen, WriteCellsRunsOnIntoTheNextRowWithoutMovingTheCursor) {
  PcScreen screen;
  screen.setCursor(2, lastColumn - 1);
  screen.writeCells('#', 0x2F, 4);
  EXPECT_EQ(screen.cell(2, lastColumn - 1), (Cell{'#', 0x2F}));
  EXPECT_EQ(screen.cell(2, lastColumn), (Cell{'#', 0x2F}));
  EXPECT_EQ(screen.cell(3, 0), (Cell{'#', 0x2F}));
  EXPECT_EQ(screen.cell(3, 1), (Cell{'#', 0x2F}));
  EXPECT_EQ(screen.cell(3, 2), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.cursor(), (Position{2, lastColumn - 1}));

  screen.setCursor(lastRow, lastColumn);
  screen.writeCells('%', 0x4F, 10);
  EXPECT_EQ(screen.cell(lastRow, lastColumn), (Cell{'%', 0x4F}));
  EXPECT_EQ(screen.cell(0, 0), (Cell{' ', 0x07}));
}

}  // namespace
}  // namespace selfdoc
