// The terminal console: lazy mirroring, the one wait for keys, ticks and
// signals, the hand-over to child programs, and restoring the terminal.
#include "console/terminal/terminal_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/host/child_processes.hpp"
#include "console/pc_keyboard.hpp"
#include "console/terminal/terminal_description.hpp"
#include "console/terminal/terminal_write.hpp"
#include "console/terminal/tick_clock.hpp"
#include "text/cp437.hpp"

extern char** environ;

namespace selfdoc {

namespace {

constexpr int hangUpStatus = 128 + SIGHUP;

// Ctrl+Z as the PC gives it: no command, no character of a prompt.
constexpr Key suspendKey{0x1A, 0x2C};

// A key that types a character: no control code, no key without one.
bool printable(Key key) { return key.ascii >= 0x20 && key.ascii != 0x7F; }

// "ó" (U+00F3, code page 437 A2h), which Alt+S gives on a terminal whose
// Alt sets the eighth bit.
constexpr Key eightBitAltS{0xA2, 0x00};

// The progressive keyboard enhancements asked for where the terminal has
// them: keys unambiguous (a lone Esc acts at once), every key as an escape
// code (so that the keypad is told apart, with its Num Lock state), and
// the text a key gives (any keyboard layout).
constexpr unsigned keyboardEnhancements = 1 | 8 | 16;
// How long the terminal's answer is waited for at most.
constexpr std::chrono::milliseconds probeTimeout{100};

// Text for the shell's screen: the code page's characters as UTF-8, with
// BEL and LF as controls and the CR of a CR LF left out.
std::string hostText(std::span<const std::uint8_t> text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t b = text[i];
    if (b == 0x07 || b == 0x0A) {
      out += static_cast<char>(b);
    } else if (b == 0x0D) {
      if (i + 1 < text.size() && text[i + 1] == 0x0A) continue;
      out += '\r';
    } else {
      appendUtf8(out, cp437Glyph(b));
    }
  }
  return out;
}

// While a child program runs, Ctrl+C and Ctrl+\ interrupt the child, not
// the viewer.
class KeyboardSignalsToChild {
 public:
  explicit KeyboardSignalsToChild(SignalWatch& signals) : signals_(signals) {
    signals_.ignoreKeyboardSignals(true);
  }
  ~KeyboardSignalsToChild() { signals_.ignoreKeyboardSignals(false); }
  KeyboardSignalsToChild(const KeyboardSignalsToChild&) = delete;
  KeyboardSignalsToChild& operator=(const KeyboardSignalsToChild&) = delete;

 private:
  SignalWatch& signals_;
};

// How long a child program asked to end with the viewer has to go before
// it is killed: the end request is acted on within a tenth of a second.
constexpr std::chrono::milliseconds childGrace{50};

// Waits until fd is readable or the wake-up pipe is: true for fd.
// timeout -1: no limit.
bool waitReadable(int fd, int wakeFd, int timeout) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeout);
  return ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// The child's end, once it has ended: its status.
std::optional<int> reaped(pid_t child) {
  int status = 0;
  const pid_t got = ::waitpid(child, &status, WNOHANG);
  if (got == child) return status;
  if (got < 0 && errno != EINTR) return 0;  // not ours to wait for any more
  return std::nullopt;
}

// The program ends while a child runs: the child gets the same request,
// a short while to act on it, and is then killed; it is waited for.
void endChild(pid_t child, int signal, int childFd) {
  ::kill(child, signal);
  const auto until = std::chrono::steady_clock::now() + childGrace;
  while (!reaped(child)) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    if (childFd >= 0) {
      pollfd fd{childFd, POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left));
    } else {
      ::usleep(1000);
    }
  }
}

}  // namespace

