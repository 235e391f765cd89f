// The tilde markup: escapes as painted, presentation commands and what they
// set, the title and footer, the key pause and the quit request.
#include "render/markup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render/frame.hpp"
#include "support/recording_console.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

using test::documentWith;
using test::RecordingConsole;
using test::Session;

const std::map<std::uint8_t, char> legend = {
    {0x1F, '.'}, {0x1E, 'e'}, {0xAB, 'b'}, {0x4F, 'r'}, {0x2F, 'g'}, {0x70, '#'}, {0x17, '_'}};

constexpr Key ctrlS{0x13, 0x1F};
constexpr Key plainU{'u', 0x16};

std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// ---------------------------------------------------------------- escapes

struct EscapeCase {
  const char* name;
  std::string line;
  std::string shown;       // row 1, trailing blanks removed
  std::string attributes;  // the first cells of row 1
};

TEST(Markup, EscapesAsPainted) {
  const std::vector<EscapeCase> cases = {
      {"two tildes are one", "a~~b", "a~b", "..."},
      {"tilde before brace", "a~{b", "a{b", "..."},
      {"tilde before other byte", "a~Gb", "a~Gb", "...."},
      {"one digit shows the digit", "a~1Gb", "a1Gb", "...."},
      {"colour code", "a~1Eb", "ab", ".e."},
      {"lower-case colour digits", "a~abc", "ac", ".b."},
      {"label takes no cell", "a~#1b", "ab", ".."},
      {"label of a tilde", "a~#~b", "ab", ".."},
      {"lower-case letter is no command", "a~/sb", "ab", ".."},
      {"unknown command ignored", "a~/?b", "ab", ".."},
      {"tilde at the line end", "a~", "a~", ".."},
      {"label takes the CR", "a~#", "a", ".."},
      {"command takes the CR", "a~/", "a", ".."},
      {"literal tilde then colour", "~~~1Ex", "~x", ".e"},
      {"digit then colour", "~1~2Fx", "1x", ".g"},
      {"hidden text keeps its cells", "ab~/Ocd~/Nef", "ab  ef", "......"},
      {"escapes act while hidden", "~/O~4Fx~/Ny", " y", ".r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(test::makeImage({c.line, "next"}));
    EXPECT_EQ(s.run(), -1);
    EXPECT_EQ(test::trimmedRow(s.screen(), 1), c.shown);
    EXPECT_EQ(test::rowAttributes(s.screen(), 1, legend).substr(0, c.attributes.size()),
              c.attributes);
    EXPECT_EQ(test::trimmedRow(s.screen(), 2), "next");
  }
}

TEST(Markup, ColourCodeColoursTheRestAndLaterPaints) {
  Session s(documentWith(30, {{10, "mid~4Fred"}}));
  s.console.pushKeys({keys::pageDown, keys::pageUp});
  std::vector<std::string> rows;
  s.console.beforeReadKey = [&] {
    rows.push_back(test::rowAttributes(s.screen(), 11, legend).substr(0, 8) +
                   test::rowAttributes(s.screen(), 12, legend).substr(0, 8) +
                   test::rowAttributes(s.screen(), 1, legend).substr(0, 8));
  };
  EXPECT_EQ(s.run(), -1);
  ASSERT_EQ(rows.size(), 3u);
  // Row 11 "midred": the code acts from the next character on; row 12 is
  // coloured, its blank cells keep the clear from before the code.
  EXPECT_EQ(rows[0], "...rrr.." "rrrrrrr." "........");
  // Paging back above the code keeps its colour, blank cells included.
  EXPECT_EQ(rows[2], "rrrrrrrr" "rrrrrrrr" "rrrrrrrr");
}

TEST(Markup, RestartAppliesTheLeadingColourCodeAgain) {
  Session s(documentWith(30, {{0, "~1Etop"}, {10, "~4Fmid"}}));
  s.console.pushKeys({keys::pageDown, keys::home});
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(test::trimmedRow(s.screen(), 1), "top");
  EXPECT_EQ(test::rowAttributes(s.screen(), 1, legend).substr(0, 6), "eeeeee");
  EXPECT_EQ(test::rowAttributes(s.screen(), 11, legend).substr(0, 3), "rrr");
}

TEST(Markup, EscapesOutOfReachDoNotAct) {
  struct Case {
    const char* name;
    std::string line;
    std::int16_t columnOffset;
    bool restricted;
  };
  const std::string x20(20, 'x');
  const std::vector<Case> cases = {
      {"in reach", "~/Pabc", 0, true},
      {"within the shifted-out bytes", "~/Pabc", 20, false},
      {"shifted into reach", x20 + "~/Pabc", 20, true},
      {"after the 80th cell", std::string(80, 'x') + "~/P", 0, false},
      {"at the 80th cell", std::string(79, 'x') + "~/P", 0, true},
      {"after 80 cells shifted into reach", std::string(80, 'x') + "~/P", 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(test::makeImage({c.line}));
    s.image.setColumnOffset(c.columnOffset);
    EXPECT_EQ(s.run(), -1);
    EXPECT_EQ(s.image.keysRestricted(), c.restricted ? 1 : 0);
  }
}

// ------------------------------------------------------- command by command

struct CommandCase {
  const char* name;
  std::string text;  // from the tilde on
  EscapeOutcome::Kind outcome;
  ReentryPoint continuation = ReentryPoint::mainLoop;  // when leaving
  int consumed = -1;  // bytes after the tilde; -1: not checked
  int topLine = 5;    // after the command, from topLine 5
  int columnOffset = 20;  // after the command, from columnOffset 20
  std::function<bool(const DocumentImage&)> fields = nullptr;
  std::function<void(DocumentImage&, RecordingConsole&)> setUp = nullptr;
};

TEST(Markup, EachCommandsKindAndContinuation) {
  using E = EscapeOutcome::Kind;
  using R = ReentryPoint;
  const auto key = [](Key k) {
    return [k](DocumentImage&, RecordingConsole& c) {
      c.pushTicks(1);  // typed after the pause began
      c.pushKey(k);
    };
  };
  const std::vector<CommandCase> cases = {
      {"S", "~/S", E::nothingToPaint, {}, 2, 5, 20,
       [](const DocumentImage& i) { return i.autoScrollRequest() == 0x01; }},
      {"B", "~/B", E::nothingToPaint, {}, 2, 5, 20,
       [](const DocumentImage& i) { return i.autoScrollRequest() == 0xFF; }},
      {"Z", "~/Z", E::nothingToPaint, {}, 2, 5, 20,
       [](const DocumentImage& i) { return i.autoScrollRequest() == 0xFE; }},
      {"Q", "~/Q", E::nothingToPaint, {}, 2, 5, 20,
       [](const DocumentImage& i) { return i.quitRequest() == 0xFF; }},
      {"O", "~/O", E::nothingToPaint, {}, 2, 5, 20,
       [](const DocumentImage& i) { return i.outputHidden() == 0xFF; }},
      {"N", "~/N", E::nothingToPaint, {}, 2, 5, 20,
       [](const DocumentImage& i) { return i.outputHidden() == 0; },
       [](DocumentImage& i, RecordingConsole&) { i.setOutputHidden(0xFF); }},
      {"P", "~/P", E::nothingToPaint, {}, 2, 5, 20,
       [](const DocumentImage& i) { return i.keysRestricted() == 1; }},
      {"R", "~/R", E::nothingToPaint, {}, 2, 5, 20,
       [](const DocumentImage& i) { return i.keysRestricted() == 0; },
       [](DocumentImage& i, RecordingConsole&) { i.setKeysRestricted(1); }},
      {"digit", "~/7", E::nothingToPaint, {}, 2, 5, 20,
       [](const DocumentImage& i) { return i.pendingLabel() == '7'; }},
      {"digit 0", "~/0", E::nothingToPaint, {}, 2, 5, 20,
       [](const DocumentImage& i) { return i.pendingLabel() == '0'; }},
      {"digit 9", "~/9", E::nothingToPaint, {}, 2, 5, 20,
       [](const DocumentImage& i) { return i.pendingLabel() == '9'; }},
      {"H", "~/H{T}x", E::nothingToPaint, {}, 5},
      {"F", "~/F{T}x", E::nothingToPaint, {}, 5},
      {"H without brace", "~/Hx", E::nothingToPaint, {}, 3},
      {"W and a key", "~/W", E::nothingToPaint, {}, 2, 5, 20, nullptr, key(keys::pageDown)},
      {"W and Esc", "~/W", E::leave, R::quitViewer, 2, 5, 20, nullptr, key(keys::escape)},
      {"U", "~/U", E::leave, R::redrawScreen, 2, 4},
      {"U at the top is ignored", "~/U", E::nothingToPaint, {}, 2, 0, 20, nullptr,
       [](DocumentImage& i, RecordingConsole&) { i.setTopLine(0); }},
      {"D", "~/D", E::leave, R::redrawScreen, 2, 6},
      {"D on the last page", "~/D", E::leave, R::redrawScreen, 2, 17, 20, nullptr,
       [](DocumentImage& i, RecordingConsole&) { i.setTopLine(17); }},
      {"T", "~/T", E::leave, R::restart, 2, 0, 0},
      // The cycle runs the command, then goes to the top (viewer tests).
      {"X", "~/X{dir}", E::leave, R::runCommand, 2, 5, 20},
      {"X without brace", "~/Xy", E::leave, R::runCommand, 2, 5, 20},
      {"search", "~/{abc}", E::leave, R::startSearch, 6, 6},
      {"empty search", "~/{}", E::leave, R::redrawScreen, 3, 6},
      {"lower-case letter", "~/t", E::nothingToPaint, {}, 2},
      {"tilde as command", "~/~", E::nothingToPaint, {}, 2},
      {"CR as command", "~/\r", E::nothingToPaint, {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The command line first, then enough lines for one-line scrolls.
    DocumentImage image = documentWith(40, {{0, c.text}});
    RecordingConsole console;
    Viewer viewer(image, console, ViewerOptions{CommandPolicy::deny});
    image.setTopLine(5);
    image.setColumnOffset(20);
    if (c.setUp) c.setUp(image, console);
    Address position = layout::text + 1;
    const EscapeOutcome outcome = interpretEscape(viewer, position);
    EXPECT_EQ(outcome.kind(), c.outcome);
    if (outcome.kind() == E::leave) {
      EXPECT_EQ(outcome.paint().destinationOr(ReentryPoint::mainLoop), c.continuation);
    }
    if (c.consumed >= 0) {
      EXPECT_EQ(position - (layout::text + 1), c.consumed);
    }
    EXPECT_EQ(image.topLine(), c.topLine);
    EXPECT_EQ(image.columnOffset(), c.columnOffset);
    if (c.fields) {
      EXPECT_TRUE(c.fields(image));
    }
    EXPECT_TRUE(console.scriptEmpty());
  }
}

TEST(Markup, SearchCommandStoresItsArgumentInTheField) {
  struct Case {
    std::size_t length;
    std::size_t nuls;  // NUL slots after the stored characters
  };
  const Address slots = layout::searchField + 1;
  for (const Case c : {Case{3, 2}, Case{61, 2}, Case{62, 1}, Case{63, 0}, Case{70, 0}}) {
    SCOPED_TRACE(c.length);
    std::string argument;
    for (std::size_t i = 0; i < c.length; ++i) argument += static_cast<char>('a' + i % 26);
    DocumentImage image = documentWith(40, {{0, "~/{" + argument + "}"}});
    RecordingConsole console;
    Viewer viewer(image, console);
    for (int i = 0; i < 63; ++i) image.setByte(static_cast<Address>(slots + i), 'z');
    Address position = layout::text + 1;
    interpretEscape(viewer, position);
    const std::size_t stored = std::min<std::size_t>(c.length, 63);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.bytes(slots, stored).data()), stored),
              argument.substr(0, stored));
    for (std::size_t i = stored; i < stored + c.nuls; ++i) {
      EXPECT_EQ(image.byte(static_cast<Address>(slots + i)), 0) << i;
    }
    // The slots after them keep what they held; the field's own NUL stays.
    for (std::size_t i = stored + c.nuls; i < 63; ++i) {
      EXPECT_EQ(image.byte(static_cast<Address>(slots + i)), 'z') << i;
    }
    EXPECT_EQ(image.byte(static_cast<Address>(slots + 63)), 0);
    EXPECT_EQ(image.byte(layout::searchField), 63);
    // The argument and its brace are consumed.
    EXPECT_EQ(std::size_t{position}, layout::text + 1 + 3 + c.length);
  }
}

// -------------------------------------------------------- title and footer

TEST(Markup, TitleAndFooterReplacement) {
  struct Case {
    const char* name;
    std::string line;
    std::string title;   // row 0
    std::string status;  // row 24
    std::string row1;
  };
  const std::string digits = "Row=0001,Col=001";
  const std::string keyHelp =
      "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,PgUp,PgDn,Home,End,";
  const std::string oldTitle = std::string(39, ' ') + "Old";
  std::string longText;
  for (int i = 0; i < 90; ++i) longText += static_cast<char>('A' + i % 26);
  const std::vector<Case> cases = {
      {"title", "ab~/H{New title}cd", "New title", keyHelp + digits, "abcd"},
      {"long title", "~/H{" + longText + "}z", longText.substr(0, 80), keyHelp + digits, "z"},
      {"title without brace", "a~/H-b", oldTitle, keyHelp + digits, "ab"},
      {"footer", "ab~/F{Press F1 to start}cd", oldTitle, padded("Press F1 to start", 63) + digits,
       "abcd"},
      {"long footer", "~/F{" + longText + "}z", oldTitle, longText.substr(0, 63) + digits, "z"},
      {"empty footer", "~/F{}z", oldTitle, std::string(63, ' ') + digits, "z"},
      {"footer without brace", "a~/F-b", oldTitle, std::string(63, ' ') + digits, "ab"},
      {"title ends at the CR", "~/H{Open", "Open", keyHelp + digits, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(test::makeImage({c.line, "next"}, PackOptions{"Old", 0x1F, {}}));
    EXPECT_EQ(s.run(), -1);
    EXPECT_EQ(test::rowText(s.screen(), 0), padded(c.title, 80));
    EXPECT_EQ(test::rowText(s.screen(), 24), padded(c.status, 80));
    EXPECT_EQ(test::trimmedRow(s.screen(), 1), c.row1);
    EXPECT_EQ(test::trimmedRow(s.screen(), 2), "next");
    EXPECT_EQ(test::rowAttributes(s.screen(), 0, legend), std::string(80, '#'));
    EXPECT_EQ(test::rowAttributes(s.screen(), 24, legend), std::string(80, '#'));
  }
}

TEST(Markup, TitleCommandBlanksAllOfTheBuffer) {
  Session s(test::makeImage({"~/H{Short}"}, PackOptions{"A much longer old title", 0x1F, {}}));
  EXPECT_EQ(s.run(), -1);
  const auto buffer = s.image.bytes(layout::titleBuffer, layout::titleBufferSize);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), padded("Short", 81));
}

