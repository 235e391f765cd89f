// ANSI art opened as a document: the viewer shows every cell as the art has
// it, after any move, and the SAUCE record gives the title and iCE colours.
#include <gtest/gtest.h>

#include "document/key_script.hpp"
#include "document/open_document.hpp"
#include "document/render_document.hpp"
#include "document/whole_document.hpp"
#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::ScratchFolder;
using test::writeBytes;

const std::vector<std::string> artFiles = {"enigma-WELCOME1.ANS", "enigma-MATRIX.ANS", "enigma-ONELINER.ANS",
                                           "enigma-test.ans"};

// The 1Ah and a SAUCE record of an ANSi character file.
std::string sauceOf(const std::string& title, std::uint8_t flags) {
  std::string r = "\x1a" "SAUCE00" + title + std::string(35 - title.size(), ' ') + std::string(40, ' ') + "20240101";
  r += std::string(4, '\0') + "\x01\x01" + std::string(8, '\0') + '\0' + static_cast<char>(flags) + std::string(22, '\0');
  return r;
}

std::string corpusPath(const std::string& name) { return std::string(SELFDOC_CORPUS_DIR) + "/" + name; }

bool isBlank(std::uint8_t c) { return c == ' ' || c == 0x00 || c == 0xFF; }

// A cell shows as the art has it: the same glyph in the same attribute, or
// for a blank the same background (bit 7 counts only with ice).
bool showsAs(const Cell& shown, const ArtCell& art, bool ice) {
  const auto background = [ice](std::uint8_t a) { return ice ? a >> 4 : (a >> 4) & 7; };
  if (isBlank(art.character)) return isBlank(shown.character) && background(shown.attribute) == background(art.attribute);
  return shown.character == art.character && shown.attribute == art.attribute;
}

// Where the text window differs from the art, as "row R column C", or empty.
std::string firstDifference(const PcScreen& screen, const AnsiCanvas& canvas, int topLine, bool ice) {
  const ArtCell blank{};
  for (int row = 1; row <= 23; ++row) {
    const int line = topLine + row - 1;
    for (int c = 0; c < 80; ++c) {
      const ArtCell& art = line < canvas.rows() ? canvas.at(line, c) : blank;
      if (!showsAs(screen.cell(row, c), art, ice)) {
        return "line " + std::to_string(line + 1) + " column " + std::to_string(c + 1);
      }
    }
  }
  return "";
}

TEST(AnsiDocument, EveryCellShowsAsTheArtHasItAfterAnyMove) {
  for (const auto& name : artFiles) {
    auto document = openDocument(corpusPath(name), TextSettings{});
    ASSERT_TRUE(document) << name << ": " << document.error();
    ASSERT_TRUE(document->ansiArt) << name;
    // Four rows of ONELINER draw their 80th cell on red: they end in red,
    // so every row of it writes all its cells rather than leave blanks to a
    // clear or scroll that may come after one of them.
    const std::vector<int> leaving = name == "enigma-ONELINER.ANS" ? std::vector<int>{4, 5, 11, 12} : std::vector<int>{};
    EXPECT_EQ(document->rowsLeavingColour, leaving) << name;
    const auto bytes = test::corpusFile(name);
    const AnsiCanvas canvas = drawAnsi(splitSauce(bytes).content);
    ASSERT_EQ(document->image.lineCount() - 1, canvas.rows()) << name;
    // Pages, one-line scrolls both ways, the end and back: each leaves the
    // clear or scroll of its rows in whatever textAttribute it met.
    for (const char* keys : {"", "PgDn", "Down,Down,Down", "PgDn,Up,Up", "End", "End,Up,Up,Up", "End,PgUp,Down",
                             "PgDn,PgDn,Home", "End,Home,Down", "End,Up,Up,PgDn", "Down,Up,Down,Down,Up,PgDn"}) {
      DocumentImage image = document->image;
      const auto events = parseKeyScript(keys);
      ASSERT_TRUE(events);
      const RenderResult result = renderDocument(image, RenderSettings{.keys = *events});
      HeadlessConsole console;
      PcScreen screen;
      for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
          screen.setCursor(r, c);
          screen.writeCells(result.grid.at(r, c).character, result.grid.at(r, c).attribute, 1);
        }
      }
      EXPECT_EQ(firstDifference(screen, canvas, image.topLine(), document->iceColours()), "")
          << name << " after " << keys << " (top line " << image.topLine() + 1 << ")";
    }
    // And the whole document, painted page by page, is the canvas.
    const ScreenGrid whole = paintWholeDocument(document->image);
    ASSERT_EQ(whole.height, canvas.rows());
    for (int r = 0; r < whole.height; ++r) {
      for (int c = 0; c < 80; ++c) {
        ASSERT_TRUE(showsAs(whole.at(r, c), canvas.at(r, c), document->iceColours()))
            << name << " line " << r + 1 << " column " << c + 1;
      }
    }
  }
}

