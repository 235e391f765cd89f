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
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", file.path()});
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

namespace selfdoc::e2e {
namespace {

// Where the 80x25 screen stands in a terminal of this size.
struct Placement {
  int top;
  int left;
};

// Every cell outside the screen is blank in the terminal's own colours;
// the screen's rows are the frame's, from `at`.
void expectScreenAt(const PtySession& pty, Placement at, int rows, int columns) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const bool inside = row >= at.top && row < at.top + 25 && column >= at.left && column < at.left + 80;
      const ScreenCell c = pty.cell(row, column);
      if (inside) {
        ASSERT_FALSE(c.defaultBackground) << row << "," << column << "\n" << pty.screenText();
      } else {
        ASSERT_TRUE(c.defaultBackground && c.character == U' ') << row << "," << column << "\n" << pty.screenText();
      }
    }
  }
  EXPECT_EQ(pty.trimmedRow(at.top + 1).substr(static_cast<std::size_t>(at.left)), "log line 1");
  EXPECT_NE(pty.rowText(at.top + 24).find("Row=0001,Col=001"), std::string::npos);
}

// On a larger terminal the screen stands in the middle, both ways; the
// terminal's cursor is where the PC's is (the status row's last cell, or
// the prompt field), and a resize centres it again.
TEST(PagerEndToEnd, ALargerTerminalShowsTheScreenInItsMiddle) {
  const TempFile file(numberedText(200), ".txt");
  PtyOptions options;
  options.rows = 40;
  options.columns = 120;
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", file.path()}, options);
  ASSERT_TRUE(pty.waitForRow(31, "Row=0001")) << pty.screenText() << pty.errorText();
  pty.settle();
  expectScreenAt(pty, {7, 20}, 40, 120);
  EXPECT_TRUE(pty.cursorVisible());
  EXPECT_EQ(pty.cursor().row, 31);
  EXPECT_EQ(pty.cursor().col, 99);

  // The go-to-line field: the cursor on its first slot, column 19.
  pty.send("n");
  ASSERT_TRUE(pty.waitForRow(31, "Enter line number:")) << pty.screenText();
  pty.settle();
  EXPECT_EQ(pty.cursor().row, 31);
  EXPECT_EQ(pty.cursor().col, 20 + 19);
  pty.press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(pty.waitForRow(31, "Row=0001")) << pty.screenText();

  // A line scroll goes through the terminal's scroll of the moved rows.
  pty.press(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty.waitForRow(31, "Row=0002")) << pty.screenText();
  pty.settle();
  EXPECT_EQ(pty.trimmedRow(8).substr(20), "log line 2");
  EXPECT_EQ(pty.trimmedRow(30).substr(20), "log line 24");
  pty.press(VTERM_KEY_UP);
  ASSERT_TRUE(pty.waitForRow(31, "Row=0001")) << pty.screenText();

  // Too few rows: the notice stands at the terminal's own top left.
  pty.resize(20, 120);
  ASSERT_TRUE(pty.waitForRow(0, "selfdoc needs 80x24")) << pty.screenText();
  EXPECT_EQ(pty.rowText(0).rfind("selfdoc needs 80x24", 0), 0u) << pty.rowText(0);
  pty.resize(30, 101);
  ASSERT_TRUE(pty.waitForRow(26, "Row=0001")) << pty.screenText();
  pty.settle();
  expectScreenAt(pty, {2, 10}, 30, 101);
  pty.resize(40, 120);
  ASSERT_TRUE(pty.waitForRow(31, "Row=0001")) << pty.screenText();
  pty.settle();
  expectScreenAt(pty, {7, 20}, 40, 120);
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace selfdoc::e2e

namespace selfdoc::e2e {
namespace {

// A pipe's reader with no terminal to take the keys from (a new session,
// so no /dev/tty) is refused with what it needs.
TEST(PagerEndToEnd, NoTerminalForTheKeysIsRefusedSayingSo) {
  PtySession pty("/usr/bin/setsid", {"-w", "/bin/sh", "-c", "echo text | '" + std::string(SELFDOC_BINARY) + "'"});
  EXPECT_EQ(pty.waitForExit(), 1);
  EXPECT_EQ(pty.errorText(),
            "selfdoc: a terminal is needed for the keys: standard input is none, and there is no /dev/tty\n");
}

}  // namespace
}  // namespace selfdoc::e2e

namespace selfdoc::e2e {
namespace {

// A terminal that has no full-screen screen, or ignores it (GNU screen by
// default), keeps what the viewer drew after it ends: the viewer clears it,
// so that the shell's prompt comes on a clean line at the bottom. With
// --keep-screen the last screen is written back.
TEST(PagerEndToEnd, WithoutAFullScreenScreenTheExitLeavesAClearedScreen) {
  const TempFile file(numberedText(200), ".txt");
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "--keep-screen" : "plain");
    PtyOptions options;
    options.environment = {"TERM=vt100"};  // no smcup
    std::vector<std::string> arguments = {file.path()};
    if (keep) arguments.insert(arguments.begin(), "--keep-screen");
    PtySession pty(SELFDOC_BINARY, arguments, options);
    ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText() << pty.errorText();
    pty.settle();
    EXPECT_FALSE(pty.alternateScreen());
    pty.send("q");
    EXPECT_EQ(pty.waitForExit(), 0);
    if (keep) {
      EXPECT_NE(pty.screenText().find("log line 1"), std::string::npos) << pty.screenText();
      continue;
    }
    for (int row = 0; row < 25; ++row) EXPECT_EQ(pty.trimmedRow(row), "") << row << "\n" << pty.screenText();
    EXPECT_EQ(pty.cursor().row, 24);
    EXPECT_EQ(pty.cursor().col, 0);
  }
}

}  // namespace
}  // namespace selfdoc::e2e