TEST(Markup, TitleWithoutBraceShowsBlankAtTheNextRedraw) {
  Session s(test::makeImage({"a~/H-b"}, PackOptions{"Old", 0x1F, {}}));
  s.console.pushKey(keys::pageDown);
  std::vector<std::string> titles;
  s.console.beforeReadKey = [&] { titles.push_back(test::trimmedRow(s.screen(), 0)); };
  EXPECT_EQ(s.run(), -1);
  // The old title until the redraw, then the blank one.
  EXPECT_EQ(titles, (std::vector<std::string>{std::string(39, ' ') + "Old", ""}));
}

TEST(Markup, FooterDrawnInThePaintShowsTheLastDigits) {
  Session s(documentWith(30, {{3, "~/F{Foot}~/W"}}));
  s.console.pushTicks(1);
  s.console.pushText("x");  // ends the first pause
  s.console.pushKeys({keys::down, keys::pageUp});
  s.console.pushTicks(1);
  s.console.pushText("x");  // ends the second pause
  std::vector<std::string> statusRows;
  s.console.beforeReadKey = [&] { statusRows.push_back(test::rowText(s.screen(), 24)); };
  EXPECT_EQ(s.run(), -1);
  // At the first pause no update has run yet; Down then left Row=0002 in
  // the template, which the footer drawn at the next paint's pause shows.
  ASSERT_EQ(statusRows.size(), 5u);
  EXPECT_EQ(statusRows[0], padded("Foot", 63) + padded("Row=0000,Col=000", 17));
  EXPECT_EQ(statusRows[3], padded("Foot", 63) + padded("Row=0002,Col=001", 17));
  EXPECT_EQ(test::rowText(s.screen(), 24).substr(63, 16), "Row=0001,Col=001");
}

