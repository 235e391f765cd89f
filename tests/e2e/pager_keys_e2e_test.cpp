// The pager keys in the real program on a terminal: q, Space, b, j, G, the
// key help over the view, / into the find prompt, and --pc-keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "e2e/shell_terminal.hpp"
#include "image/image_builder.hpp"

namespace selfdoc::e2e {
namespace {

std::vector<std::uint8_t> numberedDocument(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "Line " + std::to_string(n) + "\r\n";
  auto image = buildImage(normaliseText(std::vector<std::uint8_t>(text.begin(), text.end())),
                          PackOptions{.title = "Numbered", .attribute = 0x1F, .owners = {}});
  if (!image) throw std::runtime_error(image.error());
  return image->fileBytes();
}

void expectStatus(PtySession& pty, const std::string& digits) { ASSERT_TRUE(waitForText(pty, digits)); }

TEST(PagerKeysEndToEnd, PagerKeysMoveFindShowHelpAndQuit) {
  const TempFile file(numberedDocument(214), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  expectStatus(pty, "Row=0001,Col=001");
  pty.send(" ");
  expectStatus(pty, "Row=0024,Col=001");
  EXPECT_TRUE(waitForRowIs(pty, 1, "Line 24"));
  pty.send("jj");
  expectStatus(pty, "Row=0026,Col=001");
  pty.send("b");
  expectStatus(pty, "Row=0003,Col=001");
  pty.send("G");
  expectStatus(pty, "Row=0192,Col=001");
  EXPECT_TRUE(waitForRowIs(pty, 23, "Line 214"));

  // The key help covers the view; a key brings the view back as it was.
  const std::string before = pty.screenText();
  pty.send("?");
  ASSERT_TRUE(pty.waitForText("Any key goes back to the document")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 2, "  The PC's keys                                     Pager keys"));
  EXPECT_TRUE(waitForRowIs(pty, 4, "  Left     shifts the view 20 columns left          q Q    as Esc"));
  EXPECT_TRUE(waitFor(pty, "the cursor hidden", [&] { return !pty.cursorVisible(); }));
  pty.send("x");
  ASSERT_TRUE(pty.waitForText("Row=0192,Col=001")) << pty.screenText();
  EXPECT_TRUE(waitFor(pty, "the view as it was", [&] { return pty.screenText() == before; })) << before;
  EXPECT_TRUE(waitFor(pty, "the cursor shown", [&] { return pty.cursorVisible(); }));

  pty.send("/");
  ASSERT_TRUE(pty.waitForText("Enter string:")) << pty.screenText();
  pty.send("Line 150\r");
  expectStatus(pty, "Row=0150,Col=001");
  EXPECT_TRUE(waitForRowIs(pty, 1, "Line 150"));

  pty.send("q");
  EXPECT_EQ(pty.waitForExit(), 0);
  expectShellTerminal(pty);
  EXPECT_EQ(pty.errorText(), "");
}

TEST(PagerKeysEndToEnd, PcKeysLeavesThemWithoutEffect) {
  const TempFile file(numberedDocument(214), ".exe");
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", file.path()});
  expectStatus(pty, "Row=0001,Col=001");
  ASSERT_TRUE(waitForRowIs(pty, 23, "Line 23"));
  pty.send(" bjGq?/");
  // Down after them, which acts: it finds the view where it was (one line
  // on from the top, not from a page, the end or a prompt) and the viewer
  // still running.
  pty.press(VTERM_KEY_DOWN);
  expectStatus(pty, "Row=0002,Col=001");
  EXPECT_TRUE(waitForRowIs(pty, 1, "Line 2"));
  EXPECT_TRUE(waitForRowIs(pty, 23, "Line 24"));
  EXPECT_EQ(pty.screenText().find("Enter string:"), std::string::npos) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  expectShellTerminal(pty);
}

}  // namespace
}  // namespace selfdoc::e2e
