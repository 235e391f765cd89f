// What the binary sends a real terminal for a move: a line down on a
// 214-line document is a scroll of the text window and one new row, and the
// terminal is left with its whole screen as the scroll region.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "image/image_builder.hpp"

namespace selfdoc::e2e {
namespace {

std::string lineText(int n) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", n);
  return std::string("Line ") + number + " " + std::string(static_cast<std::size_t>(n % 50), '.');
}

std::vector<std::uint8_t> documentImage() {
  std::string text;
  for (int n = 1; n <= 214; ++n) text += lineText(n) + "\r\n";
  PackOptions options;
  options.title = "A document of 214 lines";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  auto image = buildImage(normaliseText(bytes), options);
  if (!image) throw std::runtime_error(image.error());
  return image->fileBytes();
}

TEST(TerminalOutputEndToEnd, DownOnA214LineDocumentIsAScrollNotARepaint) {
  const TempFile file(documentImage(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  // A screen ends with the cursor shown where the status row's last cell was
  // written: all of it is read before the bytes of the next are counted.
  const auto shownFrom = [&](int first) {
    for (int r = 1; r <= 23; ++r) {
      if (pty.trimmedRow(r) != lineText(first + r - 1)) return false;
    }
    return pty.cursorVisible() && pty.cursor().row == 24 && pty.cursor().col == 79;
  };
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  ASSERT_TRUE(waitFor(pty, "the first page, the cursor at 24,79", [&] { return shownFrom(1); }));
  // The input modes follow once the keyboard query has had its time (0.1 s):
  // they belong to the start, not to the first key's bytes.
  ASSERT_TRUE(waitFor(pty, "bracketed paste on", [&] { return pty.outputSince(0).find("\x1b[?2004h") != std::string::npos; }));
  for (int down = 2; down <= 4; ++down) {
    const std::size_t mark = pty.bytesWritten();
    pty.press(VTERM_KEY_DOWN);
    char row[16];
    std::snprintf(row, sizeof row, "Row=%04d", down);
    ASSERT_TRUE(pty.waitForRow(24, row)) << pty.screenText();
    EXPECT_TRUE(waitFor(pty, "the page from line " + std::to_string(down) + ", the cursor at 24,79",
                        [&] { return shownFrom(down); }));
    const std::string sent = pty.outputSince(mark);
    SCOPED_TRACE(sent);
    // A line feed at the foot of the text window, the row that came in,
    // the count: no other row of text, and fewer bytes than less sends.
    EXPECT_NE(sent.find('\n'), std::string::npos);
    EXPECT_NE(sent.find(lineText(down + 22)), std::string::npos);
    EXPECT_EQ(sent.find(lineText(down + 21)), std::string::npos);
    EXPECT_EQ(sent.find(lineText(down)), std::string::npos);
    EXPECT_LE(sent.size(), 73u);
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(pty.trimmedRow(r), lineText(down + r - 1));
    EXPECT_EQ(pty.cursor().row, 24);
    EXPECT_EQ(pty.cursor().col, 79);
  }
  const std::size_t mark = pty.bytesWritten();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  const std::string last = pty.outputSince(mark);
  EXPECT_NE(last.find("\x1b[1;25r"), std::string::npos) << last;
  EXPECT_TRUE(pty.cursorVisible());
  EXPECT_FALSE(pty.alternateScreen());
}

}  // namespace
}  // namespace selfdoc::e2e
