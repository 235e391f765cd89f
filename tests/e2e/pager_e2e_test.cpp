// What a pager's reader expects of the prompts and the screen, in the built
// binary on a terminal decoded by a terminal emulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"

namespace selfdoc::e2e {
namespace {

std::vector<std::uint8_t> numberedText(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "log line " + std::to_string(n) + "\n";
  return {text.begin(), text.end()};
}

// The find prompt opens with the last string marked (the status row's 70h
// swapped: light grey on black); the first typed character replaces it, so
// that "log line 5" after "line 123" finds line 5, not "log line 53".
TEST(PagerEndToEnd, APromptOpensWithItsEarlierTextMarkedAndTypingReplacesIt) {
  const TempFile file(numberedText(200), ".txt");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText() << pty.errorText();
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.send("line 123\r");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0123")) << pty.screenText();
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.settle();
  const auto marked = [&](int column) {
    const ScreenCell c = pty.cell(24, column);
    return c.foregroundIndex == 248 && c.backgroundIndex == 16;
  };
  std::string cells;
  for (int column = 14; column < 25; ++column) cells += marked(column) ? 'M' : '.';
  EXPECT_EQ(cells, ".MMMMMMMM..") << pty.rowText(24);
  EXPECT_EQ(pty.rowText(24).substr(15, 8), "LINE 123");
  pty.send("log line 5\r");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0005")) << pty.screenText();
  EXPECT_EQ(pty.trimmedRow(1), "log line 5");
  // Enter on the marked text takes it as it is: the next line with it.
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.send("\r");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0050")) << pty.screenText();
  // An editing key keeps it: End empties it as on the PC; Right edits after it.
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.press(VTERM_KEY_RIGHT);
  pty.send("O");
  pty.settle();
  EXPECT_EQ(pty.rowText(24).substr(15, 10), "LOG LINE 5");
  pty.press(VTERM_KEY_ESCAPE);
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace selfdoc::e2e
