// Text search and label jumps: the scan order, the two tests, the find
// prompt, and scans that stay inside the text.
#include "search/search.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "render/frame.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

struct SearchFixture {
  explicit SearchFixture(const std::vector<std::string>& lines) : image(test::makeImage(lines)) {}

  DocumentImage image;
  HeadlessConsole console;
  Viewer viewer{image, console};

  void setView(int top, int column) {
    image.setTopLine(static_cast<std::int16_t>(top));
    image.setColumnOffset(static_cast<std::int16_t>(column));
  }
  // The search field as the document's search command leaves it.
  void setSearchField(std::string_view s) {
    for (int i = 0; i < 63; ++i) {
      const std::uint8_t b = i < static_cast<int>(s.size()) ? static_cast<std::uint8_t>(s[i]) : std::uint8_t{0};
      image.setByte(static_cast<layout::Address>(layout::searchField + 1 + i), b);
    }
  }
  std::string searchField() const {
    std::string s;
    for (int i = 0; i < 63; ++i) {
      const std::uint8_t b = image.byte(static_cast<layout::Address>(layout::searchField + 1 + i));
      if (b == 0) break;
      s += static_cast<char>(b);
    }
    return s;
  }
  std::pair<int, int> view() const { return {image.topLine(), image.columnOffset()}; }
};

const std::vector<std::string> fiveLines = {
    "only0 here",    // 0
    "abc first",     // 1
    "nothing",       // 2
    "xx abc again",  // 3
    "tail",          // 4
};

enum class Command { find, next };

struct ScanCase {
  const char* name;
  Command command;
  const char* string;
  int top, column;
  int expectedTop, expectedColumn;
};

// Test names carry the case's name; gtest prints it instead of the bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ScanOrder : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanOrder, MovesTheViewToTheLineFound) {
  const ScanCase& c = GetParam();
  SearchFixture f(fiveLines);
  f.setView(c.top, c.column);
  f.setSearchField(c.string);
  if (c.command == Command::next) {
    f.image.setSearchLength(static_cast<std::uint16_t>(std::string_view(c.string).size()));
    EXPECT_EQ(findNext(f.viewer), ReentryPoint::redrawScreen);
  } else {
    EXPECT_EQ(startSearch(f.viewer), ReentryPoint::redrawScreen);
  }
  EXPECT_EQ(f.view(), std::make_pair(c.expectedTop, c.expectedColumn));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanOrder,
    testing::Values(
        ScanCase{"ForwardFromTheTop", Command::find, "ABC", 0, 0, 1, 0},
        ScanCase{"TheTopLinesFirstByteIsPassed", Command::find, "ABC", 1, 0, 3, 0},
        ScanCase{"AMatchLaterInTheTopLineStays", Command::find, "FIRST", 1, 0, 1, 0},
        ScanCase{"FurtherRightOnlyResetsTheColumn", Command::find, "AGAIN", 3, 5, 3, 0},
        ScanCase{"WrapsAroundFromLineOne", Command::find, "FIRST", 3, 0, 1, 0},
        ScanCase{"BeforeTheStartComesAfterTheWrap", Command::find, "ABC", 3, 4, 1, 0},
        ScanCase{"TheStartLineFromItsStartAtTheEnd", Command::find, "XX", 3, 0, 3, 0},
        ScanCase{"LineZeroFromTheFirstScan", Command::find, "HERE", 0, 0, 0, 0},
        ScanCase{"LineZeroNotBeforeTheStart", Command::find, "HERE", 0, 7, 0, 7},
        ScanCase{"LineZeroNeverInTheWrap", Command::find, "HERE", 2, 0, 2, 0},
        ScanCase{"LineZerosFirstByteNever", Command::find, "ONLY0", 0, 0, 0, 0},
        ScanCase{"NotAcrossALineEnd", Command::find, "AGAIN TAIL", 0, 3, 0, 3},
        ScanCase{"BeyondTheTopLinesCrIntoTheNext", Command::find, "ABC", 2, 10, 2, 0},
        ScanCase{"NextStartsOneLineDown", Command::next, "ABC", 1, 0, 3, 0},
        ScanCase{"NextFindsTheTopLineLast", Command::next, "FIRST", 1, 6, 1, 0},
        ScanCase{"NextNeverLineZero", Command::next, "HERE", 0, 2, 0, 2},
        ScanCase{"NotFoundLeavesTheView", Command::find, "ZEBRA", 3, 2, 3, 2}),
    [](const testing::TestParamInfo<ScanCase>& param) { return std::string(param.param.name); });

