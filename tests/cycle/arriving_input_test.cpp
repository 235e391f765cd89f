// Input shown as it arrives, on the virtual clock: a text that grows by one
// piece a tick while the viewer waits for keys, the view kept at its end,
// the status row's note, the follow key, a cut said once, and long counting
// stopped by a key.
#include "cycle/arriving_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless/headless_console.hpp"
#include "image/image_builder.hpp"
#include "text/text_lines.hpp"
#include "support/test_support.hpp"
#include "core/text_window.hpp"
#include "cycle/viewer.hpp"

namespace selfdoc {
namespace {

using test::rowText;
using test::trimmedRow;

// A text that arrives in pieces: the first is there at once, one more comes
// at every tick the viewer waits; after the last the text has ended (cut,
// when a note is given).
class ArrivingText final : public TextSource, public InputFeed {
 public:
  explicit ArrivingText(std::vector<std::string> pieces, std::optional<std::string> cut = std::nullopt)
      : pieces_(std::move(pieces)), cut_(std::move(cut)) {
    takeInput();
  }
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset >= arrived_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(into.size(), arrived_.size() - offset);
    std::copy_n(arrived_.begin() + static_cast<std::ptrdiff_t>(offset), n, into.begin());
    return n;
  }
  bool growing() const override { return next_ < pieces_.size(); }
  std::optional<std::string> cutNote() const override { return growing() ? std::nullopt : cut_; }
  bool open() const override { return growing(); }
  std::optional<int> descriptor() const override { return std::nullopt; }
  bool takeInput() override {
    if (!growing()) return false;
    arrived_ += pieces_[next_++];
    return true;
  }
  void stopGrowing() override {
    next_ = pieces_.size();
    cut_ = "Input stopped";
  }

 private:
  std::vector<std::string> pieces_;
  std::optional<std::string> cut_;
  std::string arrived_;
  std::size_t next_ = 0;
};

std::string numbered(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) text += "Line " + std::to_string(n) + "\n";
  return text;
}

// The viewer on the terminal's terms: pager keys on, the text's feed taken
// in the console's waits.
struct ArrivingSession {
  explicit ArrivingSession(std::vector<std::string> pieces, std::optional<std::string> cut = std::nullopt)
      : source(std::move(pieces), std::move(cut)),
        lines(source, TextInputOptions{.plain = true}),
        window(lines),
        image(*buildImage({}, PackOptions{})),
        viewer(image, console, ViewerOptions{.pagerKeys = true}) {
    window.load(image, 0);
    viewer.textWindow = &window;
    console.setInputFeed(&source);
  }
  // Runs the viewer from its start until the script is used up.
  void run() {
    try {
      startUp(viewer);
    } catch (const SessionEnd&) {
    }
  }
  std::string statusText() const { return rowText(console.screen(), statusRow); }
  ArrivingText source;
  TextLines lines;
  TextWindow window;
  DocumentImage image;
  HeadlessConsole console;
  Viewer viewer;
};

// The text window shows lines `first` to `last` (1-based) from its top row,
// blank rows below them.
void expectLines(const PcScreen& screen, int first, int last, const std::string& what) {
  for (int k = 0; k < pageLines; ++k) {
    const int n = first + k;
    const std::string expected = n <= last ? "Line " + std::to_string(n) : "";
    ASSERT_EQ(trimmedRow(screen, textWindowTop + k), expected) << what << ", row " << k + 1;
  }
}

