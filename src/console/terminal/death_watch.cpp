// The watcher process: messages of what to restore over a socket, and the
// restore done when the socket closes.
#include "console/terminal/death_watch.hpp"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "console/host/child_processes.hpp"
#include "console/terminal/crash_guard.hpp"
#include "console/terminal/terminal_write.hpp"

namespace selfdoc {

namespace {

// One message, sent whole over a socket that keeps messages apart.
struct Message {
  bool armed = false;
  std::size_t length = 0;
  char bytes[CrashGuard::maxRestore] = {};
  termios modes{};
  ChildList children{};
};

// The program's end of the socket, for a crash handler to reach.
std::atomic<int> programEnd{-1};
const Message nothingLeft{};
// The watch that the list of children reports its changes to.
DeathWatch* listening = nullptr;

void sendMessage(int fd, const Message& message) {
  while (::send(fd, &message, sizeof message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// Everything but the terminal and the socket is closed, so that the
// watcher keeps no pipe, file or print command's input open for others.
void closeAllBut(int a, int b) {
  const int low = std::min(a, b);
  const int high = std::max(a, b);
  if (low > 0) ::close_range(0, static_cast<unsigned>(low - 1), 0);
  if (high > low + 1) ::close_range(static_cast<unsigned>(low + 1), static_cast<unsigned>(high - 1), 0);
  ::close_range(static_cast<unsigned>(high + 1), ~0u, 0);
}

[[noreturn]] void watch(int terminal, int socket) {
  closeAllBut(terminal, socket);
  // Only the program's end moves it: the keyboard's signals, a hang-up and
  // the requests to end are the program's to act on, and a terminal given
  // back to the shell (which puts the watcher in the background) takes its
  // writes and modes all the same.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM, SIGPIPE, SIGWINCH, SIGUSR1, SIGUSR2,
                SIGALRM, SIGCONT}) {
    ::sigaction(s, &ignore, nullptr);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGCHLD}) ::sigaction(s, &fallback, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  Message last;
  while (true) {
    Message message;
    const ssize_t got = ::recv(socket, &message, sizeof message, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got == static_cast<ssize_t>(sizeof message)) {
      last = message;
      continue;
    }
    break;  // the program is gone
  }
  // The children first, so that none writes to the terminal after it is
  // given back.
  endChildren(last.children);
  if (last.armed) {
    sendToTerminal(terminal, std::string_view(last.bytes, std::min(last.length, sizeof last.bytes)));
    ::tcsetattr(terminal, TCSANOW, &last.modes);
  }
  ::_exit(0);
}

}  // namespace

bool DeathWatch::start(int fd) {
  if (pid_ > 0) return true;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    watch(fd, ends[1]);
  }
  ::close(ends[1]);
  if (child < 0) {
    ::close(ends[0]);
    return false;
  }
  pid_ = child;
  socket_ = ends[0];
  programEnd = socket_;
  listening = this;
  setChildrenListener(&DeathWatch::childrenChanged);
  send();  // children started before the watcher
  return true;
}

DeathWatch::~DeathWatch() {
  if (pid_ <= 0) return;
  if (listening == this) {
    setChildrenListener(nullptr);
    listening = nullptr;
  }
  // The program ends its children itself on its ordinary ways out.
  programEnd = -1;
  sendMessage(socket_, nothingLeft);
  ::close(socket_);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void DeathWatch::arm(std::string_view restore, const termios& modes) {
  armed_ = true;
  restore_.assign(restore.substr(0, CrashGuard::maxRestore));
  modes_ = modes;
  send();
}

void DeathWatch::disarm() {
  armed_ = false;
  send();
}

void DeathWatch::send() {
  if (socket_ < 0) return;
  Message message;
  message.armed = armed_;
  if (armed_) {
    message.length = std::min(restore_.size(), sizeof message.bytes);
    std::memcpy(message.bytes, restore_.data(), message.length);
    message.modes = modes_;
  }
  message.children = childrenNow();
  sendMessage(socket_, message);
}

void DeathWatch::childrenChanged() {
  if (listening != nullptr) listening->send();
}

void DeathWatch::restoredByHandler() {
  if (const int fd = programEnd.load(); fd >= 0) sendMessage(fd, nothingLeft);
}

}  // namespace selfdoc