TEST(Search, StartUpperCasesTheFieldAndFoldsOnlyAsciiLetters) {
  // 82h is e acute, 90h E acute: no folding between them.
  SearchFixture f({"top", "ABC here", "x\x90t\x82", "Abc there", "caf\x82"});
  f.setSearchField("abc");
  startSearch(f.viewer);
  EXPECT_EQ(f.image.topLine(), 1);
  EXPECT_EQ(f.searchField(), "ABC");
  EXPECT_EQ(f.image.searchLength(), 3);
  EXPECT_EQ(findNext(f.viewer), ReentryPoint::redrawScreen);
  EXPECT_EQ(f.image.topLine(), 3);

  f.setView(0, 0);
  f.setSearchField("f\x82");
  startSearch(f.viewer);
  EXPECT_EQ(f.searchField(), "F\x82");
  EXPECT_EQ(f.image.topLine(), 4);
  f.setView(0, 0);
  f.setSearchField("\x90T");
  startSearch(f.viewer);
  EXPECT_EQ(f.image.topLine(), 2);
  f.setView(0, 0);
  f.setSearchField("T\x90");  // only "t" then e acute is in the text
  startSearch(f.viewer);
  EXPECT_EQ(f.image.topLine(), 0);
}

TEST(Search, LengthLimitsOfTheString) {
  const std::string long62(62, 'q');
  SearchFixture f({"top", "x" + long62 + "q", "y" + long62});
  // 62 characters are searched.
  f.setSearchField(long62);
  startSearch(f.viewer);
  EXPECT_EQ(f.image.topLine(), 1);
  EXPECT_EQ(f.image.searchLength(), 62);
  // 63 fill every slot: no search, nothing measured or upper-cased.
  f.setView(0, 0);
  f.setSearchField(std::string(63, 'q'));
  startSearch(f.viewer);
  EXPECT_EQ(f.image.topLine(), 0);
  EXPECT_EQ(f.image.searchLength(), 62);
  EXPECT_EQ(f.searchField(), std::string(63, 'q'));
  // An empty field starts no search, and C does nothing with it.
  f.setView(2, 0);
  f.setSearchField("");
  startSearch(f.viewer);
  findNext(f.viewer);
  EXPECT_EQ(f.view(), std::make_pair(2, 0));
}

TEST(Search, AStoredLengthBeyondTheFieldFindsNothing) {
  // An image may come with any stored length; C compares with it unchanged.
  SearchFixture f({"top", "ABC", "ABCDEF"});
  f.setSearchField("ABC");
  f.image.setSearchLength(0xFFFF);
  findNext(f.viewer);
  EXPECT_EQ(f.image.topLine(), 0);
}

TEST(Search, ASingleCharacterAndRepeatedPrefixes) {
  // After a failed comparison the walk goes on from the byte after the
  // candidate's first byte, so overlapping candidates are found.
  SearchFixture f({"top", "aab", "aaab"});
  f.setSearchField("aab");
  f.setView(1, 0);
  startSearch(f.viewer);
  EXPECT_EQ(f.image.topLine(), 2);
  f.setSearchField("b");
  f.setView(0, 0);
  startSearch(f.viewer);
  EXPECT_EQ(f.image.topLine(), 1);
}

