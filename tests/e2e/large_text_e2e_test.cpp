// Texts larger than one image and texts on standard input, in the built
// binary on a terminal decoded by a terminal emulator.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"

namespace selfdoc::e2e {
namespace {

// "Line 1" to "Line 30000", every fifth with a long tail: some ten windows.
constexpr int textLines = 30000;

std::string lineText(int n) {
  std::string line = "Line " + std::to_string(n);
  if (n % 5 == 0) line += " " + std::string(100, '.');
  if (n == textLines) line += " zebra";
  return line;
}

std::vector<std::uint8_t> largeText() {
  std::string text;
  for (int n = 1; n <= textLines; ++n) text += lineText(n) + "\n";
  return {text.begin(), text.end()};
}

// The 23 rows of the text window come to show lines from `first` (1-based)
// on, as the PC's keys alone show them (no mark of a cut line).
void expectPageFrom(PtySession& pty, int first) {
  const auto shown = [first](int k) {
    const int n = first + k;
    return n <= textLines ? lineText(n).substr(0, 80) : "";
  };
  EXPECT_TRUE(waitFor(pty, "the page from line " + std::to_string(first), [&] {
    for (int k = 0; k < 23; ++k) {
      if (pty.trimmedRow(1 + k) != shown(k)) return false;
    }
    return true;
  }));
  for (int k = 0; k < 23; ++k) ASSERT_EQ(pty.trimmedRow(1 + k), shown(k)) << "row " << 1 + k;
}

// The row number in full, in as many places as the counted text's line
// count has digits (30000: five).
std::string rowDigits(int line) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "Row=%05d,", line);
  return digits;
}

TEST(LargeTextEndToEnd, EndGoToLineFindAndContinueAcrossTheWindowsEdges) {
  const TempFile file(largeText(), ".txt");
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText() << pty.errorText();
  expectPageFrom(pty, 1);

  // End: the last page of the whole text; its row number in full.
  pty.press(VTERM_KEY_END);
  ASSERT_TRUE(pty.waitForRow(24, rowDigits(textLines - 22))) << pty.screenText();
  expectPageFrom(pty, textLines - 22);

  // Up a page and a line, back over the edge of the window End loaded.
  pty.press(VTERM_KEY_PAGEUP);
  pty.press(VTERM_KEY_PAGEUP);
  pty.press(VTERM_KEY_UP);
  ASSERT_TRUE(pty.waitForRow(24, rowDigits(textLines - 22 - 47))) << pty.screenText();
  expectPageFrom(pty, textLines - 22 - 47);

  // N: a number of the whole text, far from the window in use.
  pty.send("n");
  ASSERT_TRUE(pty.waitForRow(24, "Enter line number:")) << pty.screenText();
  pty.send("4321\r");
  ASSERT_TRUE(pty.waitForRow(24, rowDigits(4321))) << pty.screenText();
  expectPageFrom(pty, 4321);

  // F: a word in the last line only, found across every window after this one.
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.send("zebra\r");
  ASSERT_TRUE(pty.waitForRow(24, rowDigits(textLines))) << pty.screenText();
  expectPageFrom(pty, textLines);

  // C: the next line with "line 1234" after line 30000 wraps to line 1234.
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.send("line 1234\r");
  ASSERT_TRUE(pty.waitForRow(24, rowDigits(1234))) << pty.screenText();
  pty.send("c");
  ASSERT_TRUE(pty.waitForRow(24, rowDigits(12340))) << pty.screenText();
  expectPageFrom(pty, 12340);

  pty.press(VTERM_KEY_HOME);
  ASSERT_TRUE(pty.waitForRow(24, "Row=00001,")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// A file cut short while it is shown, after End: the find that follows
// reads no further than the file's new end, the viewer says that the file
// changed and shows it as it is now, and goes on.
TEST(LargeTextEndToEnd, AFileCutShortWhileShownIsShownAsItIsNow) {
  std::vector<std::uint8_t> text;
  while (text.size() < (24u << 20)) {
    const auto more = largeText();
    text.insert(text.end(), more.begin(), more.end());
  }
  const TempFile file(text, ".txt");
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText() << pty.errorText();
  pty.press(VTERM_KEY_END);
  ASSERT_TRUE(pty.waitForText("Line 29999", 20s)) << pty.screenText();
  std::filesystem::resize_file(file.path(), 1000);

  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  // The page under the prompt is already the text as it is now.
  EXPECT_EQ(pty.trimmedRow(23), "Line 3");
  pty.send("Line 1\r");
  ASSERT_TRUE(pty.waitForRow(24, "The file changed; it is shown as it is now")) << pty.screenText();
  // 1000 bytes hold lines 1 to 37 and "Line 3", the start of line 38.
  pty.press(VTERM_KEY_HOME);
  ASSERT_TRUE(pty.waitForRow(24, "Esc=Quit")) << pty.screenText();
  pty.settle();
  EXPECT_EQ(pty.trimmedRow(1), "Line 1");
  EXPECT_EQ(pty.trimmedRow(2), "Line 2");
  pty.press(VTERM_KEY_END);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0016,")) << pty.screenText();  // 38 lines: four digits
  pty.settle();
  EXPECT_EQ(pty.trimmedRow(22), "Line 37");
  EXPECT_EQ(pty.trimmedRow(23), "Line 3");
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// A text of 1 TiB of one line (a sparse file): shown at once, End counts
// until Esc, which says how far it got, and the next Esc ends the viewer; a
// request to end ends it while End counts. A text shown at its end that
// grows so far ends at each request too.
TEST(LargeTextEndToEnd, ATextTooLargeToReadThroughEndsAtAKeyOrARequestToEnd) {
  constexpr std::uintmax_t tebibyte = std::uintmax_t{1} << 40;
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "End, then SIGTERM" : "End, then Esc and Esc");
    const TempFile file({}, ".txt");
    std::filesystem::resize_file(file.path(), tebibyte);
    PtySession pty(SELFDOC_BINARY, {"--pc-keys", "--text", file.path()});
    ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001", 20s)) << pty.screenText() << pty.errorText();
    pty.press(VTERM_KEY_END);
    if (bySignal) {
      pty.signal(SIGTERM);
      EXPECT_EQ(pty.waitForExit(20s), 128 + SIGTERM);
      continue;
    }
    pty.press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(pty.waitForRow(24, "Counting stopped: 0 lines in the first ", 20s)) << pty.screenText();
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(20s), 0);
  }
  for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(number);
    const TempFile file(largeText(), ".txt");
    PtySession pty(SELFDOC_BINARY, {file.path()});
    ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText() << pty.errorText();
    pty.press(VTERM_KEY_END);
    ASSERT_TRUE(pty.waitForRow(24, rowDigits(textLines - 22))) << pty.screenText();
    std::filesystem::resize_file(file.path(), tebibyte);
    pty.press(VTERM_KEY_UP);
    ASSERT_TRUE(pty.waitForRow(24, "The file changed; it is shown as it is now", 20s)) << pty.screenText();
    pty.signal(number);
    EXPECT_EQ(pty.waitForExit(20s), 128 + number);
  }
}

