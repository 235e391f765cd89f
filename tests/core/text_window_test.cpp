// A text larger than one image, seen through the window: every command lands
// where it would on the whole text, cell by cell, across the window's edges.
#include "core/text_window.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <utility>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/pc_keyboard.hpp"
#include "image/image_builder.hpp"
#include "text/text_lines.hpp"
#include "support/scratch_folder.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

using test::rowText;
using test::trimmedRow;

constexpr int textLines = 20000;

// "Line N", every seventh line with a long tail, so that windows hold
// different numbers of lines.
std::string lineText(int n) {
  std::string line = "Line " + std::to_string(n);
  if (n % 7 == 0) line += " " + std::string(150, 'x');
  return line;
}

std::vector<std::uint8_t> numberedText() {
  std::string text;
  for (int n = 1; n <= textLines; ++n) text += lineText(n) + "\n";
  return {text.begin(), text.end()};
}

// The viewer over a window of the numbered text.
struct WindowSession {
  explicit WindowSession(std::filesystem::path folder = {}, ViewerOptions options = {})
      : source(numberedText()),
        lines(source, TextInputOptions{.plain = true}),
        window(lines),
        image(*buildImage({}, PackOptions{})),
        console(3, std::move(folder)),
        viewer(image, console, options) {
    window.load(image, 0);
    viewer.textWindow = &window;
  }
  // Redraws from the current view, then runs the keys until they are used up.
  void run() {
    try {
      runCycle(viewer, ReentryPoint::redrawScreen);
    } catch (const SessionEnd&) {
    }
  }
  MemoryTextSource source;
  TextLines lines;
  TextWindow window;
  DocumentImage image;
  HeadlessConsole console;
  Viewer viewer;
};

// Where each command puts the top line of the whole text.
struct Model {
  int top = 0;  // 0-based
  int last() const { return textLines > pageLines ? textLines - pageLines : 0; }
  // The first line from `start` (from byte `offset`), then on, then from line 1, holding the string.
  std::optional<int> find(const std::string& upper, int start, std::size_t offset) const {
    const auto holds = [&](int l, std::size_t from) {
      std::string line = lineText(l + 1);
      for (char& c : line) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
      return from < line.size() && line.find(upper, from) != std::string::npos;
    };
    if (start < textLines && holds(start, offset)) return start;
    for (int l = start + 1; l < textLines; ++l) {
      if (holds(l, 0)) return l;
    }
    for (int l = 1; l <= start && l < textLines; ++l) {
      if (holds(l, 0)) return l;
    }
    return std::nullopt;
  }
};

// The page from `top`, and the status row with its row digits, or the
// message of a search that found nothing.
void expectView(const PcScreen& screen, int top, const std::string& step, bool notFound = false) {
  for (int k = 0; k < pageLines; ++k) {
    const int n = top + k + 1;
    const std::string expected = n <= textLines ? lineText(n).substr(0, 80) : "";
    ASSERT_EQ(trimmedRow(screen, textWindowTop + k), expected) << step << ", row " << k + 1;
  }
  if (notFound) {
    ASSERT_EQ(rowText(screen, statusRow).substr(0, 11), "Not found: ") << step;
    return;
  }
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", (top + 1) % 10000);
  ASSERT_EQ(rowText(screen, statusRow).substr(63, 8), std::string("Row=") + digits) << step;
}

