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
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/layout.hpp"

namespace selfdoc {

class RepetitionGuard {
 public:
  // More actions than this without the reader having control are a runaway
  // chain; everything after them is refused until the reader acts.
  static constexpr std::size_t capacity = 256;

  // The command at the given text address wants to act with the view as it
  // stands. False when it has acted from this same view since the reader
  // last had control: acting again would only repeat what already happened.
  bool allow(layout::Address command, std::int16_t topLine, std::int16_t columnOffset) {
    const std::uint64_t key = (std::uint64_t{command} << 32) |
                              (std::uint64_t{static_cast<std::uint16_t>(topLine)} << 16) |
                              static_cast<std::uint16_t>(columnOffset);
    for (std::size_t i = 0; i < count_; ++i) {
      if (acted_[i] == key) return false;
    }
    if (count_ == capacity) return false;
    acted_[count_++] = key;
    return true;
  }

  // A command key was read: every command may act again.
  void commandKeyRead() { count_ = 0; }
  // The reader answered a pause, or an auto-scroll run waited for its next
  // step: the viewer was not running away, so every command may act again.
  void readerHadControl() { count_ = 0; }

  // How many command actions are remembered (for tests).
  std::size_t remembered() const { return count_; }

 private:
  std::array<std::uint64_t, capacity> acted_{};
  std::size_t count_ = 0;
};

}  // namespace selfdoc
