// The terminal session: the transitions of who has the terminal, the mirror,
// and what a crash must undo.
#include "console/terminal/terminal_screen.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "console/host/end_request.hpp"
#include "console/terminal/terminal_write.hpp"

namespace selfdoc {

namespace {

// xterm's mouse reporting: button presses (the wheel among them) in the SGR
// form, which has no limit on the coordinates.
constexpr std::string_view mouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view mouseOff = "\x1b[?1006l\x1b[?1000l";
// The progressive keyboard enhancements: push a set of flags, pop it again.
std::string keyboardPush(unsigned flags) { return "\x1b[>" + std::to_string(flags) + "u"; }
constexpr std::string_view keyboardPop = "\x1b[<u";
// Bracketed paste: the terminal puts CSI 200 ~ and CSI 201 ~ around a paste.
constexpr std::string_view pasteOn = "\x1b[?2004h";
constexpr std::string_view pasteOff = "\x1b[?2004l";

// The shell's modes with every key as typed (Ctrl+C, Ctrl+S and Ctrl+Q among
// them), Enter as CR, nothing echoed, and a line feed that only moves down.
termios rawModes(termios modes) {
  modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | ISIG | IEXTEN));
  modes.c_iflag &= static_cast<tcflag_t>(~(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR));
  modes.c_oflag &= static_cast<tcflag_t>(~ONLCR);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

// ---------------------------------------------------------------- transitions

void TerminalScreen::start() {
  if (state_ != TerminalState::asFound) return;
  if (!writer_.usable()) throw std::runtime_error("cannot start the terminal: it cannot place the cursor");
  std::fflush(stdout);
  modesKnown_ = ::tcgetattr(fd_, &shellModes_) == 0;
  if (!modesKnown_) shellModes_ = termios{};
  // Before anything changes: a program killed from now on still leaves
  // the terminal as it was found.
  if (modesKnown_) deathWatch_.start(fd_);
  programModes_ = rawModes(shellModes_);
  setModes(programModes_);
  winsize size{};
  rows_ = defaultRows_ > 0 ? defaultRows_ : PcScreen::rows;
  columns_ = defaultColumns_ > 0 ? defaultColumns_ : PcScreen::columns;
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
  writer_.setSize(rows_, columns_);
  prepareScreen();
  enter(TerminalState::ours);
}

void TerminalScreen::lendToChild(const PcScreen& pc) {
  if (state_ != TerminalState::ours && state_ != TerminalState::childDone) return;
  withdrawInputModes();
  showChildScreen(pc);
  setModes(shellModes_);
  enter(TerminalState::lentToChild);
}

void TerminalScreen::childEnded() {
  if (state_ != TerminalState::lentToChild) return;
  setModes(programModes_);
  // The key wait after the child reads keys too: a paste there is told
  // apart as well. (The other input modes wait for the viewer's screen.)
  if (modes_.bracketedPaste) {
    send(std::string(pasteOn));
    modesSent_.bracketedPaste = true;
  }
  enter(TerminalState::childDone);
}

void TerminalScreen::takeBack() {
  if (state_ != TerminalState::lentToChild && state_ != TerminalState::childDone) return;
  if (state_ == TerminalState::lentToChild) setModes(programModes_);
  // The child's screen is there now; the next frame leaves and enters the
  // full-screen mode again (a child may have left it) and draws it all.
  prepareScreen();
  enter(TerminalState::ours);
}

bool TerminalScreen::suspend() {
  switch (state_) {
    case TerminalState::ours:
    case TerminalState::childDone:
      leaveScreen();
      break;
    default:
      return false;
  }
  setModes(shellModes_);
  stoppedFrom_ = state_;
  enter(TerminalState::stopped);
  return true;
}

void TerminalScreen::resume() {
  if (state_ != TerminalState::stopped) return;
  setModes(programModes_);
  if (stoppedFrom_ == TerminalState::ours) prepareScreen();
  enter(stoppedFrom_);
}

void TerminalScreen::end(const PcScreen* keep) {
  const bool wasTaken = state_ == TerminalState::ours;
  const bool wasShown = wasTaken && flushed_;
  switch (state_) {
    case TerminalState::ours:
    case TerminalState::childDone:
      leaveScreen();
      setModes(shellModes_);
      break;
    case TerminalState::lentToChild:
      leaveScreen();
      break;
    case TerminalState::asFound:
    case TerminalState::stopped:
      break;
    case TerminalState::ended:
      return;
  }
  enter(TerminalState::ended);
  // The shell's screen gets the last screen, also one that was never sent
  // (a document that ends during its first paint); without an alternate
  // screen or a clear a frame that was sent is still there as it is.
  if (keep != nullptr && wasTaken &&
      (!wasShown || !caps_.exitFullScreen.empty() || !caps_.clearScreen.empty())) {
    out_.clear();
    writer_.copyOut(*keep, out_);
    send(out_);
  }
  std::fflush(stdout);
}

void TerminalScreen::enter(TerminalState state) {
  state_ = state;
  armCrashGuard();
}

// ---------------------------------------------------------------- what they change

void TerminalScreen::send(const std::string& out) const { sendToTerminal(fd_, out); }

void TerminalScreen::setModes(const termios& modes) const {
  if (!modesKnown_) return;
  // The modes change once the output has gone out; when a request to end
  // interrupts that wait, they change at once.
  int when = TCSADRAIN;
  while (::tcsetattr(fd_, when, &modes) != 0 && errno == EINTR) {
    if (requestedEnd() != 0) when = TCSANOW;
  }
}

void TerminalScreen::leaveScreen() {
  withdrawInputModes();
  if (fullScreen_) {
    out_.clear();
    writer_.release(out_);
    send(out_);
  }
  fullScreen_ = false;
  flushed_ = false;
}

void TerminalScreen::enterScreen(std::string& out) {
  // Left first if it is still on (after a child program): each enter has
  // its leave, and whatever the child did to the screen is undone.
  if (fullScreen_) writer_.release(out);
  writer_.take(out);
  fullScreen_ = true;
}

void TerminalScreen::showChildScreen(const PcScreen& pc) {
  out_.clear();
  if (!fullScreen_) {
    writer_.take(out_);
    fullScreen_ = true;
  }
  writer_.frame(pc, std::nullopt, out_);
  writer_.lend(pc, out_);
  send(out_);
}

void TerminalScreen::showAgainAfterStop(const PcScreen& pc) {
  if (state_ == TerminalState::childDone && !fullScreen_) showChildScreen(pc);
}

void TerminalScreen::writeAfterChild(std::string_view text, std::uint8_t attribute) {
  if (!lent()) return;
  out_.clear();
  writer_.textRendition(attribute, out_);
  out_ += text;
  send(out_);
}

void TerminalScreen::prepareScreen() {
  modesDue_ = modes_ != InputModes{};
  flushed_ = false;
}

void TerminalScreen::withdrawInputModes() {
  std::string out;
  if (modesSent_.keyboardFlags != 0) out += keyboardPop;
  if (modesSent_.mouseWheel) out += mouseOff;
  if (modesSent_.bracketedPaste) out += pasteOff;
  modesSent_ = InputModes{};
  modesDue_ = false;
  send(out);
}

std::string TerminalScreen::restoreSequence() const {
  if (state_ != TerminalState::ours && !lent()) return {};  // the shell's screen is on show
  std::string out;
  if (modesSent_.mouseWheel) out += mouseOff;
  if (modesSent_.bracketedPaste) out += pasteOff;
  // Popped on the alternate screen, whose stack it is.
  if (modesSent_.keyboardFlags != 0) out += keyboardPop;
  // The scroll region is the terminal's, not the alternate screen's.
  out += formatCapability(caps_.scrollRegion, 0, rows_ - 1);
  out += caps_.attributesOff;
  out += caps_.cursorNormal;
  if (writer_.titleSaved()) out += "\x1b[23;0t";  // the terminal's own window title back
  out += caps_.keypadLocal;
  if (fullScreen_) out += caps_.exitFullScreen;
  return out;
}

void TerminalScreen::armCrashGuard() {
  // Armed where the terminal is in the program's modes or shows its screen.
  if (state_ == TerminalState::ours || lent()) {
    const std::string restore = restoreSequence();
    crashGuard_.arm(fd_, restore, shellModes_);
    deathWatch_.arm(restore, shellModes_);
  } else {
    crashGuard_.disarm();
    deathWatch_.disarm();
  }
}

// ---------------------------------------------------------------- the mirror

void TerminalScreen::show(const PcScreen& pc, std::optional<ScrollHint> hint,
                          std::span<const Position> highlighted) {
  if (!ours()) return;
  out_.clear();
  if (!flushed_) takeWithQuery();
  const bool titleSaved = writer_.titleSaved();
  writer_.frame(pc, hint, out_, highlighted);
  // A title saved or given back changes what a crash must undo: the guard
  // knows before the bytes go out (a pop with nothing pushed does no harm).
  if (writer_.titleSaved() != titleSaved) armCrashGuard();
  send(out_);
  afterFlush();
}

void TerminalScreen::takeWithQuery() {
  enterScreen(out_);
  // On the full-screen screen, with the cursor saved: a terminal that takes
  // the query for something else moves only a cursor that the frame places.
  out_ += query_;
  query_.clear();
  // Armed before the frame that takes the screen goes out: a crash from its
  // first byte on has the screen to leave.
  armCrashGuard();
}

void TerminalScreen::askWithFrame(std::string query) {
  if (ours() && flushed_) {
    send(query);
    writer_.forget();
    return;
  }
  query_ = std::move(query);
}

void TerminalScreen::showNotice(const std::string& text) {
  if (!ours()) return;
  out_.clear();
  if (!flushed_) takeWithQuery();
  writer_.notice(text, out_);
  send(out_);
  afterFlush();
}

void TerminalScreen::invalidate() {
  if (ours()) writer_.forget();
}

void TerminalScreen::resize(int rows, int columns) {
  if (!ours()) return;
  rows_ = rows;
  columns_ = columns;
  writer_.setSize(rows, columns);
  armCrashGuard();  // the whole screen as scroll region has another bottom row
}

void TerminalScreen::ring() {
  if (!ours()) return;
  out_.clear();
  writer_.bell(out_);
  send(out_);
}

void TerminalScreen::setInputModes(InputModes modes) {
  modes_ = modes;
  if (!ours() || modes_ == modesSent_) return;
  modesDue_ = true;
  // Between frames nothing is held back: they can go out now.
  if (flushed_) afterFlush();
}

void TerminalScreen::afterFlush() {
  if (!ours()) return;
  if (!flushed_) {
    // The alternate screen was entered with this frame: a crash from now
    // on has it to leave.
    flushed_ = true;
    if (!modesDue_) armCrashGuard();
  }
  if (!modesDue_) return;
  modesDue_ = false;
  std::string out;
  if (modesSent_.mouseWheel != modes_.mouseWheel) out += modes_.mouseWheel ? mouseOn : mouseOff;
  if (modesSent_.bracketedPaste != modes_.bracketedPaste) out += modes_.bracketedPaste ? pasteOn : pasteOff;
  if (modesSent_.keyboardFlags != modes_.keyboardFlags) {
    if (modesSent_.keyboardFlags != 0) out += keyboardPop;
    if (modes_.keyboardFlags != 0) out += keyboardPush(modes_.keyboardFlags);
  }
  // While they go out a crash undoes the modes before and after the change:
  // turning off or popping what is not on yet is harmless, leaving it on is not.
  modesSent_ = InputModes{.keyboardFlags = modes_.keyboardFlags != 0 ? modes_.keyboardFlags : modesSent_.keyboardFlags,
                          .mouseWheel = modes_.mouseWheel || modesSent_.mouseWheel,
                          .bracketedPaste = modes_.bracketedPaste || modesSent_.bracketedPaste};
  armCrashGuard();
  send(out);
  modesSent_ = modes_;
  armCrashGuard();
}

}  // namespace selfdoc
