// The keys of a text read as a pager reads it: counts, half pages, jumps,
// percent, marks, both search directions, the prefixed keys, and where the
// view is; each a script of keys and the view it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/pc_keyboard.hpp"
#include "support/test_support.hpp"
#include "cycle/character_keys.hpp"
#include "cycle/key_help.hpp"
#include "cycle/viewer.hpp"

namespace selfdoc {
namespace {

using test::numberedImage;
using test::trimmedRow;

struct Outcome {
  PcScreen screen;
  int topLine = 0;
  std::optional<int> exitCode;
  int columnOffset = 0;
};

// Runs the viewer over a numbered text of 214 lines from `topLine`, with
// the text's keys on or off, through `keys` (characters as typed; Esc,
// Enter and Backspace as their control codes).
Outcome runWithOptions(const std::vector<Key>& keys, int topLine, DocumentImage image, const ViewerOptions& options) {
  HeadlessConsole console;
  for (const Key key : keys) console.pushKey(key);
  image.setTopLine(static_cast<std::int16_t>(topLine));
  Viewer viewer(image, console, options);
  try {
    runCycle(viewer, ReentryPoint::redrawScreen);
  } catch (const SessionEnd&) {
  }
  return Outcome{console.screen(), image.topLine(), console.exitCode(), image.columnOffset()};
}

Outcome run(const std::vector<Key>& keys, int topLine = 0, bool textKeys = true,
            DocumentImage image = numberedImage(214),
            ViewerOptions::QuitAtEnd quitAtEnd = ViewerOptions::QuitAtEnd::never) {
  return runWithOptions(keys, topLine, std::move(image),
                        ViewerOptions{.commands = CommandPolicy::deny, .pagerKeys = true, .textKeys = textKeys,
                                      .quitAtEnd = quitAtEnd});
}

// The same with the text's case rule and Ctrl+C's meaning set.
Outcome runWith(const std::vector<Key>& keys, ViewerOptions::TextCase textCase, bool quitOnInterrupt = false,
                int topLine = 0) {
  return runWithOptions(keys, topLine, numberedImage(214),
                        ViewerOptions{.commands = CommandPolicy::deny, .pagerKeys = true, .textKeys = true,
                                      .textCase = textCase, .quitOnInterrupt = quitOnInterrupt});
}

std::vector<Key> typed(std::string_view text) {
  std::vector<Key> keys;
  for (const char c : text) keys.push_back(keyForCharacter(static_cast<std::uint8_t>(c)));
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TextKeys, MovesAndJumpsWithAndWithoutACount) {
  struct Case {
    std::string what;
    std::vector<Key> keys;
    int from;
    int topLine;  // the view's top line afterwards, from 0
  };
  const std::vector<Case> cases = {
      {"50g: line 50 at the top", typed("50g"), 0, 49},
      {"50G", typed("50G"), 0, 49},
      {"g alone: the top", typed("g"), 100, 0},
      {"G alone: the last page", typed("G"), 0, 191},
      {"a line past the end: the last page", typed("300g"), 0, 191},
      {"50%", typed("50%"), 0, 112},
      {"p alone: the top", typed("p"), 100, 0},
      {"d: half a page", typed("d"), 0, 12},
      {"d twice", typed("dd"), 0, 24},
      {"Ctrl+D", typed("\x04"), 0, 12},
      {"a count sets the half page", typed("5dd"), 0, 10},
      {"u", typed("u"), 100, 88},
      {"Ctrl+U at the top stays", typed("\x15"), 0, 0},
      {"10j", typed("10j"), 0, 10},
      {"3k", typed("3k"), 100, 97},
      {"a count before Down", typed("5") + std::vector<Key>{keys::down}, 0, 5},
      {"a count before Up", typed("5") + std::vector<Key>{keys::up}, 100, 95},
      {"e, Enter, Ctrl+E, Ctrl+N: a line each", typed("e\r\x05\x0e"), 0, 4},
      {"y, Ctrl+Y, Ctrl+P, Ctrl+K: a line up each", typed("y\x19\x10\x0b"), 10, 6},
      {"7 Space: seven lines", typed("7 "), 0, 7},
      {"f and z: pages", typed("fz"), 0, 46},
      {"b: a page up", typed("b"), 100, 77},
      {"a count is used by one key only", typed("3jj"), 0, 4},
      {"a count ended by another key is dropped", typed("3xj"), 0, 1},
      {":50 Enter", typed(":50\r"), 0, 49},
      {": with Backspace", typed(":509\b\r"), 0, 49},
      {": Esc goes nowhere", typed(":50\x1b"), 10, 10},
      {"L: the go-to-line prompt", typed("L50\r"), 0, 49},
      {"Esc v: a page up", typed("\x1bv"), 100, 77},
      {"Alt+v as one key", std::vector<Key>{*altKeyFor('v')}, 100, 77},
      {"Esc Space: a page down", typed("\x1b "), 0, 23},
  };
  for (const Case& c : cases) {
    const Outcome out = run(c.keys, c.from);
    EXPECT_EQ(out.topLine, c.topLine) << c.what;
    EXPECT_FALSE(out.exitCode) << c.what;
  }
}

// A text's find compares letters exactly, unless -i (smart: folded while
// the string has no capital) or -I (folded always) says otherwise; literal
// strings and regular expressions alike. The lines are "Line 1" to "Line 214".
TEST(TextKeys, FindsWithTheCaseRuleOfTheText) {
  using TextCase = ViewerOptions::TextCase;
  struct Case {
    TextCase rule;
    std::string keys;
    std::optional<int> topLine;  // none: not found, the view stays
  };
  const std::vector<Case> cases = {
      {TextCase::exact, "/Line 15\r", 14},
      {TextCase::exact, "/line 15\r", std::nullopt},
      {TextCase::exact, "/LINE 15\r", std::nullopt},
      {TextCase::smart, "/line 15\r", 14},
      {TextCase::smart, "/Line 15\r", 14},
      {TextCase::smart, "/LINE 15\r", std::nullopt},
      {TextCase::ignore, "/LINE 15\r", 14},
      {TextCase::ignore, "/lInE 15\rn", 149},
      {TextCase::exact, "/^line 1.$\r", std::nullopt},
      {TextCase::exact, "/^Line 1.$\r", 9},
      {TextCase::smart, "/^line 1.$\rn", 10},
      {TextCase::smart, "/^LINE 1.$\r", std::nullopt},
      {TextCase::ignore, "/^LINE (5|7)0$\rn", 69},
      {TextCase::ignore, "?^LINE 2[0-9]$\r", 28},
  };
  for (const Case& c : cases) {
    const int from = c.keys[0] == '?' ? 100 : 0;
    const Outcome out = runWith(typed(c.keys), c.rule, false, from);
    EXPECT_EQ(out.topLine, c.topLine.value_or(from)) << c.keys << " rule " << static_cast<int>(c.rule);
    if (!c.topLine) {
      // What was not found is said as typed, not in capitals.
      const std::string typedString = c.keys.substr(1, c.keys.find('\r') - 1);
      EXPECT_EQ(trimmedRow(out.screen, 24), "Not found: " + typedString) << c.keys;
    }
  }
  // A document's find (the PC's) folds case whatever the rule.
  EXPECT_EQ(run(typed("Fline 15\r"), 0, false).topLine, 14);
}

// Ctrl+R at the find prompt takes the string as plain text, and again as a
// regular expression; the prompt says which.
TEST(TextKeys, CtrlRAtTheFindPromptTogglesAPlainStringFind) {
  using TextCase = ViewerOptions::TextCase;
  EXPECT_EQ(runWith(typed("/Line 1.\r"), TextCase::exact).topLine, 9);
  const Outcome plain = runWith(typed("/\x12Line 1.\r"), TextCase::exact);
  EXPECT_EQ(plain.topLine, 0);
  EXPECT_EQ(trimmedRow(plain.screen, 24), "Not found: Line 1.");
  EXPECT_EQ(runWith(typed("/\x12\x12Line 1.\r"), TextCase::exact).topLine, 9);
  // Plain text that is no regular expression: no "Bad pattern".
  const Outcome open = runWith(typed("/Line (\x12\r"), TextCase::exact, false, 30);
  EXPECT_EQ(trimmedRow(open.screen, 24), "Not found: Line (");
  // The prompt's label while the string is plain, and back.
  EXPECT_EQ(trimmedRow(runWith(typed("/ab\x12"), TextCase::exact).screen, 24), "Plain string:  ab");
  EXPECT_EQ(trimmedRow(runWith(typed("/ab\x12\x12"), TextCase::exact).screen, 24), "Enter string:  ab");
  // The next prompt takes a regular expression again; n keeps the plain find.
  EXPECT_EQ(runWith(typed("/\x12Line 1.\r/Line 1.\r"), TextCase::exact).topLine, 9);
  EXPECT_EQ(runWith(typed("/\x12Line 21\rn"), TextCase::exact).topLine, 209);
}

// Ctrl+C quits a text with -K; without it Ctrl+C does nothing (as any key
// it would stop a long find).
TEST(TextKeys, CtrlCQuitsOnlyWhenAskedTo) {
  using TextCase = ViewerOptions::TextCase;
  const Outcome asked = runWith(typed("50g\x03"), TextCase::exact, true);
  EXPECT_EQ(asked.exitCode, 0);
  const Outcome not_asked = runWith(typed("50g\x03"), TextCase::exact, false);
  EXPECT_FALSE(not_asked.exitCode);
  EXPECT_EQ(not_asked.topLine, 49);
  // A document keeps the PC's keys: Ctrl+C is none of them.
  EXPECT_FALSE(run(typed("\x03"), 0, false).exitCode);
}

// v hands the text's file to the reader's editor: $VISUAL before $EDITOR
// (its words split, no shell), +LINE and the name as arguments of their
// own; the text is read again and shown from the same line.
TEST(TextKeys, VOpensTheFileInTheEditorAtTheTopLine) {
  struct Case {
    std::vector<std::string> environment;
    std::string path;
    std::string program;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {{"EDITOR=nano"}, "notes.txt", "nano", {"+50", "notes.txt"}},
      {{"EDITOR=ed", "VISUAL=vim -u NONE"}, "a b;$(x).txt", "vim", {"-u", "NONE", "+50", "a b;$(x).txt"}},
      {{"EDITOR="}, "-n.txt", "vi", {"+50", "./-n.txt"}},
      {{}, "+x", "vi", {"+50", "./+x"}},
  };
  for (const Case& c : cases) {
    HeadlessConsole console;
    console.setEnvironment(c.environment);
    for (const Key key : typed("50gvj")) console.pushKey(key);
    DocumentImage image = numberedImage(214);
    int reloads = 0;
    const std::vector<std::uint8_t> own = {'x'};
    Viewer viewer(image, console, ViewerOptions{.commands = CommandPolicy::deny, .pagerKeys = true, .textKeys = true});
    viewer.source.editablePath = c.path;
    viewer.source.reloadWhole = [&]() -> std::optional<std::span<const std::uint8_t>> {
      ++reloads;
      return std::span<const std::uint8_t>(own);
    };
    try {
      runCycle(viewer, ReentryPoint::redrawScreen);
    } catch (const SessionEnd&) {
    }
    ASSERT_EQ(console.programCalls().size(), 1u) << c.path;
    EXPECT_EQ(console.programCalls()[0].program, c.program);
    EXPECT_EQ(console.programCalls()[0].arguments, c.arguments);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(viewer.source.ownBytes->data(), own.data());
    // The same line again, and the keys after it act on the text.
    EXPECT_EQ(image.topLine(), 50);
  }
  // A text from a pipe is no file: nothing runs, the row says so.
  HeadlessConsole console;
  for (const Key key : typed("v")) console.pushKey(key);
  DocumentImage image = numberedImage(214);
  Viewer viewer(image, console, ViewerOptions{.commands = CommandPolicy::deny, .pagerKeys = true, .textKeys = true});
  try {
    runCycle(viewer, ReentryPoint::redrawScreen);
  } catch (const SessionEnd&) {
  }
  EXPECT_TRUE(console.programCalls().empty());
  EXPECT_EQ(trimmedRow(console.screen(), 24), "No file to edit: this text is not read from a file");
}

TEST(TextKeys, MarksAndTheWayBackFromAJump) {
  EXPECT_EQ(run(typed("ma50g'a")).topLine, 0);
  EXPECT_EQ(run(typed("mb50g100g'b"), 7).topLine, 7);
  // '' goes back to where the last jump started, and again returns.
  EXPECT_EQ(run(typed("50g100g''")).topLine, 49);
  EXPECT_EQ(run(typed("50g100g''''")).topLine, 99);
  // A move is no jump.
  EXPECT_EQ(run(typed("50g5j''")).topLine, 0);
  // A mark not set says so and stays.
  const Outcome unset = run(typed("'z"), 20);
  EXPECT_EQ(unset.topLine, 20);
  EXPECT_EQ(trimmedRow(unset.screen, 24), "Mark not set");
}

TEST(TextKeys, SearchesForwardAndBackwardAndRepeatsEitherWay) {
  struct Case {
    std::string keys;
    int from;
    int topLine;
  };
  const std::vector<Case> cases = {
      {"/Line 15\r", 0, 14},
      {"/Line 15\rn", 0, 149},
      {"/Line 15\rnN", 0, 14},
      // Backward: the nearest line before the top line first.
      {"?Line 2\r", 100, 28},
      {"?Line 2\rn", 100, 27},
      {"?Line 2\rnN", 100, 28},
      // Backward from the top wraps to the last line that holds it.
      {"?Line 21\r", 0, 213},
      // n on the PC's forward search too.
      {"/Line 9\rn", 0, 89},
      // Regular expressions.
      {"/^Line 1.$\r", 0, 9},
      {"/^Line 1.$\rn", 0, 10},
      {"/Line (5|7)0$\r", 0, 49},
      {"/Line (5|7)0$\rn", 0, 69},
      {"?^Line 2[0-9]$\r", 100, 28},
      {"/e [0-9]+4$\rnnN", 0, 23},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(typed(c.keys), c.from).topLine, c.topLine) << c.keys << " from " << c.from;
  }
  const Outcome bad = run(typed("/Line (\r"), 30);
  EXPECT_EQ(bad.topLine, 30);
  EXPECT_EQ(trimmedRow(bad.screen, 24).rfind("Bad pattern: ", 0), 0u) << trimmedRow(bad.screen, 24);
  // A document's find stays literal.
  EXPECT_EQ(run(typed("/^Line 1.$\r"), 0, false).topLine, 0);
  const Outcome none = run(typed("?nowhere\r"), 30);
  EXPECT_EQ(none.topLine, 30);
  EXPECT_EQ(trimmedRow(none.screen, 24).rfind("Not found", 0), 0u) << trimmedRow(none.screen, 24);
}

// A match beyond the screen's 80 columns shifts the view by the Right key's
// steps until it is in view; one in view leaves the view unshifted.
TEST(TextKeys, AMatchBeyondTheScreenShiftsTheViewToIt) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i) {
    lines.push_back("line " + std::to_string(i) + (i % 10 == 0 ? std::string(120, '.') + "questions" : "") +
                    (i == 25 ? " questions" : ""));
  }
  struct Case {
    std::string keys;
    int topLine;
    int columnOffset;
  };
  // "line 10 " and 120 dots: the match ends in column 137, 57 past the screen.
  const std::vector<Case> cases = {
      {"/questions\r", 9, 60},
      {"/questions\rn", 19, 60},
      {"/questions\rnn", 24, 0},
      {"/quest[a-z]+\r", 9, 60},
      {"30g?ques\r", 24, 0},
      {"30g?quest.ons\rn", 19, 60},
  };
  for (const Case& c : cases) {
    const Outcome out = run(typed(c.keys), 0, true, test::makeImage(lines));
    EXPECT_EQ(out.topLine, c.topLine) << c.keys;
    EXPECT_EQ(out.columnOffset, c.columnOffset) << c.keys;
  }
  // A document's find stays at the line's start, as on the PC.
  EXPECT_EQ(run(typed("/questions\r"), 0, false, test::makeImage(lines)).columnOffset, 0);
}

