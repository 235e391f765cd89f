// Auto-scroll on the virtual clock: periods, the speed and pause keys, the
// keys that end a run, and the document's requests during a run.
#include "cycle/auto_scroll.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/recording_console.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

using test::documentWith;
using test::Session;

constexpr Key ctrlS{0x13, 0x1F};
constexpr Key altS{0x00, 0x1F};
constexpr Key plainU{'u', 0x16};
constexpr Key stopKey{'x', 0x2D};  // no command

TEST(AutoScroll, PeriodsFollowInsAndDel) {
  struct Case {
    const char* name;
    std::vector<Key> speedKeys;
    std::uint32_t ticks;
    int steps;
  };
  const Key ins = keys::insert;
  const Key del = keys::del;
  const std::vector<Case> cases = {
      {"start period is 8 ticks", {}, 16, 2},
      {"Ins halves", {ins}, 16, 4},
      {"three Ins give 1 tick", {ins, ins, ins}, 10, 10},
      {"a fourth Ins keeps 1 tick", {ins, ins, ins, ins}, 10, 10},
      {"Del doubles", {del}, 32, 2},
      {"four Del give 128 ticks", {del, del, del, del}, 512, 4},
      {"five Del give 256 ticks", {del, del, del, del, del}, 512, 2},
      {"a sixth Del keeps 256 ticks", {del, del, del, del, del, del}, 512, 2},
      {"Ins then Del", {ins, del}, 16, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(test::numberedImage(100));
    s.console.pushKey(ctrlS);
    for (const Key k : c.speedKeys) s.console.pushKey(k);
    s.console.pushTicks(c.ticks);
    s.console.pushKey(stopKey);
    EXPECT_EQ(s.run(), -1);
    EXPECT_EQ(s.image.topLine(), c.steps);
    EXPECT_EQ(s.image.autoScrollRequest(), 0);
  }
}

TEST(AutoScroll, NewPeriodAppliesFromTheNextWait) {
  Session s(test::numberedImage(100));
  s.console.pushKey(altS);
  s.console.pushTicks(16);  // steps at 8 and 16
  s.console.pushKey(keys::insert);
  s.console.pushTicks(8);  // steps at 20 and 24
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 4);
}

TEST(AutoScroll, EveryStartBeginsWithEightTicks) {
  Session s(test::numberedImage(100));
  s.console.pushKeys({ctrlS, keys::insert, keys::insert, keys::insert});
  s.console.pushTicks(4);  // four steps of 1 tick
  s.console.pushKeys({stopKey, ctrlS});
  s.console.pushTicks(20);  // from tick 4: steps at 8, 16 and 24
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 7);
}

TEST(AutoScroll, SpacePausesUntilTheNextSpace) {
  Session s(test::numberedImage(100));
  s.console.pushKey(ctrlS);
  s.console.pushTicks(8);  // one step
  s.console.pushKey(keys::space);
  s.console.pushTicks(100);  // paused
  s.console.pushKey(keys::space);
  s.console.pushTicks(8);  // resumed at tick 108: a step at 112
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 2);
  // The stop key at tick 116 ends the wait for the step at 120 at once.
  EXPECT_EQ(s.console.keyReadTicks.back(), 116u);
}

