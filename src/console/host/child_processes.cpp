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
constexpr std::size_t slotCount = childPlaces;
// Each slot: 0 free, a pid for a process, minus the pid for its group.
std::array<std::atomic<pid_t>, slotCount> children{};
static_assert(std::atomic<pid_t>::is_always_lock_free, "a signal handler reads it");

std::atomic<void (*)()> listener{nullptr};

void changed() {
  if (const auto call = listener.load()) call();
}

// SIGTERM (and SIGCONT, so that a stopped child acts on it) to each.
bool askToEnd(const ChildList& list) {
  bool any = false;
  for (const pid_t child : list) {
    if (child == 0) continue;
    ::kill(child, SIGTERM);  // a negative number: the group
    ::kill(child, SIGCONT);
    any = true;
  }
  return any;
}

// A moment to end by themselves; then nothing is left to chance.
void grace() {
  timespec left{0, 50'000'000};
  while (::nanosleep(&left, &left) != 0) {
  }
}

}  // namespace

void rememberChild(pid_t pid, bool group) {
  if (pid <= 0) return;
  for (auto& slot : children) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, group ? -pid : pid)) {
      changed();
      return;
    }
  }
}

void forgetChild(pid_t pid) {
  for (auto& slot : children) {
    pid_t asProcess = pid;
    pid_t asGroup = -pid;
    if (slot.compare_exchange_strong(asProcess, 0) || slot.compare_exchange_strong(asGroup, 0)) {
      changed();
      return;
    }
  }
}

ChildList childrenNow() {
  ChildList list{};
  for (std::size_t i = 0; i < slotCount; ++i) list[i] = children[i].load();
  return list;
}

void endChildrenNow() {
  if (!askToEnd(childrenNow())) return;
  grace();
  for (auto& slot : children) {
    if (const pid_t child = slot.exchange(0); child != 0) ::kill(child, SIGKILL);
  }
}

void endChildren(const ChildList& list) {
  if (!askToEnd(list)) return;
  grace();
  for (const pid_t child : list) {
    if (child != 0) ::kill(child, SIGKILL);
  }
}

void setChildrenListener(void (*call)()) { listener = call; }

}  // namespace selfdoc