TEST(TextWindow, EveryCommandLandsWhereItWouldOnTheWholeText) {
  WindowSession s;
  Model model;
  std::mt19937 random(3);
  std::uniform_int_distribution<int> pick(0, 11);
  for (int step = 0; step < 600; ++step) {
    std::string what;
    bool notFound = false;
    switch (pick(random)) {
      case 0:
      case 1:
        s.console.pushKey(keys::pageDown);
        model.top = std::min(model.top + pageLines, model.last());
        what = "PgDn";
        break;
      case 2:
        s.console.pushKey(keys::pageUp);
        model.top = std::max(model.top - pageLines, 0);
        what = "PgUp";
        break;
      case 3:
      case 4:
        s.console.pushKey(keys::down);
        model.top = std::min(model.top + 1, model.last());
        what = "Down";
        break;
      case 5:
      case 6:
        s.console.pushKey(keys::up);
        model.top = std::max(model.top - 1, 0);
        what = "Up";
        break;
      case 7:
        s.console.pushKey(step % 2 == 0 ? keys::end : keys::home);
        model.top = step % 2 == 0 ? model.last() : 0;
        what = step % 2 == 0 ? "End" : "Home";
        break;
      case 8: {
        const int number = std::uniform_int_distribution<int>(0, 9999)(random);
        // Four digits, so that no digit of an earlier number stays in the field.
        char typed[16];
        std::snprintf(typed, sizeof typed, "%04d", number);
        s.console.pushText(std::string("n") + typed);
        s.console.pushKey(keys::enter);
        model.top = number == 0 ? 0 : number - 1;
        what = "N " + std::to_string(number);
        break;
      }
      case 9:
      case 10: {
        const std::string string = "ine " + std::to_string(std::uniform_int_distribution<int>(1, textLines)(random));
        // The field keeps what an earlier find left after the typed characters.
        s.console.pushText("f" + string);
        s.console.pushKey(keys::enter);
        s.run();
        const auto field = s.image.bytes(layout::searchField + 1, s.image.searchLength());
        const std::string upper(field.begin(), field.end());
        ASSERT_EQ(upper.substr(0, string.size()), "INE " + string.substr(4));
        const auto found = model.find(upper, model.top, 1);
        notFound = !found;
        model.top = found.value_or(model.top);
        what = "F " + upper;
        break;
      }
      default: {
        s.console.pushText("c");
        const std::string upper(s.image.bytes(layout::searchField + 1, s.image.searchLength()).begin(),
                                s.image.bytes(layout::searchField + 1, s.image.searchLength()).end());
        if (!upper.empty()) {
          const auto found = model.find(upper, model.top + 1, 0);
          notFound = !found;
          model.top = found.value_or(model.top);
        }
        what = "C";
        break;
      }
    }
    s.run();
    expectView(s.console.screen(), model.top, "step " + std::to_string(step) + " " + what, notFound);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(TextWindow, AutoScrollRunsAcrossTheWindowsEdge) {
  WindowSession s;
  const int start = static_cast<int>(s.window.lineCount()) - pageLines - 5;
  char typed[16];
  std::snprintf(typed, sizeof typed, "%04d", start + 1);
  s.console.pushText(std::string("n") + typed);
  s.console.pushKey(keys::enter);
  // Ctrl+S at the shortest period, many ticks, then a key that stops the run.
  s.console.pushKey(Key{0x13, 0x1F});
  for (int i = 0; i < 3; ++i) s.console.pushKey(keys::insert);
  s.console.pushTicks(200);
  s.console.pushKey(Key{'x', 0x2D});
  s.run();
  const int top = static_cast<int>(s.window.first()) + s.image.topLine();
  EXPECT_GT(top, start + 2 * pageLines);
  expectView(s.console.screen(), top, "after the run");
  // And back over the edge.
  s.console.pushKey(Key{'u', 0x16});
  for (int i = 0; i < 3; ++i) s.console.pushKey(keys::insert);
  s.console.pushTicks(200);
  s.console.pushKey(Key{'x', 0x2D});
  s.run();
  const int back = static_cast<int>(s.window.first()) + s.image.topLine();
  EXPECT_LT(back, top - 2 * pageLines);
  expectView(s.console.screen(), back, "after the run back");
}

TEST(TextWindow, WriteOutIsTheWholeTextAsTheFileHoldsIt) {
  test::ScratchFolder scratch;
  WindowSession s(scratch.path);
  s.console.pushText("tall.txt");
  s.console.pushKey(keys::enter);
  s.run();
  std::ifstream in(scratch.path / "all.txt", std::ios::binary);
  const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, numberedText());
}

// Printing a text larger than one image goes as printing a small one does:
// the status row says so, keys other than Esc are dropped, Esc cancels, and
// a print that runs to its end gets the whole text.
TEST(TextWindow, PrintingTheWholeTextSaysSoAndEscCancelsIt) {
  WindowSession slow;
  slow.console.setScriptedPrinter(1, {100, ""});
  slow.console.pushText("tLPT1");
  slow.console.pushKey(keys::enter);
  slow.console.pushTicks(5);
  slow.console.pushKey(keys::pageDown);  // dropped while it prints
  slow.console.pushTicks(5);
  slow.run();
  EXPECT_EQ(trimmedRow(slow.console.screen(), statusRow), "Printing on LPT1...");

  WindowSession cancelled;
  cancelled.console.setScriptedPrinter(1, {100, ""});
  cancelled.console.pushText("tLPT1");
  cancelled.console.pushKey(keys::enter);
  cancelled.console.pushTicks(5);
  cancelled.console.pushKey(keys::escape);
  cancelled.console.pushTicks(200);
  cancelled.run();
  EXPECT_EQ(cancelled.console.cancelledOutputs(), 1);
  EXPECT_EQ(cancelled.console.printed(1), "");
  EXPECT_FALSE(cancelled.console.exitCode());
  expectView(cancelled.console.screen(), 0, "after the cancel");

  WindowSession printed;
  printed.console.setScriptedPrinter(1, {20, ""});
  printed.console.pushText("tLPT1");
  printed.console.pushKey(keys::enter);
  printed.console.pushTicks(30);
  printed.run();
  const std::vector<std::uint8_t> text = numberedText();
  EXPECT_EQ(printed.console.printed(1), std::string(text.begin(), text.end()));
  EXPECT_EQ(printed.console.cancelledOutputs(), 0);
}

// & filters a text held whole in the image only: a text read through a
// window says so and its view and moves stay as they were.
TEST(TextWindow, AndSaysWhatItNeedsAndLeavesTheViewAsItWas) {
  WindowSession s(
      {}, ViewerOptions{.commands = CommandPolicy::deny, .pagerKeys = true, .textKeys = true});
  s.console.pushKey(keyForCharacter('&'));
  s.run();
  EXPECT_EQ(trimmedRow(s.console.screen(), statusRow),
            "& needs a text that fits one view: this one is read through a window");
  EXPECT_FALSE(s.viewer.lineFilter);
  s.console.pushKey(keys::down);
  s.run();
  expectView(s.console.screen(), 1, "Down after &");
}

TEST(TextWindow, StatusRowShowsTheLastFourDigitsOfTheRow) {
  WindowSession s;
  s.console.pushKey(keys::end);
  s.run();
  expectView(s.console.screen(), textLines - pageLines, "End");
  EXPECT_EQ(rowText(s.console.screen(), statusRow).substr(63, 8), "Row=9978");
}

namespace {

// The status row's template with a row number in full: "Row=" and the
// digits end where the four digits end, over the document's part before,
// which loses whole items ("End,"), never part of one.
std::string statusWithRow(const std::string& number) {
  const std::string pc = "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,PgUp,PgDn,Home,End,Row=";
  const std::string row = "Row=" + number;
  std::string before = pc.substr(0, 67 + 4 - row.size());
  const std::size_t kept = before.back() == ',' ? before.size() : before.rfind(',') + 1;
  before = before.substr(0, kept) + std::string(before.size() - kept, ' ');
  std::string shown = before + row + ",Col=001";
  shown.resize(80, ' ');
  return shown;
}

}  // namespace

TEST(TextWindow, RowNumbersInFullTakeEveryDigitOnTheStatusRowAndInGoToLine) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // texts typed, "\r" for Enter, "E" for End
    int top;                        // the top line, 1-based
    std::string row;                // the status row's number as shown
  };
  const Case cases[] = {
      // Counted: 20000 lines, so five places, for every row.
      {"End", {"E"}, textLines - pageLines + 1, "19978"},
      {"End, then N 5 digits", {"E", "n12345\r"}, 12345, "12345"},
      {"End, then N 7", {"E", "n7\r"}, 7, "00007"},
      {"End, then N line count", {"E", "n20001\r"}, 20001, "20001"},
      {"End, then N past it: refused", {"E", "n20002\r"}, textLines - pageLines + 1, "19978"},
      // Not counted yet: the field takes more digits than any text has lines,
      // and the row shows its own digits.
      {"N 5 digits before counting", {"n15000\r"}, 15000, "15000"},
      {"N a number past the text: refused, the text now counted", {"n123456789\r"}, 1, "00001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSession s({}, ViewerOptions{.rowNumbersInFull = true});
    for (const std::string& k : c.keys) {
      if (k == "E") {
        s.console.pushKey(keys::end);
        continue;
      }
      s.console.pushText(k.substr(0, k.size() - 1));
      s.console.pushKey(keys::enter);
    }
    s.run();
    EXPECT_EQ(static_cast<int>(s.window.first()) + s.image.topLine() + 1, c.top);
    EXPECT_EQ(rowText(s.console.screen(), statusRow), statusWithRow(c.row));
    EXPECT_EQ(test::rowAttributes(s.console.screen(), statusRow, {{0x70, 's'}}), std::string(80, 's'));
    // The template keeps the PC's four digits.
    const auto digits = s.image.bytes(layout::statusTemplate + layout::statusRowDigits, 4);
    EXPECT_EQ(std::string(digits.begin(), digits.end()), c.row.substr(c.row.size() - 4));
  }
}

