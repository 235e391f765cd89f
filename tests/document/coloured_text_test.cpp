// A plain text written for a terminal, shown: its colours on every way a
// line comes into view, its shifted columns, and find over what it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/key_script.hpp"
#include "document/open_document.hpp"
#include "document/render_document.hpp"

namespace selfdoc {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// A screen row as its runs of one attribute: "[04]red[07] plain", the
// blanks after the last character left out.
std::string runsOf(const ScreenGrid& grid, int row) {
  int end = grid.width;
  while (end > 0 && grid.at(row, end - 1).character == ' ') --end;
  std::string out;
  int attribute = -1;
  const char digits[] = "0123456789ABCDEF";
  for (int column = 0; column < end; ++column) {
    const Cell& cell = grid.at(row, column);
    if (cell.attribute != attribute) {
      attribute = cell.attribute;
      out += std::string{'[', digits[attribute >> 4], digits[attribute & 15], ']'};
    }
    out += static_cast<char>(cell.character);
  }
  return out;
}

struct Shown {
  OpenedDocument document;
  ScreenGrid grid;
};

Shown show(const std::string& text, std::string_view keys) {
  TextSettings settings;
  settings.windowed = true;
  settings.input.terminalColours = TerminalColours{};
  auto document = openDocumentBytes(bytesOf(text), "colours.txt", settings);
  EXPECT_TRUE(document) << document.error();
  RenderSettings render;
  auto events = parseKeyScript(keys);
  EXPECT_TRUE(events);
  render.keys = *events;
  render.lineColours = document->image.textAttribute();
  if (document->windowed) render.textWindow = document->windowed->window.get();
  Shown shown{std::move(*document), {}};
  shown.grid = renderDocument(shown.document.image, render).grid;
  return shown;
}

// Numbered lines, a colour starting on line 30 that goes on to line 33,
// and a line of red and green.
std::string numberedText(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    const std::string n = std::to_string(i);
    if (i == 30) text += "\x1B[41m";
    if (i == 40) text += "\x1B[31m" + std::string(30, 'r') + "\x1B[32m" + std::string(30, 'g') + "\x1B[m";
    text += "line " + n;
    if (i == 33) text += "\x1B[m";
    text += "\n";
  }
  return text;
}

TEST(ColouredText, ALineShowsTheSameColoursHoweverItComesIntoView) {
  const std::string text = numberedText(100);
  // Line 31, inside the coloured run, and the plain line after the run.
  const std::string inRun = "[47]line 31";
  const std::string after = "[07]line 34";
  struct Case {
    const char* keys;
    int rowOf31;  // the screen row that shows line 31
  };
  const Case cases[] = {
      {"PgDn", 8},                    // paged to
      {"PgDn,PgDn,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up", 1},  // Up from below
      {"N,\"31\",Enter", 1},          // go to line
      {"F,\"line 31\",Enter", 1},     // found
      {"Down,Down,Down,Down,Down,Down,Down,Down,Down,Down,Down,Down,Down,Down,Down,Down,Down,Down,Down,Down", 11},
  };
  for (const Case& c : cases) {
    const Shown shown = show(text, c.keys);
    EXPECT_EQ(runsOf(shown.grid, c.rowOf31), inRun) << c.keys;
    EXPECT_EQ(runsOf(shown.grid, c.rowOf31 + 3), after) << c.keys;
    // The blank cells of every row stay in the base colour.
    EXPECT_EQ(shown.grid.at(c.rowOf31, 79).attribute, 0x07) << c.keys;
  }
}

TEST(ColouredText, ASidewaysShiftCountsTheCellsShown) {
  const std::string text = numberedText(100);
  const Shown shown = show(text, "N,\"40\",Enter,Right");
  EXPECT_EQ(runsOf(shown.grid, 1), "[04]rrrrrrrrrr[02]gggggggggggggggggggggggggggggg[07]line 40");
  const Shown tildes = show(std::string(25, '~') + "x\n", "Right");
  EXPECT_EQ(runsOf(tildes.grid, 1), "[1F]~~~~~x");
}

TEST(ColouredText, FindComparesWhatTheLinesShow) {
  const std::string text = "first\nsecond\nfoo\x1B[1mbar\x1B[m and more\nN\bNA\bAM\bME\bE\n";
  EXPECT_EQ(runsOf(show(text, "F,\"foobar\",Enter").grid, 1), "[07]foo[0F]bar[07] and more");
  EXPECT_EQ(runsOf(show(text, "F,\"name\",Enter").grid, 1), "[0F]NAME");
  // The digits of a colour code are no text.
  EXPECT_EQ(runsOf(show(text, "F,\"0F\",Enter").grid, 1), "[07]first");
}

TEST(ColouredText, ATextLargerThanOneImageKeepsItsColoursInItsWindow) {
  std::string text;
  for (int i = 1; i <= 20000; ++i) {
    text += (i % 2 ? "\x1B[33mcommit " : "\x1B[32m+added ") + std::to_string(i) + "\x1B[m\n";
  }
  text += "\x1B[44mblue to the end\nand on\n";
  const Shown end = show(text, "End");
  ASSERT_TRUE(end.document.windowed);
  EXPECT_EQ(runsOf(end.grid, 23), "[17]and on");
  EXPECT_EQ(runsOf(end.grid, 22), "[17]blue to the end");
  EXPECT_EQ(runsOf(end.grid, 21), "[02]+added 20000");
  const Shown up = show(text, "End,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up,Up");
  EXPECT_EQ(runsOf(up.grid, 1), "[06]commit 19957");
  const Shown found = show(text, "F,\"commit 15001\",Enter");
  EXPECT_EQ(runsOf(found.grid, 1), "[06]commit 15001");
}

TEST(ColouredText, ATextWithoutTerminalColoursKeepsTheDocumentColour) {
  const Shown plain = show("plain text\n", "");
  EXPECT_EQ(runsOf(plain.grid, 1), "[1F]plain text");
  // Colours that begin only later are read against the document colour.
  const Shown later = show(std::string(70000, 'x') + "\n\x1B[31mred\n", "");
  EXPECT_EQ(runsOf(later.grid, 2), "[14]red");
}

}  // namespace
}  // namespace selfdoc