// -E leaves when a forward key reaches the end, -e when one is pressed there.
TEST(TextKeys, QuitAtTheEndFirstOrSecondTime) {
  using Q = ViewerOptions::QuitAtEnd;
  struct Case {
    std::string keys;
    int from;
    Q setting;
    bool leaves;
  };
  const std::vector<Case> cases = {
      {" ", 170, Q::first, true},        // 170 + 23 passes the last page's top, 191
      {" ", 100, Q::first, false},
      {"j", 190, Q::first, true},
      {"d", 180, Q::first, true},
      {"k", 191, Q::first, false},       // not a forward key
      {" ", 170, Q::second, false},      // reached, not yet pressed there
      {"  ", 170, Q::second, true},
      {"j", 191, Q::second, true},
      {"G ", 0, Q::second, true},
      {"G", 0, Q::second, false},        // a jump, not a forward key
      {"   ", 170, Q::never, false},
  };
  for (const Case& c : cases) {
    const Outcome out = run(typed(c.keys), c.from, true, numberedImage(214), c.setting);
    EXPECT_EQ(out.exitCode.has_value(), c.leaves) << "'" << c.keys << "' from " << c.from;
  }
  // Down and PgDn, the PC's forward keys, count too.
  EXPECT_EQ(run({keys::pageDown}, 170, true, numberedImage(214), Q::first).exitCode, 0);
  EXPECT_EQ(run({keys::down, keys::down}, 191, true, numberedImage(214), Q::second).exitCode, 0);
}

