// The built selfdoc binary in a pseudo-terminal, its output decoded by a
// terminal emulator: what a reader sees, the keys, the exit and the refusals.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "e2e/shell_terminal.hpp"
#include "image/image_builder.hpp"

namespace selfdoc::e2e {
namespace {

// The entries of the fixed xterm palette nearest to the CGA colours used here.
constexpr int white = 231;      // FFFFFF
constexpr int blue = 19;        // 0000AA: 0000AF
constexpr int black = 16;       // 000000
constexpr int lightGrey = 248;  // AAAAAA: A8A8A8

// The cell shows the two palette entries, as the emulator renders them.
void expectColours(const PtySession& pty, int row, int column, int foreground, int background) {
  const ScreenCell c = pty.cell(row, column);
  SCOPED_TRACE(testing::Message() << "cell " << row << "," << column);
  EXPECT_EQ(c.foregroundIndex, foreground);
  EXPECT_EQ(c.backgroundIndex, background);
  EXPECT_EQ(c.foreground, pty.paletteRgb(foreground));
  EXPECT_EQ(c.background, pty.paletteRgb(background));
}

// "Line 001 ..." to "Line 214 ...", lines of differing length.
std::vector<std::uint8_t> documentText(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", n);
    text += std::string("Line ") + number + " " + std::string(static_cast<std::size_t>(n % 50), '.') + "\r\n";
  }
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> documentImage(int lines) {
  PackOptions options;
  options.title = "A document of " + std::to_string(lines) + " lines";
  auto image = buildImage(normaliseText(documentText(lines)), options);
  if (!image) throw std::runtime_error(image.error());
  return image->fileBytes();
}

TEST(ViewerEndToEnd, GuideShowsItsFirstPageInPcColoursAndEscRestoresTheTerminal) {
  PtySession pty(SELFDOC_BINARY, {});
  // The guide sets its own footer; the row and column numbers follow it.
  // The status row is the last a screen writes.
  ASSERT_TRUE(waitForRowIs(pty, 24, " F1-F9 Sections  F10 Contents  PgUp PgDn Pages  Esc Quit       Row=0001,Col=001"));
  EXPECT_TRUE(pty.alternateScreen());
  EXPECT_NE(pty.rowText(0).find("selfdoc"), std::string::npos) << pty.rowText(0);
  EXPECT_NE(pty.screenText().find("Welcome to selfdoc"), std::string::npos);
  // Title and status rows black on light grey (70h), the text white on blue (1Fh).
  for (const int row : {0, 24}) {
    for (const int column : {0, 40, 79}) expectColours(pty, row, column, black, lightGrey);
  }
  for (const int row : {1, 8, 23}) {
    for (const int column : {0, 79}) expectColours(pty, row, column, white, blue);
  }
  // The hardware cursor stays where the status row's last cell was written.
  EXPECT_TRUE(waitFor(pty, "the cursor shown at 24,79", [&] {
    return pty.cursorVisible() && pty.cursor().row == 24 && pty.cursor().col == 79;
  }));

  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  expectShellTerminal(pty);
  EXPECT_EQ(pty.errorText(), "");
}

struct Size {
  int rows;
  int columns;
};

void PrintTo(const Size& size, std::ostream* os) { *os << size.columns << "x" << size.rows; }

class ViewerMoves : public testing::TestWithParam<Size> {};

TEST_P(ViewerMoves, DownPgDnAndEndOnA214LineDocument) {
  const TempFile file(documentImage(214), ".exe");
  PtyOptions options;
  options.rows = GetParam().rows;
  options.columns = GetParam().columns;
  PtySession pty(SELFDOC_BINARY, {file.path()}, options);
  // The 80x25 screen stands in the middle of a larger terminal.
  const int top = (options.rows - 25) / 2;
  const int left = (options.columns - 80) / 2;
  const std::string margin(static_cast<std::size_t>(left), ' ');
  ASSERT_TRUE(pty.waitForRow(top + 24, "Row=0001,Col=001")) << pty.screenText();
  EXPECT_TRUE(waitForRow(pty, top, "A document of 214 lines"));
  EXPECT_TRUE(waitForRowIs(pty, top + 1, margin + "Line 001 ."));
  EXPECT_TRUE(waitForRowIs(pty, top + 23, margin + "Line 023 " + std::string(23, '.')));

  pty.press(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty.waitForRow(top + 24, "Row=0002,Col=001")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, top + 1, margin + "Line 002 .."));
  EXPECT_TRUE(waitForRowIs(pty, top + 23, margin + "Line 024 " + std::string(24, '.')));

