// Document commands that would repeat for ever without a key: each case must
// end with the viewer waiting for a key after a bounded number of paints,
// and the progress that the commands specify must still happen.
#include "core/repetition_guard.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/recording_console.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

using test::documentWith;
using test::Session;

constexpr Key ctrlS{0x13, 0x1F};

struct RepetitionCase {
  const char* name;
  int lines;
  std::map<int, std::string> text;
  std::vector<Key> keys;
  int topLine;  // where the view ends
  int clears;   // full redraws, the first one included
};

TEST(Repetition, EveryCaseEndsWaitingForAKey) {
  const std::vector<RepetitionCase> cases = {
      {"D at the end of the document", 30, {{29, "~/D"}}, {keys::end}, 7, 3},
      {"D walks until its line has left at the top", 60, {{5, "~/D"}}, {}, 6, 7},
      {"U walks until its line has left at the bottom", 60, {{40, "~/U"}}, {keys::pageDown},
       17, 8},
      {"U at the top is ignored", 60, {{0, "~/U"}}, {}, 0, 1},
      {"T on the first page", 60, {{5, "~/T"}}, {}, 0, 2},
      {"T on the first page after a shift", 60, {{5, std::string(25, 'x') + "~/T"}},
       {keys::right}, 0, 5},
      {"Z on the first page", 60, {{5, "~/Z"}}, {}, 0, 2},
      // The key answers the command's own wait, or is dropped by mainLoop.
      {"X on the first page", 60, {{5, "~/X{echo}"}}, {Key{'x', 0x2D}}, 0, 2},
      {"D and U bringing each other in", 60, {{1, "~/D"}, {23, "~/U"}}, {}, 0, 2},
      {"D and T", 60, {{0, "~/D"}, {23, "~/T"}}, {}, 0, 2},
      {"D and U on one line", 60, {{30, "~/D~/U"}}, {keys::pageDown}, 31, 10},
      {"empty search walks down", 60, {{5, "~/{}"}}, {}, 6, 7},
      // Found in its own line, which comes to the top; from there the
      // search finds the same line again.
      {"search for its own line", 60, {{5, "~/{needle}"}}, {}, 5, 3},
      {"label command beside its label", 60, {{5, "~#1~/1"}}, {}, 5, 3},
      {"two label commands", 60, {{5, "~#2~/1"}, {40, "~#1~/2"}}, {}, 40, 4},
      {"go-to-top and a digit", 60, {{3, "~/Z~/4"}}, {}, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(documentWith(c.lines, c.text), ViewerOptions{CommandPolicy::allow});
    s.console.clearLimit = 100;
    for (const Key k : c.keys) s.console.pushKey(k);
    int status = 0;
    EXPECT_NO_THROW(status = s.run());
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(s.console.scriptEmpty());
    EXPECT_EQ(s.image.topLine(), c.topLine);
    EXPECT_EQ(s.image.columnOffset(), 0);
    EXPECT_EQ(s.console.windowClears, c.clears);
    EXPECT_LE(s.console.programCalls().size(), 1u);
  }
}

TEST(Repetition, RefusedCommandsConsumeWhatTheyWouldHaveRead) {
  struct Case {
    const char* name;
    std::string line;  // line 5
    int row;           // where line 5 ends up
  };
  const std::vector<Case> cases = {
      {"go to the top", "a~/Tb", 6},
      {"run a command", "a~/X{echo hi}b", 6},
      {"run a command without a brace", "a~/Xb", 6},
      {"search, which brings its line to the top", "a~/{needle}b", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(documentWith(30, {{5, c.line}}), ViewerOptions{CommandPolicy::deny});
    EXPECT_EQ(s.run(), -1);
    EXPECT_EQ(test::trimmedRow(s.screen(), c.row), "ab");
  }
}

TEST(Repetition, CommandsActAgainAfterACommandKey) {
  // Home is a command key: the go-to-top on the first page acts once more.
  Session s(documentWith(60, {{5, "~/T"}}));
  s.console.pushKey(keys::home);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.console.windowClears, 2 + 2);
}

TEST(Repetition, PauseKeyLetsTheDocumentGoRoundAgain) {
  // "Press a key to see it again": every key at the pause restarts the page,
  // until Esc answers it.
  Session s(documentWith(10, {{2, "~/W~/T"}}));
  for (int i = 0; i < 3; ++i) {
    s.console.pushTicks(1);
    s.console.pushText("x");
  }
  s.console.pushTicks(1);
  s.console.pushKey(keys::escape);
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(s.console.windowClears, 4);
}

TEST(Repetition, DocumentsRunGoesRoundAtItsOwnPace) {
  // A presentation that scrolls to its end and starts again from the top:
  // every round waits for the run's ticks, so it is left to go round.
  Session s(documentWith(40, {{0, "~/S"}, {39, "~/Z"}}));
  s.console.pushTicks(3 * 17 * 8 + 4);
  s.console.pushKey(keys::escape);
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(s.console.windowClears, 1 + 3);
}

TEST(Repetition, GuardRemembersPairsUntilCleared) {
  RepetitionGuard guard;
  EXPECT_TRUE(guard.allow(0x2000, 3, 0));
  EXPECT_FALSE(guard.allow(0x2000, 3, 0));
  EXPECT_TRUE(guard.allow(0x2000, 4, 0));
  EXPECT_TRUE(guard.allow(0x2000, 3, 20));
  EXPECT_TRUE(guard.allow(0x2001, 3, 0));
  guard.commandKeyRead();
  EXPECT_TRUE(guard.allow(0x2000, 3, 0));
  guard.readerHadControl();
  EXPECT_TRUE(guard.allow(0x2000, 3, 0));
}

// A processor clock that the test moves by hand.
std::int64_t fakeNow = 0;
std::int64_t fakeClock() { return fakeNow; }

TEST(Repetition, GuardCutsAChainOnlyAfterASecondOfProcessorTime) {
  fakeNow = 5'000'000'000;
  RepetitionGuard guard(fakeClock);
  // However many different actions, as long as the budget lasts.
  for (int i = 0; i < 5000; ++i) {
    EXPECT_TRUE(guard.allow(static_cast<layout::Address>(0x2000 + i), 0, 0));
  }
  fakeNow += RepetitionGuard::budgetNanoseconds - 1;
  EXPECT_TRUE(guard.allow(0x8000, 0, 0));
  fakeNow += 1;
  EXPECT_FALSE(guard.allow(0x8001, 0, 0));
  // Once cut, the chain stays cut until the reader acts, even if the clock
  // were to read less.
  fakeNow -= 10;
  EXPECT_FALSE(guard.allow(0x8002, 0, 0));
  // The reader's key starts a new budget from now.
  guard.commandKeyRead();
  EXPECT_TRUE(guard.allow(0x8001, 0, 0));
  fakeNow += RepetitionGuard::budgetNanoseconds - 1;
  EXPECT_TRUE(guard.allow(0x8002, 0, 0));
  guard.readerHadControl();
  fakeNow += RepetitionGuard::budgetNanoseconds - 1;
  EXPECT_TRUE(guard.allow(0x8003, 0, 0));
}

TEST(Repetition, LongFiniteChainsRunToTheirEnd) {
  // Far more actions without a key than any fixed count of a few hundred.
  {
    SCOPED_TRACE("a one-line scroll on each of 300 lines");
    std::map<int, std::string> text;
    for (int line = 0; line < 300; ++line) text[line] = "~/DLine " + std::to_string(line + 1);
    Session s(documentWith(300, text), ViewerOptions{CommandPolicy::allow});
    EXPECT_EQ(s.run(), -1);
    // The last line has come onto the screen, at the bottom of the window.
    EXPECT_EQ(s.image.topLine(), 300 - 23);
    EXPECT_EQ(test::trimmedRow(s.screen(), 23), "Line 300");
    EXPECT_TRUE(s.console.scriptEmpty());
  }
  {
    SCOPED_TRACE("256 jumps to one label, then one to another");
    std::string line;
    for (int i = 0; i < 256; ++i) line += "~/1";
    line += "~/2";
    Session s(documentWith(60, {{5, line}, {20, "~#1one"}, {40, "~#2two"}}), ViewerOptions{CommandPolicy::allow});
    EXPECT_EQ(s.run(), -1);
    // The later digit of one paint wins.
    EXPECT_EQ(s.image.topLine(), 40);
    EXPECT_EQ(test::trimmedRow(s.screen(), 1), "two");
  }
}

}  // namespace
}  // namespace selfdoc
