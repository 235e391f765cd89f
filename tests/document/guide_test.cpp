// The built-in guide: what its markup does, and that it reads well on
// every page a function key opens.
#include <gtest/gtest.h>

#include <map>

#include "document/key_script.hpp"
#include "document/open_document.hpp"
#include "document/render_document.hpp"
#include "image/markup_walk.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

DocumentImage guide() {
  auto document = openDefaultDocument();
  EXPECT_TRUE(document) << document.error();
  return std::move(document->image);
}

// Codes are cast to char one for one, so a code above 127 can be compared with an escape such as
// "\xFA". Only trailing blanks and zero cells are dropped: leading blanks stay, so a test can
// check where a text starts, and a row with nothing on it gives "".
std::string rowOf(const ScreenGrid& grid, int row) {
  std::string text;
  for (int c = 0; c < grid.width; ++c) text += static_cast<char>(grid.at(row, c).character);
  while (!text.empty() && (text.back() == ' ' || text.back() == 0)) text.pop_back();
  return text;
}

// Each call opens the guide anew and plays the script from its start, so no test depends on keys
// played by another; an empty script gives the page shown first.
ScreenGrid screenAfter(const std::string& keys) {
  DocumentImage image = guide();
  auto events = parseKeyScript(keys);
  EXPECT_TRUE(events) << events.error();
  return renderDocument(image, RenderSettings{.keys = *events}).grid;
}

TEST(Guide, RunsNoProgramAndOnlyThePausesAndScrollItShows) {
  const DocumentImage image = guide();
  std::map<std::uint8_t, int> commands;
  std::map<std::uint8_t, int> labelLines;
  for (const auto& e : collectEscapes(image.text())) {
    if (e.escape.kind == EscapeKind::command) ++commands[e.escape.value];
    // Labels other than digits are left out, so the count of ten below is about '0' to '9' alone.
    if (e.escape.kind == EscapeKind::label && e.escape.value >= '0' && e.escape.value <= '9') {
      EXPECT_EQ(labelLines.count(e.escape.value), 0u) << "label " << e.escape.value << " twice";
      EXPECT_EQ(e.escape.offset, 0u) << "a jump to a label inside a line would shift the view";
      labelLines[e.escape.value] = e.line;
    }
  }
  // Comparing whole maps makes the test fail on a command of another kind as well as on a second
  // use of one listed here.
  EXPECT_EQ(commands, (std::map<std::uint8_t, int>{{'H', 1}, {'F', 1}, {'W', 1}, {'S', 1}, {'O', 1}, {'N', 1}}));
  // Every section opens at the top of a page of its own: PgDn and the keys agree.
  EXPECT_EQ(labelLines.size(), 10u);
  for (char c = '1'; c <= '9'; ++c) EXPECT_EQ(labelLines[static_cast<std::uint8_t>(c)], 23 * (c - '0')) << c;
  // Nor does a view shifted sideways, or by a label jump, meet a command:
  // the examples written with "~~" stay examples.
  const auto offsets = reachableOffsets(image.text());
  EXPECT_TRUE(shiftedCommands(image.text(), offsets).empty());
}

TEST(Guide, FirstPageHasItsOwnTitleFooterAndContents) {
  const ScreenGrid grid = screenAfter("");
  // The title is 21 characters long, so 29 blanks before it centre it in 80 columns, with 30 left
  // after it.
  EXPECT_EQ(rowOf(grid, 0), std::string(29, ' ') + "selfdoc  \xFA  the guide");
  EXPECT_NE(rowOf(grid, 4).find("Welcome to selfdoc"), std::string::npos);
  EXPECT_NE(rowOf(grid, 24).find("F1-F9 Sections  F10 Contents"), std::string::npos) << rowOf(grid, 24);
  EXPECT_NE(rowOf(grid, 24).find("Row=0001,Col=001"), std::string::npos);
  EXPECT_EQ(grid.at(1, 0).attribute, 0x1F);
  // 0x1B keeps the blue background of 0x1F, the high digit, and changes only the foreground.
  EXPECT_EQ(grid.at(4, 2).attribute, 0x1B);  // the frame of the welcome box
}

TEST(Guide, FunctionKeysOpenTheirSections) {
  const std::vector<std::pair<std::string, std::string>> sections = {
      {"F1", "1  What you are looking at"},  {"F2", "2  Moving around"},
      {"F3", "3  Finding text, going to a line"}, {"F4", "4  Writing the text out"},
      {"F5", "5  Making your own documents"}, {"F6", "6  Colours and labels"},
      {"F7", "7  A page that waits for you"}, {"F8", "8  Text that scrolls by itself"},
      {"F9", "9  Every key"},                 {"F9,PgDn", "Every markup escape"},
      {"F5,F10", "Contents"},
  };
  for (const auto& [keys, heading] : sections) {
    const ScreenGrid grid = screenAfter(keys);
    std::string page;
    for (int r = 1; r <= 23; ++r) page += rowOf(grid, r) + "\n";
    EXPECT_NE(page.find(heading), std::string::npos) << keys << "\n" << page;
    // A section's heading must be in the first text row, which shows that the key opened the page
    // at its top; "Contents" may stand anywhere on its page.
    if (heading.find("Contents") == std::string::npos) {
      EXPECT_NE(rowOf(grid, 1).find(heading), std::string::npos) << keys;
    }
  }
}

// Column 79 is the last of the row, so a colour left switched on would show there. F7 needs the
// wait and Space, since the rows after its pause are not drawn before a key.
TEST(Guide, NoColourLeaksPastTheLineThatSetsIt) {
  // Every coloured part ends in white on blue: the blank end of every row
  // keeps the window's colour on every page, however it was reached.
  for (const char* keys : {"", "PgDn", "F1", "F2", "F3", "F4", "F5", "F6", "F7,wait:1,Space", "F8", "F9", "End",
                           "F6,Right", "F9,PgDn,Right,Right", "End,Home"}) {
    const ScreenGrid grid = screenAfter(keys);
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(grid.at(r, 79).attribute, 0x1F) << keys << " row " << r;
  }
}

TEST(Guide, PauseRevealsTheRestOfItsPageAfterAKey) {
  const ScreenGrid waiting = screenAfter("F7");
  const ScreenGrid answered = screenAfter("F7,wait:1,Space");
  EXPECT_NE(rowOf(waiting, 7).find("until you press a key."), std::string::npos) << rowOf(waiting, 7);
  EXPECT_EQ(rowOf(waiting, 7).find("Thank you!"), std::string::npos);
  // Row 9 is empty while the page waits and filled in the answered screen, so the pause holds back
  // the drawing itself.
  EXPECT_EQ(rowOf(waiting, 9), "");
  EXPECT_NE(rowOf(answered, 7).find("Thank you!"), std::string::npos);
  EXPECT_NE(rowOf(answered, 9).find("The rest of the page"), std::string::npos);
}

TEST(Guide, ScrollingSectionMovesOnByItselfUntilAKey) {
  const ScreenGrid scrolled = screenAfter("F8,wait:40");
  EXPECT_EQ(rowOf(scrolled, 1).find("8  Text that scrolls"), std::string::npos) << rowOf(scrolled, 1);
  const ScreenGrid stopped = screenAfter("F8,wait:40,Home");
  // Row 4 holds the welcome line on the first page, so finding it there shows that Home took
  // effect after the scroll had begun.
  EXPECT_NE(rowOf(stopped, 4).find("Welcome to selfdoc"), std::string::npos);
}

}  // namespace
}  // namespace selfdoc
