// Find, find again, go to line and a label jump in the built binary, on a
// terminal decoded by a terminal emulator.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "image/image_builder.hpp"

namespace selfdoc::e2e {
namespace {

// "Line 001" to "Line 214"; the word "marker" in lines 150 and 190, a
// label 1 in line 60.
std::vector<std::uint8_t> searchImage() {
  std::string text;
  for (int n = 1; n <= 214; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", n);
    text += std::string("Line ") + number;
    if (n == 150 || n == 190) text += " Marker here";
    if (n == 60) text += " ~#1labelled";
    text += "\r\n";
  }
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  auto image = buildImage(normaliseText(bytes), PackOptions{});
  if (!image) throw std::runtime_error(image.error());
  return image->fileBytes();
}

TEST(SearchEndToEnd, FindContinueGoToLineAndLabel) {
  const TempFile file(searchImage(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();

  // F: the prompt on the status row, the cursor on the field.
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  EXPECT_TRUE(waitFor(pty, "the cursor on the field", [&] { return pty.cursor().row == 24 && pty.cursor().col == 15; }))
      << pty.cursor().row << "," << pty.cursor().col;
  pty.send("marker\r");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0150,Col=001")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 1, "Line 150 Marker here"));

  // C: the next line that holds it.
  pty.send("c");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0190,Col=001")) << pty.screenText();

  // N, 120, Enter.
  pty.send("n");
  ASSERT_TRUE(pty.waitForRow(24, "Enter line number:")) << pty.screenText();
  pty.send("120\r");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0120,Col=001")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 1, "Line 120"));

  // F1 wraps around to the label in line 60; the label takes no cell and
  // the view is shifted to it.
  pty.press(static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)));
  ASSERT_TRUE(pty.waitForRow(24, "Row=0060,Col=010")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 1, "labelled"));

  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(SearchEndToEnd, EscInAPromptLeavesTheViewAndKeepsTheViewerRunning) {
  const TempFile file(searchImage(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  pty.send("n");
  ASSERT_TRUE(pty.waitForRow(24, "Enter line number:")) << pty.screenText();
  pty.send("99");
  pty.press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 1, "Line 001"));
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(SearchEndToEnd, NotFoundSaysSoOnTheStatusRowUntilTheNextKey) {
  const TempFile file(searchImage(), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  pty.press(VTERM_KEY_PAGEDOWN);  // a view away from the top
  ASSERT_TRUE(pty.waitForRow(24, "Row=0024,Col=001")) << pty.screenText();
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.send("nowhere\r");
  ASSERT_TRUE(pty.waitForRow(24, "Not found: NOWHERE")) << pty.screenText();
  // The view as it was, the message on the status row's black on grey.
  EXPECT_TRUE(waitForRowIs(pty, 1, "Line 024"));
  EXPECT_EQ(pty.trimmedRow(24), "Not found: NOWHERE");
  for (int column : {0, 17, 79}) {
    const ScreenCell c = pty.cell(24, column);
    SCOPED_TRACE(column);
    EXPECT_EQ(c.foreground, pty.paletteRgb(16));   // 000000
    EXPECT_EQ(c.background, pty.paletteRgb(248));  // AAAAAA: A8A8A8
  }

  // The next key acts and the key help is back.
  pty.press(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0025,Col=001")) << pty.screenText();

  // C with the string kept: the same message, the view kept again.
  pty.send("c");
  ASSERT_TRUE(pty.waitForRow(24, "Not found: NOWHERE")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 1, "Line 025"));
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace selfdoc::e2e
