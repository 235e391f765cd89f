// Every row of ANSI art looks as the canvas has it however the view comes
// to it: from the top, by pages both ways, by one-line scrolls both ways, at
// the end, by going to its line number, by a find, shifted sideways across
// wide art, and in any order of these; and the whole document painted for
// the formats is the canvas too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "console/headless/headless_console.hpp"
#include "document/key_script.hpp"
#include "document/open_document.hpp"
#include "document/whole_document.hpp"
#include "support/app_test_support.hpp"
#include "cycle/viewer.hpp"

namespace selfdoc {
namespace {

using test::ScratchFolder;
using test::writeBytes;

bool isBlank(std::uint8_t c) { return c == ' ' || c == 0x00 || c == 0xFF; }

// A cell shows as the art has it: the same glyph in the same attribute, or
// for a blank the same background (bit 7 counts only with ice).
bool showsAs(const Cell& shown, const ArtCell& art, bool ice) {
  const auto background = [ice](std::uint8_t a) { return ice ? a >> 4 : (a >> 4) & 7; };
  if (isBlank(art.character)) return isBlank(shown.character) && background(shown.attribute) == background(art.attribute);
  return shown.character == art.character && shown.attribute == art.attribute;
}

// A console that, whenever the viewer waits for a key, hands the screen to
// a check first.
class CheckingConsole : public HeadlessConsole {
 public:
  CheckingConsole() : HeadlessConsole(3, {}) {}
  std::function<void()> check;