TEST(TextKeys, QuitKeysAndEscAsAPrefix) {
  for (const std::string keys : {"q", "Q", ":q", ":Q", "ZZ"}) EXPECT_EQ(run(typed(keys)).exitCode, 0) << keys;
  // Esc alone, Z then another key and : then another key leave nothing.
  for (const std::string keys : {"\x1b", "\x1bx", "Zx", ":x"}) {
    const Outcome out = run(typed(keys), 10);
    EXPECT_FALSE(out.exitCode) << keys;
    EXPECT_EQ(out.topLine, 10) << keys;
  }
  // Esc says how to leave.
  const std::string said = trimmedRow(run(typed("\x1b")).screen, 24);
  EXPECT_NE(said.find("q quits"), std::string::npos) << said;
  // Esc, then q after the Esc-command was not one: q quits.
  EXPECT_EQ(run(typed("\x1bxq")).exitCode, 0);
}

TEST(TextKeys, EqualsSaysWhereTheViewIs) {
  for (const std::string key : {"=", "\x07"}) {
    const std::string said = trimmedRow(run(typed(key), 23).screen, 24);
    EXPECT_EQ(said.rfind("lines 24-46/214 byte ", 0), 0u) << said;
    EXPECT_NE(said.find("%"), std::string::npos) << said;
  }
}

