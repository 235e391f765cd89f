// ANSI art on the built binary in a pseudo-terminal: the art's own bytes
// never reach the terminal, and every cell of the text window shows the
// art's glyph in the art's colours, before and after a move.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "art/ansi_art.hpp"
#include "text/cp437.hpp"
#include "art/sauce.hpp"

namespace selfdoc::e2e {
namespace {

std::vector<std::uint8_t> corpusBytes(const std::string& name) {
  std::ifstream in(std::string(SELFDOC_TEST_DATA_DIR) + "/corpus/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isBlank(std::uint8_t c) { return c == ' ' || c == 0x00 || c == 0xFF; }

// Each PC colour the art uses must come out as one terminal colour, and
// different PC colours as different ones.
class ColourMatch {
 public:
  bool same(int pcColour, std::uint32_t shown) {
    const auto [at, added] = byPc_.emplace(pcColour, shown);
    const auto [back, backAdded] = byShown_.emplace(shown, pcColour);
    return at->second == shown && back->second == pcColour;
  }

 private:
  std::map<int, std::uint32_t> byPc_;
  std::map<std::uint32_t, int> byShown_;
};

// With ice, bit 7 of an attribute is part of the background. `shift`: the
// canvas column in screen column 0.
std::string firstWrongCell(const PtySession& pty, const AnsiCanvas& canvas, int topLine, bool ice, int shift = 0) {
  ColourMatch colours;
  for (int row = 1; row <= 23; ++row) {
    const int line = topLine + row - 1;
    for (int c = 0; c < 80 && shift + c < canvas.width; ++c) {
      const ArtCell art = line < canvas.rows() ? canvas.at(line, shift + c) : ArtCell{};
      const ScreenCell shown = pty.cell(row, c);
      const std::string where = "row " + std::to_string(row) + " column " + std::to_string(c);
      if (!colours.same(ice ? art.attribute >> 4 : (art.attribute >> 4) & 7, shown.background)) {
        return where + ": background";
      }
      if (shown.blink != (!ice && (art.attribute & 0x80) != 0)) return where + ": blink";
      if (isBlank(art.character)) {
        if (shown.character != U' ' && shown.character != 0) return where + ": not blank";
        continue;
      }
      if (shown.character != cp437Glyph(art.character)) return where + ": glyph";
      if (!colours.same(art.attribute & 0x0F, shown.foreground)) return where + ": foreground";
    }
  }
  return "";
}

TEST(AnsiEndToEnd, TheArtShowsCellByCellAndNoneOfItsBytesReachTheTerminal) {
  const auto bytes = corpusBytes("enigma-MATRIX.ANS");
  const SaucedFile sauced = splitSauce(bytes);
  const AnsiCanvas canvas = drawAnsi(sauced.content);
  const bool ice = sauced.record && sauced.record->iceColours();
  const TempFile file(bytes, ".ANS");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  EXPECT_TRUE(waitFor(pty, "the art from its first line", [&] { return firstWrongCell(pty, canvas, 0, ice).empty(); }))
      << firstWrongCell(pty, canvas, 0, ice);
  // The SAUCE record's blank title leaves the file's name; its bytes and the
  // art's sequences show nowhere.
  EXPECT_EQ(pty.screenText().find("SAUCE"), std::string::npos);
  EXPECT_EQ(pty.screenText().find("\u2190["), std::string::npos);

  pty.press(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0002,Col=001")) << pty.screenText();
  EXPECT_TRUE(waitFor(pty, "the art from its second line", [&] { return firstWrongCell(pty, canvas, 1, ice).empty(); }))
      << firstWrongCell(pty, canvas, 1, ice);
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// Packed art shifted sideways in the host viewer: the art's columns from
// the shift on, in their colours, and none of its colour codes as text.
TEST(AnsiEndToEnd, PackedArtShiftsByCells) {
  const auto bytes = corpusBytes("enigma-MATRIX.ANS");
  const SaucedFile sauced = splitSauce(bytes);
  const AnsiCanvas canvas = drawAnsi(sauced.content);
  const bool ice = sauced.record && sauced.record->iceColours();
  const TempFile file(bytes, ".ANS");
  const TempFile image({}, ".exe");
  {
    PtySession pack(SELFDOC_BINARY, {"pack", file.path(), "-o", image.path()});
    ASSERT_EQ(pack.waitForExit(), 0) << pack.screenText();
  }
  PtySession pty(SELFDOC_BINARY, {image.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  pty.press(VTERM_KEY_RIGHT);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=021")) << pty.screenText();
  EXPECT_TRUE(waitFor(pty, "the art from its 21st column", [&] { return firstWrongCell(pty, canvas, 0, ice, 20).empty(); }))
      << firstWrongCell(pty, canvas, 0, ice, 20) << "\n" << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// Art 132 columns wide (its SAUCE record says so) and 3,000 rows tall: the
// end of it through the window, and its columns past 80 shifted into view,
// each cell in its colours.
TEST(AnsiEndToEnd, TallAndWideArtShowsWholeOnTheTerminal) {
  std::string art;
  for (int k = 0; k < 3000; ++k) {
    for (int c = 0; c < 132; c += 12) {
      art += "\x1b[0;3" + std::to_string((k + c) % 8) + ";4" + std::to_string(c % 5) + "m" +
             std::to_string(k % 10) + std::string(11, static_cast<char>('a' + c / 12));
    }
  }
  art += "\x1a" "SAUCE00" + std::string(75, ' ') + "20240101" + std::string(4, '\0') + "\x01\x01\x84";
  art += std::string(7, '\0') + std::string(24, '\0');
  const std::vector<std::uint8_t> bytes(art.begin(), art.end());
  const SaucedFile sauced = splitSauce(bytes);
  const AnsiCanvas canvas = drawAnsi(sauced.content, 132);
  ASSERT_EQ(canvas.rows(), 3000);
  const TempFile file(bytes, ".ans");
  // The PC's keys alone: every cell as the art draws it, the last column too
  // (where the host marks a row that goes on).
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  pty.press(VTERM_KEY_END);
  ASSERT_TRUE(pty.waitForRow(24, "Row=2978,Col=001")) << pty.screenText();
  pty.settle();
  EXPECT_EQ(firstWrongCell(pty, canvas, 2977, false), "") << pty.screenText();
  for (int k = 0; k < 3; ++k) pty.press(VTERM_KEY_RIGHT);
  ASSERT_TRUE(pty.waitForRow(24, "Row=2978,Col=061")) << pty.screenText();
  pty.settle();
  EXPECT_EQ(firstWrongCell(pty, canvas, 2977, false, 60), "") << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// The iCE flag of a SAUCE record: "ESC[5;41m" is a bright red background
// that does not blink, beside the plain red one; without the flag it blinks.
TEST(AnsiEndToEnd, TheSauceIceFlagGivesBrightBackgroundsOnTheTerminal) {
  const std::string art = "\x1b[41mA\x1b[5mB\x1b[0m\r\n";
  for (const bool flag : {true, false}) {
    std::string file = art + "\x1a" "SAUCE00" + std::string(75, ' ') + "20240101" + std::string(4, '\0') + "\x01\x01";
    file += std::string(8, '\0') + '\0' + static_cast<char>(flag ? 0x01 : 0x00) + std::string(22, '\0');
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    const TempFile document(bytes, ".ans");
    PtySession pty(SELFDOC_BINARY, {document.path()});
    ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
    ASSERT_TRUE(waitForRowIs(pty, 1, "AB"));
    const ScreenCell plain = pty.cell(1, 0);
    const ScreenCell marked = pty.cell(1, 1);
    EXPECT_EQ(marked.character, U'B');
    EXPECT_FALSE(plain.blink);
    EXPECT_EQ(marked.blink, !flag) << flag;
    EXPECT_EQ(marked.background != plain.background, flag) << std::hex << marked.background << " " << plain.background;
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

}  // namespace
}  // namespace selfdoc::e2e