TEST(Search, SpacesBeforeTheWordMustOccur) {
  SearchFixture f({"top", "one word", "two  word"});
  f.setSearchField("  word");
  startSearch(f.viewer);
  EXPECT_EQ(f.image.topLine(), 2);
}

TEST(Search, TheRawTextIsSearchedMarkupIncluded) {
  SearchFixture f({"top", "~#1plain", "~/H{title word}"});
  f.setSearchField("#1P");
  startSearch(f.viewer);
  EXPECT_EQ(f.image.topLine(), 1);
  f.setSearchField("word");
  startSearch(f.viewer);
  EXPECT_EQ(f.image.topLine(), 2);
}

// The label test on one line.
struct LabelCase {
  const char* name;
  std::string line;
  std::uint8_t label;
  std::optional<int> at;  // offset of the label's tilde
};

// Test names carry the case's name; gtest prints it instead of the bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class LabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, FindsTheTildeOfTheLabel) {
  const LabelCase& c = GetParam();
  SearchFixture f({c.line, "~#1 ~#0 ~#x"});  // a second line the first test must not reach
  const auto found = scanLineForLabel(f.image, f.image.lineStart(0), c.label);
  if (c.at) {
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found - f.image.lineStart(0), *c.at);
  } else {
    EXPECT_FALSE(found.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelTest,
    testing::Values(LabelCase{"Plain", "ab~#1cd", '1', 2},
                    LabelCase{"OtherCharacter", "ab~#2cd", '1', std::nullopt},
                    LabelCase{"LiteralTildeThenText", "~~#1", '1', std::nullopt},
                    LabelCase{"LiteralTildeThenLabel", "~~~#1", '1', 2},
                    LabelCase{"AfterAnotherLabel", "~#2~#1", '1', 3},
                    LabelCase{"HashAfterTheLabelMarkIsWalkedAgain", "~#~#1", '1', 2},
                    LabelCase{"TildeAsTheLabelCharacter", "~#~#1", '~', 0},
                    LabelCase{"OtherEscapeBytesAreWalked", "~1E~#1", '1', 3},
                    LabelCase{"InsideAnArgument", "~/H{~#1}", '1', 4},
                    LabelCase{"TildeAtTheLineEnd", "abc~", '1', std::nullopt},
                    LabelCase{"MarkAtTheLineEnd", "abc~#", '1', std::nullopt},
                    LabelCase{"NoLabelInTheLine", "plain text", '0', std::nullopt},
                    LabelCase{"LabelZero", "x~#0", '0', 1}),
    [](const testing::TestParamInfo<LabelCase>& param) { return std::string(param.param.name); });

std::vector<std::string> linesWithLabels(int count, const std::vector<std::pair<int, std::string>>& at) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("Line " + std::to_string(i));
  for (const auto& [line, text] : at) lines[static_cast<std::size_t>(line)] = text;
  return lines;
}

TEST(LabelJump, RepeatedJumpsCycleThroughTheLabels) {
  SearchFixture f(linesWithLabels(60, {{10, "ten ~#1 here"}, {50, "~#1 fifty"}, {30, "~#2"}}));
  const std::vector<std::pair<int, int>> expected = {{10, 4}, {50, 0}, {10, 4}, {50, 0}};
  for (const auto& view : expected) {
    EXPECT_EQ(jumpToLabel(f.viewer, '1'), ReentryPoint::redrawScreen);
    EXPECT_EQ(f.view(), view);
  }
  jumpToLabel(f.viewer, '2');
  EXPECT_EQ(f.view(), std::make_pair(30, 0));
  jumpToLabel(f.viewer, '9');  // no such label: nothing moves
  EXPECT_EQ(f.view(), std::make_pair(30, 0));
}