  pty.press(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(pty.waitForRow(top + 24, "Row=0025,Col=001")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, top + 1, margin + "Line 025 " + std::string(25, '.')));

  pty.press(VTERM_KEY_END);
  ASSERT_TRUE(pty.waitForRow(top + 24, "Row=0192,Col=001")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, top + 23, margin + "Line 214 " + std::string(14, '.')));
  expectColours(pty, top + 23, left, white, blue);

  // The rest of a larger terminal is blank, in its own colours.
  if (pty.columns() > 80) {
    EXPECT_EQ(pty.cell(top + 5, left + 80).character, U' ');
    EXPECT_TRUE(pty.cell(top + 5, left + 80).defaultBackground);
    EXPECT_TRUE(pty.cell(top + 5, left - 1).defaultBackground);
  }
  if (pty.rows() > 25) {
    EXPECT_EQ(pty.trimmedRow(top + 25), "");
    EXPECT_EQ(pty.trimmedRow(top - 1), "");
  }

  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  expectShellTerminal(pty);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ViewerMoves, testing::Values(Size{25, 80}, Size{30, 100}),
                         [](const testing::TestParamInfo<Size>& size) {
                           return std::to_string(size.param.columns) + "x" +
                                  std::to_string(size.param.rows);
                         });

TEST(ViewerEndToEnd, TooSmallTerminalIsRefusedWithoutTouchingTheScreen) {
  PtyOptions options;
  options.columns = 79;
  PtySession pty(SELFDOC_BINARY, {}, options);
  EXPECT_EQ(pty.waitForExit(), 1);
  EXPECT_EQ(pty.errorText(),
            "\aWrong video mode, cannot display text\n"
            "selfdoc: the terminal is 79x25; selfdoc needs 80x24\n");
  EXPECT_EQ(pty.bytesWritten(), 0u);
  expectShellTerminal(pty);
}

TEST(ViewerEndToEnd, DamagedImageIsRefusedWithOneLineAndTheTerminalUntouched) {
  std::vector<std::uint8_t> bytes = documentImage(214);
  bytes.resize(bytes.size() / 2);
  const TempFile file(bytes, ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  EXPECT_EQ(pty.waitForExit(), 2);
  const std::string& error = pty.errorText();
  EXPECT_EQ(error.rfind("selfdoc: " + file.path() + ": ", 0), 0u) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  EXPECT_EQ(pty.bytesWritten(), 0u);
  expectShellTerminal(pty);
}

TEST(ViewerEndToEnd, EndRequestsGiveTheirSignalStatusWithTheTerminalRestored) {
  for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(number);
    PtySession pty(SELFDOC_BINARY, {});
    ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
    pty.signal(number);
    EXPECT_EQ(pty.waitForExit(), 128 + number);
    expectShellTerminal(pty);
  }
}

