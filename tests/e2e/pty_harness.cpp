// The pseudo-terminal harness: openpty, the program on the slave side,
// libvterm on the master side.
#include "e2e/pty_harness.hpp"

#include "text/cp437.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace selfdoc::e2e {

namespace {

// In the stand-in shell: the job's process group, for its SIGTERM handler.
volatile pid_t jobGroup = 0;

// Takes the colour by value because libvterm converts it in place. Palette and default colours
// come out as RGB too, packed as 0xRRGGBB: red 0x12, green 0x34 and blue 0x56 give 0x123456.
std::uint32_t rgbOf(const VTermScreen* screen, VTermColor colour) {
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return static_cast<std::uint32_t>(colour.rgb.red) << 16 |
         static_cast<std::uint32_t>(colour.rgb.green) << 8 | colour.rgb.blue;
}

}  // namespace

// Sets up the emulator first, then the terminal and pipes, then forks. The program's output stays
// in the kernel until one of the waiting methods reads it, so a test sees nothing new on the
// screen without a wait, settle or drain.
PtySession::PtySession(const std::string& program, const std::vector<std::string>& arguments,
                       PtyOptions options)
    : rows_(options.rows), columns_(options.columns), keyboardProtocol_(options.keyboardProtocol), colourCount_(options.colourCount), directColour_(options.directColour) {
  terminal_ = vterm_new(rows_, columns_);
  vterm_set_utf8(terminal_, 1);
  // Key codes and replies the emulator produces come back through onOutput, which writes them to
  // the program's terminal.
  vterm_output_set_callback(terminal_, &PtySession::onOutput, this);
  screen_ = vterm_obtain_screen(terminal_);
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm keeps the pointers to callbacks_ and to this object, so the callbacks are a member
  // and the session must stay at its address.
  callbacks_.settermprop = &PtySession::onSetTermProp;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_reset(screen_, 1);
  // The shell's earlier screen goes straight into the emulator and so stays out of output_, which
  // holds what was read from the terminal.
  vterm_input_write(terminal_, options.shellScreen.data(), options.shellScreen.size());

  // The size is given when the terminal is created, so the program finds it right at its first
  // query.
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  int slave = -1;
  if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  ::tcgetattr(slave, &modesBefore_);
  // Standard error gets a pipe of its own, so messages land in errorText_ and do not disturb the
  // screen.
  int errorPipe[2];
  if (::pipe(errorPipe) != 0) throw std::runtime_error("pipe failed");
  int pidPipe[2];
  if (::pipe(pidPipe) != 0) throw std::runtime_error("pipe failed");

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  child_ = ::fork();
  // login_tty starts a new session with the slave as its controlling terminal and puts it on all
  // three standard streams, which is why standard error is redirected after it. The environment is
  // then cleared of what the tester's own terminal may have set.
  if (child_ == 0) {
    ::close(master_);
    ::close(errorPipe[0]);
    ::login_tty(slave);
    ::dup2(errorPipe[1], STDERR_FILENO);
    ::close(errorPipe[1]);
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    ::unsetenv("NO_COLOR");
    ::unsetenv("COLORTERM");
    ::unsetenv("XTERM_VERSION");
    ::unsetenv("LC_ALL");
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    // Applied after the defaults, so a test can override them. "TERM=dumb" sets the variable;
    // "TERM" and "TERM=" both remove it, since an empty value counts as none.
    for (const std::string& variable : options.environment) {
      const auto equals = variable.find('=');
      const std::string name = variable.substr(0, equals);
      const std::string value = equals == std::string::npos ? "" : variable.substr(equals + 1);
      if (value.empty()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    ::close(pidPipe[0]);
    // Ignored signals and the signal mask survive exec. Without this reset the program would
    // inherit whatever the test runner had ignored or blocked; the ignores a test asks for are put
    // in afterwards for the same reason.
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    for (int signal : options.ignoredSignals) ::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.jobControl) {
      // The stand-in shell: the program in a process group of its own, in
      // the foreground, waited for; its status passed on as the shell's.
      const pid_t job = ::fork();
      // The job and the shell both call setpgid, so the group exists whichever of them runs first.
      // SIGTTOU is ignored around tcsetpgrp because a process in a background group would be
      // stopped by that call; the default is restored before exec, which would keep the ignore.
      if (job == 0) {
        ::close(pidPipe[1]);
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
        ::execv(pointers[0], pointers.data());
        ::_exit(126);
      }
      ::setpgid(job, job);
      // Set before the handler is installed, since the handler negates it to address the whole
      // group.
      jobGroup = job;
      // SIGTERM from the harness ends the job's whole process group. The job
      // is waited for without being reaped first, so that its number, and
      // with it the group's, cannot have gone to another process when the
      // signal comes; SIGTERM is blocked before the reaping.
      struct sigaction endJob {};
      endJob.sa_handler = [](int) { ::kill(-jobGroup, SIGKILL); };
      ::sigaction(SIGTERM, &endJob, nullptr);
      // Sent once the group and the handler are in place, so a SIGTERM from the harness that
      // follows the constructor finds both ready.
      if (::write(pidPipe[1], &job, sizeof job) < 0) ::_exit(125);
      ::close(pidPipe[1]);
      siginfo_t ended{};
      // WNOWAIT leaves the ended job unreaped. The SIGTERM handler may interrupt the wait, which
      // then goes round again until the killed job is seen.
      while (::waitid(P_PID, static_cast<id_t>(job), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
      }
      sigset_t term;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      ::sigprocmask(SIG_BLOCK, &term, nullptr);
      // Passed on the way a shell does: exit status 3 stays 3, and a job killed by signal 15 gives
      // 128 + 15 = 143.
      int status = 0;
      while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
      }
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::close(pidPipe[1]);
    ::execv(pointers[0], pointers.data());
    ::_exit(126);
  }
  ::close(slave);
  ::close(errorPipe[1]);
  ::close(pidPipe[1]);
  program_ = child_;
  // Blocks until the shell has sent the number. The harness closed its own write end above, so a
  // shell that dies early gives end of file here instead of a hang, and program_ then stays the
  // child itself.
  if (options.jobControl) {
    pid_t job = -1;
    ssize_t got;
    do {
      got = ::read(pidPipe[0], &job, sizeof job);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof job)) program_ = job;
  }
  ::close(pidPipe[0]);
  errorPipe_ = errorPipe[0];
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(errorPipe_, F_SETFL, ::fcntl(errorPipe_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  // Only what the harness started is ended: the child it has not reaped yet
  // (so its number is still its own) and the process group it leads; with
  // jobControl the stand-in shell ends the job's group, which it owns.
  if (child_ > 0 && !status_) {
    if (program_ != child_) {
      ::kill(child_, SIGTERM);
    } else {
      // Before its setsid the child leads no group yet.
      if (::kill(-child_, SIGKILL) != 0) ::kill(child_, SIGKILL);
    }
    // Reaping here leaves no zombie behind for the rest of the test run.
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) ::close(master_);
  if (errorPipe_ >= 0) ::close(errorPipe_);
  vterm_free(terminal_);
}

int PtySession::onSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<PtySession*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
  // Besides answering alternateScreen(), this flag chooses which of the two keyboard stacks is in
  // use.
  if (prop == VTERM_PROP_ALTSCREEN) self->alternateScreen_ = value->boolean != 0;
  if (prop == VTERM_PROP_MOUSE) self->mouseReporting_ = value->number != VTERM_PROP_MOUSE_NONE;
  if (prop == VTERM_PROP_TITLE && value->string != nullptr) self->title_ = value->string;
  return 1;
}

// Title saves minus title restores in the raw output: two saves and one restore give 1, and 0
// means they balance. Searching the whole of output_ finds a sequence that arrived split over two
// reads.
int PtySession::titleStackDepth() const {
  const auto count = [&](std::string_view what) {
    int n = 0;
    for (auto at = output_.find(what); at != std::string::npos; at = output_.find(what, at + 1)) ++n;
    return n;
  };
  return count("\x1b[22;0t") - count("\x1b[23;0t");
}

void PtySession::onOutput(const char* bytes, std::size_t length, void* user) {
  // What the emulator answers or sends for a key goes to the program.
  auto* self = static_cast<PtySession*>(user);
  // A write may take part of the bytes, so the loop goes on from where it stopped. The master is
  // non-blocking: EAGAIN means the queue is full for now and the write is tried again.
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(self->master_, bytes + done, length - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The bytes go out as they are, with no key encoding, so "\x1b[B" arrives as those three bytes
// whatever mode the program has set. Use press() for a key that should follow the terminal's
// modes.
void PtySession::send(std::string_view bytes) { onOutput(bytes.data(), bytes.size(), this); }

// The emulator encodes the key by the modes the program has switched on, as far as its output has
// been read, and sends the result through onOutput.
void PtySession::press(VTermKey key, VTermModifier modifier) {
  vterm_keyboard_key(terminal_, key, modifier);
}

// The emulator writes the paste brackets only while the program has bracketed paste on; otherwise
// the text goes out bare. The program's request must therefore have been read before this is
// called.
void PtySession::paste(std::string_view text) {
  vterm_keyboard_start_paste(terminal_);
  send(text);
  vterm_keyboard_end_paste(terminal_);
}

void PtySession::signal(int number) { ::kill(program_, number); }

void PtySession::wheel(bool up, int row, int column) {
  // libvterm would report it even then; a terminal keeps the wheel to itself.
  if (!mouseReporting_) return;
  // The move comes first because a button event is reported at the last known position. Buttons 4
  // and 5 are the wheel's up and down.
  vterm_mouse_move(terminal_, row, column, VTERM_MOD_NONE);
  vterm_mouse_button(terminal_, up ? 4 : 5, true, VTERM_MOD_NONE);
}

// Asks the kernel through /proc, as the harness gets no notice of a stop. A process that is gone
// reads as not stopped.
bool PtySession::stopped() const {
  const std::string path = "/proc/" + std::to_string(program_) + "/stat";
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  char buffer[512] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  // "pid (name) state ...": the state follows the last parenthesis.
  const std::string stat(buffer, n);
  // The name may itself hold parentheses and spaces: in "12 (a) b) T 1" the last one is followed
  // by a space and then the state, hence the offset of 2.
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

// The main and the alternate screen each have a stack of their own. The top entry is in force, and
// an empty stack means no flags.
unsigned PtySession::keyboardFlags() const {
  const auto& stack = keyboardStacks_[alternateScreen_ ? 1 : 0];
  return stack.empty() ? 0 : stack.back();
}

// Reads the leading digits and stops at anything else: "5;1" gives 5. With no digits the value is
// 0 and given stays false, which lets a pop tell "no number" from an explicit 0.
void PtySession::keyboardSequence(char leader, std::string_view parameters) {
  auto& stack = keyboardStacks_[alternateScreen_ ? 1 : 0];
  unsigned value = 0;
  bool given = false;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    given = true;
  }
  switch (leader) {
    case '?': {  // query: the flags in force
      ++keyboardQueries_;
      const std::string answer = "\x1b[?" + std::to_string(keyboardFlags()) + "u";
      send(answer);
      break;
    }
    case '>':  // push
      stack.push_back(value);
      break;
    case '<':  // pop, one entry unless told
      // "<u" pops one entry and "<3u" up to three; popping more than there are ends with an empty
      // stack.
      for (unsigned n = given ? value : 1; n > 0 && !stack.empty(); --n) stack.pop_back();
      break;
    case '=':  // set the flags in force
      if (stack.empty()) stack.push_back(0);
      stack.back() = value;
      break;
    default:
      break;
  }
}

void PtySession::feedTerminal(std::string_view bytes) {
  // The capability query's answer goes ahead of what the emulator answers
  // for the rest of the same write.
  if (colourCount_ > 0 && bytes.find("\x1bP+q436f\x1b\\") != std::string_view::npos) {
    // The count is sent as the hex codes of its decimal digits: 256 becomes "323536".
    std::string count = std::to_string(colourCount_);
    std::string answer = "\x1bP1+r436f=";
    for (char c : count) {
      static constexpr char hex[] = "0123456789abcdef";
      answer += hex[static_cast<unsigned char>(c) >> 4];
      answer += hex[static_cast<unsigned char>(c) & 0x0F];
    }
    answer += "\x1b\\";
    onOutput(answer.data(), answer.size(), this);
  }
  if (directColour_ && bytes.find("\x1bP+q524742\x1b\\") != std::string_view::npos) {
    const std::string_view answer = "\x1bP1+r524742\x1b\\";
    onOutput(answer.data(), answer.size(), this);
  }
  if (!keyboardProtocol_) {
    vterm_input_write(terminal_, bytes.data(), bytes.size());
    return;
  }
  // A sequence may be cut in two by a read, so its start waits in held_ for the next call. The
  // emulator is fed all other bytes in their order, while the keyboard protocol's sequences are
  // taken out and handled here.
  held_.append(bytes);
  const auto isParameter = [](char c) { return (c >= '0' && c <= '9') || c == ';'; };
  std::size_t fed = 0;
  std::size_t at = 0;
  std::size_t keep = held_.size();  // where an unfinished sequence starts
  while ((at = held_.find('\x1b', at)) != std::string::npos) {
    std::size_t i = at + 1;
    if (i >= held_.size()) {
      keep = at;
      break;
    }
    if (held_[i] != '[') {
      // Goes on at i, not after it, because this byte may itself be the escape that starts the
      // next sequence. The skipped bytes remain in held_ and are fed with the rest.
      at = i;
      continue;
    }
    ++i;
    if (i >= held_.size()) {
      keep = at;
      break;
    }
    const char leader = held_[i];
    if (leader != '?' && leader != '>' && leader != '<' && leader != '=') {
      at = i;
      continue;
    }
    ++i;
    const std::size_t start = i;
    while (i < held_.size() && isParameter(held_[i])) ++i;
    if (i >= held_.size()) {
      keep = at;
      break;
    }
    if (held_[i] != 'u') {
      at = i;
      continue;
    }
    // One of the protocol's: what came before it is shown first.
    vterm_input_write(terminal_, held_.data() + fed, at - fed);
    // The view points into held_, which must not change until the erase at the end.
    keyboardSequence(leader, std::string_view(held_).substr(start, i - start));
    fed = i + 1;
    at = fed;
  }
  if (keep < fed) keep = fed;
  // With "ab\x1b[>1" held, keep is 2: "ab" is shown and "\x1b[>1" stays. When "u" arrives, the
  // sequence is complete and pushes 1.
  vterm_input_write(terminal_, held_.data() + fed, keep - fed);
  held_.erase(0, keep);
}

// The emulator is resized before the kernel is told, so what the program redraws on SIGWINCH meets
// a screen of the new size.
void PtySession::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(terminal_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the program
}

// One round of reading, at most one buffer from each source. True means bytes came in; a timeout
// or a stream with nothing left gives false, which is what ends the loops in drain, settle and
// waitForExit.
bool PtySession::pump(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {errorPipe_, POLLIN, 0}};
  const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
  if (ready <= 0) return false;
  bool got = false;
  char buffer[8192];
  // Any event counts, not just POLLIN, so that output left behind by an ended program is still
  // read on a hang-up.
  if (fds[0].revents != 0) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      feedTerminal(std::string_view(buffer, static_cast<std::size_t>(n)));
      got = true;
    }
  }
  if (fds[1].revents != 0) {
    const ssize_t n = ::read(errorPipe_, buffer, sizeof buffer);
    if (n > 0) {
      errorText_.append(buffer, static_cast<std::size_t>(n));
      got = true;
    }
  }
  return got;
}

bool PtySession::waitUntil(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so one that already holds succeeds even with no time
  // left.
  while (!condition()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    // Waits in slices of at most 50 ms, so a condition that brings no output, such as a file
    // appearing, is still looked at again soon.
    pump(std::min(left, 50ms));
  }
  return true;
}

bool PtySession::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  // Rows are joined with newlines, so a text that wraps from one row to the next is not found.
  return waitUntil([&] { return screenText().find(text) != std::string::npos; }, timeout);
}