TEST(TextWindow, TheGoToLineFieldIsAsWideAsTheLineCountsDigits) {
  const auto fieldCells = [](const PcScreen& screen) {
    return test::rowAttributes(screen, statusRow, {{0x70, '.'}, {0x71, 'f'}}).substr(18, 20);
  };
  {
    SCOPED_TRACE("counted: five slots for 20000 lines");
    WindowSession s({}, ViewerOptions{.rowNumbersInFull = true});
    s.console.pushKey(keys::end);
    s.console.pushText("n");
    s.run();
    EXPECT_EQ(fieldCells(s.console.screen()), ".fffff..............");
  }
  {
    SCOPED_TRACE("not counted yet: fifteen");
    WindowSession s({}, ViewerOptions{.rowNumbersInFull = true});
    s.console.pushText("n");
    s.run();
    EXPECT_EQ(fieldCells(s.console.screen()), ".fffffffffffffff....");
  }
  {
    SCOPED_TRACE("the PC's four, without the option");
    WindowSession s;
    s.console.pushKey(keys::end);
    s.console.pushText("n");
    s.run();
    EXPECT_EQ(fieldCells(s.console.screen()), ".ffff...............");
  }
}

// A text of `size` bytes, its first ones given, the rest zeros (a file
// grown by truncate), that can grow to such a size while it is shown; it
// counts the bytes it was asked for.
class SparseSource final : public TextSource {
 public:
  SparseSource(std::string head, std::uint64_t size) : head_(std::move(head)), size_(size) {}
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset >= size_) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - offset));
    std::fill_n(into.begin(), n, std::uint8_t{0});
    for (std::size_t i = 0; i < n && offset + i < head_.size(); ++i) into[i] = static_cast<std::uint8_t>(head_[offset + i]);
    read += n;
    return n;
  }
  void growTo(std::uint64_t size) {
    size_ = size;
    changed_ = true;
  }
  Change lookForChange() override { return std::exchange(changed_, false) ? Change::written : Change::none; }
  std::uint64_t read = 0;

 private:
  std::string head_;
  std::uint64_t size_;
  bool changed_ = false;
};

