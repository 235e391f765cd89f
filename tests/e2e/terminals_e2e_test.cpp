// The built binary on terminals as they come: 80x24 with the title row as
// the window title, the keypad's transmit mode, the order of the start-up
// bytes, and the colours a terminal has beyond its description.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "e2e/shell_terminal.hpp"
#include "image/image_builder.hpp"

namespace selfdoc::e2e {
namespace {

// "Line 001" to "Line 100"; line 40 replaces the title.
std::vector<std::uint8_t> titledDocument() {
  std::string text;
  for (int n = 1; n <= 100; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", n);
    text += std::string("Line ") + number + (n == 40 ? "~/H{Second title}" : "") + "\r\n";
  }
  PackOptions options;
  options.title = "First title";
  auto image = buildImage(normaliseText(std::vector<std::uint8_t>(text.begin(), text.end())), options);
  if (!image) throw std::runtime_error(image.error());
  return image->fileBytes();
}

PtyOptions sized(int rows, int columns) {
  PtyOptions options;
  options.rows = rows;
  options.columns = columns;
  return options;
}

PtyOptions withEnvironment(std::vector<std::string> environment) {
  PtyOptions options;
  options.environment = std::move(environment);
  return options;
}

TEST(TerminalsEndToEnd, In80x24TheTitleRowIsTheWindowTitleAndTheOwnTitleComesBack) {
  const TempFile file(titledDocument(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()}, sized(24, 80));
  ASSERT_TRUE(pty.waitForRow(23, "Row=0001")) << pty.screenText();
  // Rows 1 to 24 of the screen: the text window from the top, the status row last.
  EXPECT_TRUE(waitForRowIs(pty, 0, "Line 001"));
  EXPECT_TRUE(waitForRowIs(pty, 22, "Line 023"));
  EXPECT_EQ(pty.cell(23, 0).backgroundIndex, 248);  // the status row's light grey
  EXPECT_TRUE(waitFor(pty, "the window title", [&] { return pty.title() == "First title"; })) << pty.title();
  EXPECT_TRUE(waitFor(pty, "the own title saved", [&] { return pty.titleStackDepth() == 1; }));

  // The document's title command, painted on a page further down.
  pty.press(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(pty.waitForRow(23, "Row=0024")) << pty.screenText();
  pty.press(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(pty.waitForRow(23, "Row=0047")) << pty.screenText();
  ASSERT_TRUE(pty.waitUntil([&] { return pty.title() == "Second title"; })) << pty.title();
  EXPECT_EQ(pty.trimmedRow(0), "Line 047");
  // A line scroll moves the terminal's rows as the window's.
  const std::size_t mark = pty.bytesWritten();
  pty.press(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty.waitForRow(23, "Row=0048")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 0, "Line 048"));
  EXPECT_TRUE(waitForRowIs(pty, 22, "Line 070"));
  EXPECT_LT(pty.bytesWritten() - mark, 200u);

  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  expectShellTerminal(pty);
  EXPECT_EQ(pty.titleStackDepth(), 0);
}

// The terminal's own title is back whenever the terminal is someone else's:
// around a child program, while stopped, and after a signal ends the viewer.
TEST(TerminalsEndToEnd, TheOwnTitleIsBackAroundAChildProgramAStopAndASignal) {
  std::string text;
  for (int n = 1; n <= 30; ++n) text += "Line " + std::to_string(n) + "\r\n";
  text += "~/X{echo from the child}\r\nAfter the command\r\n";
  auto image = buildImage(normaliseText(std::vector<std::uint8_t>(text.begin(), text.end())), PackOptions{});
  ASSERT_TRUE(image) << image.error();
  const TempFile file(image->fileBytes(), ".exe");
  PtyOptions options = sized(24, 80);
  options.jobControl = true;
  PtySession pty(SELFDOC_BINARY, {"--allow-commands", file.path()}, options);
  ASSERT_TRUE(pty.waitForRow(23, "Row=0001")) << pty.screenText();
  EXPECT_TRUE(waitFor(pty, "the own title saved", [&] { return pty.titleStackDepth() == 1; }));

  pty.press(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(pty.waitForText("Press any key to continue")) << pty.screenText();
  EXPECT_TRUE(waitFor(pty, "the own title back", [&] { return pty.titleStackDepth() == 0; }));
  pty.send("x");
  ASSERT_TRUE(pty.waitUntil([&] { return pty.alternateScreen() && pty.rowText(23).find("Row=0001") != std::string::npos; }))
      << pty.screenText();
  EXPECT_TRUE(waitFor(pty, "the own title saved again", [&] { return pty.titleStackDepth() == 1; }));

  pty.send("\x1a");  // Ctrl+Z
  ASSERT_TRUE(pty.waitUntil([&] { return pty.stopped(); })) << pty.screenText();
  pty.drain();
  EXPECT_EQ(pty.titleStackDepth(), 0);
  pty.signal(SIGCONT);
  ASSERT_TRUE(pty.waitUntil([&] { return pty.alternateScreen(); })) << pty.screenText();
  EXPECT_TRUE(waitFor(pty, "the own title saved again", [&] { return pty.titleStackDepth() == 1; }));

  pty.signal(SIGTERM);
  EXPECT_EQ(pty.waitForExit(), 128 + SIGTERM);
  EXPECT_EQ(pty.titleStackDepth(), 0);
}

// A crash, through the crash guard: the keypad and the title given back too.
TEST(TerminalsEndToEnd, ACrashGivesTheTitleAndTheKeypadBack) {
  struct rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  const TempFile file(titledDocument(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()}, sized(24, 80));
  ASSERT_TRUE(pty.waitForRow(23, "Row=0001")) << pty.screenText();
  ASSERT_TRUE(waitFor(pty, "the own title saved", [&] { return pty.titleStackDepth() == 1; }));
  const std::size_t mark = pty.bytesWritten();
  pty.signal(SIGSEGV);
  EXPECT_EQ(pty.waitForExit(), 128 + SIGSEGV);
  expectShellTerminal(pty);
  EXPECT_EQ(pty.titleStackDepth(), 0);
  EXPECT_NE(pty.outputSince(mark).find("\x1b[?1l\x1b>"), std::string::npos);
}

TEST(TerminalsEndToEnd, ResizesSwitchBetweenThe24And25RowLayoutsAndTheNotice) {
  const TempFile file(titledDocument(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  EXPECT_EQ(pty.titleStackDepth(), 0);  // 25 rows: the title is a row, the window's own title stays

  pty.resize(24, 80);
  ASSERT_TRUE(pty.waitForRow(23, "Row=0001")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 0, "Line 001"));
  EXPECT_TRUE(waitFor(pty, "the window title", [&] { return pty.title() == "First title"; })) << pty.title();
  EXPECT_TRUE(waitFor(pty, "the own title saved", [&] { return pty.titleStackDepth() == 1; }));

  pty.resize(23, 80);
  ASSERT_TRUE(pty.waitForRow(0, "selfdoc needs 80x24; the terminal is 80x23")) << pty.screenText();
  pty.resize(24, 80);
  ASSERT_TRUE(pty.waitForRow(23, "Row=0001")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 0, "Line 001"));

  pty.resize(25, 80);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  EXPECT_TRUE(waitForRow(pty, 0, "First title"));
  EXPECT_TRUE(waitForRowIs(pty, 1, "Line 001"));
  EXPECT_EQ(pty.titleStackDepth(), 0);  // given back as soon as the title row is shown again

  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  expectShellTerminal(pty);
}

TEST(TerminalsEndToEnd, TooSmallFor80x24IsRefusedWith80x24Named) {
  const TempFile file(titledDocument(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()}, sized(23, 80));
  EXPECT_EQ(pty.waitForExit(), 1);
  EXPECT_EQ(pty.errorText(),
            "\aWrong video mode, cannot display text\n"
            "selfdoc: the terminal is 80x23; selfdoc needs 80x24\n");
}

// A terminal type that is not known is named with its control bytes as
// escapes: the environment's value never reaches the terminal raw.
TEST(TerminalsEndToEnd, AnUnknownTerminalTypeIsNamedWithItsControlBytesShown) {
  const TempFile file(titledDocument(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()}, withEnvironment({"TERM=x\x1b]0;PWN\x07"}));
  EXPECT_EQ(pty.waitForExit(), 1);
  EXPECT_EQ(pty.errorText(), "selfdoc: the terminal type $'x\\e]0;PWN\\a' is not known\n");
  EXPECT_EQ(pty.title(), "");
}

// The first bytes of the session and the last, in order.
TEST(TerminalsEndToEnd, KeypadTransmitsWhileOursAndTheQueryComesAfterTheScreenSwitch) {
  const TempFile file(titledDocument(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()}, withEnvironment({"TERM=st-256color"}));
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  ASSERT_TRUE(waitFor(pty, "the keypad mode and the protocol's query", [&] {
    const std::string sent = pty.outputSince(0);
    return sent.find("\x1b[?1h\x1b=") != std::string::npos && sent.find("\x1b[?u") != std::string::npos;
  }));
  const std::string start = pty.outputSince(0);
  const auto screenSwitch = start.find("\x1b[?1049h");
  const auto keypad = start.find("\x1b[?1h\x1b=");
  const auto query = start.find("\x1b[?u");
  ASSERT_NE(screenSwitch, std::string::npos);
  ASSERT_NE(keypad, std::string::npos);
  ASSERT_NE(query, std::string::npos);
  EXPECT_LT(screenSwitch, query);
  EXPECT_LT(screenSwitch, keypad);
  // A key as the description names it (which the fixed table has too).
  pty.send("\x1b[6~");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0024")) << pty.screenText();
  const std::size_t mark = pty.bytesWritten();
  pty.send("\x1b");
  EXPECT_EQ(pty.waitForExit(), 0);
  const std::string end = pty.outputSince(mark);
  const auto keypadOff = end.find("\x1b[?1l\x1b>");
  const auto screenBack = end.find("\x1b[?1049l");
  ASSERT_NE(keypadOff, std::string::npos) << end;
  ASSERT_NE(screenBack, std::string::npos);
  EXPECT_LT(keypadOff, screenBack);
  expectShellTerminal(pty);
}

// At the slowest pace a step is 14 s away; Esc leaves at once all the same.
TEST(TerminalsEndToEnd, EscDuringTheSlowestAutoScrollWaitLeavesAtOnce) {
  const TempFile file(titledDocument(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.send("\x13");  // Ctrl+S: a forward run
  pty.send("\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~");  // Del five times: 256 ticks
  // The keys show nothing: the run has them once they are read.
  ASSERT_TRUE(waitFor(pty, "the keys read", [&] { return pty.unreadInput() == 0; }));
  pty.send("\x1b");
  EXPECT_EQ(pty.waitForExit(3s), 0);
  expectShellTerminal(pty);
}

// Characters beyond ASCII typed into the find prompt, as the code page has
// them; one it lacks (the euro sign) is left out.
TEST(TerminalsEndToEnd, FindPromptTakesTypedCharactersInTheCodePage) {
  std::string text;
  for (int n = 1; n <= 60; ++n) text += "Line " + std::to_string(n) + (n == 45 ? " cr\x8Ame br\x96l\x82" "e \x9C" "5" : "") + "\r\n";
  auto image = buildImage(normaliseText(std::vector<std::uint8_t>(text.begin(), text.end())), PackOptions{});
  ASSERT_TRUE(image) << image.error();
  const TempFile file(image->fileBytes(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.send("cr\u00E8\u20ACme br\u00FBl\u00E9e \u00A35");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:  cr\u00E8me br\u00FBl\u00E9e \u00A35")) << pty.rowText(24);
  pty.send("\r");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0045")) << pty.screenText();
  pty.send("\x1b");
  EXPECT_EQ(pty.waitForExit(), 0);
}

// After a find the terminal marks the text where it stands in the text
// window, until the next key; the screen under it stays as painted.
TEST(TerminalsEndToEnd, FindMarksTheFoundTextUntilTheNextKey) {
  std::string text;
  for (int n = 1; n <= 80; ++n) {
    text += "Line " + std::to_string(n) + (n == 50 ? " a Marker and a marker" : n == 55 ? " marker again" : "") + "\r\n";
  }
  auto image = buildImage(normaliseText(std::vector<std::uint8_t>(text.begin(), text.end())), PackOptions{});
  ASSERT_TRUE(image) << image.error();
  const TempFile file(image->fileBytes(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.send("marker\r");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0050")) << pty.screenText();
  // Row 1: "Line 50 a Marker and a marker"; row 6: "Line 55 marker again".
  const auto marked = [&](int row, int column) {
    const ScreenCell c = pty.cell(row, column);
    return c.foregroundIndex == 19 && c.backgroundIndex == 248;  // blue on light grey: 1Fh swapped
  };
  const auto plain = [&](int row, int column) {
    const ScreenCell c = pty.cell(row, column);
    return c.foregroundIndex == 231 && c.backgroundIndex == 19;
  };
  ASSERT_TRUE(waitFor(pty, "the marks", [&] { return marked(1, 10) && marked(6, 8); }));
  std::string rowOne;
  std::string rowSix;
  for (int column = 0; column < 30; ++column) {
    rowOne += marked(1, column) ? 'M' : plain(1, column) ? '.' : '?';
    rowSix += marked(6, column) ? 'M' : plain(6, column) ? '.' : '?';
  }
  EXPECT_EQ(rowOne, "..........MMMMMM.......MMMMMM.");
  EXPECT_EQ(rowSix, "........MMMMMM................");
  EXPECT_TRUE(plain(2, 0));
  EXPECT_EQ(pty.trimmedRow(1), "Line 50 a Marker and a marker");

  // A key that is no command: the view stays, the marks go.
  pty.send("x");
  EXPECT_TRUE(waitFor(pty, "every mark gone", [&] {
    for (int column = 0; column < 30; ++column) {
      if (!plain(1, column) || !plain(6, column)) return false;
    }
    return true;
  }));
  pty.send("\x1b");
  EXPECT_EQ(pty.waitForExit(), 0);
}

// st with its keypad transmitting, in the find prompt: Home (CSI 1 ~),
// Left (SS3 D), Delete (CSI 3 ~) and Insert (CSI 2 ~) as its description
// names them.
TEST(TerminalsEndToEnd, StsEditingKeysActInThePrompt) {
  const TempFile file(titledDocument(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()}, withEnvironment({"TERM=st-256color"}));
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.send("abcd");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:  abcd")) << pty.rowText(24);
  pty.send("\x1b[1~");  // Home: the field empties and starts again
  pty.send("xy");
  pty.send("\x1bOD\x1bOD");  // Left twice
  pty.send("\x1b[3~");      // Delete: x goes
  pty.send("\x1b[2~");      // Insert: the insert mode on
  pty.send("Line 017");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:  Line 017y")) << pty.rowText(24);
  pty.send("\x1b[3~\r");    // Delete: y goes; Enter
  ASSERT_TRUE(pty.waitForRow(24, "Row=0017")) << pty.screenText();
  pty.send("\x1b");
  EXPECT_EQ(pty.waitForExit(), 0);
}

struct ColourCase {
  const char* name;
  std::vector<std::string> environment;
  int foregroundIndex;  // of the text's bright white; -1: a direct colour
  std::uint32_t foreground;
  bool bold;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class TerminalColours : public testing::TestWithParam<ColourCase> {};

TEST_P(TerminalColours, EightColourXtermGetsWhatTheTerminalSaysItHas) {
  const ColourCase& c = GetParam();
  const TempFile file(titledDocument(), ".exe");
  std::vector<std::string> environment = {"TERM=xterm"};
  environment.insert(environment.end(), c.environment.begin(), c.environment.end());
  PtySession pty(SELFDOC_BINARY, {file.path()}, withEnvironment(environment));
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  // The text: bright white (1Fh) on blue.
  EXPECT_TRUE(waitFor(pty, "the text's white as the terminal has it",
                      [&] { return pty.cell(1, 0).foregroundIndex == c.foregroundIndex; }));
  ASSERT_TRUE(waitForRow(pty, 24, "Row=0001,Col=001"));  // the status row, the last a screen writes
  const ScreenCell text = pty.cell(1, 0);
  EXPECT_EQ(text.foregroundIndex, c.foregroundIndex);
  EXPECT_EQ(text.bold, c.bold);
  if (c.foregroundIndex < 0) {
    EXPECT_EQ(text.foreground, c.foreground);
    EXPECT_EQ(text.background, 0x0000AAu);
    EXPECT_EQ(pty.cell(24, 0).background, 0xAAAAAAu);  // the status row's light grey, exactly
  }
  pty.send("\x1b");
  EXPECT_EQ(pty.waitForExit(), 0);
}

// The terminal tells its colour count when asked: 256 colours from the
// redraw after the answer on, where the description names 8.
TEST(TerminalsEndToEnd, AColourCountAnsweredByTheTerminalGives256Colours) {
  for (const int count : {256, 8}) {
    SCOPED_TRACE(count);
    const TempFile file(titledDocument(), ".exe");
    PtyOptions options = withEnvironment({"TERM=xterm"});
    options.colourCount = count;
    PtySession pty(SELFDOC_BINARY, {file.path()}, options);
    ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
    EXPECT_NE(pty.outputSince(0).find("\x1bP+q436f\x1b\\\x1b[?u\x1b[c"), std::string::npos);
    EXPECT_TRUE(waitFor(pty, "the text in the colours the count gives", [&] {
      return pty.cell(1, 0).foregroundIndex == (count == 256 ? 231 : 7);
    }));
    ASSERT_TRUE(waitForRow(pty, 24, "Row=0001,Col=001"));  // the status row, the last a screen writes
    const ScreenCell text = pty.cell(1, 0);
    EXPECT_EQ(text.foregroundIndex, count == 256 ? 231 : 7);
    EXPECT_EQ(text.backgroundIndex, count == 256 ? 19 : 4);
    EXPECT_EQ(text.bold, count != 256);
    pty.send("\x1b");
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

// GNU screen (TERM=screen) drops direct colours: $COLORTERM, inherited from
// the terminal outside, counts there only when the terminal says it takes
// them. Inside tmux it counts.
TEST(TerminalsEndToEnd, ColortermUnderGnuScreenCountsOnlyWhenTheTerminalConfirmsIt) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    bool confirms;
    int foregroundIndex;  // of the text's bright white; -1: a direct colour
  };
  const Case cases[] = {
      {"screen", {"TERM=screen", "COLORTERM=truecolor", "STY=1.pts-0.host"}, false, 7},
      {"screen, confirmed", {"TERM=screen", "COLORTERM=truecolor", "STY=1.pts-0.host"}, true, -1},
      {"screen started in tmux", {"TERM=screen", "COLORTERM=truecolor", "TMUX=/tmp/tmux-0/default,1,0", "STY=1.pts-0.host"}, false, 7},
      {"screen inside tmux", {"TERM=screen", "COLORTERM=truecolor", "TMUX=/tmp/tmux-0/default,1,0"}, false, -1},
      {"xterm", {"TERM=xterm", "COLORTERM=truecolor"}, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(titledDocument(), ".exe");
    PtyOptions options = withEnvironment(c.environment);
    options.directColour = c.confirms;
    PtySession pty(SELFDOC_BINARY, {file.path()}, options);
    ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
    pty.settle();
    // The query goes out only where the answer decides.
    EXPECT_EQ(pty.outputSince(0).find("\x1bP+q524742\x1b\\") != std::string::npos,
              c.foregroundIndex == 7 || c.confirms);
    EXPECT_EQ(pty.cell(1, 0).foregroundIndex, c.foregroundIndex);
    if (c.foregroundIndex < 0) {
      EXPECT_EQ(pty.cell(1, 0).background, 0x0000AAu);
    }
    pty.send("\x1b");
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, TerminalColours,
    testing::Values(ColourCase{"description", {}, 7, 0, true},
                    ColourCase{"truecolor", {"COLORTERM=truecolor"}, -1, 0xFFFFFF, false},
                    ColourCase{"24bit", {"COLORTERM=24bit"}, -1, 0xFFFFFF, false},
                    ColourCase{"other_colorterm", {"COLORTERM=yes"}, 7, 0, true},
                    ColourCase{"xterm_version", {"XTERM_VERSION=XTerm(379)"}, 231, 0, false}),
    [](const testing::TestParamInfo<ColourCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace selfdoc::e2e
