// Input shown as it arrives, in the built binary on a terminal decoded by a
// terminal emulator: a slow pipe's first screen, keys while lines come, the
// end requests while endless input is read, the spool's cut, and following
// the end of a pipe and of a file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "support/scratch_folder.hpp"

namespace selfdoc::e2e {
namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string numbered(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) text += "Line " + std::to_string(n) + "\n";
  return text;
}

// A pipe that the test writes into while selfdoc shows what came so far.
class TestPipe {
 public:
  explicit TestPipe(const std::filesystem::path& folder) : path_((folder / "input").string()) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    // Read and write: the open does not wait for the reader.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  }
  ~TestPipe() { end(); }
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;
  void write(const std::string& text) const {
    ASSERT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // The writer goes: once the reader has the pipe open, it sees the end.
  void end() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// selfdoc reading a pipe as its standard input (the shell gives way to it,
// so that signals reach selfdoc itself).
std::unique_ptr<PtySession> showPipe(const std::string& pipe, const std::string& options = "",
                                     PtyOptions pty = {}) {
  return std::make_unique<PtySession>(
      "/bin/sh", std::vector<std::string>{"-c", "exec " + quoted(SELFDOC_BINARY) + " " + options + " < " + quoted(pipe)},
      std::move(pty));
}

TEST(InputEndToEnd, ASlowPipesFirstScreenComesWithItsFirstLineAndLinesFollowAtTheEnd) {
  test::ScratchFolder folder;
  TestPipe pipe(folder.path);
  auto pty = showPipe(pipe.path());
  // Before anything comes, the screen is taken a moment after the start.
  ASSERT_TRUE(pty->waitForRow(24, "Reading input: 0 lines so far")) << pty->screenText() << pty->errorText();
  EXPECT_EQ(pty->modesNow().c_lflag & ECHO, 0u);
  pipe.write("hi\n");
  // The screen is drawn for the one line.
  ASSERT_TRUE(pty->waitForRow(24, "Reading input: 1 line so far")) << pty->screenText() << pty->errorText();
  EXPECT_EQ(pty->trimmedRow(1), "hi");
  EXPECT_TRUE(pty->alternateScreen());
  EXPECT_EQ(pty->modesNow().c_lflag & ECHO, 0u);
  // More lines fill the page, the row says how many; a page still filling
  // keeps its first line at the top.
  pipe.write(numbered(2, 10));
  ASSERT_TRUE(pty->waitForRow(24, "Reading input: 10 lines so far")) << pty->screenText();
  EXPECT_EQ(pty->trimmedRow(10), "Line 10");
  pipe.write(numbered(11, 30));
  ASSERT_TRUE(pty->waitForRow(24, "Reading input: 30 lines so far")) << pty->screenText();
  EXPECT_EQ(pty->trimmedRow(1), "hi");
  EXPECT_EQ(pty->trimmedRow(23), "Line 23");
  // At the end, the view moves on with the text.
  pty->press(VTERM_KEY_END);
  ASSERT_TRUE(pty->waitForRow(24, "Row=0008,")) << pty->screenText();
  pipe.write(numbered(31, 60));
  ASSERT_TRUE(pty->waitForRow(24, "Reading input: 60 lines so far")) << pty->screenText();
  EXPECT_EQ(pty->trimmedRow(23), "Line 60");
  EXPECT_EQ(pty->trimmedRow(1), "Line 38");
  // Keys work meanwhile; a view away from the end stays where it is.
  pty->press(VTERM_KEY_HOME);
  ASSERT_TRUE(pty->waitForRow(24, "Row=0001,")) << pty->screenText();
  pipe.write(numbered(61, 100));
  ASSERT_TRUE(pty->waitForRow(24, "Reading input: 100 lines so far")) << pty->screenText();
  EXPECT_EQ(pty->trimmedRow(1), "hi");
  pty->send("j");
  ASSERT_TRUE(pty->waitForRow(24, "Row=0002,")) << pty->screenText();
  // End goes to the end so far.
  pty->press(VTERM_KEY_END);
  ASSERT_TRUE(pty->waitForRow(24, "Row=0078,")) << pty->screenText();
  EXPECT_EQ(pty->trimmedRow(23), "Line 100");
  // The end of the input: the key help is back.
  pipe.end();
  ASSERT_TRUE(pty->waitForRow(24, "q=Quit")) << pty->screenText();
  pty->send("q");
  EXPECT_EQ(pty->waitForExit(), 0);
}

TEST(InputEndToEnd, KeysAndEndRequestsActWhileEndlessInputIsRead) {
  struct Case {
    const char* name;
    const char* key;  // sent, or a signal
    int signal;
    int status;
  };
  // Esc stops the reading where it is and the view stays; the next Esc leaves.
  const Case cases[] = {
      {"Esc", "\x1b", 0, 0},       {"q", "q", 0, 0},
      {"SIGTERM", "", SIGTERM, 128 + SIGTERM}, {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
      {"SIGINT", "", SIGINT, 128 + SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchFolder folder;
    const std::string fifo = (folder.path / "yes").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PtySession pty("/bin/sh", {"-c", "yes > " + quoted(fifo) + " & exec " + quoted(SELFDOC_BINARY) + (c.key[0] == '\x1b' ? " --pc-keys" : "") + " < " +
                                         quoted(fifo)});
    ASSERT_TRUE(pty.waitForRow(24, "Reading input:")) << pty.screenText() << pty.errorText();
    // End while it is read: the end so far, followed as more comes.
    pty.press(VTERM_KEY_END);
    ASSERT_TRUE(pty.waitUntil([&] { return pty.rowText(24).find("Row=0001,") == std::string::npos; }))
        << pty.screenText();
    pty.settle(50ms, 300ms);
    if (c.signal != 0) {
      pty.signal(c.signal);
    } else if (c.key[0] == '\x1b') {
      const std::string before = pty.trimmedRow(1);
      pty.send(c.key);
      ASSERT_TRUE(pty.waitForRow(24, "Input stopped at ")) << pty.screenText();
      EXPECT_NE(pty.rowText(24).find("stopped by Esc (Esc again leaves)"), std::string::npos) << pty.rowText(24);
      EXPECT_EQ(pty.trimmedRow(1), before);
      pty.send(c.key);
    } else {
      pty.send(c.key);
    }
    EXPECT_EQ(pty.waitForExit(5s), c.status);
    EXPECT_FALSE(pty.alternateScreen());
  }
}

TEST(InputEndToEnd, TheSpoolsCutIsSaidOnTheStatusRow) {
  struct Case {
    const char* name;
    std::string options;
    std::string shell;  // before selfdoc starts
    std::string said;
  };
  // A file size limit on the shell makes every write beyond it fail, as a
  // full file system does (SIGXFSZ ignored, so that the write fails instead).
  const Case cases[] = {
      {"--max-input", "--max-input 1M", "", "Input stopped at 1 MiB: the limit set by --max-input"},
      {"a full temporary folder", "", "ulimit -f 1024; ", "Input stopped at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchFolder folder;
    const std::string fifo = (folder.path / "yes").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PtyOptions options;
    options.ignoredSignals = {SIGXFSZ};
    options.environment = {"TMPDIR=" + folder.path.string()};
    PtySession pty("/bin/sh",
                   {"-c", c.shell + "yes > " + quoted(fifo) + " & exec " + quoted(SELFDOC_BINARY) + " " + c.options +
                              " < " + quoted(fifo)},
                   options);
    ASSERT_TRUE(pty.waitForRow(24, c.said, 10s)) << pty.screenText() << pty.errorText();
    // What was kept is shown: End goes to its end, the reading is over.
    pty.press(VTERM_KEY_END);
    ASSERT_TRUE(pty.waitForRow(24, "q=Quit")) << pty.screenText();
    EXPECT_EQ(pty.trimmedRow(23), "y");
    pty.send("q");
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

TEST(InputEndToEnd, FollowModeKeepsTheEndOfAGrowingFileOrPipeUntilAKey) {
  test::ScratchFolder folder;
  {
    // A file given with --follow, written to while it is shown.
    const std::string log = (folder.path / "log.txt").string();
    { std::ofstream(log) << numbered(1, 30); }
    PtySession pty(SELFDOC_BINARY, {"--pc-keys", "--follow", log});
    ASSERT_TRUE(pty.waitForRow(24, "Following the end (any key stops)")) << pty.screenText() << pty.errorText();
    EXPECT_EQ(pty.trimmedRow(23), "Line 30");
    { std::ofstream(log, std::ios::app) << numbered(31, 45); }
    ASSERT_TRUE(pty.waitForRow(23, "Line 45")) << pty.screenText();
    EXPECT_EQ(pty.trimmedRow(1), "Line 23");
    // A key ends the following and does nothing else.
    pty.press(VTERM_KEY_UP);
    ASSERT_TRUE(pty.waitForRow(24, "Reading input: 45 lines so far")) << pty.screenText();
    EXPECT_EQ(pty.trimmedRow(1), "Line 23");
    pty.press(VTERM_KEY_UP);
    ASSERT_TRUE(pty.waitForRow(1, "Line 22")) << pty.screenText();
    // Away from the end, what is written later stays out of view.
    { std::ofstream(log, std::ios::app) << numbered(46, 50); }
    ASSERT_TRUE(pty.waitForRow(24, "Reading input: 50 lines so far")) << pty.screenText();
    EXPECT_EQ(pty.trimmedRow(1), "Line 22");
    // Esc stops looking at the file; the next Esc leaves.
    pty.press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(pty.waitForRow(24, "The file is no longer followed at ")) << pty.screenText();
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(), 0);
  }
  {
    // w on a pipe: the end, and any key ends the following; Esc also stops
    // the reading there, and only the next Esc leaves.
    TestPipe pipe(folder.path);
    auto pty = showPipe(pipe.path());
    pipe.write(numbered(1, 100));
    ASSERT_TRUE(pty->waitForRow(24, "Reading input: 100 lines so far")) << pty->screenText();
    pty->send("w");
    ASSERT_TRUE(pty->waitForRow(24, "Following the end")) << pty->screenText();
    EXPECT_EQ(pty->trimmedRow(23), "Line 100");
    pipe.write(numbered(101, 130));
    ASSERT_TRUE(pty->waitForRow(23, "Line 130")) << pty->screenText();
    pty->press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(pty->waitForRow(24, "Input stopped at ")) << pty->screenText();
    EXPECT_EQ(pty->trimmedRow(23), "Line 130");
    // Nothing more is read: lines written now stay out.
    pipe.write(numbered(131, 140));
    pty->settle(200ms);
    EXPECT_EQ(pty->trimmedRow(23), "Line 130");
    pty->press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty->waitForExit(), 0);
  }
}

TEST(InputEndToEnd, InputThatEndsAtOnceIsReadWholeAsBefore) {
  // A short text that ends within a moment is read whole: no note, and the
  // status row counts what code page 437 could not show.
  PtySession pty("/bin/sh", {"-c", "printf 'caf\\303\\251 \\342\\230\\203\\n' | exec " + quoted(SELFDOC_BINARY)});
  ASSERT_TRUE(pty.waitForRow(24, "could not be shown")) << pty.screenText() << pty.errorText();
  EXPECT_EQ(pty.trimmedRow(1), "café ?");
  pty.send("q");
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace selfdoc::e2e
