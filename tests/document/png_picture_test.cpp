// PNG pictures: the whole of each corpus ANSI file drawn by selfdoc is the
// picture the ansilove command draws of it, pixel for pixel; and a screen
// picture shows the frame's colours.
#include "document/png_picture.hpp"

#include <gtest/gtest.h>

#include "document/open_document.hpp"
#include "document/whole_document.hpp"
#include "support/app_test_support.hpp"
#include "support/png_pictures.hpp"
#include "support/test_tools.hpp"

namespace selfdoc {
namespace {

using test::readBytes;
using test::runProgram;
using test::runSelfdoc;
using test::ScratchFolder;

using test::decodePng;
using test::firstDifference;
using test::Picture;

std::string corpusPath(const std::string& name) { return std::string(SELFDOC_CORPUS_DIR) + "/" + name; }

TEST(PngPicture, WholeAnsiArtIsThePeersPicturePixelForPixel) {
  if (const auto why = test::missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  struct Case {
    const char* file;
    std::vector<std::string> ours;  // render options beyond --format png --whole
    std::vector<std::string> peer;  // ansilove options
  };
  std::vector<Case> cases;
  for (const char* file : {"enigma-WELCOME1.ANS", "enigma-MATRIX.ANS", "enigma-ONELINER.ANS", "enigma-test.ans"}) {
    // -S: the peer takes iCE colours and the letter spacing from SAUCE, as selfdoc does.
    cases.push_back({file, {}, {"-S"}});
    cases.push_back({file, {"--vga"}, {"-S", "-b", "9"}});
  }
  // The font test blinks: with iCE colours its blink bit is a bright background.
  cases.push_back({"enigma-test.ans", {"--ice"}, {"-i"}});
  for (const Case& c : cases) {
    const auto ours = scratch / "ours.png";
    const auto peers = scratch / "peer.png";
    std::vector<std::string> args = {"render", corpusPath(c.file), "--format", "png", "--whole", "-o", ours.string()};
    args.insert(args.end(), c.ours.begin(), c.ours.end());
    const auto run = runSelfdoc(scratch, args);
    ASSERT_EQ(run.status, 0) << c.file << ": " << run.err;
    std::vector<std::string> peerArgs = c.peer;
    peerArgs.insert(peerArgs.end(), {"-q", "-o", peers.string(), corpusPath(c.file)});
    const auto peerRun = runProgram(scratch, SELFDOC_ANSILOVE, peerArgs);
    ASSERT_EQ(peerRun.status, 0) << "ansilove " << c.file << ": " << peerRun.err;
    const auto a = decodePng(readBytes(ours));
    const auto b = decodePng(readBytes(peers));
    ASSERT_TRUE(a && b) << c.file;
    EXPECT_EQ(firstDifference(*a, *b), "") << c.file << " " << (c.ours.empty() ? "" : c.ours[0]);
  }
}

// Small pieces of art of our own: where the driver and the peer agree, the
// pictures are the same; where the peer does not do what the driver does,
// they differ, and each case says how.
TEST(PngPicture, SmallArtIsThePeersPictureExceptWhereThePeerLeavesTheDriver) {
  if (const auto why = test::missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  struct Case {
    const char* name;
    std::string art;
    bool same;
  };
  const std::vector<Case> cases = {
      {"backspace is a glyph", "AB\x08" "C", true},
      {"cursor down", "A\x1b[3BB", true},
      {"cursor position", "\x1b[3;5HX\x1b[1;1HY\x1b[10;70fZ", true},
      {"erase display", "ABC\r\nDEF\x1b[2JX", true},
      {"reverse, bold and blink", "A\x1b[7mB\x1b[1;34mC\x1b[5mD\x1b[0mE", true},
      {"save and restore", "AB\x1b[s\r\nCD\x1b[uE", true},
      {"wrap then a line end", std::string(80, 'x') + "\r\ny", true},
      // The peer ignores a lone CR; the driver returns to column 1.
      {"lone CR", "ABCDE\rX", false},
      // The peer moves the cursor beyond column 80 and loses what is drawn
      // there; the driver stops the cursor at column 80.
      {"cursor forward past the edge", "A\x1b[100CB\x1b[5DC", false},
      // The peer does not erase in line; the driver does, in the colour of the moment.
      {"erase in line", "ABCDEFGH\x1b[4D\x1b[KZ\r\n\x1b[44mQQQQ\x1b[2D\x1b[1K\x1b[0m", false},
      {"an erased last row", "A\r\n\x1b[44m\x1b[K\x1b[0m", false},
      // DOS writes a TAB to the console as spaces, in the colour of the
      // moment; the peer moves on without drawing.
      {"TAB on a background", "A\tB\x1b[44m\tC\x1b[0m\r\nD", false},
  };
  for (const Case& c : cases) {
    const auto art = scratch / "art.ans";
    test::writeBytes(art, c.art);
    const auto ours = scratch / "ours.png";
    const auto peers = scratch / "peer.png";
    ASSERT_EQ(runSelfdoc(scratch, {"render", art.string(), "--format", "png", "--whole", "-o", ours.string()}).status, 0)
        << c.name;
    ASSERT_EQ(runProgram(scratch, SELFDOC_ANSILOVE, {"-q", "-o", peers.string(), art.string()}).status, 0) << c.name;
    const auto a = decodePng(readBytes(ours));
    const auto b = decodePng(readBytes(peers));
    ASSERT_TRUE(a && b) << c.name;
    EXPECT_EQ(firstDifference(*a, *b).empty(), c.same) << c.name;
  }
}

// Every glyph in every attribute, at widths from one column to wider than
// the screen, in 8 and 9 pixel columns, with and without iCE colours: the
// picture of the cells is the one the peer draws of the same cells as
// binary art (character and attribute pairs, as video memory holds them).
TEST(PngPicture, EveryGlyphAndColourAtAnyWidthIsThePeersBinaryPicture) {
  if (const auto why = test::missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  for (const int columns : {1, 9, 80, 132, 160}) {
    for (const bool nine : {false, true}) {
      for (const bool ice : {false, true}) {
        // 4096 cells or a little more, to fill the last row: each character
        // in 16 attributes, and every attribute once in a run of 16 characters.
        const int count = (4096 + columns - 1) / columns * columns;
        std::vector<Cell> cells;
        std::string pairs;
        for (int i = 0; i < count; ++i) {
          const auto character = static_cast<std::uint8_t>(i);
          const auto attribute = static_cast<std::uint8_t>(i / 16);
          cells.push_back(Cell{character, attribute});
          // Without iCE the peer's binary art takes bit 7 for the bright
          // background; the cell's visible phase has the dark one.
          pairs += static_cast<char>(character);
          pairs += static_cast<char>(ice ? attribute : attribute & 0x7F);
        }
        const std::string what = std::to_string(columns) + " columns" + (nine ? ", 9-pixel" : "") +
                                 (ice ? ", iCE" : "");
        const auto art = scratch / "cells.bin";
        const auto peers = scratch / "peer.png";
        test::writeBytes(art, pairs);
        std::vector<std::string> peerArgs = {"-c", std::to_string(columns), "-b", nine ? "9" : "8"};
        if (ice) peerArgs.push_back("-i");
        peerArgs.insert(peerArgs.end(), {"-q", "-o", peers.string(), art.string()});
        ASSERT_EQ(runProgram(scratch, SELFDOC_ANSILOVE, peerArgs).status, 0) << what;
        const auto ours = drawCellsAsPng(cells, columns, PngOptions{.nineColumns = nine, .ice = ice});
        ASSERT_TRUE(ours) << what << ": " << ours.error();
        const auto a = decodePng(*ours);
        const auto b = decodePng(readBytes(peers));
        ASSERT_TRUE(a && b) << what;
        EXPECT_EQ(a->width, columns * (nine ? 9 : 8)) << what;
        EXPECT_EQ(firstDifference(*a, *b), "") << what;
      }
    }
  }
}

TEST(PngPicture, AScreenIsTheFrameInThePcsColours) {
  auto document = openDocument(corpusPath("enigma-WELCOME1.ANS"), TextSettings{});
  ASSERT_TRUE(document);
  ScratchFolder scratch;
  const auto out = scratch / "screen.png";
  const auto run = runSelfdoc(scratch, {"render", corpusPath("enigma-WELCOME1.ANS"), "--format", "png", "-o", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto picture = decodePng(readBytes(out));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 640);
  EXPECT_EQ(picture->height, 400);
  EXPECT_EQ(picture->at(1, 1), 0xAAAAAAu);         // the title row's light grey
  EXPECT_EQ(picture->at(1, 24 * 16 + 1), 0xAAAAAAu);  // the status row's
  EXPECT_EQ(picture->at(639, 16 * 22 + 8), 0x000000u);  // the art's black beyond its text
}

TEST(PngPicture, BlinkIsTheVisiblePhaseWithoutIce) {
  const Cell blinking{' ', 0x9E};  // blinking yellow on blue
  const auto plain = drawCellsAsPng(std::span(&blinking, 1), 1, PngOptions{});
  const auto ice = drawCellsAsPng(std::span(&blinking, 1), 1, PngOptions{.ice = true});
  ASSERT_TRUE(plain && ice);
  EXPECT_EQ(decodePng(*plain)->at(0, 0), 0x0000AAu);  // blue
  EXPECT_EQ(decodePng(*ice)->at(0, 0), 0x5555FFu);    // bright blue
  const Cell dark{' ', 0x80};  // blink on black: black, not grey
  EXPECT_EQ(decodePng(*drawCellsAsPng(std::span(&dark, 1), 1, PngOptions{}))->at(0, 0), 0x000000u);
}

TEST(PngPicture, NineColumnsRepeatTheLineDrawingColumn) {
  const std::array<Cell, 2> cells = {Cell{0xC4, 0x07}, Cell{'-', 0x07}};  // box rule, hyphen
  const auto png = drawCellsAsPng(cells, 2, PngOptions{.nineColumns = true});
  ASSERT_TRUE(png);
  const auto picture = decodePng(*png);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 18);
  int ruleRow = -1;
  for (int y = 0; y < 16 && ruleRow < 0; ++y) {
    if (picture->at(7, y) == 0xAAAAAAu) ruleRow = y;
  }
  ASSERT_GE(ruleRow, 0);
  EXPECT_EQ(picture->at(8, ruleRow), 0xAAAAAAu);  // the rule runs on into the ninth column
  EXPECT_EQ(picture->at(17, ruleRow), 0x000000u);  // a letter's ninth column stays blank
}

// Art of any height is one picture: past the million pixel rows that
// libpng takes for a limit unless told otherwise. (Decoders keep that limit,
// so the picture's size is read from its header.)
TEST(PngPicture, ArtTallerThanAMillionPixelRowsIsOnePicture) {
  constexpr int rows = 70'000;  // 1,120,000 pixel rows
  std::vector<Cell> cells(rows, Cell{0xDB, 0x0E});
  const auto png = drawCellsAsPng(cells, 1, PngOptions{});
  ASSERT_TRUE(png) << png.error();
  ASSERT_GT(png->size(), 33u);
  const auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>((*png)[at] << 24 | (*png)[at + 1] << 16 | (*png)[at + 2] << 8 | (*png)[at + 3]);
  };
  EXPECT_EQ(word(12), 0x49484452u);  // IHDR
  EXPECT_EQ(word(16), 8u);
  EXPECT_EQ(word(20), static_cast<std::uint32_t>(rows * 16));
  EXPECT_EQ((*png)[24], 4);  // bits a pixel
  EXPECT_EQ((*png)[25], 3);  // indexed colour
}

// A picture holds as few bits a pixel as its colours need, and its exact
// colours whatever the depth; --scale repeats each pixel across and down.
TEST(PngPicture, BitsAPixelAsTheColoursNeedAndScaledPixelsRepeated) {
  struct Case {
    int colours;  // distinct exact background colours, one a cell
    int depth;
    int type;     // 3 indexed, 2 RGB
  };
  for (const Case c : {Case{14, 4, 3}, Case{200, 8, 3}, Case{300, 8, 2}}) {
    std::vector<Cell> cells;
    std::vector<TrueColours> exact;
    for (int k = 0; k < 300; ++k) {
      // Blank glyphs: their foreground takes no place in the palette.
      cells.push_back(Cell{static_cast<std::uint8_t>(k % 2 == 0 ? ' ' : 0xDB), 0x1E});
      const auto rgb = static_cast<std::uint32_t>(k % c.colours) * 0x000103u + 0x102030u;
      exact.push_back(k % 2 == 0 ? TrueColours{noTrueColour, rgb} : TrueColours{rgb, noTrueColour});
    }
    const auto png = drawCellsAsPng(cells, 20, PngOptions{}, exact);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ((*png)[24], c.depth) << c.colours;
    EXPECT_EQ((*png)[25], c.type) << c.colours;
    const auto picture = decodePng(*png);
    ASSERT_TRUE(picture);
    for (int k = 0; k < 300; k += 37) {
      const int x = k % 20 * 8 + 3;
      const int y = k / 20 * 16 + 5;
      EXPECT_EQ(picture->at(x, y), k % 2 == 0 ? exact[static_cast<std::size_t>(k)].background
                                              : exact[static_cast<std::size_t>(k)].foreground)
          << c.colours << " colours, cell " << k;
    }
    for (const int scale : {2, 3}) {
      const auto scaled = decodePng(*drawCellsAsPng(cells, 20, PngOptions{.scale = scale}, exact));
      ASSERT_TRUE(scaled);
      ASSERT_EQ(scaled->width, picture->width * scale);
      ASSERT_EQ(scaled->height, picture->height * scale);
      std::string differing;
      for (int y = 0; y < scaled->height && differing.empty(); ++y) {
        for (int x = 0; x < scaled->width; ++x) {
          if (scaled->at(x, y) != picture->at(x / scale, y / scale)) {
            differing = std::to_string(x) + "," + std::to_string(y);
            break;
          }
        }
      }
      EXPECT_EQ(differing, "") << "scale " << scale;
    }
  }
  EXPECT_FALSE(drawCellsAsPng(std::vector<Cell>(4), 2, PngOptions{.scale = 9}));
}

TEST(PngPicture, NoPictureToATerminalAndNoneOfAnEmptyWhole) {
  ScratchFolder scratch;
  test::writeBytes(scratch / "empty.ans", "");
  const auto run = runSelfdoc(scratch, {"render", (scratch / "empty.ans").string(), "--format", "png", "--whole",
                                        "-o", (scratch / "x.png").string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("no lines"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace selfdoc
