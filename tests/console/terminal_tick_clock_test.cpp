// Timer ticks from the time of day.
#include "console/terminal/tick_clock.hpp"

#include <gtest/gtest.h>

namespace selfdoc {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::seconds;

TEST(TickClock, CountsFromLocalMidnightAtThePcRate) {
  EXPECT_EQ(ticksAt(microseconds{0}), 0u);
  EXPECT_EQ(ticksAt(microseconds{54925}), 0u);
  EXPECT_EQ(ticksAt(microseconds{54926}), 1u);
  EXPECT_EQ(ticksAt(seconds{1}), 18u);
  EXPECT_EQ(ticksAt(hours{1}), 65543u);  // the high word turns over within the first hour
  EXPECT_EQ(ticksAt(hours{24} - microseconds{1}), ticksPerDay - 1);
  EXPECT_EQ(ticksAt(hours{24}), 0u);  // midnight starts the count again
}

TEST(TickClock, UntilNextTickLandsExactlyOnTheNextCount) {
  for (const microseconds t : {microseconds{0}, microseconds{54925}, microseconds{54926},
                               microseconds{123456789}, hours{13} + microseconds{7},
                               hours{24} - microseconds{30000}, hours{24} - microseconds{1000}}) {
    const microseconds wait = untilNextTick(t);
    ASSERT_GE(wait.count(), 1);
    EXPECT_LE(wait.count(), 54926);
    EXPECT_EQ(ticksAt(t + wait - microseconds{1}), ticksAt(t)) << t.count();
    EXPECT_NE(ticksAt(t + wait), ticksAt(t)) << t.count();
  }
}

}  // namespace
}  // namespace selfdoc
