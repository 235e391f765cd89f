// ANSI art on the built binary in a pseudo-terminal: the art's own bytes
// never reach the terminal, and every cell of the text window shows the
// art's glyph in the art's colours, before and after a move.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "e2e/pty_harness.hpp"
#include "image/ansi_art.hpp"
#include "image/cp437.hpp"
#include "image/sauce.hpp"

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

std::string firstWrongCell(const PtySession& pty, const AnsiCanvas& canvas, int topLine) {
  ColourMatch colours;
  for (int row = 1; row <= 23; ++row) {
    const int line = topLine + row - 1;
    for (int c = 0; c < 80; ++c) {
      const ArtCell art = line < canvas.rows() ? canvas.at(line, c) : ArtCell{};
      const ScreenCell shown = pty.cell(row, c);
      const std::string where = "row " + std::to_string(row) + " column " + std::to_string(c);
      if (!colours.same((art.attribute >> 4) & 7, shown.background)) return where + ": background";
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
  const AnsiCanvas canvas = drawAnsi(splitSauce(bytes).content);
  const TempFile file(bytes, ".ANS");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  pty.settle();
  EXPECT_EQ(firstWrongCell(pty, canvas, 0), "") << pty.screenText();
  // The SAUCE record's blank title leaves the file's name; its bytes and the
  // art's sequences show nowhere.
  EXPECT_EQ(pty.screenText().find("SAUCE"), std::string::npos);
  EXPECT_EQ(pty.screenText().find("\u2190["), std::string::npos);

  pty.press(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0002,Col=001")) << pty.screenText();
  pty.settle();
  EXPECT_EQ(firstWrongCell(pty, canvas, 1), "") << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace selfdoc::e2e
