// The terminal session: taking the screen, the mirror, lending and restoring.
#include "console/terminal/terminal_screen.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "image/cp437.hpp"

namespace selfdoc {

namespace {

// xterm's mouse reporting: button presses (the wheel among them) in the SGR
// form, which has no limit on the coordinates.
constexpr std::string_view mouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view mouseOff = "\x1b[?1006l\x1b[?1000l";
// The progressive keyboard enhancements: push a set of flags, pop it again.
std::string keyboardPush(unsigned flags) { return "\x1b[>" + std::to_string(flags) + "u"; }
constexpr std::string_view keyboardPop = "\x1b[<u";

}  // namespace

void TerminalScreen::send(const std::string& out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone; nothing more to tell it
    done += static_cast<std::size_t>(n);
  }
}

void TerminalScreen::setModes(const termios& modes) const {
  if (!modesKnown_) return;
  while (::tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes) != 0 && errno == EINTR) {
  }
}

void TerminalScreen::start() {
  if (state_ != State::off) return;
  if (!writer_.usable()) throw std::runtime_error("cannot start the terminal: it cannot place the cursor");
  std::fflush(stdout);
  modesKnown_ = ::tcgetattr(STDOUT_FILENO, &shellModes_) == 0;
  if (!modesKnown_) shellModes_ = termios{};
  programModes_ = shellModes_;
  // Every key arrives as typed, Ctrl+C, Ctrl+S and Ctrl+Q among them, Enter
  // as CR; nothing is echoed; a line feed only moves down.
  programModes_.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | ISIG | IEXTEN));
  programModes_.c_iflag &= static_cast<tcflag_t>(~(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR));
  programModes_.c_oflag &= static_cast<tcflag_t>(~ONLCR);
  programModes_.c_cc[VMIN] = 1;
  programModes_.c_cc[VTIME] = 0;
  setModes(programModes_);
  winsize size{};
  rows_ = defaultRows_ > 0 ? defaultRows_ : PcScreen::rows;
  columns_ = defaultColumns_ > 0 ? defaultColumns_ : PcScreen::columns;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
  writer_.setSize(rows_, columns_);
  state_ = State::running;
  modesDue_ = modes_ != InputModes{};
  flushed_ = false;
  armCrashGuard();
}

void TerminalScreen::show(const PcScreen& pc, std::optional<ScrollHint> hint) {
  if (!running()) return;
  out_.clear();
  if (!flushed_) writer_.take(out_);
  writer_.frame(pc, hint, out_);
  send(out_);
  afterFlush();
}

void TerminalScreen::showNotice(const std::string& text) {
  if (!running()) return;
  out_.clear();
  if (!flushed_) writer_.take(out_);
  writer_.notice(text, out_);
  send(out_);
  afterFlush();
}

void TerminalScreen::invalidate() {
  if (running()) writer_.forget();
}

void TerminalScreen::resize(int rows, int columns) {
  if (!running()) return;
  rows_ = rows;
  columns_ = columns;
  writer_.setSize(rows, columns);
  armCrashGuard();  // the whole screen as scroll region has another bottom row
}

void TerminalScreen::ring() {
  if (!running()) return;
  out_.clear();
  writer_.bell(out_);
  send(out_);
}

void TerminalScreen::setInputModes(InputModes modes) {
  modes_ = modes;
  if (state_ != State::running || modes_ == modesSent_) return;
  modesDue_ = true;
  // Between frames nothing is held back: they can go out now.
  if (flushed_) afterFlush();
}

void TerminalScreen::afterFlush() {
  if (state_ != State::running) return;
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
  if (modesSent_.keyboardFlags != modes_.keyboardFlags) {
    if (modesSent_.keyboardFlags != 0) out += keyboardPop;
    if (modes_.keyboardFlags != 0) out += keyboardPush(modes_.keyboardFlags);
  }
  modesSent_ = modes_;
  send(out);
  armCrashGuard();
}

void TerminalScreen::withdrawInputModes() {
  std::string out;
  if (modesSent_.keyboardFlags != 0) out += keyboardPop;
  if (modesSent_.mouseWheel) out += mouseOff;
  modesSent_ = InputModes{};
  modesDue_ = false;
  send(out);
}

void TerminalScreen::release() {
  if (flushed_) {
    out_.clear();
    writer_.release(out_);
    send(out_);
  }
  flushed_ = false;
}