std::optional<TerminalSize> measureTerminal(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

namespace {

// xterm's strings for 256 colours, for a description that names fewer.
constexpr std::string_view foreground256 = "\x1b[38;5;%p1%dm";
constexpr std::string_view background256 = "\x1b[48;5;%p1%dm";

}  // namespace

// A description of 8 colours (xterm's own default) often stands for a
// terminal of 256 or any colour. Direct colour shows the PC's exact colours;
// where the description's strings cannot set 256 colours, xterm's are used.
// A multiplexer's description (screen*, tmux*) is its own, whatever the
// terminal outside says: $COLORTERM, inherited from that terminal, counts
// there only inside tmux, which turns direct colours into what the terminal
// outside shows. GNU screen drops them, so there it only makes the
// terminal be asked. Both set the TERM "screen"; a GNU screen started in
// tmux inherits $TMUX, so $STY, which only GNU screen sets, decides.
ColourChoice chooseColours(int colours, std::string_view term, std::string_view colorterm, bool inTmux, bool inScreen,
                           bool xterm) {
  ColourChoice choice;
  const bool claimsDirect = colorterm == "truecolor" || colorterm == "24bit";
  const bool multiplexer = term.starts_with("screen") || term.starts_with("tmux");
  const bool tmux = term.starts_with("tmux") || (inTmux && !inScreen);
  if (claimsDirect && (!multiplexer || tmux)) {
    choice.depth = ColourDepth::direct;
    return choice;
  }
  choice.askDirect = claimsDirect;
  if (colours >= 256) {
    choice.depth = ColourDepth::xterm256;
  } else if (xterm) {
    choice.depth = ColourDepth::xterm256;
    choice.xtermStrings = true;
  } else {
    choice.depth = colours >= 16 ? ColourDepth::ansi16 : ColourDepth::ansi8;
  }
  return choice;
}

TerminalConsole::Setup TerminalConsole::probe(TerminalOptions options) {
  const auto description = describeTerminal(STDOUT_FILENO);
  if (!description) throw TerminalUnusable{description.error()};
  Setup setup;
  setup.defaultSize = TerminalSize{description->defaultRows, description->defaultColumns};
  setup.output = description->output;
  setup.size = measureTerminal(STDOUT_FILENO).value_or(TerminalSize{});
  if (setup.size.rows == 0 || setup.size.columns == 0) {
    // A terminal that reports no size has the one its description gives.
    setup.size = TerminalSize{description->defaultRows, description->defaultColumns};
  }
  const ColourEnvironment environment = colourEnvironment();
  const bool mono = options.mono || environment.refused || description->colours < 8;
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string_view(value == nullptr ? "" : value);
  };
  const ColourChoice colours = chooseColours(description->colours, environment.terminalType, variable("COLORTERM"),
                                             !variable("TMUX").empty(), !variable("STY").empty(),
                                             !variable("XTERM_VERSION").empty());
  setup.depth = mono ? ColourDepth::none : colours.depth;
  setup.askDirect = !mono && colours.askDirect;
  if (!mono && colours.xtermStrings) {
    setup.output.foreground = foreground256;
    setup.output.background = background256;
  }
  setup.keys = description->keys;
  const bool small = !fitsTerminal(setup.size.rows, setup.size.columns);
  setup.videoMode = small ? 4 : mono ? 7 : 3;
  return setup;
}

TerminalConsole::TerminalConsole(TerminalOptions options)
    : setup_(probe(options)),
      keepScreen_(options.keepScreen),
      mouseWheel_(options.mouseWheel),
      size_(setup_.size),
      terminal_(setup_.depth, options.iceColours ? BlinkBit::brightBackground : BlinkBit::blink, setup_.output,
              setup_.defaultSize.rows, setup_.defaultSize.columns) {
  files_.setPrintCommands(std::move(options.printers));
  decoder_.describeKeys(setup_.keys);
}

TerminalConsole::~TerminalConsole() { restore(); }

void TerminalConsole::restore() {
  if (terminal_.state() == TerminalState::ended) return;
  if (terminal_.state() != TerminalState::asFound) settleProbe();
  // A screen that does not fit is not copied: the notice is on show.
  const bool keep = keepScreen_ && !noticeShown_ && !tooSmall();
  terminal_.end(keep ? &screen_ : nullptr);
}

int TerminalConsole::getVideoMode() { return setup_.videoMode; }

// Video operations act on PcScreen at once; the terminal sees them at the
// next frame. A request to end is acted on here too: a document's commands
// may keep the viewer painting for a while without a key read.
void TerminalConsole::beforeVideoOperation() {
  if (const int signal = signals_.endRequest(); signal != 0) throw SessionEnd{128 + signal, signal};
  takeScreen();
}

void TerminalConsole::teletype(std::uint8_t character) {
  if (terminal_.lent()) {
    // After a child program: its output stays on show, and this follows it.
    const std::uint8_t one[1] = {character};
    const Position at = screen_.cursor();
    terminal_.writeAfterChild(hostText(one), screen_.cell(at.row, at.column).attribute);
    screen_.teletype(character);
    shownBells_ = screen_.bells();
    return;
  }
  Console::teletype(character);
}