TEST(AutoScroll, OtherKeysEndTheRunAndAct) {
  struct Case {
    const char* name;
    bool afterSpace;
    Key key;
    int status;
    int topLine;
  };
  const std::vector<Case> cases = {
      {"PgDn pages down", false, keys::pageDown, -1, 24},
      {"Esc ends the program", false, keys::escape, 0, 1},
      {"a key that is no command", false, stopKey, -1, 1},
      {"PgDn at the pause", true, keys::pageDown, -1, 24},
      {"Ins at the pause", true, keys::insert, -1, 1},
      {"Del at the pause", true, keys::del, -1, 1},
      {"Esc at the pause", true, keys::escape, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(test::numberedImage(100));
    s.console.pushKey(ctrlS);
    s.console.pushTicks(8);
    if (c.afterSpace) {
      s.console.pushKey(keys::space);
      s.console.pushTicks(3);
    }
    s.console.pushKey(c.key);
    EXPECT_EQ(s.run(), c.status);
    EXPECT_EQ(s.image.topLine(), c.topLine);
    EXPECT_EQ(s.image.autoScrollRequest(), 0);
    EXPECT_TRUE(s.console.scriptEmpty());
  }
}

TEST(AutoScroll, StatusRowIsRefreshedOnlyWhenTheRunEnds) {
  Session s(test::numberedImage(100));
  s.console.pushKey(ctrlS);
  s.console.pushTicks(40);
  s.console.pushKey(stopKey);
  std::vector<std::string> rows;
  s.console.beforeReadKey = [&] { rows.push_back(test::rowText(s.screen(), 24).substr(63, 8)); };
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 5);
  EXPECT_EQ(s.console.statusDraws, 2);
  EXPECT_EQ(rows, (std::vector<std::string>{"Row=0001", "Row=0006", "Row=0006"}));
}

// The host's option: the status row is drawn again at every step of the
// run (five steps in 40 ticks), so that its row number follows the text.
TEST(AutoScroll, StatusRowFollowsEveryStepWithTheHostsOption) {
  Session s(test::numberedImage(100), ViewerOptions{.statusFollowsScroll = true});
  s.console.pushKey(ctrlS);
  s.console.pushTicks(24);
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 3);
  // The start's, one a step, and the end's.
  EXPECT_EQ(s.console.statusDraws, 1 + 3 + 1);
  EXPECT_EQ(test::rowText(s.screen(), 24).substr(63, 8), "Row=0004");
}

TEST(AutoScroll, BackwardRun) {
  Session s(test::numberedImage(60));
  s.console.pushKeys({keys::end, plainU});
  s.console.pushTicks(24);
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 37 - 3);
  EXPECT_EQ(test::trimmedRow(s.screen(), 1), "Line 35");
}

TEST(AutoScroll, BackwardRunAtTheTopEndsAfterItsFirstWait) {
  Session s(test::numberedImage(60));
  s.console.pushKey(plainU);
  s.console.pushTicks(20);
  s.console.pushKey(keys::pageDown);
  EXPECT_EQ(s.run(), -1);
  // mainLoop took over at tick 8, with the status row refreshed.
  ASSERT_EQ(s.console.keyReadTicks.size(), 3u);
  EXPECT_EQ(s.console.keyReadTicks[1], 8u);
  EXPECT_EQ(s.console.statusDraws, 3);
  EXPECT_EQ(s.image.topLine(), 23);
}

TEST(AutoScroll, ForwardRunAtTheEndLastsUntilAKey) {
  Session s(test::numberedImage(30));
  s.console.pushKey(ctrlS);
  s.console.pushTicks(160);
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 7);
  EXPECT_EQ(s.console.keyReadTicks.back(), 160u);
}

TEST(AutoScroll, BackwardRequestReversesAForwardRun) {
  Session s(documentWith(60, {{30, "~/B"}}));
  s.console.pushKeys({ctrlS, keys::insert, keys::insert, keys::insert});
  // Line 30 comes in at tick 8; the backward run then steps at 16 and 24
  // with the period of a new start.
  s.console.pushTicks(24);
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 6);
  EXPECT_EQ(s.image.autoScrollRequest(), 0);
  EXPECT_EQ(s.console.statusDraws, 3);
}

TEST(AutoScroll, ForwardRequestDuringAForwardRunChangesNothing) {
  Session s(documentWith(60, {{30, "~/S"}}));
  s.console.pushKeys({ctrlS, keys::insert});
  s.console.pushTicks(48);  // 12 steps of 4 ticks; line 30 comes in at the 8th
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 12);
  EXPECT_EQ(s.image.autoScrollRequest(), 0);
  EXPECT_EQ(s.console.statusDraws, 2);
}