TEST(LabelJump, ALabelAtTheStartOfTheTopLine) {
  SearchFixture f(linesWithLabels(20, {{0, "~#3 top"}, {5, "~#4 five"}}));
  // Not seen by the first scan, found by the wrap pass: the view stays.
  f.setView(5, 0);
  jumpToLabel(f.viewer, '4');
  EXPECT_EQ(f.view(), std::make_pair(5, 0));
  // In line 0 it is never found.
  f.setView(0, 0);
  jumpToLabel(f.viewer, '3');
  EXPECT_EQ(f.view(), std::make_pair(0, 0));
  // From any other line the wrap pass stops short of line 0.
  f.setView(3, 0);
  jumpToLabel(f.viewer, '3');
  EXPECT_EQ(f.view(), std::make_pair(3, 0));
}

TEST(LabelJump, FromBeyondTheTopLinesCr) {
  // The first scan starts past "ab" CR LF and runs through line 2 to its
  // CR; the label is reported for the top line at its distance from it.
  SearchFixture f(linesWithLabels(5, {{1, "ab"}, {2, "xy~#5"}, {4, "~#5"}}));
  f.setView(1, 4);
  jumpToLabel(f.viewer, '5');
  EXPECT_EQ(f.view(), std::make_pair(1, 6));
}

TEST(LabelJump, AFarLabelSetsAnUnboundedShift) {
  SearchFixture f({"top", std::string(2000, '.') + "~#7"});
  jumpToLabel(f.viewer, '7');
  EXPECT_EQ(f.view(), std::make_pair(1, 2000));
  // The next jump starts one byte after that tilde and wraps back to it.
  jumpToLabel(f.viewer, '7');
  EXPECT_EQ(f.view(), std::make_pair(1, 2000));
}

// The bytes after the text are the line table, whose first entry 1768h
// begins with 68h, an "h"; after the table come the bytes planted here.
struct BeyondTheText : testing::Test {
  SearchFixture f{{"Line 1", "Line 2", "Line 3"}};
  void SetUp() override {
    const auto end = static_cast<layout::Address>(f.image.imageEnd());
    const std::string planted = "~#1 H ~#1";
    for (std::size_t i = 0; i < planted.size(); ++i) {
      f.image.setByte(static_cast<layout::Address>(end + i), static_cast<std::uint8_t>(planted[i]));
    }
    ASSERT_EQ(f.image.byte(f.image.textEnd()), 'h');
  }
};

TEST_F(BeyondTheText, AFirstScanNearTheEndStopsAtTheEnd) {
  // From the LF of the last line, and from past the end altogether.
  for (const int column : {6, 7, 100, 20000}) {
    f.setView(2, column);
    // Neither a candidate beyond the end nor a comparison running past it.
    for (const char* string : {"h", "\nh"}) {
      f.setSearchField(string);
      startSearch(f.viewer);
      EXPECT_EQ(f.view(), std::make_pair(2, column)) << column;
    }
    jumpToLabel(f.viewer, '1');
    EXPECT_EQ(f.view(), std::make_pair(2, column)) << column;
  }
}

TEST_F(BeyondTheText, FromTheEndOfTheTextOnlyDocumentLinesAreScanned) {
  // The top on lineCount - 1: no first scan; lines 1 and 2 only, for all three.
  const int end = f.image.lineCount() - 1;
  f.setSearchField("LINE");
  for (int top : {end, end - 1}) {
    f.setView(top, 0);
    f.image.setSearchLength(4);
    findNext(f.viewer);
    EXPECT_EQ(f.view(), std::make_pair(1, 0));
  }
  f.setView(end, 3);
  startSearch(f.viewer);
  EXPECT_EQ(f.view(), std::make_pair(1, 0));
  f.setSearchField("h");
  f.setView(end, 3);
  startSearch(f.viewer);
  EXPECT_EQ(f.view(), std::make_pair(end, 3));
  jumpToLabel(f.viewer, '1');
  EXPECT_EQ(f.view(), std::make_pair(end, 3));
}

