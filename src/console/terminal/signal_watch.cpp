// Signal handlers that only record, and the self-pipe that wakes the wait.
#include "console/terminal/signal_watch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>

#include "console/host/end_request.hpp"

namespace selfdoc {

namespace {

// A signal handler can reach nothing else: these are the only process-wide
// state of the console, and exist once because the handlers do.
std::atomic<bool> resized{false};
std::atomic<bool> stopAsked{false};
std::atomic<bool> continued{false};
std::atomic<int> wakeWriteFd{-1};
// A child program runs: the keyboard's interrupt is the child's.
std::atomic<bool> keyboardToChild{false};

// The signals whose default action ends the program at once and that a
// program can go on after: each is a request to end, acted on where the
// program waits. (The faults, SIGQUIT, SIGTRAP and SIGSYS are the crash
// guard's; SIGKILL and SIGSTOP cannot be caught.)
constexpr std::array fixedEndSignals = {SIGTERM, SIGHUP,  SIGINT,   SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM,
                                        SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR, SIGSTKFLT, SIGIO};
// Those that are not requests to end.
constexpr std::array sessionSignals = {SIGWINCH, SIGTSTP, SIGCONT};

// Every signal watched, its disposition before, and whether it is watched.
std::array<struct sigaction, NSIG> previous{};
std::array<bool, NSIG> watched{};
struct sigaction previousQuit{};  // while a child runs
struct sigaction previousStop{};
bool installed = false;

bool isEndSignal(int signal) {
  for (int s : fixedEndSignals) {
    if (s == signal) return true;
  }
  return signal >= SIGRTMIN && signal <= SIGRTMAX;
}

// Sent by another process (kill, sigqueue), not raised by the kernel for
// something this process did.
bool sentFromOutside(const siginfo_t* info) {
  return info != nullptr && info->si_code <= 0 && info->si_pid != ::getpid();
}

void onSignal(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  if (signal == SIGPIPE && !sentFromOutside(info)) {
    // A write to a pipe whose reader is gone: the write reports EPIPE to
    // whoever wrote, and the program goes on.
    errno = savedErrno;
    return;
  }
  if ((signal == SIGINT || signal == SIGQUIT) && keyboardToChild && !sentFromOutside(info)) {
    // Ctrl+C or Ctrl+\ typed while a child program runs: it reaches the
    // child, which is in the foreground with the program.
    errno = savedErrno;
    return;
  }
  if (signal == SIGWINCH) {
    resized = true;
  } else if (signal == SIGTSTP) {
    stopAsked = true;
  } else if (signal == SIGCONT) {
    continued = true;
  } else {
    requestEnd(signal);
  }
  const char byte = 1;
  const int fd = wakeWriteFd.load();
  // A full pipe already holds a wake-up; nothing is lost when this fails.
  if (fd >= 0 && ::write(fd, &byte, 1) < 0) {
  }
  errno = savedErrno;
}

struct sigaction watchingAction() {
  struct sigaction action {};
  action.sa_sigaction = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  return action;
}

struct sigaction defaultAction() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  return action;
}

bool wasIgnored(int signal) { return previous[static_cast<std::size_t>(signal)].sa_handler == SIG_IGN; }

void watch(int signal, const struct sigaction& action) {
  const auto i = static_cast<std::size_t>(signal);
  sigaction(signal, nullptr, &previous[i]);
  // A request to end that the program was started with ignored stays
  // ignored, as its parent asked (nohup, a background job).
  if (isEndSignal(signal) && wasIgnored(signal)) return;
  sigaction(signal, &action, nullptr);
  watched[i] = true;
}

int pipeFds[2] = {-1, -1};

}  // namespace

SignalWatch::SignalWatch() {
  if (installed) throw std::logic_error("signals are already watched");
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a pipe");
  wakeWriteFd = pipeFds[1];
  forgetEndRequest();
  resized = false;
  stopAsked = false;
  continued = false;
  watched.fill(false);
  const struct sigaction action = watchingAction();
  for (int signal : sessionSignals) watch(signal, action);
  for (int signal : fixedEndSignals) watch(signal, action);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) watch(signal, action);
  installed = true;
}

SignalWatch::~SignalWatch() {
  for (int signal = 1; signal < NSIG; ++signal) {
    const auto i = static_cast<std::size_t>(signal);
    if (watched[i]) sigaction(signal, &previous[i], nullptr);
  }
  watched.fill(false);
  wakeWriteFd = -1;
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
  installed = false;
}

int SignalWatch::wakeFd() const { return pipeFds[0]; }

void SignalWatch::drain() {
  char buffer[64];
  while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
  }
}

int SignalWatch::endRequest() const { return requestedEnd(); }

bool SignalWatch::takeResize() { return resized.exchange(false); }

bool SignalWatch::takeStopRequest() { return stopAsked.exchange(false); }

bool SignalWatch::takeContinued() { return continued.exchange(false); }

void SignalWatch::stopProcessGroup() {
  const struct sigaction fallback = defaultAction();
  struct sigaction ours {};
  sigaction(SIGTSTP, &fallback, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &only, &before);
  // As the terminal's suspend key does: the whole foreground group stops.
  // The kernel drops the signal where no job control could resume it (an
  // orphaned process group); then this returns at once.
  ::kill(0, SIGTSTP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  stopAsked = false;
  continued = false;
}

void SignalWatch::ignoreKeyboardSignals(bool ignore) {
  keyboardToChild = ignore;
  if (ignore) {
    // SIGQUIT that another process sends is a request to end, as SIGINT's
    // is: the child is ended and the program ends by it.
    const struct sigaction action = watchingAction();
    sigaction(SIGQUIT, &action, &previousQuit);
    // The suspend key stops the child and this program together, as in any
    // job; the shell's fg continues both.
    const struct sigaction fallback = defaultAction();
    sigaction(SIGTSTP, &fallback, &previousStop);
  } else {
    sigaction(SIGQUIT, &previousQuit, nullptr);
    sigaction(SIGTSTP, &previousStop, nullptr);
  }
}

void SignalWatch::resetForChild() {
  // The child gets the dispositions the program was started with: the
  // default, or ignored where the parent ignored a signal.
  const struct sigaction fallback = defaultAction();
  for (int signal = 1; signal < NSIG; ++signal) {
    if (watched[static_cast<std::size_t>(signal)]) sigaction(signal, &fallback, nullptr);
  }
  sigaction(SIGQUIT, &fallback, nullptr);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigaction(signal, &fallback, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void SignalWatch::endBy(int signal) {
  const struct sigaction fallback = defaultAction();
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Not ended (a signal whose default is to go on): the status says it.
  ::_exit(128 + signal);
}

}  // namespace selfdoc