TEST(LargeTextEndToEnd, StandardInputIsTheTextAndKeysComeFromTheTerminal) {
  const TempFile file(largeText(), ".txt");
  struct Case {
    const char* name;
    std::string command;
  };
  const Case cases[] = {
      {"a pipe, no file", "cat '" + file.path() + "' | '" + SELFDOC_BINARY + "' --pc-keys"},
      {"a pipe, -", "cat '" + file.path() + "' | '" + SELFDOC_BINARY + "' --pc-keys -"},
      {"a file on standard input", std::string("'") + SELFDOC_BINARY + "' --pc-keys < '" + file.path() + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty("/bin/sh", {"-c", c.command});
    // A pipe is shown as it arrives: the row number widens as the lines
    // past 9999 come.
    ASSERT_TRUE(pty.waitUntil([&] {
      return pty.rowText(24).find("Row=0001,Col=001") != std::string::npos ||
             pty.rowText(24).find("Row=00001,Col=001") != std::string::npos;
    })) << pty.screenText() << pty.errorText();
    EXPECT_TRUE(waitForRowIs(pty, 0, std::string(33, ' ') + "standard input"));
    pty.press(VTERM_KEY_END);
    ASSERT_TRUE(pty.waitForRow(24, rowDigits(textLines - 22))) << pty.screenText();
    expectPageFrom(pty, textLines - 22);
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

TEST(LargeTextEndToEnd, GoToALineOfSevenDigitsAndItsRowNumberInFull) {
  // 1.5 million short lines, about 16 MB.
  std::string text;
  text.reserve(17'000'000);
  for (int n = 1; n <= 1'500'000; ++n) text += "line " + std::to_string(n) + "\n";
  const TempFile file(std::vector<std::uint8_t>(text.begin(), text.end()), ".txt");
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Col=001")) << pty.screenText() << pty.errorText();
  pty.settle();
  pty.send("n");
  ASSERT_TRUE(pty.waitForRow(24, "Enter line number:")) << pty.screenText();
  pty.send("1234567\r");
  ASSERT_TRUE(pty.waitForRow(1, "line 1234567")) << pty.screenText();
  pty.settle();
  EXPECT_EQ(pty.trimmedRow(23), "line 1234589");
  // "Row=" and seven digits end where the PC's four end, over the key help
  // before them, which loses its whole "End," item, not part of it.
  EXPECT_NE(pty.trimmedRow(24).find("PgDn,Home, Row=1234567,Col=001"), std::string::npos) << pty.rowText(24);
  // End counts the text: the row of its last page.
  pty.press(VTERM_KEY_END);
  ASSERT_TRUE(pty.waitForRow(24, "Row=1499978,Col=001")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(LargeTextEndToEnd, AFileNamedReadsKeysFromTheTerminalWhateverStandardInputIs) {
  const TempFile file(largeText(), ".txt");
  PtySession pty("/bin/sh", {"-c", "echo x | '" + std::string(SELFDOC_BINARY) + "' --pc-keys '" + file.path() + "'"});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText() << pty.errorText();
  expectPageFrom(pty, 1);
  pty.press(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0024,")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace selfdoc::e2e