bool PtySession::waitForRow(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return rowText(row).find(text) != std::string::npos; }, timeout);
}

void PtySession::drain() {
  while (pump(0ms)) {
  }
}

// Returns once nothing has come for the quiet time, or when the timeout has passed; it does not
// tell which.
void PtySession::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (!pump(quiet)) return;
  }
}

// Waits for the last process to let go of the terminal, which may be later than the program's own
// exit if a child of it still holds the slave side. Output met on the way is kept and shown as
// pump does.
bool PtySession::waitForHangUp(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[8192];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      feedTerminal(std::string_view(buffer, static_cast<std::size_t>(n)));
      continue;
    }
    // With no process left on the terminal's side, the master reads EIO.
    if (n == 0 || errno == EIO) return true;
  }
}

// Keeps reading while it waits, because a program blocked on a full terminal could not exit. The
// result stays in status_: later calls return it at once, and the destructor knows the child is
// reaped. No value means the time ran out.
std::optional<int> PtySession::waitForExit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) == child_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      // With jobControl this is the shell's own end, so a job killed by a signal shows up in the
      // status, as 143 for instance, and leaves 0 here.
      endSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    pump(20ms);
  }
  // Whatever is still in the pipes.
  while (pump(0ms)) {
  }
  return status_;
}

// The text is UTF-8, so a byte position in it is not a column once a character outside ASCII comes
// before it.
std::string PtySession::rowText(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) appendUtf8(text, cell(row, column).character);
  return text;
}

