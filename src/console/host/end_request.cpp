// The end request: one atomic, written by signal handlers.
#include "console/host/end_request.hpp"

#include <atomic>

namespace selfdoc {

namespace {

// Process-wide because signals are.
std::atomic<int> endSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler writes it");

}  // namespace

int requestedEnd() { return endSignal.load(); }

void requestEnd(int signal) {
  int none = 0;
  endSignal.compare_exchange_strong(none, signal);
}

void forgetEndRequest() { endSignal = 0; }

}  // namespace selfdoc
