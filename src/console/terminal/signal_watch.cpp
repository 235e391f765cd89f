// Signal handlers that only record, and the self-pipe that wakes the wait.
#include "console/terminal/signal_watch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace selfdoc {

namespace {

// A signal handler can reach nothing else: these are the only process-wide
// state of the console, and exist once because the handlers do.
std::atomic<int> endSignal{0};
std::atomic<bool> resized{false};
std::atomic<bool> stopAsked{false};
std::atomic<bool> continued{false};
std::atomic<int> wakeWriteFd{-1};

constexpr std::array<int, 7> watched = {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGPIPE, SIGTSTP, SIGCONT};
std::array<struct sigaction, watched.size()> previous{};
struct sigaction previousInterrupt{};  // while a child runs
struct sigaction previousQuit{};
struct sigaction previousStop{};
bool installed = false;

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
  if (signal == SIGWINCH) {
    resized = true;
  } else if (signal == SIGTSTP) {
    stopAsked = true;
  } else if (signal == SIGCONT) {
    continued = true;
  } else {
    int none = 0;
    endSignal.compare_exchange_strong(none, signal);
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

int pipeFds[2] = {-1, -1};

}  // namespace

SignalWatch::SignalWatch() {
  if (installed) throw std::logic_error("signals are already watched");
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a pipe");
  wakeWriteFd = pipeFds[1];
  endSignal = 0;
  resized = false;
  stopAsked = false;
  continued = false;
  const struct sigaction action = watchingAction();
  for (std::size_t i = 0; i < watched.size(); ++i) sigaction(watched[i], &action, &previous[i]);
  installed = true;
}

SignalWatch::~SignalWatch() {
  for (std::size_t i = 0; i < watched.size(); ++i) sigaction(watched[i], &previous[i], nullptr);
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

int SignalWatch::endRequest() const { return endSignal.load(); }

bool SignalWatch::takeResize() { return resized.exchange(false); }

bool SignalWatch::takeStopRequest() { return stopAsked.exchange(false); }

bool SignalWatch::takeContinued() { return continued.exchange(false); }

void SignalWatch::stopProcessGroup() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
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
  if (ignore) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGQUIT, &action, &previousQuit);
    // The suspend key stops the child and this program together, as in any
    // job; the shell's fg continues both.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGTSTP, &fallback, &previousStop);
  } else {
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGQUIT, &previousQuit, nullptr);
    sigaction(SIGTSTP, &previousStop, nullptr);
  }
}

void SignalWatch::resetForChild() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : watched) sigaction(signal, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace selfdoc
