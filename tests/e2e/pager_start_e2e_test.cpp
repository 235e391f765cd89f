// A pager's conventions in the real program on a terminal: -F writes a text
// that fits one screen and ends, +G, +NUMBER and +/TEXT start the view at
// the end, a line and the first match, several files are refused by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"

namespace selfdoc::e2e {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

std::string numberedText(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "Line " + std::to_string(n) + (n == 150 ? " zebra" : "") + "\n";
  return text;
}

TEST(PagerStartEndToEnd, QuitIfOneScreenWritesAShortTextInItsColoursAndEnds) {
  const TempFile file(bytesOf("plain line\n\x1B[31mred\x1B[m and \x1B[1;44mbold on blue\x1B[m\n\x1B]0;x\x07gone\n"), ".txt");
  PtySession pty(SELFDOC_BINARY, {"-F", file.path()});
  ASSERT_EQ(pty.waitForExit(), 0) << pty.screenText() << pty.errorText();
  EXPECT_FALSE(pty.alternateScreen());
  // Below what the shell screen showed: the lines, nothing of their escapes.
  EXPECT_EQ(pty.trimmedRow(1), "plain line");
  EXPECT_EQ(pty.trimmedRow(2), "red and bold on blue");
  EXPECT_EQ(pty.trimmedRow(3), "gone");
  EXPECT_TRUE(pty.cell(1, 0).defaultForeground);
  EXPECT_EQ(pty.cell(2, 0).foregroundIndex, 1);  // red
  EXPECT_TRUE(pty.cell(2, 4).defaultForeground);
  EXPECT_EQ(pty.cell(2, 8).foregroundIndex, 15);  // bold as the bright colour
  EXPECT_EQ(pty.cell(2, 8).backgroundIndex, 4);  // blue
  EXPECT_NE(pty.title(), "x");
}

TEST(PagerStartEndToEnd, QuitIfOneScreenShowsALongerTextInTheViewer) {
  // 24 lines fit above the prompt's row; 25 do not.
  const TempFile file(bytesOf(numberedText(25)), ".txt");
  PtySession pty(SELFDOC_BINARY, {"--quit-if-one-screen", file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.send("q");
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(PagerStartEndToEnd, StartCommandsPlaceTheFirstView) {
  const TempFile file(bytesOf(numberedText(300)), ".txt");
  struct Case {
    std::vector<std::string> arguments;
    const char* row;
    const char* top;
  };
  const Case cases[] = {
      {{"+G", file.path()}, "Row=0278", "Line 278"},
      {{"+120", file.path()}, "Row=0120", "Line 120"},
      {{file.path(), "+/zebra"}, "Row=0150", "Line 150 zebra"},
      {{"+/Line 3", file.path()}, "Row=0003", "Line 3"},
      {{"+/Line 1", file.path()}, "Row=0001", "Line 1"},  // the first line itself
      {{"+/nowhere", file.path()}, "Not found: nowhere", "Line 1"},
      // The find's case rule holds for the start command too.
      {{"+/ZEBRA", file.path()}, "Not found: ZEBRA", "Line 1"},
      {{"-i", "+/line 3", file.path()}, "Row=0003", "Line 3"},
      {{"-i", "+/ZEBRA", file.path()}, "Not found: ZEBRA", "Line 1"},
      {{"-I", "+/ZEBRA", file.path()}, "Row=0150", "Line 150 zebra"},
  };
  for (const Case& c : cases) {
    PtySession pty(SELFDOC_BINARY, c.arguments);
    ASSERT_TRUE(pty.waitForText(c.row)) << c.arguments[0] << pty.screenText();
    pty.settle(100ms);
    EXPECT_EQ(pty.trimmedRow(1), c.top) << c.arguments[0];
    pty.send("q");
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

TEST(PagerStartEndToEnd, AStartCommandAndSeveralFilesAreRefusedWithAReason) {
  const TempFile file(bytesOf(numberedText(3)), ".txt");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"+x", file.path()}, "unknown start command '+x'"},
      {{"+/", file.path()}, "'+/' needs a text to find"},
      {{file.path(), file.path()}, "one file at a time"},
  };
  for (const Case& c : cases) {
    PtySession pty(SELFDOC_BINARY, c.arguments);
    EXPECT_EQ(pty.waitForExit(), 2);
    EXPECT_NE(pty.errorText().find(c.message), std::string::npos) << pty.errorText();
  }
}

}  // namespace
}  // namespace selfdoc::e2e