void TerminalConsole::printString(std::span<const std::uint8_t> text) {
  if (terminal_.state() != TerminalState::asFound && terminal_.state() != TerminalState::ended) {
    Console::printString(text);
    return;
  }
  // The screen was never taken (the refusal at start): the message goes to
  // the shell's screen through standard error.
  std::size_t end = 0;
  while (end < text.size() && text[end] != '$') ++end;
  sendToTerminal(STDERR_FILENO, hostText(text.first(end)));
}

void TerminalConsole::takeScreen() {
  if (terminal_.lent()) {
    terminal_.takeBack();
    ++returns_;
    shownAny_ = false;
    if (sizePending_ || noticeShown_) applySize();
    return;
  }
  if (terminal_.state() == TerminalState::asFound) {
    terminal_.start();
    shownAny_ = false;
    sizePending_ = false;
    if (tooSmall()) applySize();
  }
}

void TerminalConsole::askKeyboardProtocol() {
  // The device attributes query follows as a fence: every terminal answers
  // it, and one that knows the protocol answers the first query before it.
  // The answer is not waited for: it is read with the keys.
  // It goes out with the first frame, once the full-screen screen is on:
  // st, for one, takes it for "restore the cursor". Where the description
  // names fewer than 256 colours, the terminal is asked for its count too.
  const bool fewColours = setup_.depth == ColourDepth::ansi8 || setup_.depth == ColourDepth::ansi16;
  // Direct colours claimed under a multiplexer: asked for as "RGB" and "Tc".
  const std::string direct = setup_.askDirect ? "\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\" : "";
  terminal_.askWithFrame(std::string(fewColours ? "\x1bP+q436f\x1b\\" : "") + direct + "\x1b[?u\x1b[c");
  probe_ = Probe::asked;
  probeAskedAt_ = std::chrono::steady_clock::now();
  terminal_.setInputModes(InputModes{0, mouseWheel_, true});
}

void TerminalConsole::noteAnswers() {
  if (probe_ != Probe::asked || !decoder_.answers().deviceAttributes) return;
  probe_ = Probe::answered;
  const bool fewColours = setup_.depth == ColourDepth::ansi8 || setup_.depth == ColourDepth::ansi16;
  if (setup_.askDirect && decoder_.answers().directColour) {
    terminal_.setColours(ColourDepth::direct, std::string(foreground256), std::string(background256));
    shownAny_ = false;
  } else if (fewColours && decoder_.answers().colours.value_or(0) >= 256) {
    terminal_.setColours(ColourDepth::xterm256, std::string(foreground256), std::string(background256));
    shownAny_ = false;
  }
  if (decoder_.answers().keyboardFlags) {
    terminal_.setInputModes(InputModes{keyboardEnhancements, mouseWheel_, true});
  }
}

void TerminalConsole::settleProbe() {
  // Before the terminal goes to someone else, the answer must be in: it
  // would reach a child program or the shell as typed input.
  const auto until = probeAskedAt_ + probeTimeout;
  while (probe_ == Probe::asked && signals_.endRequest() == 0) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    std::uint8_t buffer[512];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) break;  // hung up: nobody to answer
    decoder_.feed(std::span(buffer, static_cast<std::size_t>(n)), decoderNow());
    noteAnswers();
  }
  if (probe_ == Probe::asked) probe_ = Probe::answered;  // no answer in time: none is used
}

void TerminalConsole::startInput() {
  if (terminal_.state() == TerminalState::asFound) takeScreen();
}

void TerminalConsole::markFound(std::span<const std::uint8_t> text) {
  found_.assign(text.begin(), text.end());
  marksChanged_ = true;
}

void TerminalConsole::markCutRows(std::span<const int> rows) {
  if (std::equal(rows.begin(), rows.end(), cutRows_.begin(), cutRows_.end())) return;
  cutRows_.assign(rows.begin(), rows.end());
  marksChanged_ = true;
}

void TerminalConsole::markCells(Position start, int count) {
  std::vector<Position> cells;
  for (int i = 0; i < count && start.column + i < PcScreen::columns; ++i) cells.push_back({start.row, start.column + i});
  if (cells == markedCells_) return;
  markedCells_ = std::move(cells);
  marksChanged_ = true;
}