std::string TerminalScreen::restoreSequence() const {
  if (state_ != State::running) return {};  // the shell's screen is on show
  std::string out;
  if (modesSent_.mouseWheel) out += mouseOff;
  // Popped on the alternate screen, whose stack it is.
  if (modesSent_.keyboardFlags != 0) out += keyboardPop;
  // The scroll region is the terminal's, not the alternate screen's.
  out += formatCapability(caps_.scrollRegion, 0, rows_ - 1);
  out += caps_.attributesOff;
  out += caps_.cursorNormal;
  if (flushed_) out += caps_.exitFullScreen;
  out += caps_.keypadLocal;
  return out;
}

void TerminalScreen::armCrashGuard() {
  if (state_ == State::off || state_ == State::ended || state_ == State::lent) {
    crashGuard_.disarm();
    return;
  }
  crashGuard_.arm(STDOUT_FILENO, restoreSequence(), shellModes_);
}

void TerminalScreen::lend() {
  switch (state_) {
    case State::running:
      withdrawInputModes();
      release();
      setModes(shellModes_);
      state_ = State::lent;
      break;
    case State::lentRaw:
      setModes(shellModes_);
      state_ = State::lent;
      break;
    case State::off:
    case State::lent:
    case State::ended:
      break;
  }
  armCrashGuard();
}

void TerminalScreen::rawInput() {
  if (state_ != State::lent) return;
  setModes(programModes_);
  state_ = State::lentRaw;
  armCrashGuard();
}

void TerminalScreen::takeBack() {
  if (state_ != State::lent && state_ != State::lentRaw) return;
  if (state_ == State::lent) setModes(programModes_);
  state_ = State::running;
  // The shell's screen is there now: the next frame takes the alternate
  // screen, clears it and draws everything.
  modesDue_ = modes_ != InputModes{};
  flushed_ = false;
  armCrashGuard();
}

void TerminalScreen::restore(const PcScreen* keep) {
  const bool wasShown = state_ == State::running && flushed_;
  switch (state_) {
    case State::running:
      withdrawInputModes();
      release();
      setModes(shellModes_);
      break;
    case State::lentRaw:
      setModes(shellModes_);
      break;
    case State::lent:
      break;
    case State::off:
    case State::ended:
      return;
  }
  crashGuard_.disarm();
  // Without an alternate screen the last frame is still there as it is.
  if (keep != nullptr && wasShown && !caps_.exitFullScreen.empty()) send(screenCopy(*keep));
  state_ = State::ended;
  std::fflush(stdout);
}

std::string TerminalScreen::screenCopy(const PcScreen& pc) const {
  const std::string& reset = caps_.attributesOff;
  // Beyond the 80 columns a wider terminal may still show the shell's text.
  // (On an 80-column one the cursor stands on the last cell, which would go.)
  const std::string clearToEnd = columns_ > PcScreen::columns ? caps_.clearToEndOfLine : std::string();
  // A terminal that wraps at once after the last column needs no newline.
  const bool wrapsItself = columns_ <= PcScreen::columns && caps_.autoMargins && !caps_.newlineGlitch;
  std::string out;
  // The status row, which the viewer blanks as it quits, is left for the
  // shell's prompt: it comes on the next line, below the text.
  for (int row = 0; row < PcScreen::rows - 1; ++row) {
    bool first = true;
    TerminalStyle current;
    for (int column = 0; column < PcScreen::columns; ++column) {
      const Cell& cell = pc.cell(row, column);
      const TerminalStyle style = styleForAttribute(cell.attribute, depth_, blinkBit_);
      if (first || style != current) {
        out += reset;
        if (style.bold) out += caps_.bold;
        if (style.blink) out += caps_.blink;
        if (style.underline) out += caps_.underline;
        if (style.reverse) out += caps_.reverse;
        if (style.foreground >= 0) out += formatCapability(caps_.foreground, style.foreground);
        if (style.background >= 0) out += formatCapability(caps_.background, style.background);
        current = style;
        first = false;
      }
      appendUtf8(out, style.invisible ? U' ' : cp437Glyph(cell.character));
    }
    out += reset;
    if (!wrapsItself) out += clearToEnd + "\r\n";
  }
  return out + caps_.clearToEndOfLine;
}

}  // namespace selfdoc