constexpr std::uint64_t tebibyte = std::uint64_t{1} << 40;

// Opened, grown while shown at its end, or asked for its end: a text of 1 TiB
// whose last line no one can read through shows its first lines at once,
// reads a bounded part of itself for a window, and End stopped by a key
// says how far the counting got.
TEST(TextWindow, ATextTooLargeToReadThroughShowsItsFirstLinesAtOnce) {
  std::string head;
  for (int n = 1; n <= 100; ++n) head += "Line " + std::to_string(n) + "\n";
  {
    SCOPED_TRACE("opened at that size");
    SparseSource source(head, tebibyte);
    TextLines lines(source, TextInputOptions{.plain = true});
    TextWindow window(lines);
    DocumentImage image = *buildImage({}, PackOptions{});
    window.load(image, 0);
    // The hundred lines and the start of the one of zeros, and no more read
    // than a window's lines of the longest.
    EXPECT_EQ(window.lineCount(), 101u);
    EXPECT_FALSE(window.reachesEnd());
    // The index's pieces and the line's reads, doubled up to the longest, come on top.
    EXPECT_LE(source.read, windowScanAhead + 4 * TextLines::longestLine);
  }
  {
    SCOPED_TRACE("grown while shown at its end, then End stopped by a key");
    SparseSource source(head, head.size());
    TextLines lines(source, TextInputOptions{.plain = true});
    TextWindow window(lines);
    DocumentImage image = *buildImage({}, PackOptions{});
    HeadlessConsole console;
    Viewer viewer(image, console, ViewerOptions{});
    window.load(image, 0);
    viewer.textWindow = &window;
    console.pushKey(keys::end);
    test::runViewer(viewer);
    ASSERT_EQ(statusRowNumber(viewer), 78u);
    source.growTo(tebibyte);
    const std::uint64_t before = source.read;
    EXPECT_EQ(reloadChangedText(viewer), TextSource::Change::written);
    EXPECT_EQ(statusRowNumber(viewer), 78u);
    // The window is loaded at most twice, to keep the view's margins.
    EXPECT_LE(source.read - before, 2 * (windowScanAhead + 4 * TextLines::longestLine));
    // End counts until a key: here the third look at the keys.
    int looks = 0;
    lines.setInterruption([&] { return ++looks == 3; }, {}, {});
    console.pushKey(keys::end);
    try {
      runCycle(viewer, ReentryPoint::redrawScreen);
    } catch (const SessionEnd&) {
    }
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(statusRowNumber(viewer), 78u);
    EXPECT_EQ(rowText(console.screen(), statusRow).substr(0, 33), "Counting stopped: 100 lines in th");
  }
}

