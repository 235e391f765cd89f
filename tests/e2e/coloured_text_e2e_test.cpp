// What programs colour for a terminal (git, man, grep, dmesg), shown by the
// built binary and by less -R side by side in pseudo-terminals: every cell
// of the text window in the colours less shows, mapped to the PC's 16.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "text/cp437.hpp"

namespace selfdoc::e2e {
namespace {

// What a shell command writes to its standard output.
std::string outputOf(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The PC colour of each of the eight ANSI colours.
constexpr int pcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int pcOfIndex(int index) { return index < 8 ? pcOfAnsi[index] : pcOfAnsi[index & 7] | 8; }

// The PC attribute of a cell as less shows it on a terminal of the default
// colours light grey on black: bold and underline bright, reverse swapped,
// backgrounds of the eight dark colours.
int pcAttributeOfLessCell(const ScreenCell& cell) {
  int foreground = cell.defaultForeground || cell.foregroundIndex < 0 ? 7 : pcOfIndex(cell.foregroundIndex);
  int background = cell.defaultBackground || cell.backgroundIndex < 0 ? 0 : pcOfIndex(cell.backgroundIndex);
  if ((cell.bold || cell.underline) && foreground < 8) foreground |= 8;
  if (cell.reverse) std::swap(foreground, background);
  return (background & 7) << 4 | foreground;
}

// The PC colour a terminal colour of selfdoc's shows: the nearest of the
// colours of the PC's text screen.
int pcColourOfRgb(std::uint32_t rgb) {
  constexpr std::uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                         0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d = static_cast<long>(rgb >> shift & 0xFF) - static_cast<long>(palette[i] >> shift & 0xFF);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// The first cell of selfdoc's text window (rows 1 to `rows`) that differs from
// less's rows from `lessFirst` on: its character where less shows ASCII, its
// background, and its foreground where it shows a character.
std::string firstDifference(const PtySession& less, int lessFirst, const PtySession& selfdoc, int rows = 23) {
  for (int row = 1; row <= rows; ++row) {
    // A character beyond ASCII may stand for a look-alike of another width.
    bool ascii = true;
    for (int column = 0; column < 80; ++column) ascii = ascii && less.cell(lessFirst + row - 1, column).character < 0x7F;
    if (!ascii) continue;
    // less marks a line it chops in the last column.
    for (int column = 0; column < 79; ++column) {
      const ScreenCell expected = less.cell(lessFirst + row - 1, column);
      const ScreenCell shown = selfdoc.cell(row, column);
      const int attribute = pcAttributeOfLessCell(expected);
      const std::string where = "row " + std::to_string(row) + " column " + std::to_string(column) + ": ";
      const bool blank = expected.character == U' ' || expected.character == 0;
      if (blank != (shown.character == U' ' || shown.character == 0)) return where + "blank or not";
      if (!blank && expected.character < 0x7F && expected.character != shown.character) return where + "character";
      if (pcColourOfRgb(shown.background) != attribute >> 4) return where + "background";
      if (!blank && pcColourOfRgb(shown.foreground) != (attribute & 0x0F)) return where + "foreground";
    }
  }
  return "";
}

PtyOptions lessOptions() {
  PtyOptions options;
  options.environment = {"LESS=", "LESSOPEN=", "LESSCLOSE="};
  return options;
}

struct SideBySide;
int firstTextRow(const SideBySide& both);

struct SideBySide {
  explicit SideBySide(const std::string& text)
      : file(std::vector<std::uint8_t>(text.begin(), text.end()), ".txt"),
        less("/usr/bin/less", {"-R", "-S", file.path()}, lessOptions()),
        selfdoc(SELFDOC_BINARY, {file.path()}) {
    EXPECT_TRUE(selfdoc.waitForRow(24, "Row=0001")) << selfdoc.screenText() << selfdoc.errorText();
    less.settle();
    selfdoc.settle();
  }
  TempFile file;
  PtySession less;
  PtySession selfdoc;
};

// less writes a text shorter than its screen below what the screen showed.
int firstTextRow(const SideBySide& both) {
  for (int row = 0; row < 24; ++row) {
    if (both.less.trimmedRow(row) == both.selfdoc.trimmedRow(1)) return row;
  }
  return 0;
}

// A small repository with two commits, logged as git logs for a terminal.
std::string gitLog() {
  const std::string git = "git -c user.name=T -c user.email=t@example.org -c color.ui=always -C \"$d\" ";
  return outputOf("d=$(mktemp -d) && " + git + "init -q && printf 'a\\nb\\n~\\n' > \"$d/f\" && " + git +
                  "add f && " + git + "commit -qm one && printf 'a\\nc\\n\\tt ~1F\\n' > \"$d/f\" && " + git +
                  "commit -qam 'two: a longer subject line' && " + git + "log -p --stat && rm -rf \"$d\"");
}

TEST(ColouredTextEndToEnd, GitLogWithColoursLooksAsInLess) {
  const std::string log = gitLog();
  ASSERT_NE(log.find("\x1B[33mcommit"), std::string::npos) << log;
  SideBySide both(log);
  EXPECT_EQ(firstDifference(both.less, 0, both.selfdoc), "") << both.selfdoc.screenText();
  EXPECT_EQ(both.selfdoc.screenText().find("\u2190["), std::string::npos) << both.selfdoc.screenText();
}

TEST(ColouredTextEndToEnd, AManPagesOverstrikeLooksAsInLess) {
  const std::string page = outputOf("MAN_KEEP_FORMATTING=1 MANWIDTH=80 man ls 2>/dev/null");
  if (page.find("\b") == std::string::npos) GTEST_SKIP() << "no man page for ls with overstrike";
  SideBySide both(page);
  EXPECT_EQ(firstDifference(both.less, 0, both.selfdoc), "") << both.selfdoc.screenText();
  // The last page too, where less shows one more line above.
  both.selfdoc.press(VTERM_KEY_END);
  both.less.send("G");
  both.less.settle();
  both.selfdoc.settle();
  EXPECT_EQ(firstDifference(both.less, 1, both.selfdoc), "") << both.selfdoc.screenText();
}

TEST(ColouredTextEndToEnd, GrepAndDmesgColoursLookAsInLess) {
  const std::string grep = outputOf(
      "d=$(mktemp -d) && printf 'one match here\\nno\\nmatch again, match\\n' > \"$d/a.txt\" && "
      "printf 'tab\\tmatch\\n' > \"$d/b.txt\" && cd \"$d\" && grep --color=always -rn match . | sort && rm -rf \"$d\"");
  ASSERT_NE(grep.find("\x1B["), std::string::npos) << grep;
  SideBySide grepped(grep);
  EXPECT_EQ(firstDifference(grepped.less, firstTextRow(grepped), grepped.selfdoc, 3), "")
      << grepped.selfdoc.screenText() << grepped.less.screenText();

  const std::string kernel = outputOf("dmesg --color=always 2>/dev/null | head -200");
  if (kernel.find("\x1B[") == std::string::npos) GTEST_SKIP() << "dmesg gives no coloured log here";
  SideBySide logged(kernel);
  EXPECT_EQ(firstDifference(logged.less, firstTextRow(logged), logged.selfdoc), "") << logged.selfdoc.screenText();
}

// As a pager: the coloured text comes down a pipe, the keys from the terminal.
TEST(ColouredTextEndToEnd, ColoursComeThroughAPipe) {
  PtySession pty("/bin/sh", {"-c", "printf 'N\\bNA\\bAM\\bME\\bE\\n\\033[32m+added\\033[m\\n' | " +
                                       std::string(SELFDOC_BINARY)});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText() << pty.errorText();
  pty.settle();
  EXPECT_EQ(pty.trimmedRow(1), "NAME");
  EXPECT_EQ(pty.trimmedRow(2), "+added");
  EXPECT_EQ(pcColourOfRgb(pty.cell(1, 0).foreground), 0x0F);
  EXPECT_EQ(pcColourOfRgb(pty.cell(2, 0).foreground), 0x02);
  EXPECT_EQ(pcColourOfRgb(pty.cell(2, 0).background), 0x00);
  pty.send("q");
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace selfdoc::e2e