std::string PtySession::trimmedRow(int row) const {
  std::string text = rowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string PtySession::screenText() const {
  std::string text;
  for (int row = 0; row < rows_; ++row) text += rowText(row) + "\n";
  return text;
}

ScreenCell PtySession::cell(int row, int column) const {
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &raw);
  ScreenCell cell;
  // A cell never written holds 0 and reads as a space. Combining marks after the first code point
  // are left out.
  cell.character = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
  cell.defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&raw.fg);
  cell.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&raw.bg);
  // The index is set for palette colours alone; for others it keeps ScreenCell's initial value,
  // while the RGB fields below are filled in either way.
  if (VTERM_COLOR_IS_INDEXED(&raw.fg)) cell.foregroundIndex = raw.fg.indexed.idx;
  if (VTERM_COLOR_IS_INDEXED(&raw.bg)) cell.backgroundIndex = raw.bg.indexed.idx;
  cell.foreground = rgbOf(screen_, raw.fg);
  cell.background = rgbOf(screen_, raw.bg);
  cell.bold = raw.attrs.bold != 0;
  cell.underline = raw.attrs.underline != 0;
  cell.blink = raw.attrs.blink != 0;
  cell.reverse = raw.attrs.reverse != 0;
  return cell;
}

// Zero-based, and as of the output read so far.
VTermPos PtySession::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position;
}