TEST(AutoScroll, GoToTopRequestEndsTheRun) {
  Session s(documentWith(60, {{30, "~/Z"}}));
  s.console.pushKey(ctrlS);
  s.console.pushTicks(80);
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 0);
  EXPECT_EQ(s.image.autoScrollRequest(), 0);
  // Line 30 came in with the step at tick 64; from there mainLoop waited.
  EXPECT_EQ(s.console.keyReadTicks[1], 64u);
  EXPECT_EQ(test::trimmedRow(s.screen(), 1), "Line 1");
}

TEST(AutoScroll, QuitRequestLetsBlankLinesComeUntilAKey) {
  Session s(documentWith(60, {{30, "ab~/Qcd"}}));
  s.console.pushKey(ctrlS);
  s.console.pushTicks(96);  // 12 steps
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(s.image.topLine(), 12);
  EXPECT_EQ(test::trimmedRow(s.screen(), 19), "abcd");
  for (int row = 20; row <= 23; ++row) EXPECT_EQ(test::trimmedRow(s.screen(), row), "") << row;
  // The key that ended the run is left unread: the program ends first.
  EXPECT_EQ(s.console.keysRead(), 1u);
}

TEST(AutoScroll, LabelRequestWaitsForTheEndOfTheRun) {
  Session s(documentWith(60, {{30, "~/1"}}));
  s.console.pushKey(ctrlS);
  s.console.pushTicks(96);
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 12);
  EXPECT_EQ(s.image.pendingLabel(), 0);
}

TEST(AutoScroll, ImmediateCommandAbandonsTheStep) {
  // The go-to-top on line 30 leaves the step's paint: no status refresh by
  // the run, the cycle goes on at restart, the request keeps its value.
  Session s(documentWith(60, {{30, "~/T"}}));
  s.console.pushKey(ctrlS);
  s.console.pushTicks(80);
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 0);
  EXPECT_EQ(s.console.statusDraws, 2);
  EXPECT_EQ(s.console.windowClears, 2);
  EXPECT_EQ(s.console.keyReadTicks[1], 64u);
}

TEST(AutoScroll, DocumentsBackwardRunAtTheFirstLineRestartsAfterEveryWait) {
  Session s(documentWith(60, {{0, "~/B"}}));
  s.console.pushTicks(40);
  s.console.pushKey(stopKey);
  EXPECT_EQ(s.run(), -1);
  // The start, five runs that each met the first line after one wait, and
  // the run that the key stopped.
  EXPECT_EQ(s.console.statusDraws, 1 + 5 + 1);
  EXPECT_EQ(s.console.windowClears, 1);
  EXPECT_EQ(s.console.keyReadTicks.front(), 40u);
  EXPECT_EQ(s.image.autoScrollRequest(), 0);
}

TEST(AutoScroll, DocumentsRunObeysItsKeysWhileKeysAreRestricted) {
  Session s(documentWith(60, {{0, "~/P~/S"}}));
  s.console.pushKey(keys::insert);
  s.console.pushTicks(16);
  s.console.pushKey(keys::pageDown);  // ends the run, then refused
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 4);
  EXPECT_EQ(s.image.autoScrollRequest(), 0);

  Session keyboard(documentWith(60, {{0, "~/P"}}));
  keyboard.console.pushKeys({ctrlS, plainU});
  keyboard.console.pushTicks(16);
  keyboard.console.pushKey(stopKey);
  EXPECT_EQ(keyboard.run(), -1);
  EXPECT_EQ(keyboard.image.topLine(), 0);
  EXPECT_EQ(keyboard.console.statusDraws, 1);
}