TEST(LabelJump, AnEmptyDocumentHasNothingToScan) {
  SearchFixture f({});
  ASSERT_EQ(f.image.lineCount(), 1);
  jumpToLabel(f.viewer, '1');
  f.setSearchField("a");
  startSearch(f.viewer);
  findNext(f.viewer);
  EXPECT_EQ(f.view(), std::make_pair(0, 0));
}

// The F command through the viewer: prompt, field and search.
TEST(FindCommand, FindsAndFindsAgain) {
  SearchFixture f({"alpha", "beta", "gamma delta", "epsilon", "delta zeta"});
  f.console.pushText("f");
  f.console.pushText("delta");
  f.console.pushKey(keys::enter);
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(f.image.topLine(), 2);
  EXPECT_EQ(f.searchField(), "DELTA");
  EXPECT_EQ(test::trimmedRow(f.console.screen(), 1), "gamma delta");

  // The next F opens with the upper-cased string, and Enter takes it again:
  // the match after the top line's first byte keeps the view; C moves on.
  f.console.pushKey(keys::enter);
  EXPECT_EQ(findText(f.viewer), ReentryPoint::redrawScreen);
  EXPECT_EQ(test::rowText(f.console.screen(), 24).substr(15, 5), "DELTA");
  EXPECT_EQ(f.image.topLine(), 2);
  EXPECT_EQ(findNext(f.viewer), ReentryPoint::redrawScreen);
  EXPECT_EQ(f.image.topLine(), 4);
}

TEST(FindCommand, ThePromptKeepsColumn79AndUsesTheBiosAlsoWithDirectVideo) {
  SearchFixture f({"alpha", "beta"});
  f.image.setDirectVideo(1);
  f.image.setCellOffset(0x1234);
  for (int c = 0; c < 80; ++c) {
    f.console.setCursor(24, c);
    f.console.writeCells('#', 0x70, 1);
  }
  f.console.setCursor(0, 0);
  f.console.writeCells('T', 0x70, 1);
  f.setSearchField("old");
  f.console.pushText("x");
  f.console.pushKey(keys::escape);
  EXPECT_EQ(findText(f.viewer), ReentryPoint::redrawScreen);
  const std::string row = test::rowText(f.console.screen(), 24);
  EXPECT_EQ(row.substr(0, 15), "Enter string:  ");
  // The field from column 15 to 77 with what was typed, then column 78 of
  // the prompt and the untouched column 79.
  EXPECT_EQ(row.substr(15, 3), "xld");
  EXPECT_EQ(row.substr(18, 62), std::string(61, ' ') + "#");
  EXPECT_EQ(test::rowAttributes(f.console.screen(), 24, {{0x70, 'c'}, {0x71, 'b'}}),
            std::string(15, 'c') + "b" + "cc" + std::string(60, 'b') + "cc");
  // Nothing scrolled, no cell went through direct video, Esc searched nothing.
  EXPECT_EQ(f.console.screen().cell(0, 0).character, 'T');
  EXPECT_EQ(f.image.cellOffset(), 0x1234);
  EXPECT_EQ(f.console.getCursor(), (Position{24, 16}));
  EXPECT_EQ(f.searchField(), "");
  EXPECT_EQ(f.image.topLine(), 0);
}

TEST(FindCommand, EnterOnAnEmptyFieldSearchesNothing) {
  SearchFixture f({"alpha", "beta"});
  f.setView(1, 0);
  f.image.setSearchLength(5);
  f.console.pushKey(keys::enter);
  EXPECT_EQ(findText(f.viewer), ReentryPoint::redrawScreen);
  EXPECT_EQ(f.view(), std::make_pair(1, 0));
  EXPECT_EQ(f.image.searchLength(), 5);
}