void TerminalConsole::present() {
  if (!terminal_.ours() || noticeShown_) return;
  if (shownAny_ && !marksChanged_ && screen_.changes() == shownChanges_ && screen_.bells() == shownBells_ &&
      overlayChanges() == shownOverlays_) {
    return;
  }
  if (screen_.bells() != shownBells_) {
    terminal_.ring();
    shownBells_ = screen_.bells();
  }
  if (probe_ == Probe::notAsked) askKeyboardProtocol();
  // The window scrolls the viewer made are no scrolls of the picture an
  // overlay comes or goes over. The marks of a find are on the screen, not
  // on a page shown over it.
  std::optional<ScrollHint> hint = screen_.takeScrollHint();
  if (overlay() || overlayChanges() != shownOverlays_) hint.reset();
  std::vector<Position> marks = overlay() ? std::vector<Position>{} : foundOnScreen(screen_, found_);
  if (!overlay()) marks.insert(marks.end(), markedCells_.begin(), markedCells_.end());
  if (overlay() || cutRows_.empty()) {
    terminal_.show(overlay() ? *overlay() : screen_, hint, marks);
  } else {
    // The rows cut at the edge end in a reversed ">" on a copy of the screen.
    PcScreen shown = screen_;
    for (const int row : cutRows_) {
      const Cell& last = screen_.cell(row, PcScreen::columns - 1);
      shown.storeWord(static_cast<std::uint16_t>((row * PcScreen::columns + PcScreen::columns - 1) * 2),
                      static_cast<std::uint16_t>('>' | last.attribute << 8));
      marks.push_back(Position{row, PcScreen::columns - 1});
    }
    terminal_.show(shown, hint, marks);
  }
  marksChanged_ = false;
  shownChanges_ = screen_.changes();
  shownOverlays_ = overlayChanges();
  shownAny_ = true;
}

void TerminalConsole::applySize() {
  sizePending_ = false;
  if (!terminal_.ours()) {
    sizePending_ = true;
    return;
  }
  terminal_.resize(size_.rows, size_.columns);
  if (tooSmall()) {
    if (probe_ == Probe::notAsked) askKeyboardProtocol();
    terminal_.showNotice("selfdoc needs 80x24; the terminal is " + std::to_string(size_.columns) +
                       "x" + std::to_string(size_.rows));
    noticeShown_ = true;
    return;
  }
  if (noticeShown_) ++returns_;
  noticeShown_ = false;
  terminal_.invalidate();
  shownAny_ = false;
}

void TerminalConsole::measureSize() {
  if (const auto size = measureTerminal(STDOUT_FILENO); size && size->rows > 0 && size->columns > 0) {
    size_ = *size;
  }
}

void TerminalConsole::checkSignals() {
  if (const int signal = signals_.endRequest(); signal != 0) throw SessionEnd{128 + signal, signal};
  if (signals_.takeStopRequest()) suspend();
  if (signals_.takeContinued()) retake();
  if (signals_.takeResize()) {
    measureSize();
    applySize();
  }
}

std::optional<Key> TerminalConsole::nextKey(bool take) {
  while (const auto key = decoder_.peekKey()) {
    if (decoder_.nextKeyPasted() && !(pastedTextTyped() && printable(*key))) {
      // Pasted text is never a command: dropped, but where a prompt field
      // takes its characters.
      decoder_.takeKey();
      continue;
    }
    if (*key == suspendKey) {
      decoder_.takeKey();
      suspend();
      continue;
    }
    if (!screenInView()) {
      // Behind the notice no key acts: the reader cannot see what it would do.
      decoder_.takeKey();
      continue;
    }
    if (take) {
      decoder_.takeKey();
      // The next key: the marks of a find go.
      if (!found_.empty() || !markedCells_.empty()) {
        found_.clear();
        markedCells_.clear();
        marksChanged_ = true;
      }
    }
    if (*key == eightBitAltS && !pastedTextTyped()) {
      // xterm and mlterm send Alt with a letter as the letter's code with
      // its eighth bit set, which comes as the character of that code: Alt+S
      // as "ó". Where a command key is read it is Alt+S, which starts the
      // auto-scroll; a prompt takes it as the character.
      return altKeyFor('s').value_or(*key);
    }
    return key;
  }
  return std::nullopt;
}

void TerminalConsole::suspend() {
  if (terminal_.state() == TerminalState::ours || terminal_.state() == TerminalState::childDone) settleProbe();
  if (!terminal_.suspend()) {
    signals_.stopProcessGroup();
    return;
  }
  std::fflush(stdout);
  signals_.stopProcessGroup();
  // Continued (or never stopped: no job control could have resumed us).
  measureSize();
  terminal_.resume();
  afterResume();
}