namespace selfdoc::e2e {
namespace {

// xterm and mlterm send Alt+S as "ó" (the eighth bit set on s): where a
// command key is read it starts the auto-scroll as Alt+S does; in a prompt
// it is the character.
TEST(PagerEndToEnd, AltSAsXtermSendsItStartsTheAutoScroll) {
  const TempFile file(numberedText(200), ".txt");
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.send("\xC3\xB3");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:  \xC3\xB3")) << pty.rowText(24);
  pty.press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.send("\xC3\xB3");
  EXPECT_TRUE(pty.waitForRow(1, "log line 3", 5s)) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace selfdoc::e2e

namespace selfdoc::e2e {
namespace {

// A text shown with its tildes as they are (the default) that reads as
// markup: the status row says once that --markup shows it as a document.
TEST(PagerEndToEnd, ATextWithMarkupSaysOnceThatMarkupShowsIt) {
  const std::string hint = "This text holds markup: --markup shows it as a document";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    bool hinted;
  };
  const Case cases[] = {
      {"markup", "~/H{A guide}\r\n~1EYellow~1F text\r\nline 3\r\n", {}, true},
      {"a path", "Unpack it to ~/Downloads\nline 2\n", {}, false},
      {"shown as markup", "~/H{A guide}\r\n~1EYellow~1F text\r\nline 3\r\n", {"--markup"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(std::vector<std::uint8_t>(c.text.begin(), c.text.end()), ".txt");
    std::vector<std::string> arguments = c.options;
    arguments.push_back("--pc-keys");
    arguments.push_back(file.path());
    PtySession pty(SELFDOC_BINARY, arguments);
    ASSERT_TRUE(pty.waitUntil([&] { return !pty.trimmedRow(24).empty(); })) << pty.screenText();
    pty.settle();
    EXPECT_EQ(pty.trimmedRow(24) == hint, c.hinted) << pty.trimmedRow(24);
    // Once: the next key brings the key help back.
    pty.press(VTERM_KEY_DOWN);
    ASSERT_TRUE(pty.waitUntil([&] { return pty.rowText(24).find("Col=001") != std::string::npos; }))
        << pty.screenText();
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

}  // namespace
}  // namespace selfdoc::e2e
