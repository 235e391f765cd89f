// RepetitionGuard: remembers which document commands have acted, and from
// which view, since the reader last had control, so that a command whose
// effect would only bring the viewer back to where it was does not act again.
//
// A command that acts from the same view twice repeats the same effect, and
// the paint that follows it is the same paint: without a key in between the
// viewer would go round that circle for ever. Commands that move the view on
// (a one-line scroll that still makes progress, a jump to a new place) act
// each time, because each time they start from a view they have not started
// from before. The reader has control again after a command key, after the
// key that answers a document's pause, and after a wait of an auto-scroll
// run (which looks at the keyboard); repetitions across those are the
// document's own pace and are left alone.
//
// Every chain that never repeats a (command, view) pair is finite, however
// long: it ends at the last line, the last label, the last command. Only as
// a last safety net, a chain that has kept the processor busy for a whole
// second without the reader having control is cut: no chain of one image's
// commands comes near that, while a viewer frozen for longer would look hung.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <unordered_set>

#include "image/layout.hpp"

namespace selfdoc {

class RepetitionGuard {
 public:
  // Processor time, in nanoseconds, of the running process.
  using Clock = std::int64_t (*)();
  // Processor time a chain of commands may take without the reader having
  // control; after it everything is refused until the reader acts.
  static constexpr std::int64_t budgetNanoseconds = 1'000'000'000;

  explicit RepetitionGuard(Clock clock = processorTime) : clock_(clock), start_(clock_()) {}

  // The command at the given text address wants to act with the view as it
  // stands. False when it has acted from this same view since the reader
  // last had control (acting again would only repeat what already happened),
  // or when the chain has used up its processor time.
  bool allow(layout::Address command, std::int16_t topLine, std::int16_t columnOffset) {
    if (exhausted_) return false;
    if (clock_() - start_ >= budgetNanoseconds) {
      exhausted_ = true;
      return false;
    }
    const std::uint64_t key = (std::uint64_t{command} << 32) |
                              (std::uint64_t{static_cast<std::uint16_t>(topLine)} << 16) |
                              static_cast<std::uint16_t>(columnOffset);
    return acted_.insert(key).second;
  }

  // A command key was read: every command may act again.
  void commandKeyRead() { forget(); }
  // The reader answered a pause, or an auto-scroll run waited for its next
  // step: the viewer was not running away, so every command may act again.
  void readerHadControl() { forget(); }

  // How many command actions are remembered (for tests).
  std::size_t remembered() const { return acted_.size(); }

  // The process's processor time: time spent waiting for a key or for a
  // child program does not count against a chain.
  static std::int64_t processorTime() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  }

 private:
  void forget() {
    acted_.clear();
    exhausted_ = false;
    start_ = clock_();
  }

  Clock clock_;
  std::int64_t start_;            // processor time when the reader last had control
  bool exhausted_ = false;        // the chain used up its budget
  std::unordered_set<std::uint64_t> acted_;  // (command, topLine, columnOffset) that acted
};

}  // namespace selfdoc