void TerminalConsole::retake() {
  if (!terminal_.ours()) return;
  terminal_.suspend();
  terminal_.resume();
  measureSize();
  afterResume();
}

void TerminalConsole::afterResume() {
  // Whatever was on the screen went unseen while the program was stopped.
  ++returns_;
  if (terminal_.lent()) {
    // After a child program the PC's screen as it lent it, until the viewer draws.
    terminal_.showAgainAfterStop(screen_);
    sizePending_ = true;
    return;
  }
  shownAny_ = false;
  applySize();
}

KeyDecoder::Time TerminalConsole::decoderNow() const {
  return std::chrono::duration_cast<KeyDecoder::Time>(std::chrono::steady_clock::now() - epoch_);
}

void TerminalConsole::readInput() {
  std::uint8_t buffer[512];
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.feed(std::span(buffer, static_cast<std::size_t>(n)), decoderNow());
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of input or an I/O error: the terminal has hung up.
  throw SessionEnd{hangUpStatus};
}

void TerminalConsole::wait(std::optional<Deadline> until) {
  checkSignals();
  int timeout = -1;
  const auto now = std::chrono::steady_clock::now();
  std::optional<Deadline> due = until;
  if (const auto settle = decoder_.deadline()) {
    const Deadline settleAt = epoch_ + *settle;
    if (!due || settleAt < *due) due = settleAt;
  }
  // A feed without a descriptor (a file that may grow) is looked at once a tick.
  InputFeed* feed = inputFeed() != nullptr && inputFeed()->open() ? inputFeed() : nullptr;
  const std::optional<int> feedFd = feed != nullptr ? feed->descriptor() : std::nullopt;
  if (feed != nullptr && !feedFd) {
    const Deadline tick = now + untilNextTick(localTimeOfDay());
    if (!due || tick < *due) due = tick;
  }
  if (due) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
    timeout = left > 0 ? static_cast<int>(left) : 0;
  }
  pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}, {feedFd.value_or(-1), POLLIN, 0}};
  const int ready = ::poll(fds, feedFd ? 3 : 2, timeout);
  if (ready < 0 && errno != EINTR) throw SessionEnd{hangUpStatus};
  if (ready > 0 && (fds[1].revents & POLLIN) != 0) signals_.drain();
  checkSignals();
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    readInput();
    noteAnswers();
  }
  // The keys first; the input after them, one piece a wait.
  if (feed != nullptr && (!feedFd || (ready > 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0))) {
    feedInput();
  }
  decoder_.elapse(decoderNow());
}

std::optional<Key> TerminalConsole::waitForKeyOrInput() {
  startInput();
  if (!decoder_.hasKey()) wait(std::chrono::steady_clock::now());
  while (true) {
    if (const auto key = nextKey(true)) return *key;
    // Input is reported at once, but no sooner than a little while after
    // the last report, so that a flood of it is shown a screen at a time
    // and never keeps the keys waiting.
    if (inputNoted()) {
      const Deadline reportAt = lastInputReport_ + std::chrono::milliseconds(inputReportMilliseconds);
      if (std::chrono::steady_clock::now() >= reportAt) {
        takeInputNote();
        lastInputReport_ = std::chrono::steady_clock::now();
        return std::nullopt;
      }
      present();
      wait(reportAt);
      continue;
    }
    present();
    wait(std::nullopt);
  }
}

Key TerminalConsole::waitForKey() {
  startInput();
  if (!decoder_.hasKey()) wait(std::chrono::steady_clock::now());  // what was typed ahead
  while (true) {
    if (const auto key = nextKey(true)) return *key;
    present();
    wait(std::nullopt);
  }
}

void TerminalConsole::emptyKeyboardBuffer() {
  startInput();
  // Everything the terminal has sent until now was typed before the screen
  // was on show; the screen goes out right after, so that any key read from
  // here on was pressed with it in view.
  bool dropped = true;
  while (dropped) {
    wait(std::chrono::steady_clock::now());
    dropped = false;
    while (nextKey(true)) dropped = true;
  }
  present();
}

bool TerminalConsole::workInterrupted() {
  if (!terminal_.ours()) return false;
  wait(std::chrono::steady_clock::now());
  const auto key = nextKey(false);
  if (!key) return false;
  if (key->scan == scan::escape) decoder_.takeKey();
  return true;
}