// ------------------------------------------------------------ pause for a key

TEST(Markup, PauseDropsTypedAheadKeys) {
  Session s(documentWith(5, {{1, "~/W"}}));
  s.console.pushKeys({keys::escape, keys::pageDown});  // typed before the pause
  s.console.pushTicks(5);
  s.console.pushText("x");
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.console.keysRead(), 3u);
  EXPECT_EQ(s.image.topLine(), 0);
  EXPECT_EQ(test::trimmedRow(s.screen(), 5), "Line 5");
}

TEST(Markup, PauseStopsThePaintUntilAKey) {
  Session s(documentWith(5, {{1, "ab~/Wcd"}}));
  s.console.pushTicks(1);
  s.console.pushKey(keys::pageDown);  // ends the pause, acts as no command
  std::vector<std::string> rows;
  s.console.beforeReadKey = [&] {
    rows.push_back(test::trimmedRow(s.screen(), 2) + "|" + test::trimmedRow(s.screen(), 3) + "|" +
                   test::trimmedRow(s.screen(), 24));
  };
  EXPECT_EQ(s.run(), -1);
  ASSERT_EQ(rows.size(), 2u);
  // At the pause the rows below are not painted and no status row is drawn.
  EXPECT_EQ(rows[0], "ab||");
  EXPECT_EQ(test::trimmedRow(s.screen(), 2), "abcd");
  EXPECT_EQ(test::trimmedRow(s.screen(), 3), "Line 3");
}

