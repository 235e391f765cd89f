// The built binary and pasted text: bracketed paste is on while the viewer
// has the terminal and off whenever it gives it away; a paste never acts as
// commands, and in a prompt field its printable characters are typed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "e2e/shell_terminal.hpp"
#include "image/image_builder.hpp"

namespace selfdoc::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view pasteOn = "\x1b[?2004h";
constexpr std::string_view pasteOff = "\x1b[?2004l";

// A folder of its own under /tmp, removed with the object.
struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = "/tmp/selfdoc-paste-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Folder() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

std::unique_ptr<TempFile> imageOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  PackOptions options;
  options.title = "Paste test";
  auto image = buildImage(std::vector<std::uint8_t>(text.begin(), text.end()), options);
  if (!image) throw std::runtime_error(image.error());
  return std::make_unique<TempFile>(image->fileBytes(), ".exe");
}

std::vector<std::string> numberedLines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("Line " + std::to_string(n));
  return lines;
}

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// "tNAME" and Enter pasted where the viewer waits for a command would write
// the document over NAME if it acted as keys: it does nothing. In the prompt
// the same paste types NAME, its Enter and Esc dropped; only a typed Enter
// writes.
TEST(PasteEndToEnd, APasteInTheCommandLoopDoesNothingAndInThePromptTypesItsText) {
  Folder folder;
  const std::string notes = folder.file("notes.txt");
  const auto image = imageOf(numberedLines(60));
  PtySession pty(SELFDOC_BINARY, {image->path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  ASSERT_TRUE(waitFor(pty, "bracketed paste on", [&] { return pty.outputSince(0).find(pasteOn) != std::string::npos; }));

  pty.paste("t" + notes + "\r");
  pty.paste("\x1b[6~");  // PgDn, as pasted bytes
  // Down, typed after them, acts on the first page: they did nothing.
  pty.press(VTERM_KEY_DOWN);
  ASSERT_TRUE(waitForRow(pty, 24, "Row=0002"));
  EXPECT_EQ(pty.screenText().find("ENTER:"), std::string::npos) << pty.screenText();
  EXPECT_FALSE(fs::exists(notes));

  pty.send("t");
  ASSERT_TRUE(pty.waitForRow(5, "  ENTER:")) << pty.screenText();
  pty.paste(notes + "\r\x1b\t\x01");
  // A letter typed after the paste joins the field: the pasted Enter did
  // not end the prompt.
  pty.send("x");
  ASSERT_TRUE(waitForRowIs(pty, 5, "  ENTER: " + notes + "x"));
  EXPECT_FALSE(fs::exists(notes));
  pty.press(VTERM_KEY_BACKSPACE);
  ASSERT_TRUE(waitForRowIs(pty, 5, "  ENTER: " + notes));
  pty.send("\r");
  ASSERT_TRUE(pty.waitUntil([&] { return fs::exists(notes) && fs::file_size(notes) > 0; }));
  ASSERT_TRUE(pty.waitForRow(24, "Row=0002")) << pty.screenText();

  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  expectShellTerminal(pty);
  // Off again on the way out, as often as it was turned on.
  const std::string all = pty.outputSince(0);
  EXPECT_EQ(count(all, pasteOn), count(all, pasteOff));
  EXPECT_GT(all.rfind(pasteOff), all.rfind(pasteOn));
}

// Where the viewer waits for a key that is no command (a "W" pause, the
// question before a document's command) or looks for one (auto-scroll), a
// paste is dropped: the wait goes on until a key is typed.
TEST(PasteEndToEnd, APasteNeverEndsAPauseAnsweredTheQuestionOrStopsAutoScroll) {
  Folder folder;
  const std::string ran = folder.file("ran");
  std::vector<std::string> scrolling = numberedLines(214);
  const struct {
    const char* label;
    std::vector<std::string> lines;
    std::vector<std::string> arguments;
    const char* start;  // typed to get there; may be empty
    std::function<bool(const PtySession&)> waiting;
    const char* pasted;
    std::function<bool(const PtySession&)> stillWaiting;
    const char* typed;  // the key that ends the wait
    std::function<bool(const PtySession&)> after;
  } cases[] = {
      {"a W pause",
       {"Line A", "Wait here ~/Wand go on", "Line C"}, {}, "",
       [](const PtySession& p) { return p.trimmedRow(2) == "Wait here"; },
       "xy \r",
       [](const PtySession& p) { return p.trimmedRow(2) == "Wait here" && p.trimmedRow(3).empty(); },
       "x",
       [](const PtySession& p) { return p.trimmedRow(2) == "Wait here and go on" && p.trimmedRow(3) == "Line C"; }},
      {"the question before a command",
       {"Line A", "~/X{touch " + ran + "}", "Line C"}, {}, "",
       // Once it takes an answer (half a second on show): the cursor
       // stands after it.
       [](const PtySession& p) {
         return p.screenText().find("Run it?") != std::string::npos && p.cursor().row == 24 && p.cursor().col == 62;
       },
       "yY",
       [&](const PtySession& p) { return p.screenText().find("Run it?") != std::string::npos && !fs::exists(ran); },
       "n",
       [&](const PtySession& p) {
         return p.trimmedRow(1) == "Line A" && p.screenText().find("Run it?") == std::string::npos &&
                !fs::exists(ran);
       }},
      {"auto-scroll",
       scrolling, {}, "\x13",
       [](const PtySession& p) { return p.trimmedRow(1) == "Line 3"; },
       "x\x1b",
       // The run goes on past the paste: a later line at the top (not one
       // given line, which a slow poll may miss as the text moves on).
       [](const PtySession& p) {
         const std::string top = p.trimmedRow(1);
         return top.rfind("Line ", 0) == 0 && std::atoi(top.c_str() + 5) >= 8;
       },
       "\x1b[B",  // Down: ends the run, then acts
       [](const PtySession& p) { return p.rowText(24).find("Row=00") != std::string::npos; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto image = imageOf(c.lines);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(image->path());
    PtySession pty(SELFDOC_BINARY, arguments);
    ASSERT_TRUE(pty.waitForRow(0, "Paste test")) << pty.screenText();
    ASSERT_TRUE(waitFor(pty, "bracketed paste on", [&] { return pty.outputSince(0).find(pasteOn) != std::string::npos; }));
    pty.send(c.start);
    ASSERT_TRUE(pty.waitUntil([&] { return c.waiting(pty); })) << pty.screenText();
    pty.paste(c.pasted);
    ASSERT_TRUE(pty.waitUntil([&] { return c.stillWaiting(pty); })) << pty.screenText();
    // The typed key comes after the paste: what it does shows that the
    // paste before it did nothing.
    pty.send(c.typed);
    EXPECT_TRUE(pty.waitUntil([&] { return c.after(pty); })) << pty.screenText();
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(), 0);
    expectShellTerminal(pty);
  }
}

// A document's program gets the terminal without bracketed paste: what is
// pasted into it arrives as the program expects plain text; afterwards the
// viewer turns it on again, for the key wait after the program too, where a
// paste neither ends the wait nor reaches the commands.
TEST(PasteEndToEnd, BracketedPasteIsOffWhileADocumentsProgramRuns) {
  Folder folder;
  const std::string notes = folder.file("notes.txt");
  std::vector<std::string> lines = numberedLines(30);
  lines.push_back("~/X{echo child runs; head -c 6 | od -An -c}");
  const auto withCommand = imageOf(lines);
  PtySession pty(SELFDOC_BINARY, {"--allow-commands", withCommand->path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  ASSERT_TRUE(waitForRowIs(pty, 23, "Line 23"));
  pty.press(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(pty.waitForText("child runs")) << pty.screenText();
  pty.paste("hello\n");
  const std::size_t lent = pty.bytesWritten();
  ASSERT_TRUE(pty.waitForText("Press any key to continue")) << pty.screenText();
  // Plain text, with no brackets around it.
  EXPECT_TRUE(waitForText(pty, "h   e   l   l   o"));
  EXPECT_TRUE(waitFor(pty, "bracketed paste on again", [&] { return pty.outputSince(lent).find(pasteOn) != std::string::npos; }));
  pty.paste("xt" + notes + "\r");
  EXPECT_NE(pty.screenText().find("Press any key to continue"), std::string::npos) << pty.screenText();
  // The typed x ends the wait; the write-out key typed after it opens an
  // empty prompt. Taken as keys, the paste would have ended the wait and
  // written the document to notes first.
  pty.send("x");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.send("t");
  ASSERT_TRUE(waitForRowIs(pty, 5, "  ENTER:"));
  EXPECT_FALSE(fs::exists(notes));
  pty.press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(waitFor(pty, "the prompt gone", [&] { return pty.rowText(5).find("ENTER:") == std::string::npos; }));
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_FALSE(fs::exists(notes));
  const std::string all = pty.outputSince(0);
  EXPECT_EQ(count(all, pasteOn), count(all, pasteOff));
}

}  // namespace
}  // namespace selfdoc::e2e