TEST(ArrivingInput, LinesComeIntoAViewAtTheEndAsTheyArrive) {
  // Line 7 comes in two pieces: its first half is no line yet.
  const std::vector<std::string> pieces = {numbered(1, 5), "Line 6\nLi", "ne 7\n", numbered(8, 40)};
  struct Case {
    std::uint32_t ticks;
    int first, last;
    std::string status;  // the status row's first 63 columns, trimmed
  };
  const Case cases[] = {
      {0, 1, 5, "Reading input: 5 lines so far"},
      {1, 1, 6, "Reading input: 6 lines so far"},
      {2, 1, 7, "Reading input: 7 lines so far"},
      // The end: a page that was still filling keeps its first line at the
      // top; the key help is back.
      {3, 1, 40, "Esc=Quit,T=Write,F=Find,C=Cont,Keys="},
      {9, 1, 40, "Esc=Quit,T=Write,F=Find,C=Cont,Keys="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    ArrivingSession s(pieces);
    s.console.pushTicks(c.ticks);
    s.run();
    expectLines(s.console.screen(), c.first, c.last, "after the ticks");
    EXPECT_EQ(s.statusText().substr(0, c.status.size()), c.status);
    // A note stands alone in place of the key help, up to the row number.
    if (c.status.starts_with("Reading")) {
      EXPECT_EQ(s.statusText().find_first_not_of(' ', c.status.size()), 63u) << s.statusText();
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "Row=%04d,Col=001", c.first);
    EXPECT_EQ(s.statusText().substr(63, 16), digits);
  }
}

TEST(ArrivingInput, AFullLastPageMovesOnWithTheLinesThatCome) {
  // A line at a time: the page fills, then moves on line by line.
  std::vector<std::string> pieces;
  for (int n = 1; n <= 30; ++n) pieces.push_back(numbered(n, n));
  ArrivingSession s(pieces);
  s.console.pushTicks(29);
  s.run();
  expectLines(s.console.screen(), 8, 30, "line by line");
}

TEST(ArrivingInput, AViewAboveTheEndStaysAndEndGoesToTheEndSoFar) {
  const std::vector<std::string> pieces = {numbered(1, 100), numbered(101, 120), numbered(121, 130),
                                           numbered(131, 150), numbered(151, 160)};
  {
    // At the top of 100 lines: the lines after them change nothing in view.
    ArrivingSession s(pieces);
    s.console.pushTicks(2);
    s.run();
    expectLines(s.console.screen(), 1, 160, "the top");
    EXPECT_EQ(s.statusText().substr(0, 31), "Reading input: 130 lines so far");
  }
  {
    // End after two pieces: the end so far, then followed to the end.
    ArrivingSession s(pieces);
    s.console.pushTicks(2);
    s.console.pushKey(keys::end);
    s.run();
    expectLines(s.console.screen(), 108, 130, "End");
  }
  {
    ArrivingSession s(pieces);
    s.console.pushTicks(1);
    s.console.pushKey(keys::end);
    s.console.pushTicks(5);
    s.console.pushKey(keys::pageUp);
    s.run();
    expectLines(s.console.screen(), 138 - 23, 160, "End, the rest, PgUp");
  }
}

TEST(ArrivingInput, TheFollowKeyKeepsTheEndUntilTheNextKeyWhichDoesNothingElse) {
  const std::vector<std::string> pieces = {numbered(1, 100), numbered(101, 110), numbered(111, 120),
                                           numbered(121, 200)};
  {
    ArrivingSession s(pieces);
    s.console.pushText("w");
    s.console.pushTicks(2);
    s.run();
    expectLines(s.console.screen(), 98, 120, "following");
    EXPECT_EQ(s.statusText().substr(0, 34), "Following the end (any key stops) ");
    EXPECT_TRUE(s.viewer.following);
  }
  {
    // The first k ends the following and does not move, the second moves
    // up a line: what comes later stays out of view, as the view is no
    // longer at the end.
    ArrivingSession s(pieces);
    s.console.pushText("w");
    s.console.pushTicks(1);
    s.console.pushText("kk");
    s.console.pushTicks(2);
    s.run();
    EXPECT_FALSE(s.viewer.following);
    expectLines(s.console.screen(), 87, 200, "after k, k");
    // All has come: the key help is back.
    EXPECT_EQ(s.statusText().substr(0, 36), "Esc=Quit,T=Write,F=Find,C=Cont,Keys=");
  }
  {
    // Off with the PC's keys alone.
    ArrivingSession s(pieces);
    s.viewer.options.pagerKeys = false;
    s.console.pushText("w");
    s.console.pushTicks(1);
    s.run();
    EXPECT_FALSE(s.viewer.following);
    expectLines(s.console.screen(), 1, 110, "w with the PC's keys");
  }
}

TEST(ArrivingInput, ACutIsSaidOnceOnTheStatusRow) {
  ArrivingSession s({numbered(1, 10), numbered(11, 12)}, "Input stopped at 1 MiB: the limit set by --max-input");
  s.console.pushTicks(2);
  s.run();
  EXPECT_EQ(trimmedRow(s.console.screen(), statusRow), "Input stopped at 1 MiB: the limit set by --max-input");
  // The next key takes it away; it does not come back.
  s.console.pushKey(keys::down);
  s.console.pushTicks(2);
  s.run();
  EXPECT_EQ(s.statusText().substr(0, 36), "Esc=Quit,T=Write,F=Find,C=Cont,Keys=");
}

TEST(ArrivingInput, EscStopsTheInputWhereItIsAndTheNextEscLeaves) {
  const std::vector<std::string> pieces = {numbered(1, 100), numbered(101, 110), numbered(111, 120)};
  struct Case {
    const char* what;
    std::vector<HeadlessConsole::Event> script;
    std::optional<int> exitCode;
    int first, last;  // the lines in view
    std::string status;
  };
  const Case cases[] = {
      {"Esc at the top", {{keys::escape}, {std::nullopt, 5}}, std::nullopt, 1, 100, "Input stopped"},
      {"Esc following", {{Key{'w', 0x11}}, {keys::escape}, {std::nullopt, 5}}, std::nullopt, 78, 100,
       "Input stopped"},
      {"Esc, Esc", {{keys::escape}, {keys::escape}}, 0, 1, 100, ""},
      {"q leaves at once", {{Key{'q', 0x10}}}, 0, 1, 100, "Reading input: 100 lines so far"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArrivingSession s(pieces);
    for (const auto& event : c.script) {
      if (event.key) s.console.pushKey(*event.key);
      s.console.pushTicks(event.ticks);
    }
    s.run();
    EXPECT_EQ(s.console.exitCode(), c.exitCode);
    if (c.exitCode) continue;
    expectLines(s.console.screen(), c.first, c.last, c.what);
    EXPECT_EQ(trimmedRow(s.console.screen(), statusRow), c.status);
    EXPECT_FALSE(s.lines.growing());
    EXPECT_EQ(s.lines.count(), 100u);
  }
}

TEST(ArrivingInput, TheLineIndexKnowsOnlyTheLinesThatHaveEnded) {
  // Pieces, and after each the lines known and whether the text has ended.
  struct Step {
    std::string piece;
    std::uint64_t known;
  };
  const std::vector<Step> steps = {
      {"a\nb", 1},  // "b" has no end yet
      {"\r", 1},    // a CR may be the first half of CR LF
      {"\n", 2},
      {"c\rd", 3},  // a lone CR ends a line once the byte after it is there
  };
  std::vector<std::string> pieces;
  for (const Step& step : steps) pieces.push_back(step.piece);
  pieces.emplace_back();  // the end
  ArrivingText source(pieces);
  TextLines lines(source, TextInputOptions{.plain = true}, 4, 2);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines.count(), steps[i].known);
    EXPECT_FALSE(lines.ended());
    if (i + 1 < steps.size()) source.takeInput();
  }
  // The text ends: its last line without an end counts now.
  source.takeInput();
  EXPECT_FALSE(source.growing());
  EXPECT_EQ(lines.count(), 4u);
  EXPECT_TRUE(lines.ended());
  std::vector<std::string> seen;
  lines.forEachLine(0, [&](std::uint64_t, std::span<const std::uint8_t> raw) {
    seen.emplace_back(raw.begin(), raw.end());
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a\n", "b\r\n", "c\r", "d"}));
}

// A console on which every long piece of work is stopped by a key.
class StoppingConsole final : public HeadlessConsole {
 public:
  bool workInterrupted() override { return true; }
};

TEST(ArrivingInput, EndFindAndGoToLineStoppedByAKeyLeaveTheViewAsItWas) {
  MemoryTextSource source([] {
    const std::string text = numbered(1, 20000);
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }());
  TextLines lines(source, TextInputOptions{.plain = true}, 4096, 64);
  TextWindow window(lines);
  DocumentImage image = *buildImage({}, PackOptions{});
  StoppingConsole console;
  Viewer viewer(image, console, ViewerOptions{.pagerKeys = true});
  window.load(image, 0);
  viewer.textWindow = &window;
  // Asked at once, and at every block.
  lines.setInterruption([&] { return console.workInterrupted(); }, {}, {});
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string status;  // the status row's start
  };
  const Case cases[] = {
      {"End", {keys::end}, "Counting stopped: "},
      {"go to line 15000", {Key{'n', 0x31}, Key{'1', 0x02}, Key{'5', 0x06}, Key{'0', 0x0B}, Key{'0', 0x0B},
                            Key{'0', 0x0B}, keys::enter},
       "Esc=Quit"},
      {"find", {Key{'f', 0x21}, Key{'z', 0x2C}, Key{'z', 0x2C}, keys::enter}, "Find stopped: ZZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Key key : c.keys) console.pushKey(key);
    try {
      startUp(viewer);
    } catch (const SessionEnd&) {
    }
    expectLines(console.screen(), 1, 20000, c.what);
    EXPECT_EQ(rowText(console.screen(), statusRow).substr(0, c.status.size()), c.status);
    // A message takes the whole row; the key help keeps the row number.
    if (c.status == "Esc=Quit") {
      EXPECT_EQ(rowText(console.screen(), statusRow).substr(63, 8), "Row=0001");
    }
  }
}

TEST(ArrivingInput, CountingAndFindingStopForAKeyOnlyInsideTheirScope) {
  std::string text(4000000, 'x');
  for (std::size_t i = 99; i < text.size(); i += 100) text[i] = '\n';
  MemoryTextSource lined(std::vector<std::uint8_t>(text.begin(), text.end()));
  TextLines lines(lined, TextInputOptions{.plain = true}, 4096, 64);
  int asked = 0;
  lines.setInterruption(
      [&] {
        ++asked;
        return true;
      },
      {}, {});
  {
    const TextLines::Interruptible work(lines);
    // The first look comes at once: the work stops where it is.
    EXPECT_LT(lines.count(), 40000u);
    EXPECT_TRUE(lines.interrupted());
    const std::uint8_t missing[] = {'Z'};
    EXPECT_FALSE(lines.find(missing, 0, 0));
  }
  EXPECT_EQ(asked, 1);
  // Outside a scope nothing is asked and the work runs to its end.
  EXPECT_EQ(lines.count(), 40000u);
  EXPECT_EQ(asked, 1);
  // A new scope starts without the stop.
  const TextLines::Interruptible again(lines);
  EXPECT_FALSE(lines.interrupted());
}

}  // namespace
}  // namespace selfdoc