TEST(Markup, PauseAnsweredWithEscEndsTheProgram) {
  Session s(documentWith(5, {{1, "ab~/Wcd"}}));
  s.console.pushTicks(1);
  s.console.pushKey(keys::escape);
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(s.console.exitCode(), 0);
  EXPECT_EQ(test::trimmedRow(s.screen(), 2), "ab");
  EXPECT_EQ(test::trimmedRow(s.screen(), 3), "");
  EXPECT_EQ(test::rowAttributes(s.screen(), 24, legend), std::string(80, '_'));
}

TEST(Markup, PauseEndsWithAnyKeyWhileKeysAreRestricted) {
  Session s(documentWith(30, {{1, "~/P~/W"}}));
  s.console.pushTicks(1);
  s.console.pushKey(keys::pageDown);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.console.keysRead(), 1u);
  EXPECT_EQ(s.image.topLine(), 0);
}

// ------------------------------------------------------ quit and the requests

TEST(Markup, QuitInTheMiddleOfALine) {
  Session s(documentWith(5, {{1, "ab~/Qcd"}}));
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(s.console.keysRead(), 0u);
  EXPECT_EQ(test::trimmedRow(s.screen(), 2), "abcd");
  EXPECT_EQ(test::trimmedRow(s.screen(), 3), "");
}