TEST(ViewerEndToEnd, CtrlCAndCtrlSArriveAsKeysNotAsSignalsOrFlowControl) {
  const TempFile file(documentImage(214), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  // Ctrl+C is the C command (find next), not an interrupt.
  pty.send("\x03");
  EXPECT_FALSE(pty.waitForExit(300ms).has_value());  // an interrupt would end it in this moment
  // Ctrl+S starts the text scrolling by itself rather than stopping output.
  pty.send("\x13");
  EXPECT_TRUE(pty.waitForRow(1, "Line 003", 5s)) << pty.screenText();
  // Esc ends the run, then the program.
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  expectShellTerminal(pty);
}

TEST(ViewerEndToEnd, ResizeBelow80x25ShowsANoticeAndBackRepaintsWithNothingLost) {
  const TempFile file(documentImage(214), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.press(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0024")) << pty.screenText();

  pty.resize(20, 70);
  ASSERT_TRUE(pty.waitForRow(0, "selfdoc needs 80x24; the terminal is 70x20")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 1, ""));

  pty.resize(25, 80);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0024")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 1, "Line 024 " + std::string(24, '.')));
  EXPECT_TRUE(waitForRow(pty, 0, "A document of 214 lines"));
  expectColours(pty, 1, 0, white, blue);

  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(ViewerEndToEnd, RunningACommandHandsTheTerminalToItAndTakesItBack) {
  // The child reports the terminal's modes: the shell's, with line editing.
  const std::string text =
      "Before the command\r\n"
      "~/X{echo hello from the child; stty -a | tr ' ;' '\\n\\n' | grep -x -- '-*icanon'}\r\n"
      "After the command\r\n";
  PackOptions pack;
  pack.title = "Commands";
  auto image = buildImage(normaliseText(std::vector<std::uint8_t>(text.begin(), text.end())), pack);
  ASSERT_TRUE(image) << image.error();
  const TempFile file(image->fileBytes(), ".exe");
  PtySession pty(SELFDOC_BINARY, {"--allow-commands", file.path()});
  // The PC's screen for the child: cleared white on blue, the child's output
  // from the top left, then the viewer's message; the shell's screen stays
  // as it was below it.
  const std::vector<std::string> rows = {"hello from the child", "icanon", "", "Press any key to continue......."};
  ASSERT_TRUE(waitFor(pty, "the child's output and the message, the cursor after it", [&] {
    for (int row = 0; row < 25; ++row) {
      if (pty.trimmedRow(row) != (row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : "")) {
        return false;
      }
    }
    return pty.cursor().row == 3 && pty.cursor().col == 32;
  }));
  EXPECT_TRUE(pty.alternateScreen());
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(pty.trimmedRow(row), row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : "")
        << pty.screenText();
    for (int column = 0; column < 80; ++column) expectColours(pty, row, column, white, blue);
  }
  EXPECT_EQ(pty.cursor().row, 3);
  EXPECT_EQ(pty.cursor().col, 32);
  EXPECT_TRUE(pty.cursorVisible());
  // Waiting for the key: raw input again, but nothing repainted.
  EXPECT_EQ(pty.modesNow().c_lflag & (ICANON | ECHO), 0u);

  pty.send("x");
  ASSERT_TRUE(pty.waitUntil([&] {
    return pty.alternateScreen() && pty.rowText(24).find("Row=0001") != std::string::npos;
  })) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 1, "Before the command"));
  EXPECT_EQ(pty.trimmedRow(3), "After the command");
  expectColours(pty, 1, 0, white, blue);
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  expectShellTerminal(pty);
}

TEST(ViewerEndToEnd, MonochromeWithMonoOrNoColor) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
  };
  const Case cases[] = {{{"--mono"}, {}}, {{}, {"NO_COLOR=1"}}};
  for (const Case& c : cases) {
    PtyOptions options;
    options.environment = c.environment;
    PtySession pty(SELFDOC_BINARY, c.arguments, options);
    // The status row, the last a screen writes, whole.
    ASSERT_TRUE(waitForRow(pty, 24, "Row=0001,Col=001"));
    // 70h is reverse video, 1Fh intense; no colour is set anywhere.
    EXPECT_TRUE(pty.cell(0, 5).reverse);
    EXPECT_TRUE(pty.cell(24, 5).reverse);
    EXPECT_FALSE(pty.cell(3, 5).reverse);
    EXPECT_TRUE(pty.cell(3, 5).bold);
    EXPECT_TRUE(pty.cell(3, 5).defaultBackground);
    EXPECT_TRUE(pty.cell(0, 5).defaultForeground);
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

}  // namespace
}  // namespace selfdoc::e2e
