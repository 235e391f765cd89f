// The rule of the waits, which every console shares: which calls of the
// keyboard and the timer are looks and which are sleeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless/headless_console.hpp"

namespace selfdoc {
namespace {

constexpr Key someKey{'x', 0x2D};

// Notes every hook of the waits that the console's rule calls: K waits for
// a key, l looks for one, s sleeps for a key or a tick, t looks at the
// ticks, z sleeps for a tick.
class HookTrace : public HeadlessConsole {
 public:
  std::string trace;

 protected:
  Key waitForKey() override {
    trace += 'K';
    return HeadlessConsole::waitForKey();
  }
  std::optional<Key> lookForKey() override {
    trace += 'l';
    return HeadlessConsole::lookForKey();
  }
  std::optional<Key> sleepForKey() override {
    trace += 's';
    return HeadlessConsole::sleepForKey();
  }
  std::uint32_t lookAtTicks() override {
    trace += 't';
    return HeadlessConsole::lookAtTicks();
  }
  void sleepForTick() override {
    trace += 'z';
    HeadlessConsole::sleepForTick();
  }
};

TEST(ConsoleWaits, CallOrderTellsLooksFromSleeps) {
  struct Case {
    const char* name;
    // The viewer's calls: w keyWaiting, k readKey, t readTicks, v a video
    // operation.
    const char* calls;
    const char* hooks;
    std::uint32_t ticksPassed;
  };
  const std::vector<Case> cases = {
      {"one look does not sleep", "w", "l", 0},
      {"a second empty look sleeps", "ww", "lls", 1},
      {"every further empty look sleeps once", "wwww", "llslsls", 3},
      {"readKey sleeps until the key", "k", "K", 5},
      {"readKey between looks starts the count again", "wkw", "lKl", 5},
      {"readTicks between looks starts the count again", "wtw", "ltl", 0},
      {"video between looks does not", "wvw", "lls", 1},
      {"one read of the ticks does not sleep", "t", "t", 0},
      {"the same count read again sleeps until it changes", "tt", "ttzt", 1},
      {"every further read sleeps once", "ttt", "ttzttzt", 2},
      {"a look between reads starts the count again", "twt", "tlt", 0},
      {"video between reads does not", "tvt", "ttzt", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HookTrace console;
    // Enough time before the key for every case: the key is never in
    // sight of a look.
    console.pushTicks(5);
    console.pushKey(someKey);
    console.pushTicks(100);
    console.pushKey(someKey);
    for (const char* call = c.calls; *call != '\0'; ++call) {
      switch (*call) {
        case 'w': EXPECT_FALSE(console.keyWaiting().has_value()); break;
        case 'k': EXPECT_EQ(console.readKey(), someKey); break;
        case 't': console.readTicks(); break;
        case 'v': console.writeCells('a', 0x07, 1); break;
      }
    }
    EXPECT_EQ(console.trace, c.hooks);
    EXPECT_EQ(console.ticks(), c.ticksPassed);
  }
}

TEST(ConsoleWaits, KeyFoundBySleepEndsTheLoop) {
  HookTrace console;
  console.pushTicks(2);
  console.pushKey(someKey);
  std::vector<bool> found;
  for (int i = 0; i < 4; ++i) found.push_back(console.keyWaiting().has_value());
  // Nothing, a tick, the tick that brings the key; then a look sees it again.
  EXPECT_EQ(found, (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(console.trace, "llslsl");
  EXPECT_EQ(console.ticks(), 2u);
}

TEST(ConsoleWaits, ReadTicksReturnsTheChangedCount) {
  HookTrace console;
  console.setTicks(41);
  console.pushTicks(10);
  EXPECT_EQ(console.readTicks(), 41u);
  EXPECT_EQ(console.readTicks(), 42u);
  EXPECT_EQ(console.readTicks(), 43u);
  console.keyWaiting();
  EXPECT_EQ(console.readTicks(), 43u);  // a single read again: no sleep
}

}  // namespace
}  // namespace selfdoc
