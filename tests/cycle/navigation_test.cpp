// Navigation: paging, one-line scrolls, top and end, sideways shifts.
#include <gtest/gtest.h>

#include "support/test_support.hpp"
#include "render/line_scroll.hpp"
#include "core/navigation.hpp"

namespace selfdoc {
namespace {

using test::numberedImage;
using test::rowText;
using test::trimmedRow;

// Runs a viewer on scripted keys and checks where the view ends, as the image's top line and
// column offset, and in places what the headless screen shows. The view is kept in the image, so a
// test sets it there before a run and reads it back afterwards. A run entered at redrawScreen
// paints first, one entered at mainLoop goes on from the screen already drawn, and both leave by
// SessionEnd. Text fills rows 1 to 23 and the status is on row 24, so the last page of n lines has
// the zero-based top line n - 23.
std::string statusDigits(const PcScreen& s) { return rowText(s, 24).substr(63, 16); }

// A viewer over a numbered document, with the view set before the first redraw.
struct Session {
  explicit Session(int lines, int topLine = 0, int columnOffset = 0)
      : image(numberedImage(lines)), viewer(image, console) {
    // The view has to be in the image before run is called, because the redraw there starts from
    // it.
    image.setTopLine(static_cast<std::int16_t>(topLine));
    image.setColumnOffset(static_cast<std::int16_t>(columnOffset));
  }
  // Redraws from the current view, then runs the keys until they are used up.
  void run(std::initializer_list<Key> keys) {
    console.pushKeys(keys);
    // The exception is the normal end of a run, so it is swallowed and the image and screen stay
    // readable for the checks.
    try {
      runCycle(viewer, ReentryPoint::redrawScreen);
    } catch (const SessionEnd&) {
    }
  }
  // The viewer is built on the image and the console, so both must be declared before it: members
  // are constructed in the order of their declaration.
  DocumentImage image;
  HeadlessConsole console;
  Viewer viewer;
};

TEST(Navigation, PagingOnA214LineDocument) {
  struct Case {
    int from;
    Key key;
    int to;
  };
  // A page is 23 lines and the result is held between 0 and 191. PgDn from 180 would give 203 and
  // stops at 191, PgUp from 191 gives 168, and PgUp from 10 would give -13 and stops at 0.
  const Case cases[] = {
      {0, keys::end, 191},        {180, keys::pageDown, 191}, {191, keys::pageDown, 191},
      {191, keys::pageUp, 168},   {10, keys::pageUp, 0},      {5, keys::home, 0},
      {0, keys::down, 1},         {191, keys::down, 191},     {7, keys::up, 6},
  };
  for (const auto& c : cases) {
    Session s(214, c.from);
    s.run({c.key});
    EXPECT_EQ(s.image.topLine(), c.to) << "from " << c.from;
  }
}

TEST(Navigation, EndShowsTheLast23Lines) {
  Session s(214);
  s.run({keys::end});
  EXPECT_EQ(trimmedRow(s.console.screen(), 1), "Line 192");
  EXPECT_EQ(trimmedRow(s.console.screen(), 23), "Line 214");
  EXPECT_EQ(statusDigits(s.console.screen()), "Row=0192,Col=001");
}

TEST(Navigation, PgUpAndUpAtTheTopChangeNothingAtAll) {
  for (const Key key : {keys::pageUp, keys::up}) {
    Session s(214);
    // With no keys this only paints the first screen, which gives the change counter its starting
    // value.
    s.run({});
    const std::uint64_t before = s.console.screen().changes();
    s.console.pushKey(key);
    try {
      // Entering at redrawScreen would paint again and raise the counter by itself, so the key is
      // run from mainLoop.
      runCycle(s.viewer, ReentryPoint::mainLoop);
    } catch (const SessionEnd&) {
    }
    // Not even the status row is drawn again.
    EXPECT_EQ(s.console.screen().changes(), before);
    EXPECT_EQ(s.image.topLine(), 0);
  }
}

TEST(Navigation, DownOnTheLastPageOnlyRefreshesTheStatusRow) {
  Session s(214, 191);
  s.run({});
  const std::string before = test::screenText(s.console.screen());
  const std::uint64_t changes = s.console.screen().changes();
  s.console.pushKey(keys::down);
  try {
    runCycle(s.viewer, ReentryPoint::mainLoop);
  } catch (const SessionEnd&) {
  }
  // The counter rises although the text stays equal, so it tells a rewrite with the same contents
  // from no drawing at all.
  EXPECT_GT(s.console.screen().changes(), changes);
  EXPECT_EQ(s.image.topLine(), 191);
  EXPECT_EQ(test::screenText(s.console.screen()), before);
}

TEST(Navigation, ShortDocumentsNeverMove) {
  for (const Key key : {keys::pageDown, keys::end, keys::down}) {
    Session s(23);
    s.run({key});
    EXPECT_EQ(s.image.topLine(), 0);
  }
  // One line more than the window holds gives the first document that can move: 24 - 23 = 1.
  Session s(24);
  s.run({keys::end});
  EXPECT_EQ(s.image.topLine(), 1);
}

TEST(Navigation, ATopLineBeyondTheLastPage) {
  // Left there by a jump: Down only refreshes, PgDn and End come back,
  // Up and PgUp move up from where the view stands.
  struct Case {
    Key key;
    int to;
  };
  // The last page starts at 191, so PgDn from 205 moves the view backward. PgUp subtracts its 23
  // lines from 205 itself, not from 191, and gives 182.
  const Case cases[] = {{keys::down, 205}, {keys::pageDown, 191}, {keys::end, 191},
                        {keys::up, 204},   {keys::pageUp, 182}};
  for (const auto& c : cases) {
    Session s(214, 205);
    s.run({c.key});
    EXPECT_EQ(s.image.topLine(), c.to);
  }
}

TEST(Navigation, SidewaysShifts) {
  Session s(30);
  std::vector<int> offsets;
  // The session is kept, so each run goes on from the offset of the one before. Press i + 1 gives
  // 20 * (i + 1) up to 1020, which is reached at index 50; the two presses after it change
  // nothing.
  for (int i = 0; i < 53; ++i) {
    s.run({keys::right});
    offsets.push_back(s.image.columnOffset());
  }
  EXPECT_EQ(offsets[0], 20);
  EXPECT_EQ(offsets[49], 1000);
  EXPECT_EQ(offsets[50], 1020);
  EXPECT_EQ(offsets[52], 1020);
  s.run({keys::left});
  EXPECT_EQ(s.image.columnOffset(), 1000);

  struct Case {
    int from;
    Key key;
    int to;
  };
  // Shifts are plain steps of 20, not jumps to multiples of 20: 37 goes to 17 or 57. An offset
  // already above the limit is brought down to it even by Right, as 1500 shows.
  const Case cases[] = {{37, keys::left, 17}, {17, keys::left, 0}, {0, keys::left, 0},
                        {37, keys::right, 57}, {1500, keys::right, 1020}};
  for (const auto& c : cases) {
    Session t(30, 0, c.from);
    t.run({c.key});
    EXPECT_EQ(t.image.columnOffset(), c.to) << c.from;
  }
}

TEST(Navigation, LinesScrolledInAreShiftedLikeTheRest) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back(std::string(40, 'x') + "line " + std::to_string(i + 1));
  lines[23] = "short";  // comes in at the bottom with Down, ends within the shift
  lines[24] = std::string(40, 'y') + "tail";
  auto image = test::makeImage(lines);
  HeadlessConsole console;
  Viewer viewer(image, console);
  // The 40 leading filler characters are exactly the shift, so a row drawn without it would show x
  // or y instead of its label.
  image.setColumnOffset(40);
  console.pushKeys({keys::down, keys::down, keys::up});
  try {
    runCycle(viewer, ReentryPoint::redrawScreen);
  } catch (const SessionEnd&) {
  }
  EXPECT_EQ(image.topLine(), 1);
  EXPECT_EQ(trimmedRow(console.screen(), 1), "line 2");
  // Row 23 holds "short" again after the Up. Its five characters end before column 40, so the row
  // must be blank, with nothing left over from the longer line that stood there.
  EXPECT_EQ(trimmedRow(console.screen(), 23), "");
  // Down twice then Up: rows hold lines 2 to 24 again.
  EXPECT_EQ(trimmedRow(console.screen(), 22), "line 23");
}

TEST(Navigation, HomeAppliesTheLeadingColourAgain) {
  auto image = test::makeImage({"~1Ecoloured", "plain"});
  HeadlessConsole console;
  Viewer viewer(image, console);
  image.setTextAttribute(0x1F);
  console.pushKeys({keys::home});
  test::runViewer(viewer);
  EXPECT_EQ(image.textAttribute(), 0x1E);
  // Colour and offset are both spoiled by hand, so the checks below can pass only if Home sets
  // both again.
  image.setTextAttribute(0x42);
  image.setColumnOffset(60);
  console.pushKeys({keys::home});
  try {
    runCycle(viewer, ReentryPoint::mainLoop);
  } catch (const SessionEnd&) {
  }
  EXPECT_EQ(image.textAttribute(), 0x1E);
  EXPECT_EQ(image.columnOffset(), 0);
  // The second line names no colour of its own, so its cell shows the one that the first line
  // sets.
  EXPECT_EQ(console.screen().cell(2, 0).attribute, 0x1E);
}

}  // namespace
}  // namespace selfdoc
