// The state machine of who has the terminal, on a pseudo-terminal: the
// modes and the crash guard in every state, the transitions that a state
// does not take, and restoring twice.
#include "console/terminal/terminal_screen.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace selfdoc {
namespace {

using S = TerminalState;

// A pseudo-terminal of 80x25: the session writes to its terminal end, the
// test reads what came out of the other.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  ~Pty() {
    if (terminal_ >= 0) ::close(terminal_);
    if (master_ >= 0) ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool open() const { return terminal_ >= 0; }
  int terminal() const { return terminal_; }
  // What was written since the last call.
  std::string output() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
  termios modes() const {
    termios m{};
    ::tcgetattr(terminal_, &m);
    return m;
  }
  bool raw() const { return (modes().c_lflag & (ICANON | ECHO)) == 0; }

 private:
  int master_ = -1;
  int terminal_ = -1;
};

OutputCapabilities xterm() {
  const auto description = describeTerminalType("xterm-256color");
  return description ? description->output : OutputCapabilities{};
}

constexpr std::string_view alternateOn = "\x1b[?1049h";
constexpr std::string_view alternateOff = "\x1b[?1049l";
constexpr std::string_view cursorShown = "\x1b[?25h";

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(TerminalScreen, EveryStateHasItsModesAndItsCrashGuard) {
  Pty pty;
  ASSERT_TRUE(pty.open());
  const termios found = pty.modes();
  TerminalScreen terminal(ColourDepth::xterm256, BlinkBit::blink, xterm(), 0, 0, pty.terminal());
  PcScreen pc;
  struct Step {
    const char* name;
    std::function<void()> act;
    S state;
    bool raw;      // the program's modes
    bool guarded;  // a crash guard to undo what the program changed
    std::vector<std::string_view> sent;  // what the step must have written, in this order
    std::string_view notSent;  // what it must not have written; empty: anything
  };
  const std::vector<Step> steps = {
      {"start", [&] { terminal.start(); }, S::ours, true, true, {}, {}},
      {"the first frame", [&] { terminal.show(pc); }, S::ours, true, true, {alternateOn}, {}},
      // The child runs on the PC's screen, the alternate one.
      {"lend to a child", [&] { terminal.lendToChild(pc); }, S::lentToChild, false, true, {cursorShown}, alternateOff},
      {"the child ends", [&] { terminal.childEnded(); }, S::childDone, true, true, {}, {}},
      {"lend to the next child", [&] { terminal.lendToChild(pc); }, S::lentToChild, false, true, {}, alternateOff},
      {"that child ends", [&] { terminal.childEnded(); }, S::childDone, true, true, {}, {}},
      {"suspend with the child's output", [&] { EXPECT_TRUE(terminal.suspend()); }, S::stopped, false, false,
       {alternateOff}, {}},
      {"resume to it", [&] { terminal.resume(); }, S::childDone, true, true, {}, {}},
      {"take back", [&] { terminal.takeBack(); }, S::ours, true, true, {}, {}},
      {"a frame again", [&] { terminal.show(pc); }, S::ours, true, true, {alternateOn}, {}},
      {"suspend", [&] { EXPECT_TRUE(terminal.suspend()); }, S::stopped, false, false, {alternateOff}, {}},
      {"resume", [&] { terminal.resume(); }, S::ours, true, true, {}, {}},
      {"a frame after the stop", [&] { terminal.show(pc); }, S::ours, true, true, {alternateOn}, {}},
      {"lend once more", [&] { terminal.lendToChild(pc); }, S::lentToChild, false, true, {}, alternateOn},
      {"it ends", [&] { terminal.childEnded(); }, S::childDone, true, true, {}, {}},
      {"take back from it", [&] { terminal.takeBack(); }, S::ours, true, true, {}, {}},
      // Left and entered again: whatever the child did to the screen is undone.
      {"the frame after it", [&] { terminal.show(pc); }, S::ours, true, true, {alternateOff, alternateOn}, {}},
      {"end", [&] { terminal.end(); }, S::ended, false, false, {alternateOff}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    const std::string sent = pty.output();
    EXPECT_EQ(terminal.state(), step.state);
    EXPECT_EQ(pty.raw(), step.raw);
    EXPECT_EQ(terminal.crashGuarded(), step.guarded);
    std::size_t at = 0;
    for (std::string_view part : step.sent) {
      at = sent.find(part, at);
      EXPECT_NE(at, std::string::npos) << testing::PrintToString(part) << " in " << testing::PrintToString(sent);
      if (at == std::string::npos) break;
      at += part.size();
    }
    if (!step.notSent.empty()) {
      EXPECT_FALSE(has(sent, step.notSent)) << testing::PrintToString(sent);
    }
  }
  // Given back as it was found.
  const termios left = pty.modes();
  EXPECT_EQ(left.c_lflag, found.c_lflag);
  EXPECT_EQ(left.c_iflag, found.c_iflag);
  EXPECT_EQ(left.c_oflag, found.c_oflag);
  // Restoring again is harmless: nothing written, nothing changed.
  terminal.end();
  EXPECT_EQ(pty.output(), "");
  EXPECT_EQ(terminal.state(), S::ended);
}

TEST(TerminalScreen, TransitionsFromStatesTheyDoNotLeaveDoNothing) {
  Pty pty;
  ASSERT_TRUE(pty.open());
  TerminalScreen terminal(ColourDepth::xterm256, BlinkBit::blink, xterm(), 0, 0, pty.terminal());
  const PcScreen pc;
  // Before start: nothing to lend, take back, stop or resume.
  terminal.lendToChild(pc);
  terminal.childEnded();
  terminal.takeBack();
  EXPECT_FALSE(terminal.suspend());
  terminal.resume();
  EXPECT_EQ(terminal.state(), S::asFound);
  EXPECT_FALSE(pty.raw());
  EXPECT_FALSE(terminal.crashGuarded());
  EXPECT_EQ(pty.output(), "");
  // While ours: no child to end, nothing stopped.
  terminal.start();
  terminal.childEnded();
  terminal.takeBack();
  terminal.resume();
  EXPECT_EQ(terminal.state(), S::ours);
  EXPECT_TRUE(pty.raw());
  // While lent to a child: no stop of ours, no start again.
  terminal.lendToChild(pc);
  EXPECT_FALSE(terminal.suspend());
  terminal.start();
  EXPECT_EQ(terminal.state(), S::lentToChild);
  EXPECT_FALSE(pty.raw());
}

TEST(TerminalScreen, EndingWhatNeverStartedTouchesNothingAndStaysEnded) {
  Pty pty;
  ASSERT_TRUE(pty.open());
  TerminalScreen terminal(ColourDepth::xterm256, BlinkBit::blink, xterm(), 0, 0, pty.terminal());
  terminal.end();
  EXPECT_EQ(terminal.state(), S::ended);
  terminal.start();  // ended is for good
  EXPECT_EQ(terminal.state(), S::ended);
  EXPECT_FALSE(pty.raw());
  EXPECT_FALSE(terminal.crashGuarded());
  EXPECT_EQ(pty.output(), "");
}

TEST(TerminalScreen, EndWhileLentLeavesTheShellsModesAndScreen) {
  for (const bool childDone : {false, true}) {
    SCOPED_TRACE(childDone ? "after the child" : "during the child");
    Pty pty;
    ASSERT_TRUE(pty.open());
    const termios found = pty.modes();
    TerminalScreen terminal(ColourDepth::xterm256, BlinkBit::blink, xterm(), 0, 0, pty.terminal());
    const PcScreen pc;
    terminal.start();
    terminal.lendToChild(pc);
    if (childDone) terminal.childEnded();
    pty.output();
    terminal.end();
    EXPECT_EQ(terminal.state(), S::ended);
    EXPECT_EQ(pty.modes().c_lflag, found.c_lflag);
    EXPECT_TRUE(has(pty.output(), alternateOff));
    EXPECT_FALSE(terminal.crashGuarded());
  }
}

}  // namespace
}  // namespace selfdoc
