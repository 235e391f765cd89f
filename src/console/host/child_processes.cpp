// The children to end with the program: a fixed table of atomics that a
// signal handler can walk.
#include "console/host/child_processes.hpp"

#include <signal.h>
#include <time.h>

#include <array>
#include <atomic>

namespace selfdoc {

namespace {

// More than the program ever runs at once: one print and one command.
constexpr std::size_t slotCount = 16;
// Each slot: 0 free, a pid for a process, minus the pid for its group.
std::array<std::atomic<pid_t>, slotCount> children{};
static_assert(std::atomic<pid_t>::is_always_lock_free, "a signal handler reads it");

}  // namespace

void rememberChild(pid_t pid, bool group) {
  if (pid <= 0) return;
  for (auto& slot : children) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, group ? -pid : pid)) return;
  }
}

void forgetChild(pid_t pid) {
  for (auto& slot : children) {
    pid_t asProcess = pid;
    pid_t asGroup = -pid;
    if (slot.compare_exchange_strong(asProcess, 0) || slot.compare_exchange_strong(asGroup, 0)) return;
  }
}

void endChildrenNow() {
  bool any = false;
  for (auto& slot : children) {
    if (const pid_t child = slot.load(); child != 0) {
      ::kill(child, SIGTERM);  // a negative number: the group
      ::kill(child, SIGCONT);  // a stopped child acts on it too
      any = true;
    }
  }
  if (!any) return;
  // A moment to end by themselves; then nothing is left to chance.
  timespec grace{0, 50'000'000};
  while (::nanosleep(&grace, &grace) != 0) {
  }
  for (auto& slot : children) {
    if (const pid_t child = slot.exchange(0); child != 0) ::kill(child, SIGKILL);
  }
}

}  // namespace selfdoc