TEST(FindCommand, RestrictedKeysLeaveFAndCButNotTheLabels) {
  SearchFixture f(linesWithLabels(30, {{3, "beta"}, {20, "~#1"}}));
  f.image.setKeysRestricted(1);
  f.setSearchField("BETA");
  f.image.setSearchLength(4);
  f.console.pushText("fbeta");
  f.console.pushKey(keys::enter);
  f.console.pushText("c");
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(f.image.topLine(), 0);
  f.console.pushKey(keys::function(1));
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(f.image.topLine(), 20);
}

// The document's search command continues at startSearch one line down.
TEST(DocumentSearch, StartsOneLineDownFromTheByteAfterTheShift) {
  // "beta" at byte 3 of line 1 is found by the first scan of line 1.
  SearchFixture f(linesWithLabels(40, {{0, "~/{beta}"}, {1, "ab beta"}, {30, "beta"}}));
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(f.view(), std::make_pair(1, 0));
  EXPECT_EQ(f.searchField(), "BETA");
  EXPECT_EQ(f.image.searchLength(), 4);
  EXPECT_EQ(test::trimmedRow(f.console.screen(), 1), "ab beta");
}

TEST(DocumentSearch, NothingFoundRedrawsOneLineFurtherDown) {
  SearchFixture f(linesWithLabels(40, {{0, "~/{zebra}"}}));
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(f.view(), std::make_pair(1, 0));
  EXPECT_EQ(test::trimmedRow(f.console.screen(), 1), "Line 1");
}

TEST(DocumentSearch, CanStopOnTheCommandsOwnLine) {
  // The command's argument is document text: the search from line 1 finds
  // it in line 2, where the command runs again and finds its own line once
  // more; from that same view it does not act again.
  SearchFixture f(linesWithLabels(40, {{2, "~/{zeta}"}}));
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(f.view(), std::make_pair(2, 0));
  EXPECT_EQ(test::trimmedRow(f.console.screen(), 2), "Line 3");
}

TEST(DocumentSearch, FromTheLastLineReadsNothingBeyondTheText) {
  // The command on the only line: the top goes to lineCount - 1, which is
  // no document line, and the wrap pass has no line 1 to look at.
  SearchFixture f({"~/{h}"});
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(f.view(), std::make_pair(1, 0));
}

// A find or continue that finds nothing: the view stays, and the status row
// says so until the next command key.
struct NotFoundFixture : SearchFixture {
  NotFoundFixture() : SearchFixture(lines()) {}

  // More than a page, so that Down moves the view.
  static std::vector<std::string> lines() {
    std::vector<std::string> all = {"alpha", "beta", "gamma", "delta"};
    for (int i = 0; i < 40; ++i) all.push_back("more " + std::to_string(i));
    return all;
  }

  std::string statusRow() const { return test::rowText(console.screen(), 24); }
  std::string statusAttributes() const { return test::rowAttributes(console.screen(), 24, {{0x70, 'c'}}); }
  static std::string padded(std::string text) { return text + std::string(80 - text.size(), ' '); }
};

TEST(NotFound, FindSaysSoOnTheStatusRowAndKeepsTheView) {
  NotFoundFixture f;
  f.console.pushKey(keys::down);
  f.console.pushText("f");
  f.console.pushText("zebra");
  f.console.pushKey(keys::enter);
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(f.view(), std::make_pair(1, 0));
  EXPECT_EQ(test::trimmedRow(f.console.screen(), 1), "beta");
  // The string as it was searched, upper-cased, on the whole row in the
  // status row's attribute.
  EXPECT_EQ(f.statusRow(), f.padded("Not found: ZEBRA"));
  EXPECT_EQ(f.statusAttributes(), std::string(80, 'c'));

  // The next command key takes the message away and acts as ever.
  f.console.pushKey(keys::down);
  mainLoop(f.viewer);
  EXPECT_EQ(f.statusRow().substr(0, 16), "Esc=Quit,T=Write");
  EXPECT_FALSE(f.viewer.statusMessage);
}