TEST(AnsiDocument, ChosenByNameBySauceOrByOption) {
  ScratchFolder scratch;
  const std::string art = "\x1b[1;31mRed\x1b[0m";
  const std::string withSauce = art + sauceOf("", 0x01);
  ASSERT_EQ(withSauce.size(), art.size() + 1 + 128);
  writeBytes(scratch / "a.ans", art);
  writeBytes(scratch / "a.txt", art);
  writeBytes(scratch / "sauced.txt", withSauce);
  struct Case {
    const char* file;
    AnsiMode mode;
    bool drawn;
  };
  for (const Case& c : {Case{"a.ans", AnsiMode::automatic, true}, Case{"a.txt", AnsiMode::automatic, false},
                        Case{"sauced.txt", AnsiMode::automatic, true}, Case{"a.txt", AnsiMode::ansi, true},
                        Case{"a.ans", AnsiMode::raw, false}, Case{"sauced.txt", AnsiMode::raw, false}}) {
    TextSettings settings;
    settings.ansi = c.mode;
    auto document = openDocument((scratch / c.file).string(), settings);
    ASSERT_TRUE(document) << c.file;
    EXPECT_EQ(document->ansiArt, c.drawn) << c.file << " mode " << static_cast<int>(c.mode);
    const std::string text(document->image.text().begin(), document->image.text().end());
    EXPECT_EQ(text.find('\x1b') == std::string::npos, c.drawn) << c.file;
    // The SAUCE record is never text, drawn or not.
    EXPECT_EQ(text.find("SAUCE"), std::string::npos) << c.file;
  }
  auto sauced = openDocument((scratch / "sauced.txt").string(), TextSettings{});
  ASSERT_TRUE(sauced);
  EXPECT_TRUE(sauced->iceColours());
  const std::string text(sauced->image.text().begin(), sauced->image.text().end());
  EXPECT_EQ(text, "~07~0CRed~07\r\n");
}

TEST(AnsiDocument, TheSauceTitleIsTheTitleRowUnlessOneIsGiven) {
  ScratchFolder scratch;
  const std::string file = "art" + sauceOf("Night City", 0);
  writeBytes(scratch / "city.ans", file);
  auto document = openDocument((scratch / "city.ans").string(), TextSettings{});
  ASSERT_TRUE(document);
  EXPECT_EQ(storedTitle(document->image), "Night City");
  TextSettings titled;
  titled.title = "Mine";
  auto given = openDocument((scratch / "city.ans").string(), titled);
  ASSERT_TRUE(given);
  EXPECT_EQ(storedTitle(given->image), "Mine");
}

// The iCE flag of the SAUCE record turns on --ice for every format: the
// blinking red of "ESC[5;41m" is a bright red background, and nothing blinks.
TEST(AnsiDocument, TheIceFlagGivesBrightBackgroundsInEveryFormat) {
  ScratchFolder scratch;
  const std::string art = "\x1b[5;41mX\x1b[0m\r\n";
  writeBytes(scratch / "ice.ans", art + sauceOf("", 0x01));
  writeBytes(scratch / "blink.ans", art + sauceOf("", 0x00));
  struct Case {
    const char* file;
    std::vector<std::string> options;
    bool bright;
  };
  for (const Case& c : {Case{"ice.ans", {}, true}, Case{"blink.ans", {}, false}, Case{"blink.ans", {"--ice"}, true}}) {
    std::vector<std::string> args = {"render", (scratch / c.file).string(), "--whole", "--format", "ansi",
                                     "-o", (scratch / "out").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = test::runSelfdoc(scratch, args);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string out = test::readString(scratch / "out");
    EXPECT_EQ(out.find(";48;2;255;85;85mX") != std::string::npos, c.bright) << c.file << out;
    EXPECT_EQ(out.find(";48;2;170;0;0;5mX") != std::string::npos, !c.bright) << c.file << out;
  }
}

}  // namespace
}  // namespace selfdoc