std::uint32_t PtySession::paletteRgb(int index) const {
  VTermColor colour{};
  vterm_state_get_palette_color(vterm_obtain_state(terminal_), index, &colour);
  return rgbOf(screen_, colour);
}

std::size_t PtySession::unreadInput() const {
  // The slave side's input queue: opened again by name, since the harness
  // keeps only the master.
  const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  // O_NOCTTY keeps the terminal from becoming the harness's own. A failure here or in the query
  // gives 0, the same as an empty queue.
  if (slave < 0) return 0;
  int pending = 0;
  if (::ioctl(slave, FIONREAD, &pending) != 0) pending = 0;
  ::close(slave);
  return static_cast<std::size_t>(pending);
}

termios PtySession::modesNow() const {
  // On Linux the master reports the slave's modes, so this works even after the program has closed
  // its side.
  termios modes{};
  ::tcgetattr(master_, &modes);
  return modes;
}

TempFile::TempFile(const std::vector<std::uint8_t>& bytes, std::string_view suffix) {
  std::string pattern = "/tmp/selfdoc-e2e-XXXXXX" + std::string(suffix);
  // mkstemps fills in the X's in place, so pattern becomes the real name; the suffix length tells
  // it where the X's end.
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw std::runtime_error("mkstemps failed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  path_ = pattern;
}

TempFile::~TempFile() { ::unlink(path_.c_str()); }

}  // namespace selfdoc::e2e