TEST(Markup, QuitComesBeforeEveryOtherRequest) {
  Session s(documentWith(5, {{1, "~/1~/S~/Q~/Z"}}));
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(s.console.keysRead(), 0u);
}

TEST(Markup, RequestsAreTakenInOrder) {
  struct Case {
    const char* name;
    std::uint8_t label;
    std::uint8_t scroll;
    ReentryPoint next;
  };
  const std::vector<Case> cases = {
      {"label drops a forward run", '1', 0x01, ReentryPoint::redrawScreen},
      {"label drops a go-to-top", '1', 0xFE, ReentryPoint::redrawScreen},
      {"go-to-top alone", 0, 0xFE, ReentryPoint::restart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentImage image = documentWith(40, {});
    RecordingConsole console;
    Viewer viewer(image, console);
    image.setTopLine(5);
    image.setPendingLabel(c.label);
    image.setAutoScrollRequest(c.scroll);
    EXPECT_EQ(mainLoop(viewer), c.next);
    EXPECT_EQ(image.pendingLabel(), 0);
    EXPECT_EQ(image.autoScrollRequest(), 0);
    EXPECT_EQ(console.keysRead(), 0u);
  }
}

TEST(Markup, LabelJumpDropsTheAutoScrollRequestOfThePaint) {
  Session s(documentWith(60, {{2, "~/S~/1"}, {40, "~#1here"}}));
  s.console.pushTicks(40);
  s.console.pushKey(Key{'x', 0x2D});
  EXPECT_EQ(s.run(), -1);
  // The jump alone: no run started, and mainLoop waited from the start.
  EXPECT_EQ(s.image.topLine(), 40);
  EXPECT_EQ(s.console.keyReadTicks.front(), 0u);
  EXPECT_EQ(test::trimmedRow(s.screen(), 1), "here");
}

TEST(Markup, GoToTopRequestAfterThePaint) {
  Session s(documentWith(60, {{40, "~/Z"}}));
  s.console.pushKey(keys::end);
  std::vector<int> tops;
  s.console.beforeReadKey = [&] { tops.push_back(s.image.topLine()); };
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(tops, (std::vector<int>{0, 0}));
  EXPECT_EQ(s.image.autoScrollRequest(), 0);
  EXPECT_EQ(test::trimmedRow(s.screen(), 1), "Line 1");
}

// ------------------------------------------------------- restricted keys

TEST(Markup, RestrictedKeysLeaveOnlyFunctionKeysAndEsc) {
  Session s(documentWith(60, {{0, "~/PTop"}}));
  s.console.pushKeys({keys::pageDown, keys::down, keys::end, keys::right, plainU, ctrlS});
  s.console.pushText("tfcn");
  s.console.pushKey(keys::home);
  s.console.pushText("s");
  s.console.pushKey(keys::function(3));
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 0);
  EXPECT_EQ(s.image.columnOffset(), 0);
  EXPECT_EQ(s.image.directVideo(), 1);
  // Only the start and F3's redraw cleared the window.
  EXPECT_EQ(s.console.windowClears, 2);

  Session quit(documentWith(60, {{0, "~/P"}}));
  quit.console.pushKeys({keys::pageDown, keys::escape});
  EXPECT_EQ(quit.run(), 0);
}