TEST(NotFound, ContinueSaysSoWithTheLastString) {
  NotFoundFixture f;
  // F finds "gam" in line 2; C then finds only that top line again, at the
  // end of its wrap: found, so no message.
  f.console.pushText("f");
  f.console.pushText("gam");
  f.console.pushKey(keys::enter);
  f.console.pushText("c");
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(f.view(), std::make_pair(2, 0));
  EXPECT_EQ(f.statusRow().substr(0, 16), "Esc=Quit,T=Write");

  f.setSearchField("ALPHA");  // only in line 0, which C never scans
  f.image.setSearchLength(5);
  EXPECT_EQ(findNext(f.viewer), ReentryPoint::redrawScreen);
  EXPECT_EQ(f.view(), std::make_pair(2, 0));
  drawStatusRow(f.viewer);
  EXPECT_EQ(f.statusRow(), f.padded("Not found: ALPHA"));
  EXPECT_EQ(f.statusAttributes(), std::string(80, 'c'));
}

TEST(NotFound, SilentWhereNothingWasSearchedOrTheDocumentSearched) {
  NotFoundFixture f;
  // Esc in the prompt, an empty field, C with no string: no search, no message.
  f.console.pushText("f");
  f.console.pushText("zz");
  f.console.pushKey(keys::escape);
  f.console.pushText("c");
  f.console.pushText("f");
  f.console.pushKey(keys::enter);
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_FALSE(f.viewer.statusMessage);
  // The document's own search command fails in silence, as it always has.
  f.setSearchField("ZEBRA");
  EXPECT_EQ(startSearch(f.viewer), ReentryPoint::redrawScreen);
  EXPECT_FALSE(f.viewer.statusMessage);
}

// The console's part in the search highlight: told what the reader's find
// and continue found, and only that.
class MarkRecorder : public HeadlessConsole {
 public:
  std::vector<std::string> marked;
  void markFound(std::span<const std::uint8_t> text, bool) override { marked.emplace_back(text.begin(), text.end()); }
};

TEST(FindCommand, WhatTheReaderFoundGoesToTheConsoleToMarkAndTheScreenStaysAsPainted) {
  DocumentImage image = test::makeImage({"alpha", "beta", "gamma delta", "epsilon", "delta zeta"});
  MarkRecorder console;
  Viewer viewer{image, console};
  console.pushText("f");
  console.pushText("Delta");
  console.pushKey(keys::enter);
  EXPECT_EQ(test::runViewer(viewer), -1);
  EXPECT_EQ(console.marked, std::vector<std::string>{"DELTA"});
  // The cells are the painted text's, in its own attribute.
  EXPECT_EQ(test::trimmedRow(console.screen(), 1), "gamma delta");
  EXPECT_EQ(test::rowAttributes(console.screen(), 1, {{0x1F, 't'}}), std::string(80, 't'));

  EXPECT_EQ(findNext(viewer), ReentryPoint::redrawScreen);
  EXPECT_EQ(console.marked.size(), 2u);
  // C goes around to line 2 and marks; the document's own search, which
  // finds the word in that line again, marks nothing.
  EXPECT_EQ(findNext(viewer), ReentryPoint::redrawScreen);
  EXPECT_EQ(image.topLine(), 2);
  EXPECT_EQ(startSearch(viewer), ReentryPoint::redrawScreen);
  EXPECT_EQ(image.topLine(), 2);
  EXPECT_EQ(console.marked.size(), 3u);
  // A string that is nowhere: nothing marked.
  image.setTopLine(0);
  console.marked.clear();
  for (int i = 0; i < 63; ++i) image.setByte(static_cast<layout::Address>(layout::searchField + 1 + i), 0);
  image.setByte(static_cast<layout::Address>(layout::searchField + 1), 'Q');
  EXPECT_EQ(startSearch(viewer), ReentryPoint::redrawScreen);
  EXPECT_EQ(findNext(viewer), ReentryPoint::redrawScreen);
  EXPECT_TRUE(console.marked.empty());
}

}  // namespace
}  // namespace selfdoc