 protected:
  Key waitForKey() override {
    if (check) check();
    return HeadlessConsole::waitForKey();
  }
};

struct Art {
  std::string name;
  std::filesystem::path path;
};

// The art of the corpus, and small files that show the faults a row's
// colour can have when it comes from the row painted before it.
std::vector<Art> artFiles(const ScratchFolder& scratch) {
  std::vector<Art> files;
  for (const auto& entry : std::filesystem::directory_iterator(SELFDOC_CORPUS_DIR)) {
    if (hasAnsiExtension(entry.path().string())) files.push_back({entry.path().filename().string(), entry.path()});
  }
  std::sort(files.begin(), files.end(), [](const Art& a, const Art& b) { return a.name < b.name; });
  std::string grey = "\x1b[47m";
  for (int k = 0; k < 23; ++k) grey += std::string(80, 'X') + "\n";
  grey += "AB" + std::string(18, ' ') + "\n";
  // A program's screen: full rows in light grey on black between rows on
  // grey, the last row ending in grey blanks.
  std::string menu;
  for (int k = 0; k < 30; ++k) {
    menu += k % 3 == 0 ? "\x1b[0m" + std::string(79, '-') + "|\r\n"
                       : "\x1b[0;30;47m" + std::string("Row ") + std::to_string(k) + "\x1b[K\r\n";
  }
  menu += "\x1b[0;30;47mLocal menu" + std::string(18, ' ') + "\x1b[0m";
  // Backgrounds that end full rows in several colours, blank rows between.
  std::string bars;
  for (int k = 0; k < 60; ++k) {
    bars += "\x1b[0;4" + std::to_string(k % 8) + "m" + (k % 4 == 1 ? std::string(80, ' ') : std::string(k % 70, '#')) +
            (k % 4 == 1 ? "" : "\r\n");
  }
  // Art larger than one image, seen through the window: 1,200 rows, every
  // cell written, some ending on another background.
  std::string tall;
  for (int k = 0; k < 1200; ++k) {
    tall += "\x1b[0;3" + std::to_string(k % 8) + ";4" + std::to_string(k % 5) + "m" + std::to_string(k) + " tall" +
            (k % 7 == 0 ? "\x1b[K\r\n" : "\r\n");
  }
  // Art 132 columns wide, as its SAUCE record says: colours change across
  // the whole row, and rows end on other backgrounds at every column.
  std::string wide;
  for (int k = 0; k < 40; ++k) {
    for (int c = 0; c < 132; c += 11) wide += "\x1b[0;3" + std::to_string((k + c) % 8) + ";4" + std::to_string(c % 3) + "m~" + std::to_string(c % 10) + "abcdefghi";
    wide += k % 3 == 0 ? "\x1b[0m\r\n" : "";
  }
  wide += std::string("\x1a" "SAUCE00") + std::string(75, ' ') + "20240101" + std::string(4, '\0') + "\x01\x01\x84" +
          std::string(7, '\0') + std::string(24, '\0');
  // Cells 80 to a row in the formats that store them (XBin, ArtWorx, iCE
  // Draw): full rows whose last cells are on backgrounds bright and dark,
  // blank and not, as the view is shifted past them.
  std::string pairs;
  constexpr int pairRows = 30;
  for (int k = 0; k < pairRows; ++k) {
    for (int c = 0; c < 80; ++c) {
      const bool blank = (k + c) % 3 == 0;
      pairs += static_cast<char>(blank ? ' ' : 'a' + (k + c) % 26);
      pairs += static_cast<char>((c >= 70 ? (k * 5 + c) % 16 : k % 8) << 4 | (k + c) % 16);
    }
  }
  const auto word = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  std::string palette;
  for (int i = 0; i < 48; ++i) palette += static_cast<char>((i * 21) % 64);
  std::string font;
  for (int g = 0; g < 256; ++g) font += std::string(16, static_cast<char>(g == ' ' ? 0 : 0x3C));
  const std::string xbin = std::string("XBIN\x1a") + word(80) + word(pairRows) + '\x10' + '\x08' + pairs;
  const std::string adf = "\x01" + std::string(192, '\x15') + font + pairs;
  const std::string idf = std::string("\x04" "1.4") + word(0) + word(0) + word(79) + word(pairRows - 1) + pairs + font + palette;
  for (const auto& [name, bytes] : {std::pair{"grey-rows.ans", grey}, std::pair{"menu.ans", menu},
                                    std::pair{"bars.ans", bars}, std::pair{"tall.ans", tall},
                                    std::pair{"wide.ans", wide}, std::pair{"cells.xb", xbin},
                                    std::pair{"cells.adf", adf}, std::pair{"cells.idf", idf}}) {
    writeBytes(scratch / name, bytes);
    files.push_back({name, scratch / name});
  }
  return files;
}

// A fixed walk through the document: pages, scrolls, the end and the top,
// line numbers and finds, in an order no reader would keep to.
std::string walkScript(int rows, int columns, const std::vector<std::string>& finds) {
  std::string script;
  const auto add = [&](const std::string& key) { script += (script.empty() ? "" : ",") + key; };
  const int pages = rows / 23 + 2;
  for (int k = 0; k < pages; ++k) add("PgDn");
  for (int k = 0; k < pages; ++k) add("PgUp");
  for (int k = 0; k < rows; ++k) add("Down");
  add("End");
  for (int k = 0; k < rows; ++k) add("Up");
  add("End");
  for (int k = 0; k < pages; ++k) add("PgUp");
  for (int line = 1; line <= rows; line += rows / 200 + 1) add("N,\"" + std::to_string(line) + "\",Enter");
  for (const std::string& text : finds) add("F,\"" + text + "\",Enter,C");
  // Sideways, across every column of wide art and back, paging on the way.
  for (int shift = 0; shift < columns; shift += 20) add("Right,PgDn,Down");
  for (int shift = 0; shift < columns; shift += 20) add("Left,Up");
  std::uint32_t seed = 12345;
  const char* moves[] = {"PgDn", "PgUp", "Down", "Up", "End", "Home", "Down,Down", "Up,PgDn"};
  for (int k = 0; k < 4 * std::min(rows, 500); ++k) {
    seed = seed * 1103515245 + 12345;
    const std::uint32_t pick = seed >> 16;
    if (columns > ansi::columns && pick % 13 == 12) {
      add(pick % 2 == 0 ? "Right" : "Left");
    } else if (pick % 11 == 10) {
      add("N,\"" + std::to_string(pick % static_cast<std::uint32_t>(rows) + 1) + "\",Enter");
    } else {
      add(moves[pick % 8]);
    }
  }
  return script;
}

// Runs of four or more letters or digits of the canvas's rows, to find.
std::vector<std::string> findableWords(const AnsiCanvas& canvas) {
  std::vector<std::string> words;
  for (int r = 0; r < canvas.rows() && words.size() < 12; ++r) {
    std::string run;
    std::uint8_t attribute = 0;
    for (int c = 0; c <= ansi::columns; ++c) {
      const bool letter = c < ansi::columns && std::isalnum(canvas.at(r, c).character) != 0 &&
                          (run.empty() || canvas.at(r, c).attribute == attribute);
      if (letter) {
        if (run.empty()) attribute = canvas.at(r, c).attribute;
        run += static_cast<char>(canvas.at(r, c).character);
        continue;
      }
      if (run.size() >= 4) {
        words.push_back(run);
        break;
      }
      run.clear();
    }
  }
  return words;
}

TEST(ArtRows, EveryRowShowsAsTheCanvasHasItHoweverReached) {
  ScratchFolder scratch;
  for (const Art& art : artFiles(scratch)) {
    TextSettings settings;
    settings.windowed = true;
    auto document = openDocument(art.path.string(), settings);
    ASSERT_TRUE(document) << art.name << ": " << document.error();
    ASSERT_TRUE(document->ansiArt) << art.name;
    const bool ice = document->iceColours();
    const auto bytes = test::readBytes(art.path);
    const SaucedFile sauced = splitSauce(bytes);
    const AnsiCanvas canvas = drawArt(document->artFormat, sauced.content, sauced.record ? sauced.record->width() : 0);
    ASSERT_EQ(canvas.width, document->artColumns) << art.name;
    const auto script = parseKeyScript(walkScript(canvas.rows(), canvas.width, findableWords(canvas)));
    ASSERT_TRUE(script) << script.error();

    DocumentImage image = document->image;
    CheckingConsole console;
    pushScript(console, *script);
    ViewerOptions options;
    options.commands = CommandPolicy::deny;
    options.shiftByCells = true;  // as the viewer shows art
    Viewer viewer(image, console, options);
    if (document->windowed) viewer.textWindow = document->windowed->window.get();
    int checks = 0;
    std::string failure;
    console.check = [&] {
      ++checks;
      if (!failure.empty()) return;
      const std::uint64_t top =
          viewer.textWindow ? textLineOf(viewer, image.topLine()) : static_cast<std::uint64_t>(image.topLine());
      for (int row = 1; row <= 23 && failure.empty(); ++row) {
        const std::uint64_t line = top + static_cast<std::uint64_t>(row - 1);
        if (line >= static_cast<std::uint64_t>(canvas.rows())) break;
        const int shift = image.columnOffset();
        // Past the art's columns: the art's blank, in the document's base.
        const ArtCell pastArt{' ', image.textAttribute()};
        for (int c = 0; c < ansi::columns; ++c) {
          const ArtCell& wanted = shift + c < canvas.width ? canvas.at(static_cast<int>(line), shift + c) : pastArt;
          if (!showsAs(console.screen().cell(row, c), wanted, ice)) {
            const Cell shown = console.screen().cell(row, c);
            char cells[64];
            std::snprintf(cells, sizeof cells, ": %02X in %02X, not %02X in %02X", shown.character, shown.attribute,
                          wanted.character, wanted.attribute);
            failure = "row " + std::to_string(line + 1) + " column " + std::to_string(shift + c + 1) + " after key " +
                      std::to_string(checks) + " (top line " + std::to_string(top + 1) + ")" + cells;
            break;
          }
        }
      }
    };
    try {
      startUp(viewer);
    } catch (const SessionEnd&) {
    }
    EXPECT_EQ(failure, "") << art.name;
    EXPECT_EQ(document->windowed != nullptr, art.name == "tall.ans") << art.name;
    EXPECT_GT(checks, canvas.rows()) << art.name;

    // The whole document, painted page by page for render --whole in every
    // format, is the canvas.
    const ScreenGrid whole = document->windowed
                                 ? paintWholeDocument(document->image, *document->windowed->window, canvas.width)
                                 : paintWholeDocument(document->image, canvas.width);
    ASSERT_EQ(whole.width, canvas.width) << art.name;
    ASSERT_EQ(whole.height, canvas.rows()) << art.name;
    std::string wholeFailure;
    for (int r = 0; r < whole.height && wholeFailure.empty(); ++r) {
      for (int c = 0; c < canvas.width; ++c) {
        if (!showsAs(whole.at(r, c), canvas.at(r, c), ice)) {
          wholeFailure = "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1);
          break;
        }
      }
    }
    EXPECT_EQ(wholeFailure, "") << art.name << " painted whole";
  }
}

}  // namespace
}  // namespace selfdoc