TEST(Markup, RefusedKeysButUpClearHiddenOutput) {
  Session s(documentWith(60, {{0, "~/P~/O"}}));
  s.console.pushKeys({keys::up, keys::up, keys::pageDown, keys::up});
  std::vector<int> hidden;
  s.console.beforeReadKey = [&] { hidden.push_back(s.image.outputHidden()); };
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(hidden, (std::vector<int>{0xFF, 0xFF, 0xFF, 0, 0}));
  EXPECT_EQ(s.image.topLine(), 0);
}

TEST(Markup, ReleaseLetsKeysActAgain) {
  Session s(documentWith(60, {{0, "~/P"}, {5, "~/R"}}));
  s.console.pushKey(keys::pageDown);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 23);
}

// ------------------------------------------------------------ leaving a paint

TEST(Markup, ImmediateCommandInALineScrolledInEndsTheMove) {
  // Down brings in line 23; its go-to-top leaves, and Down does not refresh
  // the status row on its way out.
  Session s(documentWith(60, {{23, "~/T"}}));
  s.console.pushKey(keys::down);
  EXPECT_EQ(s.run(), -1);
  EXPECT_EQ(s.image.topLine(), 0);
  EXPECT_EQ(s.console.windowClears, 2);
  EXPECT_EQ(s.console.statusDraws, 2);
}

TEST(Markup, InnerCommandOfAOneLineScrollWins) {
  struct Case {
    const char* name;
    std::map<int, std::string> lines;
    std::vector<Key> keys;
  };
  // The line that the command's scroll brings in pauses; Esc there ends the
  // program instead of the command's own redraw.
  const std::vector<Case> cases = {
      {"D", {{5, "~/D"}, {23, "~/W"}}, {}},
      {"U", {{50, "~/U"}, {35, "~/W"}}, {keys::end}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(documentWith(60, c.lines));
    for (const Key k : c.keys) s.console.pushKey(k);
    s.console.pushTicks(1);
    s.console.pushKey(keys::escape);
    EXPECT_EQ(s.run(), 0);
  }
}

TEST(Markup, SearchCommandMovesTheViewDownOneLine) {
  Session s(documentWith(60, {{30, "~/{}"}}));
  s.console.pushKey(keys::pageDown);
  std::vector<int> tops;
  s.console.beforeReadKey = [&] { tops.push_back(s.image.topLine()); };
  EXPECT_EQ(s.run(), -1);
  // From 23 one line per repaint until line 30 has left at the top.
  EXPECT_EQ(tops, (std::vector<int>{0, 31}));
  EXPECT_EQ(s.console.windowClears, 2 + 8);
}

TEST(Markup, RunCommandReadsTheArgumentAfterTheXThenGoesToTheTop) {
  Session s(documentWith(30, {{25, "a~/X{echo hi}b"}}), ViewerOptions{CommandPolicy::allow});
  s.console.pushKey(keys::end);
  s.console.pushText("x");  // answers "Press any key"
  EXPECT_EQ(s.run(), -1);
  ASSERT_EQ(s.console.programCalls().size(), 1u);
  EXPECT_EQ(s.console.programCalls()[0].arguments, (std::vector<std::string>{"-c", "echo hi"}));
  EXPECT_EQ(s.image.topLine(), 0);
  EXPECT_EQ(test::trimmedRow(s.screen(), 1), "Line 1");
  EXPECT_TRUE(s.console.scriptEmpty());
}

}  // namespace
}  // namespace selfdoc