TEST(WaitTicks, EndsAtTheNextBoundaryOfThePeriod) {
  struct Case {
    std::uint32_t start;
    std::uint16_t mask;
    std::uint32_t end;
  };
  const std::vector<Case> cases = {
      {0, 0xFFF8, 8},          {5, 0xFFF8, 8},           {8, 0xFFF8, 16},
      {7, 0xFFFF, 8},          {0x1234, 0xFF00, 0x1300}, {0x1300, 0xFF00, 0x1400},
      {0xFFF9, 0xFFF8, 0x10000}, {0x2FFFF, 0xFFFF, 0x30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    DocumentImage image = test::numberedImage(1);
    HeadlessConsole console;
    Viewer viewer(image, console);
    console.setTicks(c.start);
    console.pushTicks(1000);
    waitTicks(viewer, c.mask);
    EXPECT_EQ(console.ticks(), c.end);
  }
}

// A clock that reads from a list, as the count does around midnight.
class ListedTicks : public HeadlessConsole {
 public:
  explicit ListedTicks(std::vector<std::uint32_t> ticks) : ticks_(std::move(ticks)) {}
  std::uint32_t lookAtTicks() override { return ticks_.at(reads_++); }
  std::size_t reads() const { return reads_; }

 private:
  std::vector<std::uint32_t> ticks_;
  std::size_t reads_ = 0;
};

TEST(WaitTicks, EndsWhenTheHighWordChanges) {
  DocumentImage image = test::numberedImage(1);
  // 256-tick period: the low word stays in one period, the reset to 0 at
  // midnight ends the wait.
  ListedTicks console({0x001800AF, 0x001800B0, 0x00000003, 0x00000004});
  console.pushTicks(1000);
  Viewer viewer(image, console);
  EXPECT_TRUE(waitTicks(viewer, 0xFF00));
  EXPECT_EQ(console.reads(), 3u);
}

TEST(WaitTicks, AKeyEndsTheWaitAtOnceAndIsLeftWaiting) {
  DocumentImage image = test::numberedImage(1);
  HeadlessConsole console;
  Viewer viewer(image, console);
  console.pushTicks(3);
  console.pushKey(stopKey);
  console.pushTicks(100);
  EXPECT_FALSE(waitTicks(viewer, 0xFF00));
  EXPECT_EQ(console.ticks(), 3u);
  EXPECT_EQ(console.keyWaiting(), stopKey);
}

// A key pressed in the middle of a wait acts then, not at the next step;
// the steps keep to the boundaries of the period.
TEST(AutoScroll, KeysDuringAWaitActAtOnceAndThePaceStays) {
  struct Case {
    const char* name;
    std::vector<Key> keys;  // at tick 3 of the first 8-tick wait
    std::uint32_t ticksAfter;
    int topLine;
    std::uint32_t stopReadAt;  // when mainLoop reads the stop key
  };
  const std::vector<Case> cases = {
      // No step at all: the key ends the run at tick 3 and acts.
      {"a key that is no command", {}, 0, 0, 3},
      // Ins at tick 3: 4 ticks from then on, so steps at 4, 8, 12, 16.
      {"Ins", {keys::insert}, 13, 4, 16},
      // Del at tick 3: 16 ticks, the first step at 16.
      {"Del", {keys::del}, 13, 1, 16},
      // Space at tick 3 pauses until a key: the second Space at tick 16
      // resumes, and the steps follow at 24 and 32.
      {"Space", {keys::space}, 13, 2, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(test::numberedImage(100));
    s.console.pushKey(ctrlS);
    s.console.pushTicks(3);
    for (const Key k : c.keys) s.console.pushKey(k);
    if (c.ticksAfter > 0) s.console.pushTicks(c.ticksAfter);
    if (c.name == std::string("Space")) {
      s.console.pushKey(keys::space);
      s.console.pushTicks(16);
    }
    s.console.pushKey(stopKey);
    EXPECT_EQ(s.run(), -1);
    EXPECT_EQ(s.image.topLine(), c.topLine);
    EXPECT_EQ(s.console.keyReadTicks.back(), c.stopReadAt);
  }
}

}  // namespace
}  // namespace selfdoc