// A document keeps the PC's keys: n is go to line, Esc quits, d does nothing.
TEST(TextKeys, OffADocumentKeepsThePcKeys) {
  EXPECT_EQ(trimmedRow(run(typed("n"), 0, false).screen, 24).rfind("Enter line number:", 0), 0u);
  EXPECT_EQ(run(typed("\x1b"), 0, false).exitCode, 0);
  EXPECT_EQ(run(typed("d"), 0, false).topLine, 0);
  EXPECT_EQ(run(typed("50g"), 0, false).topLine, 0);
}

}  // namespace
}  // namespace selfdoc

namespace selfdoc {
namespace {

// The key help of a text names the keys in force: the text's own, the
// pager keys they leave, the Esc-commands, and the PC's keys they leave.
TEST(TextKeys, HelpPageNamesTheKeysInForce) {
  const PcScreen page = keyHelpPage(true);
  std::string all;
  for (int r = 0; r < PcScreen::rows; ++r) all += trimmedRow(page, r) + "\n";
  EXPECT_EQ(trimmedRow(page, 4), "  0-9       a count for the next key      Esc       begins Esc-u Esc-Space Esc-v");
  EXPECT_EQ(trimmedRow(page, 22), "  Left Right Home End PgUp PgDn Down Up T C Ctrl+S U F1-F10 S");
  for (const CharacterKeyRow& row : characterKeys) {
    if (row.reach == CharacterReach::text || row.reach == CharacterReach::afterEscape) {
      EXPECT_NE(all.find("  " + std::string(row.key) + " "), std::string::npos) << row.key;
    }
  }
  // ? searches in a text; h alone is the help, and a pager row whose keys
  // the text takes (Space, b, j) is not listed.
  EXPECT_NE(all.find("  h         shows this page"), std::string::npos);
  EXPECT_EQ(all.find("as PgDn"), std::string::npos);
  // The PC's N and F are taken, and the PC's Esc: none is listed as the PC's.
  EXPECT_EQ(trimmedRow(page, 22).find(" N "), std::string::npos);
  EXPECT_EQ(trimmedRow(page, 22).find(" F "), std::string::npos);
  EXPECT_EQ(trimmedRow(page, 22).find("Esc"), std::string::npos);
  // The status row of a text names its quit key, find, next and the help.
  EXPECT_EQ(trimmedRow(run({}).screen, 24).substr(0, 28), "q=Quit,/=Find,n=Next,h=Help,");
  EXPECT_EQ(trimmedRow(run({}, 0, false).screen, 24).substr(0, 8), "Esc=Quit");
}

// & shows only the lines that match; the moves pass over the others and
// the top stays a line of the text, so the row number and go-to-line are
// the text's own. "^Line 1" shows lines 1, 10-19 and 100-199 of 214.
TEST(TextKeys, AndShowsOnlyMatchingLinesInTheTextsNumbering) {
  const std::vector<Key> filter = typed("&^Line 1\r");
  struct Case {
    std::string what;
    std::vector<Key> keys;
    int from;
    int topLine;
    std::string firstRows;  // the first three rows of the text window
  };
  const std::vector<Case> cases = {
      {"on: the matching lines only", filter, 0, 0, "Line 1|Line 10|Line 11"},
      {"a hidden top moves to the next shown line", filter, 50, 99, "Line 100|Line 101|Line 102"},
      {"Down passes over the hidden lines", filter + std::vector<Key>{keys::down}, 0, 9, "Line 10|Line 11|Line 12"},
      {"Up as well", filter + std::vector<Key>{keys::up}, 99, 18, "Line 19|Line 100|Line 101"},
      {"3j: three shown lines", filter + typed("3j"), 0, 11, "Line 12|Line 13|Line 14"},
      {"PgDn: a page of shown lines", filter + std::vector<Key>{keys::pageDown}, 0, 111, "Line 112|Line 113|Line 114"},
      {"End: the last page of shown lines", filter + std::vector<Key>{keys::end}, 0, 176, "Line 177|Line 178|Line 179"},
      {"Home: the first shown line", filter + std::vector<Key>{keys::home}, 150, 0, "Line 1|Line 10|Line 11"},
      {"50g: the last shown line up to line 50", filter + typed("50g"), 0, 18, "Line 19|Line 100|Line 101"},
      {"15g: a shown line is the top", filter + typed("15g"), 0, 14, "Line 15|Line 16|Line 17"},
      {"& Enter: every line again", filter + typed("&\r") + std::vector<Key>{keys::down}, 0, 1,
       "Line 2|Line 3|Line 4"},
      {"Esc at the prompt keeps the filter", filter + typed("&x\x1b") + std::vector<Key>{keys::down}, 0, 9,
       "Line 10|Line 11|Line 12"},
  };
  for (const Case& c : cases) {
    const Outcome out = run(c.keys, c.from);
    EXPECT_EQ(out.topLine, c.topLine) << c.what;
    const std::string rows = trimmedRow(out.screen, textWindowTop) + "|" + trimmedRow(out.screen, textWindowTop + 1) +
                             "|" + trimmedRow(out.screen, textWindowTop + 2);
    EXPECT_EQ(rows, c.firstRows) << c.what;
    // The row number is the top line's in the text.
    std::string row = std::to_string(c.topLine + 1);
    row.insert(0, 4 - row.size(), '0');
    EXPECT_NE(trimmedRow(out.screen, statusRow).find("Row=" + row), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace selfdoc