namespace selfdoc {
namespace {

// The write-out of art too tall for one image is the art's own file, as it
// is for art that fits.
TEST(ArtRows, WriteOutOfTallArtIsItsOwnBytes) {
  ScratchFolder scratch;
  std::string art;
  for (int k = 0; k < 3000; ++k) art += "\x1b[1;3" + std::to_string(k % 8) + ";4" + std::to_string(k % 7) + "mline " + std::to_string(k) + "\x1b[K\r\n";
  writeBytes(scratch / "tall.ans", art);
  TextSettings settings;
  settings.windowed = true;
  auto document = openDocument((scratch / "tall.ans").string(), settings);
  ASSERT_TRUE(document) << document.error();
  ASSERT_TRUE(document->windowed);
  std::filesystem::create_directories(scratch / "out");
  HeadlessConsole console(3, scratch / "out");
  const auto keys = parseKeyScript("PgDn,T,\"copy.ans\",Enter");
  ASSERT_TRUE(keys);
  pushScript(console, *keys);
  ViewerOptions options;
  options.commands = CommandPolicy::deny;
  Viewer viewer(document->image, console, options);
  viewer.textWindow = document->windowed->window.get();
  viewer.source = sourceOf(*document);
  try {
    startUp(viewer);
  } catch (const SessionEnd&) {
  }
  EXPECT_EQ(test::readString(scratch / "out" / "copy.ans"), art);
}

}  // namespace
}  // namespace selfdoc
