// A pager's options, the SELFDOC variable and what man and git say of the
// text they pipe, in the built binary on a terminal decoded by a terminal
// emulator.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"

namespace selfdoc::e2e {
namespace {

// The entries of the fixed xterm palette nearest to the CGA colours used here.
constexpr int black = 16;
constexpr int blue = 19;
constexpr int yellow = 227;
constexpr int lightGrey = 248;

// "line 1" to "line 60", line 3 with a tail that runs past the screen.
std::vector<std::uint8_t> pagerText() {
  std::string text;
  for (int n = 1; n <= 60; ++n) {
    text += "line " + std::to_string(n);
    if (n == 3) text += " " + std::string(120, '=');
    text += "\n";
  }
  return {text.begin(), text.end()};
}

// A shell command that pipes the file to selfdoc with these arguments.
std::vector<std::string> piped(const TempFile& file, const std::string& arguments) {
  return {"-c", "cat '" + file.path() + "' | '" + SELFDOC_BINARY + "' " + arguments};
}

// The title row's text, which stands in the middle of the row.
std::string title(const PtySession& pty) {
  const std::string row = pty.trimmedRow(0);
  return row.substr(std::min(row.size(), row.find_first_not_of(' ')));
}

std::pair<int, int> colours(const PtySession& pty, int row, int column) {
  const ScreenCell c = pty.cell(row, column);
  return {c.foregroundIndex, c.backgroundIndex};
}

// PAGER='selfdoc -RSX -j4 -ci' with SELFDOC='-N -y': the letters run together
// are each taken, those of less that selfdoc has no use for are said once
// on the status row, SELFDOC's -N numbers the lines, the cut line ends in a
// reversed ">", and -X leaves the last screen when q ends the viewer.
TEST(PagerOptionsEndToEnd, LessOptionsAndSelfdocsDefaultsAreTakenAsAPagerTakesThem) {
  const TempFile file(pagerText(), ".txt");
  PtyOptions options;
  options.environment = {"SELFDOC=-N -y"};
  PtySession pty("/bin/sh", piped(file, "-RSX -j4 -ci"), options);
  ASSERT_TRUE(pty.waitForRow(24, "Not used here: -y -j4 (options of less)")) << pty.screenText() << pty.errorText();
  EXPECT_EQ(title(pty), "standard input");
  EXPECT_EQ(pty.trimmedRow(1), "      1 line 1");
  EXPECT_EQ(pty.trimmedRow(2), "      2 line 2");
  // 80 cells: the number's 8, then the first 71 of the line and the mark.
  const std::string cut = "      3 line 3 " + std::string(120, '=');
  EXPECT_EQ(pty.trimmedRow(3), cut.substr(0, 79) + ">");
  // The text is shown on the terminal's colours; the mark swaps them.
  EXPECT_EQ(colours(pty, 3, 78), std::make_pair(lightGrey, black));
  EXPECT_EQ(colours(pty, 3, 79), std::make_pair(black, lightGrey));
  EXPECT_EQ(pty.trimmedRow(4), "      4 line 4");
  // Shifted far enough, the line ends on the screen: no mark.
  for (int k = 0; k < 3; ++k) pty.press(VTERM_KEY_RIGHT);
  ASSERT_TRUE(pty.waitForRow(24, "Col=061")) << pty.screenText();
  pty.settle();
  EXPECT_EQ(pty.trimmedRow(3), "      3 " + std::string(127 - 60, '='));
  pty.send("q");
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_NE(pty.screenText().find("     10"), std::string::npos) << pty.screenText();
}

// The PC's keys alone (--pc-keys) show the PC's cells: no mark in the last
// column. An option that is neither selfdoc's nor a letter is still refused.
TEST(PagerOptionsEndToEnd, ThePcsKeysAloneLeaveTheLastColumnAsThePcDrewIt) {
  const TempFile file(pagerText(), ".txt");
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText() << pty.errorText();
  pty.settle();
  EXPECT_EQ(pty.trimmedRow(3), ("line 3 " + std::string(120, '=')).substr(0, 80));
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);

