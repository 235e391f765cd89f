// A short presentation on the built binary in a pseudo-terminal: colour
// codes, a title command, and an auto-scroll run that a key stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "image/image_builder.hpp"

namespace selfdoc::e2e {
namespace {

// The entries of the fixed xterm palette nearest to the CGA colours used here.
constexpr int black = 16;       // 000000
constexpr int blue = 19;        // 0000AA: 0000AF
constexpr int red = 124;        // AA0000: AF0000
constexpr int yellow = 227;     // FFFF55: FFFF5F
constexpr int white = 231;      // FFFFFF
constexpr int lightGrey = 248;  // AAAAAA: A8A8A8

void expectColours(const PtySession& pty, int row, int column, int foreground, int background) {
  const ScreenCell c = pty.cell(row, column);
  SCOPED_TRACE(testing::Message() << "cell " << row << "," << column);
  EXPECT_EQ(c.foregroundIndex, foreground);
  EXPECT_EQ(c.backgroundIndex, background);
}

std::string slide(int n) { return "Slide line " + std::to_string(n); }

std::vector<std::uint8_t> presentation() {
  std::string text = "~1E~/H{Keynote}Welcome to the show\r\n"
                     "~4FWhite on red from here on\r\n";
  for (int n = 3; n <= 60; ++n) text += slide(n) + "\r\n";
  PackOptions options;
  options.title = "The image's own title";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  auto image = buildImage(normaliseText(bytes), options);
  if (!image) throw std::runtime_error(image.error());
  return image->fileBytes();
}

TEST(MarkupEndToEnd, PresentationWithColoursTitleAndAnAutoScrollRunStoppedByAKey) {
  const TempFile file(presentation(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  ASSERT_TRUE(waitForRowIs(pty, 23, slide(23)));

  // The title command replaced the title, from column 0, on the grey bar.
  EXPECT_EQ(pty.trimmedRow(0), "Keynote");
  expectColours(pty, 0, 0, black, lightGrey);
  expectColours(pty, 0, 79, black, lightGrey);
  // The leading colour code: yellow on blue; the escapes take no cells.
  EXPECT_EQ(pty.trimmedRow(1), "Welcome to the show");
  expectColours(pty, 1, 0, yellow, blue);
  // A colour code colours the rest of the page.
  EXPECT_EQ(pty.trimmedRow(2), "White on red from here on");
  expectColours(pty, 2, 0, white, red);
  EXPECT_EQ(pty.trimmedRow(3), slide(3));
  expectColours(pty, 3, 0, white, red);
  expectColours(pty, 23, 0, white, red);

  // Ctrl+S: the text moves by itself, one line every 8 ticks (0.44 s); the
  // status row's row number follows every step on the host.
  pty.send("\x13");
  // A step's output can arrive in more than one read: wait for all of it.
  ASSERT_TRUE(pty.waitUntil([&] {
    return pty.trimmedRow(1) == slide(4) && pty.trimmedRow(23) == slide(26) &&
           pty.rowText(24).find("Row=0004,Col=001") != std::string::npos;
  }, 5s))
      << pty.screenText();

  // Any other key ends the run; the status row then shows where it stopped.
  pty.send("x");
  // The find prompt opening shows that the run has ended; Esc takes it away.
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(pty.waitForRow(24, "Row=")) << pty.screenText();
  const std::string status = pty.trimmedRow(24);
  const int top = std::stoi(status.substr(status.find("Row=") + 4, 4));
  EXPECT_GE(top, 4);
  // Down moves on one line from there: a run that went on would have moved
  // the text further first.
  pty.press(VTERM_KEY_DOWN);
  char row[16];
  std::snprintf(row, sizeof row, "Row=%04d", top + 1);
  ASSERT_TRUE(waitForRow(pty, 24, row));
  EXPECT_EQ(pty.trimmedRow(1), slide(top + 1));
  expectColours(pty, 1, 0, white, red);

  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace selfdoc::e2e