void TerminalConsole::checkEndRequest() {
  if (const int signal = signals_.endRequest(); signal != 0) throw SessionEnd{128 + signal, signal};
}

std::optional<Key> TerminalConsole::lookForKey() {
  startInput();
  wait(std::chrono::steady_clock::now());
  return nextKey(false);
}

std::optional<Key> TerminalConsole::sleepForKey() {
  // The screen is shown before the sleep: the viewer waits on it.
  present();
  wait(std::chrono::steady_clock::now() + untilNextTick(localTimeOfDay()));
  return nextKey(false);
}

std::uint32_t TerminalConsole::lookAtTicks() {
  checkSignals();
  return ticksAt(localTimeOfDay());
}

void TerminalConsole::sleepForTick() {
  present();
  wait(std::chrono::steady_clock::now() + untilNextTick(localTimeOfDay()));
}

ProgramResult TerminalConsole::runChild(std::vector<char*>& argv, int report[2]) {
  const pid_t child = ::fork();
  if (child == 0) {
    SignalWatch::resetForChild();
    ::execvp(argv[0], argv.data());
    const int error = errno;
    if (::write(report[1], &error, sizeof error) < 0) {
    }
    ::_exit(127);
  }
  ::close(report[1]);
  rememberChild(child, false);
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    return ProgramResult{false, 0, std::strerror(error)};
  }
  // The child as a descriptor that turns readable when it ends, so that the
  // wait below is one poll on it and on the signals.
  const int childFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  // Throws SessionEnd, the child ended first, when a signal asked to end.
  const auto checkEnd = [&] {
    signals_.drain();
    if (const int signal = signals_.endRequest(); signal != 0) {
      ::close(report[0]);
      endChild(child, signal, childFd);
      forgetChild(child);
      if (childFd >= 0) ::close(childFd);
      throw SessionEnd{128 + signal, signal};
    }
  };
  // The report pipe closes when exec succeeds; the error comes through it
  // when exec fails.
  int execError = 0;
  ssize_t got = -1;
  while (true) {
    checkEnd();
    if (!waitReadable(report[0], signals_.wakeFd(), -1)) continue;
    got = ::read(report[0], &execError, sizeof execError);
    if (got >= 0 || errno != EINTR) break;
  }
  ::close(report[0]);
  std::optional<int> status;
  while (!(status = reaped(child))) {
    checkEnd();
    // Without a descriptor for the child, its end is looked for every little while.
    waitReadable(childFd, signals_.wakeFd(), childFd >= 0 ? -1 : 20);
  }
  forgetChild(child);
  if (childFd >= 0) ::close(childFd);
  if (got == static_cast<ssize_t>(sizeof execError)) {
    return ProgramResult{false, 0, std::string(argv[0]) + ": " + std::strerror(execError)};
  }
  return ProgramResult{true, WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status), {}};
}

ProgramResult TerminalConsole::execProgram(const std::string& program,
                                           const std::vector<std::string>& arguments) {
  if (terminal_.state() == TerminalState::ended) return ProgramResult{false, 0, "the terminal is no longer ours"};
  // The screen is taken first so that there is one to lend and take back;
  // after an earlier program it is still lent.
  if (!terminal_.lent()) takeScreen();
  settleProbe();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return ProgramResult{false, 0, std::strerror(errno)};
  const TerminalHandOver handOver(terminal_, screen_);
  std::fflush(stdout);
  std::fflush(stderr);
  const KeyboardSignalsToChild keyboard(signals_);
  return runChild(argv, report);
}

std::vector<std::string> TerminalConsole::environment() const {
  std::vector<std::string> variables;
  for (char** v = environ; v != nullptr && *v != nullptr; ++v) variables.emplace_back(*v);
  return variables;
}

int TerminalConsole::exitProcess(int code) {
  restore();
  return code;
}

int TerminalConsole::terminateProgram() {
  restore();
  if (setup_.videoMode != 4) return 0;
  // A refusal reported as success would mislead scripts: status 1.
  const std::string line = "selfdoc: the terminal is " + std::to_string(setup_.size.columns) + "x" +
                           std::to_string(setup_.size.rows) + "; selfdoc needs 80x24\n";
  sendToTerminal(STDERR_FILENO, line);
  return 1;
}

}  // namespace selfdoc
