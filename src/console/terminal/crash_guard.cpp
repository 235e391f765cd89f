// The crash handlers: prepared bytes and modes, written with async-signal-safe
// calls only, then the signal again with its default action.
#include "console/terminal/crash_guard.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "console/host/child_processes.hpp"
#include "console/terminal/death_watch.hpp"
#include "console/terminal/terminal_write.hpp"

namespace selfdoc {

namespace {

// SIGTRAP and SIGSYS come from a breakpoint or a refused system call as
// often as from outside: nothing can go on after them either.
constexpr std::array<int, 8> fatal = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};

// What a handler needs, prepared while nothing goes wrong. Two slots, so
// that arm() fills one while a handler could still read the other.
struct Restore {
  int fd = -1;
  std::size_t length = 0;
  char bytes[CrashGuard::maxRestore] = {};
  termios modes{};
};

// Process-wide because the handlers are: the only state they reach.
std::array<Restore, 2> slots;
std::atomic<int> activeSlot{-1};  // -1: nothing to restore
std::array<struct sigaction, fatal.size()> previous{};
stack_t previousStack{};
bool installed = false;

// A stack of its own, so that a stack overflow can still be answered.
alignas(16) char handlerStack[64 * 1024];

void onFatal(int signal) {
  const int slot = activeSlot.exchange(-1);
  if (slot >= 0) {
    const Restore& r = slots[static_cast<std::size_t>(slot)];
    sendToTerminal(r.fd, std::string_view(r.bytes, r.length));
    ::tcsetattr(r.fd, TCSANOW, &r.modes);
    DeathWatch::restoredByHandler();
  }
  // Print commands and a document's program do not outlive the program.
  endChildrenNow();
  // The default action, now: ends the program as the signal would have.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

}  // namespace

CrashGuard::CrashGuard() {
  if (installed) throw std::logic_error("crashes are already guarded");
  stack_t stack{};
  stack.ss_sp = handlerStack;
  stack.ss_size = sizeof handlerStack;
  stack.ss_flags = 0;
  ::sigaltstack(&stack, &previousStack);
  struct sigaction action {};
  action.sa_handler = onFatal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  for (std::size_t i = 0; i < fatal.size(); ++i) ::sigaction(fatal[i], &action, &previous[i]);
  activeSlot = -1;
  installed = true;
}

CrashGuard::~CrashGuard() {
  activeSlot = -1;
  for (std::size_t i = 0; i < fatal.size(); ++i) ::sigaction(fatal[i], &previous[i], nullptr);
  ::sigaltstack(&previousStack, nullptr);
  installed = false;
}

void CrashGuard::arm(int fd, std::string_view restore, const termios& modes) {
  const int current = activeSlot.load();
  const std::size_t slot = current == 0 ? 1 : 0;
  Restore& r = slots[slot];
  r.fd = fd;
  r.length = std::min(restore.size(), maxRestore);
  std::memcpy(r.bytes, restore.data(), r.length);
  r.modes = modes;
  activeSlot = static_cast<int>(slot);
}

void CrashGuard::disarm() { activeSlot = -1; }

bool CrashGuard::armed() const { return activeSlot.load() >= 0; }

}  // namespace selfdoc