// A request to end is looked for in every scan, also where no key stops
// it: the index ends at the first look after the request, however much
// text is left.
TEST(TextWindow, EveryScanOfTheWholeTextEndsAtARequestToEnd) {
  struct Ended {};
  const std::function<void(TextLines&)> scans[] = {
      [](TextLines& lines) { lines.count(); },
      [](TextLines& lines) { lines.reach(UINT64_MAX); },
      [](TextLines& lines) {
        const std::vector<std::uint8_t> string = {'Z', 'Z'};
        lines.find(string, 0, 0);
      },
      [](TextLines& lines) {
        const TextLines::Interruptible work(lines);
        lines.count();
      },
  };
  for (std::size_t k = 0; k < std::size(scans); ++k) {
    SCOPED_TRACE(k);
    SparseSource source(std::string(4096, '\n'), tebibyte);
    TextLines lines(source, TextInputOptions{.plain = true});
    int looks = 0;
    lines.setInterruption([] { return false; }, {}, {});
    lines.setEndCheck([&] {
      if (++looks == 4) throw Ended{};
    });
    EXPECT_THROW(scans[k](lines), Ended);
    EXPECT_EQ(looks, 4);
    EXPECT_LT(source.read, std::uint64_t{64} << 20);
  }
}

TEST(GotoLine, RowNumbersInFullChangeNothingForTextsUpToTheirFourDigits) {
  DocumentImage image = test::numberedImage(50);
  HeadlessConsole console;
  Viewer viewer(image, console, ViewerOptions{.rowNumbersInFull = true});
  // A fifth digit finds no slot: 1234 is past the text and refused.
  console.pushText("n12345");
  console.pushKey(keys::enter);
  console.pushText("n");
  console.pushKey(keys::home);
  console.pushText("42");
  console.pushKey(keys::enter);
  EXPECT_EQ(test::runViewer(viewer), -1);
  EXPECT_EQ(image.topLine(), 41);
  EXPECT_EQ(rowText(console.screen(), statusRow).substr(62, 18), ",Row=0042,Col=001 ");
}

}  // namespace
}  // namespace selfdoc
