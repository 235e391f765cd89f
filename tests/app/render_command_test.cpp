// selfdoc render: key scripts, the headless run and the three formats.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/commands.hpp"
#include "document/key_script.hpp"
#include "document/open_document.hpp"
#include "document/render_document.hpp"
#include "document/screen_format.hpp"
#include "console/pc_keyboard.hpp"
#include "support/test_support.hpp"
#include "support/app_test_support.hpp"
#include "support/png_pictures.hpp"

namespace selfdoc {
namespace {

using test::ScratchFolder;

// A script that does not parse marks the test failed but still hands back an empty list, so the
// caller runs on without keys. EXPECT is used because gtest's ASSERT macros return without a
// value, which a function returning a vector cannot do.
std::vector<HeadlessConsole::Event> script(std::string_view text) {
  auto events = parseKeyScript(text);
  EXPECT_TRUE(events) << events.error();
  return events ? *events : std::vector<HeadlessConsole::Event>{};
}

TEST(KeyScript, NamesCharactersTextAndPauses) {
  struct Case {
    std::string script;
    std::vector<Key> keys;
  };
  // Names match in any letter case and with blanks around the commas, while single characters keep
  // their case: T and f stay as typed. Ctrl+S is the control code 13h, the letter's 53h with only
  // its low five bits kept. Inside quotes a comma is text and a backslash lets a quote be typed,
  // so the sixth script gives twelve keys from two quoted strings and one Comma.
  const std::vector<Case> cases = {
      {"PgDn, pgdn ,PageDown", {keys::pageDown, keys::pageDown, keys::pageDown}},
      {"Esc,Enter,Tab,Space,Backspace", {keys::escape, keys::enter, Key{0x09, 0x0F}, keys::space, keys::backspace}},
      {"Up,Down,Left,Right,Home,End,PgUp,Ins,Del",
       {keys::up, keys::down, keys::left, keys::right, keys::home, keys::end, keys::pageUp, keys::insert, keys::del}},
      {"F1,f10,Shift+F1,Ctrl+F2,Alt+F12",
       {keys::function(1), keys::function(10), functionKey(1, Modifier::shift), functionKey(2, Modifier::control),
        functionKey(12, Modifier::alt)}},
      {"Ctrl+S,Alt+x,T,f,?", {keyForCharacter(0x13), *altKeyFor('x'), keyForCharacter('T'), keyForCharacter('f'),
                              keyForCharacter('?')}},
      {"\"a,b\",Comma,\"say \\\"hi\\\"\"",
       {keyForCharacter('a'), keyForCharacter(','), keyForCharacter('b'), keyForCharacter(','), keyForCharacter('s'),
        keyForCharacter('a'), keyForCharacter('y'), keyForCharacter(' '), keyForCharacter('"'), keyForCharacter('h'),
        keyForCharacter('i'), keyForCharacter('"')}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<Key> got;
    for (const auto& e : script(c.script)) {
      // Each of these scripts holds keys only. The check must stop the test before the next line
      // reads the key, since a pause carries none.
      ASSERT_TRUE(e.key) << c.script;
      got.push_back(*e.key);
    }
    EXPECT_EQ(got, c.keys) << c.script;
  }
  // A pause takes its own place in the order of events: an event without a key whose ticks hold
  // the number after the colon. The viewer therefore gets Down, 18 ticks, then Up.
  const auto paused = script("Down,wait:18,Up");
  ASSERT_EQ(paused.size(), 3u);
  EXPECT_FALSE(paused[1].key);
  EXPECT_EQ(paused[1].ticks, 18u);
}

TEST(KeyScript, RefusesWhatItCannotType) {
  // One case for each way to go wrong: a near miss of PgDn and PageDown, a function key past F12,
  // a wait without a number, Ctrl with a digit, a quote left open, text straight after a closing
  // quote, and an unknown modifier.
  for (const char* bad : {"PgDown", "F13", "wait:x", "Ctrl+1", "\"open", "\"a\"b", "Hyper+F1"}) {
    EXPECT_FALSE(parseKeyScript(bad)) << bad;
  }
}

TEST(Render, RunsTheViewerThroughTheScriptAndShowsTheFinalScreen) {
  auto image = test::numberedImage(100, PackOptions{.title = "Numbers", .attribute = 0x1F, .owners = {}});
  const RenderResult result = renderDocument(image, RenderSettings{.keys = script("PgDn,Down")});
  EXPECT_EQ(result.status, 0);
  const std::string text = formatScreen(result.grid, ScreenFormat::text, false, "t");
  std::vector<std::string> rows;
  // Relies on every row, the last included, closing with a line end: end + 1 is then either the
  // start of the next row or the size of the text, which stops the loop.
  for (std::size_t at = 0; at < text.size();) {
    const auto end = text.find('\n', at);
    rows.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(rows.size(), 25u);
  // The title is centred over 80 columns: 37 blanks, 7 letters and 36 more blanks, which the text
  // format drops from the end of the row.
  EXPECT_EQ(rows[0], std::string(37, ' ') + "Numbers");
  EXPECT_EQ(rows[1], "Line 25");
  EXPECT_EQ(rows[23], "Line 47");
  EXPECT_NE(rows[24].find("Row=0025,Col=001"), std::string::npos) << rows[24];
  EXPECT_NE(rows[24].find("Keys=\u2191,\u2193,\u2192,\u2190,"), std::string::npos) << rows[24];
}

TEST(Render, EscEndsTheRunWithTheViewersExit) {
  auto image = test::numberedImage(5);
  // PgDn is still waiting when Esc ends the run. Keys left over are no error, and the status stays
  // 0.
  const RenderResult result = renderDocument(image, RenderSettings{.keys = script("Esc,PgDn")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.grid.at(24, 0).attribute, 0x17);  // the status row cleared on the way out
}

TEST(Render, SmallTerminalGetsTheRefusalAndLargeOneTheScreenAtTheTopLeft) {
  auto image = test::numberedImage(5);
  // One column short of the minimum. The refusal is not only a status: the grid comes back holding
  // the message, so the caller can show it like any other screen.
  const RenderResult small = renderDocument(image, RenderSettings{.keys = {}, .width = 79, .height = 25, .mono = false});
  EXPECT_EQ(small.status, 1);
  const std::string text = formatScreen(small.grid, ScreenFormat::text, false, "t");
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // text begins with the two lines.
  EXPECT_EQ(text.rfind("Wrong video mode, cannot display text\nselfdoc: the terminal is 79x25; selfdoc needs 80x24\n", 0),
            0u)
      << text;

  // A fresh image for each run, because a run leaves its view in the image: the shifted view
  // further down is read back from it as a column offset.
  auto other = test::numberedImage(5);
  const RenderResult large = renderDocument(other, RenderSettings{.keys = {}, .width = 100, .height = 30, .mono = false});
  EXPECT_EQ(large.grid.width, 100);
  EXPECT_EQ(large.grid.height, 30);
  EXPECT_EQ(large.grid.at(1, 0).character, 'L');
  EXPECT_EQ(large.grid.at(1, 0).attribute, 0x1F);
  // Column 80 is the first one to the right of the 80-column screen and row 25 the first one below
  // it. Cells out there are blank, not stretched or repeated from the screen.
  EXPECT_EQ(large.grid.at(1, 80).attribute, 0x07);
  EXPECT_EQ(large.grid.at(25, 0).character, ' ');
}

TEST(Render, A24RowTerminalShowsTheRowsBelowTheTitleRow) {
  auto image = test::numberedImage(5);
  const RenderResult result = renderDocument(image, RenderSettings{.keys = {}, .width = 80, .height = 24, .mono = false});
  EXPECT_EQ(result.status, 0);
  ASSERT_EQ(result.grid.height, 24);
  auto full = test::numberedImage(5);
  const RenderResult whole = renderDocument(full, RenderSettings{.keys = {}, .width = 80, .height = 25, .mono = false});
  // Row r of the short screen must equal row r + 1 of the full one in character and attribute. The
  // title row is what gets lost, and the status row moves from row 24 to row 23.
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 80; ++column) {
      ASSERT_EQ(result.grid.at(row, column), whole.grid.at(row + 1, column)) << row << "," << column;
    }
  }
  // 23 rows is one below the least height, so the title row is the only one that can be given up.
  auto small = test::numberedImage(5);
  EXPECT_EQ(renderDocument(small, RenderSettings{.keys = {}, .width = 80, .height = 23, .mono = false}).status, 1);
}

// Builds a grid one row high and as wide as the list, which keeps the number of cells equal to
// width times height.
ScreenGrid gridOfCells(std::initializer_list<Cell> cells) {
  ScreenGrid grid;
  grid.width = static_cast<int>(cells.size());
  grid.height = 1;
  grid.cells = cells;
  return grid;
}

TEST(ScreenFormat, AnsiUsesTheCgaPaletteAndChangesCodesOnlyWhereTheAttributeDoes) {
  // A and B share an attribute and so one colour sequence. CEh is 4Eh with bit 7 set: the same
  // yellow on red, plus the blink code 5. Each sequence starts with 0, so nothing carries over
  // from the cell before. Characters 01h and 1Bh must come out as their glyphs, since a raw 1Bh
  // would start a sequence in the terminal.
  const ScreenGrid grid = gridOfCells({{'A', 0x1F}, {'B', 0x1F}, {0x01, 0x4E}, {0x1B, 0xCE}});
  EXPECT_EQ(formatScreen(grid, ScreenFormat::ansi, false, ""),
            "\x1b[0;38;2;255;255;255;48;2;0;0;170mAB"
            "\x1b[0;38;2;255;255;85;48;2;170;0;0m\u263A"
            "\x1b[0;38;2;255;255;85;48;2;170;0;0;5m\u2190\x1b[0m\n");
  // The same look through the 256-colour palette: white is entry 231 and blue entry 19, as the
  // nearest-colour test below expects.
  EXPECT_EQ(formatScreen(gridOfCells({{'x', 0x1F}}), ScreenFormat::ansi256, false, ""),
            "\x1b[0;38;5;231;48;5;19mx\x1b[0m\n");
  // Mode 7: reverse for 70h, underline for foreground 1, intense as bold.
  EXPECT_EQ(formatScreen(gridOfCells({{'r', 0x70}, {'u', 0x01}, {'i', 0x0F}}), ScreenFormat::ansi, true, ""),
            "\x1b[0;7mr\x1b[0;4mu\x1b[0;1mi\x1b[0m\n");
}

TEST(ScreenFormat, XtermPaletteEntriesNearestTheCgaColours) {
  // Black and white map to 16 and 231, not to 0 and 15, whose colours a terminal's theme may
  // change. In the colour cube AAh (170) is nearest to level 175, step 3, so blue is 16 + 3 = 19,
  // and AA5500h is 16 + 3*36 + 1*6 = 130. The grey 555555h is closer to the ramp's 88 than to the
  // cube's 95, which gives 240.
  EXPECT_EQ(nearestXterm256(0x000000), 16);
  EXPECT_EQ(nearestXterm256(0xFFFFFF), 231);
  EXPECT_EQ(nearestXterm256(0x0000AA), 19);
  EXPECT_EQ(nearestXterm256(0xAA5500), 130);
  EXPECT_EQ(nearestXterm256(0x555555), 240);
}

TEST(ScreenFormat, HtmlIsAStandalonePageWithPaletteAndBlinkingCells) {
  // 9Eh splits into foreground E, background 1 and the blink bit, hence the classes fE, b1 and k.
  // The first two cells share 1Fh and must share one span, with both characters escaped.
  const ScreenGrid grid = gridOfCells({{'<', 0x1F}, {'&', 0x1F}, {'b', 0x9E}});
  const std::string html = formatScreen(grid, ScreenFormat::html, false, "My <doc>");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<title>My &lt;doc&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find(".f1 { color: #0000AA; }"), std::string::npos);
  EXPECT_NE(html.find(".b6 { background: #AA5500; }"), std::string::npos);
  EXPECT_NE(html.find("@keyframes blink"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"fF b1\">&lt;&amp;</span><span class=\"fE b1 k\">b</span>"), std::string::npos)
      << html;
  EXPECT_NE(html.find("</html>"), std::string::npos);
}

// The page of a canvas of any height is handed out a row at a time: no
// piece after the head grows with the rows, and the pieces are the page
// that formatScreen makes whole.
TEST(ScreenFormat, HtmlIsWrittenARowAtATime) {
  for (const int rows : {1, 100, 20000}) {
    ScreenGrid grid;
    grid.width = 3;
    grid.height = rows;
    // The attribute goes up by one from cell to cell and wraps after 199, so no two neighbours
    // look alike and each row needs the most spans it can have.
    for (int k = 0; k < 3 * rows; ++k) grid.cells.push_back(Cell{static_cast<std::uint8_t>('a' + k % 26), static_cast<std::uint8_t>(k % 200)});
    std::vector<TrueColours> exact(grid.cells.size(), TrueColours{0x123456, noTrueColour});
    std::size_t pieces = 0;
    std::size_t largestRow = 0;
    std::string page;
    writeHtmlPage(grid, false, false, "t", HtmlArt{.exact = exact}, [&](std::string_view piece) {
      // The first piece is the head, whose size does not depend on the rows, so it is left out of
      // the measure.
      if (pieces++ > 0) largestRow = std::max(largestRow, piece.size());
      page += piece;
    });
    // One piece for the head, one for each row and one for the end of the page.
    EXPECT_EQ(pieces, static_cast<std::size_t>(rows) + 2) << rows;
    // Three cells in three looks: three spans of one glyph each.
    EXPECT_LT(largestRow, 300u) << rows;
    // Only the foreground has an exact colour here, so the style sets that alone and the
    // background still comes from its class.
    EXPECT_NE(page.find("<span class=\"f0 b0\" style=\"color: #123456;\">a</span>"), std::string::npos);
    EXPECT_GE(page.size(), htmlPageLeastSize(grid));
  }
}

// The title is a file's name, which may hold any bytes: its control bytes
// and broken UTF-8 are shown as escapes, so that a page written to a
// terminal sends it nothing, and a page in a file is valid UTF-8.
TEST(ScreenFormat, HtmlTitleShowsControlBytesAndBrokenUtf8AsEscapes) {
  const ScreenGrid grid = gridOfCells({{'x', 0x1F}});
  // A valid name passes through unquoted, accents included. One bad byte puts the whole name in
  // the $'...' form, with ESC as \e, BEL as \a and other bytes in hex. HTML escaping still applies
  // inside it, so <b> cannot become a tag.
  const struct {
    std::string name;
    std::string title;
  } cases[] = {
      {"caf\xC3\xA9 notes.ans", "caf\xC3\xA9 notes.ans"},
      {"\x1b]2;owned\x07<b>.ans", "$'\\e]2;owned\\a&lt;b&gt;.ans'"},
      {"broken\xFF.ans", "$'broken\\xff.ans'"},
  };
  for (const auto& k : cases) {
    const std::string html = formatScreen(grid, ScreenFormat::html, false, k.name);
    EXPECT_NE(html.find("<title>" + k.title + "</title>"), std::string::npos) << html.substr(0, 120);
    // The raw bytes are looked for in the whole page, not just in the title.
    EXPECT_EQ(html.find('\x1b'), std::string::npos);
    EXPECT_EQ(html.find('\x07'), std::string::npos);
    EXPECT_EQ(html.find('\xFF'), std::string::npos);
  }
}

TEST(ScreenFormat, IceReadsBitSevenAsABrightBackground) {
  // CEh is yellow on background 4 with bit 7 set. Without ice the bit blinks and the background
  // stays dark red; with ice it adds 8 to the background, giving C, and the blink goes.
  const ScreenGrid grid = gridOfCells({{'i', 0xCE}});
  struct Case {
    bool ice;
    const char* ansi;
    const char* htmlSpan;
  };
  for (const Case& c : {Case{false, "\x1b[0;38;2;255;255;85;48;2;170;0;0;5mi\x1b[0m\n", "<span class=\"fE b4 k\">i</span>"},
                        Case{true, "\x1b[0;38;2;255;255;85;48;2;255;85;85mi\x1b[0m\n", "<span class=\"fE bC\">i</span>"}}) {
    EXPECT_EQ(formatScreen(grid, ScreenFormat::ansi, false, "", c.ice), c.ansi) << c.ice;
    const std::string html = formatScreen(grid, ScreenFormat::html, false, "", c.ice);
    EXPECT_NE(html.find(c.htmlSpan), std::string::npos) << html;
    // The rule for a bright background belongs in the style sheet only when ice can make use of
    // it.
    EXPECT_EQ(html.find(".bC { background: #FF5555; }") != std::string::npos, c.ice) << html;
  }
}

// render --whole in every screen format: each line of the document once,
// from its top, as the viewer paints it; page ends fall anywhere.
TEST(RenderCommand, WholeGivesEveryLineOnceInEachFormat) {
  ScratchFolder scratch;
  // A page shows 23 lines, so these are a short page, an exactly full one, one line over, and two
  // full pages plus one line. A line repeated or lost where pages join would show in the counts.
  for (const int lines : {1, 23, 24, 47}) {
    std::string text;
    std::string expected;
    for (int l = 1; l <= lines; ++l) {
      text += "~4Eline " + std::to_string(l) + "\n";
      expected += "line " + std::to_string(l) + "\n";
    }
    const auto source = scratch / ("d" + std::to_string(lines) + ".txt");
    test::writeBytes(source, text);
    const auto out = scratch / "out";
    const auto run = [&](const char* format) {
      const auto result = test::runSelfdoc(
          scratch, {"render", source.string(), "--markup", "--whole", "--format", format, "-o", out.string()});
      EXPECT_EQ(result.status, 0) << result.err;
      return test::readString(out);
    };
    EXPECT_EQ(run("text"), expected) << lines;
    const std::string ansi = run("ansi");
    std::size_t rows = 0;
    // The line's text must follow straight after its colour sequence, so each painted line matches
    // once. Stepping on by one character keeps the search from finding the same match again.
    for (std::size_t at = 0; (at = ansi.find("\x1b[0;38;2;255;255;85;48;2;170;0;0mline ", at)) != std::string::npos; ++at) {
      ++rows;
    }
    EXPECT_EQ(rows, static_cast<std::size_t>(lines)) << ansi;
    EXPECT_EQ(std::count(ansi.begin(), ansi.end(), '\n'), lines);
    const std::string html = run("html");
    std::size_t htmlRows = 0;
    for (std::size_t at = 0; (at = html.find("<div class=\"r\">", at)) != std::string::npos; ++at) ++htmlRows;
    EXPECT_EQ(htmlRows, static_cast<std::size_t>(lines));
    EXPECT_NE(html.find("<span class=\"fE b4\">line " + std::to_string(lines) + " "), std::string::npos);
  }
}

TEST(Render, PlainTextKeepsItsTildesInertWhenTheViewIsShifted) {
  ScratchFolder scratch;
  // Shifted by 20, a bare "~~" pair would start the painter on "~/Q".
  test::writeBytes(scratch / "t.txt", std::string(19, '.') + "~/Q quits? no " + std::string(19, ',') + "~/P\n");
  auto document = openDocument((scratch / "t.txt").string(), TextSettings{});
  ASSERT_TRUE(document);
  // Two steps right and one back leave the view at column offset 20, as the last check confirms,
  // so the tilde is painted at the left edge after shifts in both directions.
  const RenderResult result = renderDocument(document->image, RenderSettings{.keys = script("Right,Right,Left")});
  EXPECT_EQ(result.status, 0);
  std::string row;
  for (int c = 0; c < 20; ++c) row += static_cast<char>(result.grid.at(1, c).character);
  // The view starts inside the stored escape of the tilde: it shows the
  // escape's bytes, and acts on none of them.
  EXPECT_EQ(row, "~# /Q quits? no ,,,,");
  EXPECT_EQ(result.grid.at(24, 0).character, 'E');  // the key help is still there: no quit
  EXPECT_EQ(document->image.keysRestricted(), 0);
  EXPECT_EQ(document->image.columnOffset(), 20);
}

TEST(RenderCommand, WritesTheChosenFormatAndNeverRunsACommand) {
  ScratchFolder scratch;
  // If the command in the markup were run, it would create a file named "ran", which makes a run
  // visible afterwards.
  test::writeBytes(scratch / "doc.txt", "Before\n~/X{touch ran}\nAfter\n");
  ASSERT_EQ(runPack({(scratch / "doc.txt").string(), "-o", (scratch / "doc.exe").string()}), 0);
  for (const char* format : {"text", "ansi", "ansi256", "html"}) {
    const auto out = scratch / (std::string("screen.") + format);
    const auto result = test::runSelfdoc(
        scratch, {"render", (scratch / "doc.exe").string(), "--format", format, "--keys", "Down,Up", "-o", out.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(test::readString(out).find("Before"), std::string::npos) << format;
  }
  // Both the scratch folder and the test's own working folder are checked, as a command could have
  // been started in either.
  EXPECT_FALSE(std::filesystem::exists(scratch / "ran"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "ran"));
  // A format that does not exist is a usage error, status 2. A size that is too small is a
  // refusal, status 1, and its message goes to standard output in place of the screen.
  const auto bad = test::runSelfdoc(scratch, {"render", (scratch / "doc.exe").string(), "--format", "pdf"});
  EXPECT_EQ(bad.status, 2);
  const auto refused = test::runSelfdoc(scratch, {"render", (scratch / "doc.exe").string(), "--size", "60x20"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("selfdoc needs 80x24"), std::string::npos);
}

// A coloured text's bright background keeps to the eight dark colours, as
// bit 7 blinks, unless --ice makes that bit a bright background.
TEST(RenderCommand, IceGivesATextsBrightBackgroundsTheirOwnColour) {
  ScratchFolder scratch;
  // SGR 102 asks for a bright green background and SGR 5 for blink, and both need bit 7 of the
  // attribute.
  test::writeBytes(scratch / "t.txt", "\x1B[102mX\x1B[m \x1B[5mB\x1B[m\n");
  const auto cellsOf = [&](std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"render", (scratch / "t.txt").string(), "--format", "ansi"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const auto result = test::runSelfdoc(scratch, arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  };
  const std::string blinking = cellsOf({});
  // Without --ice X falls back to dark green, 0;170;0, and does not blink, while B does. With
  // --ice X gets 85;255;85 and nothing can blink, so B loses its code.
  EXPECT_NE(blinking.find("48;2;0;170;0mX"), std::string::npos) << blinking;
  EXPECT_NE(blinking.find(";5mB"), std::string::npos) << blinking;
  const std::string bright = cellsOf({"--ice"});
  EXPECT_NE(bright.find("48;2;85;255;85mX"), std::string::npos) << bright;
  EXPECT_EQ(bright.find(";5mB"), std::string::npos) << bright;
}

// Mode 7's looks as PC colours: invisible, reverse, intense and normal
// (an underline as its plain look), the blink bit kept.
TEST(ScreenFormat, MonoColoursShowTheMonochromeLooks) {
  // F8h is reverse with the blink bit, so it keeps bit 7 and drops the intensity: F0h. 1Eh and 4Ah
  // are no special look, so their colours are ignored and only the intensity bit counts: 0Fh. 01h
  // is the underline and becomes plain 07h.
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> cases = {
      {0x00, 0x00}, {0x88, 0x80}, {0x70, 0x70}, {0xF8, 0xF0}, {0x07, 0x07}, {0x0F, 0x0F},
      {0x1E, 0x0F}, {0x17, 0x07}, {0x01, 0x07}, {0x09, 0x0F}, {0x8F, 0x8F}, {0x4A, 0x0F},
  };
  for (const auto& [attribute, colours] : cases) {
    EXPECT_EQ(monoColours(attribute), colours) << std::hex << int{attribute};
  }
}

// The monochrome screen's picture is in its greys, and the colour one is not.
TEST(RenderCommand, MonoPictureIsTheMonochromeScreen) {
  ScratchFolder scratch;
  test::writeBytes(scratch / "doc.txt", "~1Eyellow on blue ~70reverse~07 ~4Fwhite on red~17\n");
  for (const bool mono : {true, false}) {
    const auto out = scratch / "screen.png";
    std::vector<std::string> args = {"render", (scratch / "doc.txt").string(), "--markup", "--format", "png",
                                     "-o", out.string()};
    if (mono) args.push_back("--mono");
    const auto result = test::runSelfdoc(scratch, args);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto picture = test::decodePng(test::readBytes(out));
    ASSERT_TRUE(picture);
    std::size_t coloured = 0;
    for (int y = 0; y < picture->height; ++y) {
      for (int x = 0; x < picture->width; ++x) {
        const std::uint32_t rgb = picture->at(x, y);
        // Counts the pixels that are none of the monochrome screen's three shades: black, AAAAAAh
        // and white. The same document must give none with --mono and plenty without it.
        coloured += rgb != 0x000000 && rgb != 0xAAAAAA && rgb != 0xFFFFFF;
      }
    }
    if (mono) EXPECT_EQ(coloured, 0u);
    else EXPECT_GT(coloured, 1000u);
  }
}

TEST(RenderCommand, AUtf8TextShowsLookAlikesAndCountsWhatItCannotShow) {
  ScratchFolder scratch;
  // The first string is split after \x9C because a hex escape takes in every hex digit that
  // follows, and the f of "five" is one.
  test::writeBytes(scratch / "t.txt", "\xE2\x80\x9C" "five\xE2\x80\x9D \xE2\x80\x94 5 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE4\xB8\xAD\n");
  const auto rows = [&](const char* keys) {
    const auto result = test::runSelfdoc(scratch, {"render", (scratch / "t.txt").string(), "--keys", keys});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = result.out.find('\n', begin)) != std::string::npos; begin = end + 1) {
      std::string line = result.out.substr(begin, end - begin);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  };
  const auto first = rows("");
  ASSERT_EQ(first.size(), 25u);
  // Quotes and dash become their plain look-alikes and the euro sign three letters. The emoji is
  // two columns wide, so it leaves "?" and a blank ahead of the text's own space.
  EXPECT_EQ(first[1], "\"five\" - 5 EUR ?  ?");
  // Only the emoji and the Chinese character are counted; a character shown by a look-alike is not
  // a loss.
  EXPECT_EQ(first[24], "2 characters could not be shown in code page 437 and appear as \"?\"");
  // Until the next key, which brings the key help back: a text's keys.
  EXPECT_EQ(rows("Down")[24].substr(0, 16), "q=Quit,/=Find,n=");
}

// A text with markup, rendered with its tildes as they stand, says as the
// terminal does that --markup shows it as a document; with --markup it is one.
TEST(RenderCommand, ATextWithMarkupSaysThatMarkupShowsIt) {
  ScratchFolder scratch;
  test::writeBytes(scratch / "guide.txt", "~/H{A guide}\n~1EYellow~1F text\n");
  // Finds the last character that is neither blank nor a line end, then the line end before it,
  // and returns what lies between: the lowest row with anything on it, without its trailing
  // blanks.
  const auto lastRow = [&](std::vector<std::string> options) {
    std::vector<std::string> args = {"render", (scratch / "guide.txt").string()};
    args.insert(args.end(), options.begin(), options.end());
    const auto result = test::runSelfdoc(scratch, args);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::size_t end = result.out.find_last_not_of("\n ");
    const std::size_t begin = result.out.rfind('\n', end);
    return result.out.substr(begin + 1, end - begin);
  };
  EXPECT_EQ(lastRow({}), "This text holds markup: --markup shows it as a document");
  EXPECT_EQ(lastRow({"--markup"}).substr(0, 16), "Esc=Quit,T=Write");  // a document's keys are the PC's
  // The notice lasts only until the first key: after Down the row shows the key help of a plain
  // text.
  EXPECT_EQ(lastRow({"--keys", "Down"}).substr(0, 16), "q=Quit,/=Find,n=");
}

}  // namespace
}  // namespace selfdoc
