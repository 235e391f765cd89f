// The pager keys: what they act as, where they do not act, the image's own
// key table first, and the key help page over an unchanged view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/pc_keyboard.hpp"
#include "image/command_tables.hpp"
#include "cycle/character_keys.hpp"
#include "support/test_support.hpp"
#include "cycle/key_help.hpp"

namespace selfdoc {
namespace {

using test::makeImage;
using test::numberedImage;
using test::rowAttributes;
using test::rowText;
using test::screenText;
using test::trimmedRow;

// What a run leaves: the screen cell by cell, the view and the exit.
struct Outcome {
  // Held by value, so it outlives the console, which is local to run.
  PcScreen screen;
  // Set only if the key help page is still on show when the script ends; the page is kept apart
  // from the screen.
  std::optional<PcScreen> overlay;
  int topLine = 0;
  int columnOffset = 0;
  // Empty when the run stopped because its script was used up, and 0 after a quit key.
  std::optional<int> exitCode;
};

// The image is taken by value, so a test can pass the same one to several runs. The start line is
// written in each run and replaces whatever top line the image came with.
Outcome run(DocumentImage image, bool pagerKeys, const std::vector<HeadlessConsole::Event>& script,
            int topLine = 0) {
  HeadlessConsole console;
  // The script is queued in full before the viewer starts. An event's key goes in ahead of its
  // ticks, so the order of the list is the order in time.
  for (const auto& event : script) {
    if (event.key) console.pushKey(*event.key);
    console.pushTicks(event.ticks);
  }
  image.setTopLine(static_cast<std::int16_t>(topLine));
  // Programs are refused in each run, which leaves the pager keys as the one option that differs
  // between runs.
  Viewer viewer(image, console, ViewerOptions{.commands = CommandPolicy::deny, .pagerKeys = pagerKeys});
  // Both a quit and the end of the script arrive here as SessionEnd; only the exit code tells them
  // apart afterwards.
  try {
    runCycle(viewer, ReentryPoint::redrawScreen);
  } catch (const SessionEnd&) {
  }
  return Outcome{console.screen(), console.overlay(), image.topLine(), image.columnOffset(), console.exitCode()};
}

HeadlessConsole::Event key(Key k) { return HeadlessConsole::Event{k, 0}; }
// The cast keeps a character from 80h up from turning negative where char is signed.
HeadlessConsole::Event typed(char c) { return key(keyForCharacter(static_cast<std::uint8_t>(c))); }
HeadlessConsole::Event ticks(std::uint32_t n) { return HeadlessConsole::Event{std::nullopt, n}; }

// The PC key of a command, as the keyboard gives it.
Key pcKey(KeyCommand command) {
  // Quit is answered before the table is searched, so the lookup below is never made for it.
  if (command == KeyCommand::quit) return keys::escape;
  const CommandKeyRow* row = findCommandKey(command);
  // ASSERT_NE cannot be used in a function that returns a value, so the test goes on after a
  // failure and the next line must cope with a null row.
  EXPECT_NE(row, nullptr);
  return Key{0, row == nullptr ? std::uint8_t{0} : row->scan};
}

// The first differing cell ends this helper, since ASSERT_EQ returns from it, and the cursor is
// then not compared. The calling test itself goes on with its next check.
void expectSameScreen(const PcScreen& a, const PcScreen& b, const std::string& what) {
  for (int r = 0; r < PcScreen::rows; ++r) {
    for (int c = 0; c < PcScreen::columns; ++c) {
      ASSERT_EQ(a.cell(r, c), b.cell(r, c)) << what << " at row " << r << ", column " << c << "\n"
                                            << screenText(a) << "\n" << screenText(b);
    }
  }
  EXPECT_EQ(a.hardwareCursor(), b.hardwareCursor()) << what;
}

TEST(PagerKeys, EachActsAsItsPcKeyFromEveryPlace) {
  // From the top, the middle and the last page of a 214-line document.
  for (const int from : {0, 100, 191}) {
    // The cases come from the table itself, so a pager key added there is tested without a change
    // here.
    for (const CharacterKeyRow& row : characterKeys) {
      if (row.reach != CharacterReach::pager) continue;
      // Rows with another action have no PC key to be compared with.
      if (row.action != CharacterAction::command) continue;
      for (const char c : row.characters) {
        const std::string what = std::string("'") + c + "' from " + std::to_string(from);
        // The pager keys are on in both runs, so the only difference is which key is pressed.
        const Outcome pager = run(numberedImage(214), true, {typed(c)}, from);
        const Outcome pc = run(numberedImage(214), true, {key(pcKey(row.command))}, from);
        EXPECT_EQ(pager.topLine, pc.topLine) << what;
        EXPECT_EQ(pager.exitCode, pc.exitCode) << what;
        expectSameScreen(pager.screen, pc.screen, what);
      }
    }
  }
  // The moves are the ones a pager's reader expects.
  EXPECT_EQ(run(numberedImage(214), true, {typed(' ')}).topLine, 23);
  EXPECT_EQ(run(numberedImage(214), true, {typed('b')}, 100).topLine, 77);
  EXPECT_EQ(run(numberedImage(214), true, {typed('j'), typed('j'), typed('k')}).topLine, 1);
  EXPECT_EQ(run(numberedImage(214), true, {typed('G')}).topLine, 191);
  EXPECT_EQ(run(numberedImage(214), true, {typed('>'), typed('<')}).topLine, 0);
  EXPECT_EQ(run(numberedImage(214), true, {typed('q')}).exitCode, 0);
  EXPECT_EQ(run(numberedImage(214), true, {typed('Q')}).exitCode, 0);
}

TEST(PagerKeys, SlashOpensTheFindPromptAndFinds) {
  const Outcome found =
      run(numberedImage(214), true, {typed('/'), typed('1'), typed('5'), typed('0'), key(keys::enter)});
  EXPECT_EQ(trimmedRow(found.screen, 1), "Line 150");
  EXPECT_EQ(found.topLine, 149);
}

// Where a pager key must do what it does on the PC: the same keys with the
// pager keys on and off leave the same screen, view and exit.
TEST(PagerKeys, ActNowhereButAtACommandKeyOfAnUnrestrictedDocument) {
  struct Case {
    std::string what;
    std::vector<std::string> lines;
    std::vector<HeadlessConsole::Event> script;
  };
  // The second line carries label 1, which gives F1 in the second case somewhere to jump.
  std::vector<std::string> restricted = {"~/PKeys restricted", "~#1Label"};
  for (int i = 0; i < 60; ++i) restricted.push_back("Line " + std::to_string(i));
  std::vector<std::string> pause = {"A pause ~/W here", "and more"};
  std::vector<std::string> numbered;
  for (int i = 1; i <= 100; ++i) numbered.push_back("Line " + std::to_string(i));
  // The prompt cases send no Enter, so the prompt is still open when the screens are compared and
  // what was typed is part of the comparison. In the last case the first Space pauses the scroll,
  // 100 ticks pass, and the second Space lets it go on for 20 more; a Space taken as PgDn would
  // leave another top line.
  const std::vector<Case> cases = {
      {"restricted", restricted,
       {typed('q'), typed(' '), typed('j'), typed('G'), typed('/'), typed('?'), typed('h'), typed('b')}},
      {"restricted, then F1 and a pager key", restricted, {typed('j'), key(keys::function(1)), typed('G')}},
      {"in the find prompt", numbered, {key(pcKey(KeyCommand::findText)), typed('q'), typed(' '), typed('?'),
                                        typed('G'), typed('/')}},
      {"in the go-to-line prompt", numbered, {key(pcKey(KeyCommand::gotoLine)), typed('q'), typed('5')}},
      {"in the write-out prompt", numbered, {key(pcKey(KeyCommand::writeDocument)), typed('q'), typed('b')}},
      {"answering a W pause", pause, {typed('q')}},
      {"answering a W pause with Space", pause, {typed(' ')}},
      {"auto-scroll paused by Space", numbered,
       {key(Key{0x13, 0x1F}), ticks(20), typed(' '), ticks(100), typed(' '), ticks(20)}},
  };
  for (const auto& c : cases) {
    const Outcome on = run(makeImage(c.lines), true, c.script);
    const Outcome off = run(makeImage(c.lines), false, c.script);
    EXPECT_EQ(on.topLine, off.topLine) << c.what;
    EXPECT_EQ(on.exitCode, off.exitCode) << c.what;
    // The help page leaves the PC screen untouched, so comparing screens would not notice that ?
    // or h had opened it. It needs this check of its own.
    EXPECT_FALSE(on.overlay) << c.what;
    expectSameScreen(on.screen, off.screen, c.what);
  }
}

TEST(PagerKeys, OffTheyAreNoKeysAtAll) {
  std::vector<HeadlessConsole::Event> script;
  // Unlike the first test, this one takes the rows of every action, so the help keys are pressed
  // too.
  for (const CharacterKeyRow& row : characterKeys) {
      if (row.reach != CharacterReach::pager) continue;
    for (const char c : row.characters) script.push_back(typed(c));
  }
  const Outcome off = run(numberedImage(214), false, script, 50);
  EXPECT_EQ(off.topLine, 50);
  EXPECT_FALSE(off.exitCode);
  EXPECT_FALSE(off.overlay);
  expectSameScreen(off.screen, run(numberedImage(214), false, {}, 50).screen, "no keys");
}

TEST(PagerKeys, TheImagesOwnKeyTableComesFirst) {
  // An image that gives q's scan code (10h) to PgDn: q pages, it does not quit.
  DocumentImage image = numberedImage(214);
  // Command numbers start at 1 and the table of scan codes at 0, with one byte for each command.
  const auto pageDownAt = static_cast<std::size_t>(KeyCommand::pageDown) - 1;
  image.setByte(static_cast<layout::Address>(layout::commandScanCodes + pageDownAt), 0x10);
  // If the pager table were asked first, q would quit and leave an exit code with the top line at
  // 0.
  const Outcome q = run(image, true, {typed('q')});
  EXPECT_EQ(q.topLine, 23);
  EXPECT_FALSE(q.exitCode);
  // Q has the same scan code.
  EXPECT_EQ(run(image, true, {typed('Q'), typed('Q')}).topLine, 46);
}

TEST(PagerKeys, KeyHelpShowsOverTheViewAndAnyKeyBringsItBackUnchanged) {
  const Outcome before = run(numberedImage(214), true, {key(keys::pageDown)});
  for (const char helpKey : {'?', 'h'}) {
    // While it is on show the PC screen is untouched.
    const Outcome shown = run(numberedImage(214), true, {key(keys::pageDown), typed(helpKey)});
    // This has to be an ASSERT, because the overlay is dereferenced below and an empty optional
    // must not be.
    ASSERT_TRUE(shown.overlay) << helpKey;
    expectSameScreen(shown.screen, before.screen, "under the help");
    expectSameScreen(*shown.overlay, keyHelpPage(), "the help page");
    // Esc, a command key elsewhere, only takes the page away.
    for (const Key back : {keys::escape, keyForCharacter('x'), keys::pageDown, keyForCharacter('q')}) {
      // Each of the four keys is used up by closing the page: PgDn leaves the top line at 23
      // instead of 46, and neither Esc nor q ends the program.
      const Outcome after = run(numberedImage(214), true, {key(keys::pageDown), typed(helpKey), key(back)});
      EXPECT_FALSE(after.overlay);
      EXPECT_FALSE(after.exitCode);
      EXPECT_EQ(after.topLine, 23);
      expectSameScreen(after.screen, before.screen, "after the help");
    }
  }
  // The next key acts again.
  EXPECT_EQ(run(numberedImage(214), true, {typed('?'), typed('x'), typed(' ')}).topLine, 23);
}

TEST(PagerKeys, KeyHelpPageListsBothTablesCellByCell) {
  const PcScreen page = keyHelpPage();
  // One string for each of the 25 screen rows, in order, without trailing blanks. The loop below
  // indexes the list by row, so it must keep exactly that many entries. The space after \xFA ends
  // the hex escape, which would otherwise take in any hex digits that followed.
  const std::vector<std::string> expected = {
      "                                selfdoc  \xFA  keys",
      "",
      "  The PC's keys                                     Pager keys",
      "",
      "  Left     shifts the view 20 columns left          q Q    as Esc",
      "  Right    shifts the view 20 columns right         Space  as PgDn",
      "  Home     goes to the top of the document          b      as PgUp",
      "  End      goes to the last page                    j      as Down",
      "  Esc      ends the program                         k      as Up",
      "  PgUp     shows the page before                    g <    as Home",
      "  PgDn     shows the next page                      G >    as End",
      "  Down     scrolls down one line                    /      as F",
      "  Up       scrolls up one line                      ? h    shows this page",
      "  T        writes the text to a file or a printer   w W    follows the end",
      "  F        finds a string",
      "  C        finds the string again                   --pc-keys turns them off",
      "  N        goes to a line number",
      "  Ctrl+S   scrolls forward by itself",
      "  U        scrolls backward by itself",
      "  F1-F10   jumps to the labels 1 to 9 and 0",
      "  S        switches direct video (looks the same)",
      "",
      "  While the text scrolls by itself: Ins faster, Del slower, Space pauses.",
      "",
      " Any key goes back to the document",
  };
  for (int r = 0; r < PcScreen::rows; ++r) EXPECT_EQ(trimmedRow(page, r), expected[static_cast<std::size_t>(r)]) << r;
  // Each attribute expected on the page gets a letter, so the colours of a row can be compared as
  // a string of 80 characters.
  const std::map<std::uint8_t, char> legend = {{0x70, 'f'}, {0x1F, 'p'}, {0x1E, 'h'}};
  EXPECT_EQ(rowAttributes(page, 0, legend), std::string(80, 'f'));
  EXPECT_EQ(rowAttributes(page, 24, legend), std::string(80, 'f'));
  // The runs add up to the 80 columns: 2 blanks, the 13 characters of the left heading, 37 up to
  // column 52, the 10 of the right heading, and 18 to the edge. Changing a heading's length means
  // changing these counts.
  EXPECT_EQ(rowAttributes(page, 2, legend),
            std::string(2, 'p') + std::string(13, 'h') + std::string(37, 'p') + std::string(10, 'h') +
                std::string(18, 'p'));
  EXPECT_EQ(rowAttributes(page, 12, legend), std::string(80, 'p'));
  // No cursor shows on the page.
  EXPECT_EQ(page.hardwareCursor(), (Position{24, 80}));
}

}  // namespace
}  // namespace selfdoc
