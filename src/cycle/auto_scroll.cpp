// The auto-scroll run and its tick waits.
#include "cycle/auto_scroll.hpp"

#include "console/key.hpp"
#include "image/format.hpp"
#include "render/frame.hpp"
#include "render/line_scroll.hpp"

namespace selfdoc {

namespace {

constexpr std::uint16_t startMask = 0xFFF8;    // 8 ticks
constexpr std::uint16_t shortestMask = 0xFFFF;  // 1 tick
constexpr std::uint16_t longestMask = 0xFF00;   // 256 ticks
using format::space;

// The period p is held as 10000h - p: halving p shifts a one in from the
// top, doubling shifts a zero in from the bottom.
std::uint16_t halvePeriod(std::uint16_t mask) {
  return mask == shortestMask ? mask : static_cast<std::uint16_t>(mask >> 1 | 0x8000);
}
std::uint16_t doublePeriod(std::uint16_t mask) {
  return mask == longestMask ? mask : static_cast<std::uint16_t>(mask << 1);
}

enum class KeyCheck { goOn, resumed, stop };

// The keys waiting before a step: Ins and Del change the period and are
// taken, Space pauses until the next key, any other key stops the run and
// is left for mainLoop.
KeyCheck checkKeys(Console& console, std::uint16_t& mask) {
  while (const std::optional<Key> key = console.keyWaiting()) {
    if (key->scan == scan::insert) {
      console.readKey();
      mask = halvePeriod(mask);
    } else if (key->scan == scan::del) {
      console.readKey();
      mask = doublePeriod(mask);
    } else if (key->ascii == space) {
      console.readKey();
      std::optional<Key> next;
      while (!(next = console.keyWaiting())) {
      }
      if (next->ascii != space) return KeyCheck::stop;
      console.readKey();
      return KeyCheck::resumed;
    } else {
      return KeyCheck::stop;
    }
  }
  return KeyCheck::goOn;
}

}  // namespace

ReentryPoint autoScroll(Viewer& viewer, ScrollDirection direction) {
  DocumentImage& image = viewer.image;
  std::uint16_t tickMask = startMask;
  image.setScrollDirection(static_cast<std::uint8_t>(direction));
  const std::uint8_t ownRequest =
      direction == ScrollDirection::forward ? format::scrollForwardRequest : format::scrollBackwardRequest;
  while (true) {
    if (checkKeys(viewer.console, tickMask) == KeyCheck::stop) {
      image.setAutoScrollRequest(0);
      return ReentryPoint::updateStatus;
    }
    // A key ends the wait at once and is acted on; the wait for the same
    // boundary goes on after Ins, Del or a pause, so the pace stays.
    if (!waitTicks(viewer, tickMask)) continue;
    // The run looked at the keyboard and waited: document commands that
    // repeat from here on do so at the run's pace, not in a runaway loop.
    viewer.guard.readerHadControl();
    if (direction == ScrollDirection::backward && image.topLine() == 0) return ReentryPoint::updateStatus;
    const PaintOutcome outcome =
        direction == ScrollDirection::forward ? scrollDownOne(viewer) : scrollUpOne(viewer);
    if (outcome.left()) return outcome.destinationOr(ReentryPoint::updateStatus);
    if (viewer.options.statusFollowsScroll) updateStatus(viewer);
    const std::uint8_t request = image.autoScrollRequest();
    if (request != 0 && request != ownRequest) return ReentryPoint::updateStatus;
  }
}

bool waitTicks(Viewer& viewer, std::uint16_t tickMask) {
  const std::uint32_t start = viewer.console.readTicks();
  const std::uint32_t high = start >> 16;
  const std::uint32_t low = (start & 0xFFFF) & tickMask;
  while (true) {
    // Two looks in a row: the second sleeps until a key comes or the timer
    // ticks. A key that comes with the boundary waits for the step.
    const bool key = viewer.console.keyWaiting() || viewer.console.keyWaiting();
    const std::uint32_t now = viewer.console.readTicks();
    if ((now >> 16) != high || ((now & 0xFFFF) & tickMask) != low) return true;
    if (key) return false;
  }
}

}  // namespace selfdoc
