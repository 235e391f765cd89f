// Every wait of the viewer reaches the console as a sleep, never as a run
// of looks: the idle key read, the auto-scroll tick wait, the Space pause
// of a run and the "W" pause of a document. On the virtual clock time
// passes only in sleeps, so a wait that polled would never end; the
// console below stops it instead and tells where the time went.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <map>

#include "support/test_support.hpp"

namespace selfdoc {
namespace {

constexpr Key ctrlS{0x13, 0x1F};   // starts an auto-scroll run
constexpr Key stopKey{'x', 0x2D};  // no command

// Thrown when the viewer looks at the keyboard or the clock many times
// without a sleep in between: a busy wait.
struct PollRun {};

class WaitCounter : public HeadlessConsole {
 public:
  enum class Sleep { forKey, forKeyOrTick, forTick };
  // More looks than this in a row, with no sleep between, throw PollRun.
  // A step of a run makes four: the key check and the reads of the count.
  static constexpr int lookLimit = 8;

  // The ticks that passed in each kind of sleep.
  std::map<Sleep, std::uint32_t> ticksIn;
  int longestLookRun = 0;

 protected:
  Key waitForKey() override {
    const std::uint32_t before = ticks();
    const Key key = HeadlessConsole::waitForKey();
    slept(Sleep::forKey, before);
    return key;
  }
  std::optional<Key> lookForKey() override {
    looked();
    return HeadlessConsole::lookForKey();
  }
  std::optional<Key> sleepForKey() override {
    const std::uint32_t before = ticks();
    const auto key = HeadlessConsole::sleepForKey();
    slept(Sleep::forKeyOrTick, before);
    return key;
  }
  std::uint32_t lookAtTicks() override {
    looked();
    return HeadlessConsole::lookAtTicks();
  }
  void sleepForTick() override {
    const std::uint32_t before = ticks();
    HeadlessConsole::sleepForTick();
    slept(Sleep::forTick, before);
  }

 private:
  void looked() {
    if (++looks_ > lookLimit) throw PollRun{};
    longestLookRun = std::max(longestLookRun, looks_);
  }
  void slept(Sleep kind, std::uint32_t before) {
    ticksIn[kind] += ticks() - before;
    looks_ = 0;
  }
  int looks_ = 0;
};

using Sleep = WaitCounter::Sleep;

struct WaitedRun {
  explicit WaitedRun(DocumentImage documentImage) : image(std::move(documentImage)), viewer(image, console) {}
  // Runs the viewer until the script is used up; a busy wait fails the test.
  void go() {
    try {
      test::runViewer(viewer);
    } catch (const PollRun&) {
      ADD_FAILURE() << "the viewer polled " << WaitCounter::lookLimit << " times without sleeping";
    }
  }
  std::uint32_t ticksIn(Sleep kind) { return console.ticksIn[kind]; }

  DocumentImage image;
  WaitCounter console;
  Viewer viewer;
};

TEST(ViewerWaits, IdleKeyReadSleepsUntilTheKey) {
  WaitedRun r(test::numberedImage(100));
  r.console.pushTicks(50);
  r.console.pushKey(keys::pageDown);
  r.console.pushTicks(30);
  r.console.pushKey(stopKey);
  r.go();
  EXPECT_EQ(r.ticksIn(Sleep::forKey), 80u);
  EXPECT_EQ(r.ticksIn(Sleep::forKeyOrTick), 0u);
  EXPECT_EQ(r.ticksIn(Sleep::forTick), 0u);
  EXPECT_EQ(r.console.longestLookRun, 0);
}

TEST(ViewerWaits, AutoScrollSleepsThroughEveryTick) {
  WaitedRun r(test::numberedImage(100));
  r.console.pushKey(ctrlS);
  r.console.pushTicks(80);
  r.console.pushKey(stopKey);
  r.go();
  EXPECT_EQ(r.image.topLine(), 10);
  // Each tick of the wait is a sleep that a key would end.
  EXPECT_EQ(r.ticksIn(Sleep::forKeyOrTick), 80u);
  EXPECT_EQ(r.ticksIn(Sleep::forTick), 0u);
}

TEST(ViewerWaits, SpacePauseSleepsUntilTheNextKey) {
  WaitedRun r(test::numberedImage(100));
  r.console.pushKey(ctrlS);
  r.console.pushTicks(8);  // one step
  r.console.pushKey(keys::space);
  r.console.pushTicks(100);  // paused
  r.console.pushKey(keys::space);
  r.console.pushKey(stopKey);
  r.go();
  // Resumed at tick 108, the run's wait meets the stop key at once.
  EXPECT_EQ(r.image.topLine(), 1);
  EXPECT_EQ(r.ticksIn(Sleep::forKeyOrTick), 8u + 100u);
  EXPECT_EQ(r.ticksIn(Sleep::forTick), 0u);
}

TEST(ViewerWaits, DocumentPauseSleepsUntilTheKey) {
  WaitedRun r(test::makeImage({"Line 1", "~/W", "Line 3"}));
  r.console.pushKey(keys::pageDown);  // typed ahead: the pause drops it
  r.console.pushTicks(60);
  r.console.pushKey(stopKey);  // ends the pause
  r.go();
  EXPECT_EQ(r.console.keysRead(), 2u);
  EXPECT_EQ(r.ticksIn(Sleep::forKey), 60u);
  EXPECT_EQ(r.ticksIn(Sleep::forKeyOrTick), 0u);
  EXPECT_EQ(r.ticksIn(Sleep::forTick), 0u);
  EXPECT_LE(r.console.longestLookRun, 2);
}

}  // namespace
}  // namespace selfdoc