  PtySession refused(SELFDOC_BINARY, {"--frobnicate", file.path()});
  EXPECT_EQ(refused.waitForExit(), 2);
  EXPECT_NE(refused.errorText().find("unknown option '--frobnicate'"), std::string::npos) << refused.errorText();
}

// Under man the page names the text, and lines wider than 80 (man formats
// for the terminal's width) bring the note on MANWIDTH, unless it is set;
// a git's variable without a git above keeps the text's name.
TEST(PagerOptionsEndToEnd, ManNamesThePageAndSaysOnceHowToFitIt) {
  const TempFile file(pagerText(), ".txt");
  struct Case {
    std::vector<std::string> environment;
    std::string title;
    std::string status;  // the start of the status row
  };
  // A text's key help.
  const std::string keyHelp = "q=Quit,";
  const Case cases[] = {
      {{"MAN_PN=ls(1)"}, "ls(1)", "Lines wider than 80: MANWIDTH=80 man ... fits the page"},
      {{"MAN_PN=ls(1)", "MANWIDTH=100"}, "ls(1)", keyHelp},
      {{"GIT_PAGER_IN_USE=true"}, "standard input", keyHelp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.back());
    PtyOptions options;
    options.environment = c.environment;
    PtySession pty("/bin/sh", piped(file, ""), options);
    ASSERT_TRUE(pty.waitForRow(24, c.status)) << pty.screenText() << pty.errorText();
    EXPECT_EQ(title(pty), c.title);
    EXPECT_EQ(pty.rowText(24).rfind(c.status, 0), 0u) << pty.rowText(24);
    // The note goes with the next key: the key help is back.
    pty.press(VTERM_KEY_DOWN);
    ASSERT_TRUE(pty.waitForRow(24, "Row=0002")) << pty.screenText();
    EXPECT_EQ(pty.rowText(24).rfind(keyHelp, 0), 0u) << pty.rowText(24);
    pty.send("q");
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

// Run by git (here a shell by that name, which runs selfdoc as its child
// with "log" as its $0), the title is git's command.
TEST(PagerOptionsEndToEnd, GitsCommandNamesTheTextItPipes) {
  const TempFile file(pagerText(), ".txt");
  char folder[] = "/tmp/selfdoc-e2e-git-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::filesystem::path git = std::filesystem::path(folder) / "git";
  std::filesystem::create_symlink("/bin/sh", git);
  PtySession pty(git.string(), {"-c", "'" + std::string(SELFDOC_BINARY) + "' < '" + file.path() + "'; true", "log"});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText() << pty.errorText();
  EXPECT_EQ(title(pty), "git log");
  pty.send("q");
  EXPECT_EQ(pty.waitForExit(), 0);
  std::filesystem::remove_all(folder);
}

// A standard input that is no terminal is the text, empty or not: /dev/null
// is an empty text, not the guide.
TEST(PagerOptionsEndToEnd, AnEmptyStandardInputIsAnEmptyText) {
  PtySession pty("/bin/sh", {"-c", "'" + std::string(SELFDOC_BINARY) + "' < /dev/null"});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText() << pty.errorText();
  EXPECT_EQ(title(pty), "standard input");
  for (int row = 1; row < 24; ++row) EXPECT_EQ(pty.trimmedRow(row), "") << row;
  pty.send("q");
  EXPECT_EQ(pty.waitForExit(), 0);
}

// A text's colour: a text from a pipe is on the terminal's colours whether it
// holds colours or not, a plain file keeps white on blue, and --attribute
// chooses one for any of them.
TEST(PagerOptionsEndToEnd, AttributeChoosesTheColourOfAText) {
  const TempFile file(pagerText(), ".txt");
  constexpr int white = 231;
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // for the shell
    std::pair<int, int> shown;
  };
  const Case cases[] = {
      {"a pipe", piped(file, ""), {lightGrey, black}},
      {"a file", {"-c", "'" + std::string(SELFDOC_BINARY) + "' '" + file.path() + "'"}, {white, blue}},
      {"a pipe, --attribute 1E", piped(file, "--attribute 1E"), {yellow, blue}},
      {"a file, --attribute=07", {"-c", "'" + std::string(SELFDOC_BINARY) + "' --attribute=07 '" + file.path() + "'"},
       {lightGrey, black}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty("/bin/sh", c.arguments);
    ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText() << pty.errorText();
    pty.settle();
    EXPECT_EQ(colours(pty, 1, 0), c.shown);
    EXPECT_EQ(colours(pty, 1, 40), c.shown);
    pty.send("q");
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

}  // namespace
}  // namespace selfdoc::e2e
