// The art formats beside ANSI, each from a file the test makes: drawn on
// their canvas, opened as documents that show every cell as the canvas has
// it, and for those drawn in the PC's font and colours the peer's picture
// pixel for pixel.
#include <gtest/gtest.h>

#include "document/open_document.hpp"
#include "document/whole_document.hpp"
#include "art/art_formats.hpp"
#include "support/app_test_support.hpp"
#include "support/png_pictures.hpp"
#include "support/test_tools.hpp"

namespace selfdoc {
namespace {

using test::readBytes;
using test::runProgram;
using test::runSelfdoc;
using test::ScratchFolder;
using test::writeBytes;

// Builds small art files byte by byte, each with the canvas size and a few cells worked out by
// hand, and runs them through three tests. The first opens each file of formats() as a document,
// draws the same bytes on a canvas, and compares the listed cells and then the whole painted
// document with it. The second renders the files marked for the peer with both selfdoc and
// ansilove and compares the decoded pixels. The third does so for files that carry their own font
// or palette, which the helpers after the second test generate.
std::string word(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }

// Cells as character and attribute pairs: letters and blocks in every
// colour but blinking ones.
std::string pairs(int count, int seed) {
  std::string out;
  for (int k = 0; k < count; ++k) {
    // The seed shifts the pattern so that files differ. With seed 1, cell 0 has n = 1, giving 'B'
    // in 0Dh; cell 2 has n = 15, a multiple of 5, giving the block DBh in 195 % 128 = 43h.
    const int n = k * 7 + seed;
    out += static_cast<char>(n % 5 == 0 ? 0xDB : 'A' + n % 26);
    out += static_cast<char>(n * 13 % 0x80);
  }
  return out;
}

// Cell k of pairs(count, seed).
ArtCell pairCell(int k, int seed) {
  // Two bytes a cell, so cell k starts at byte 2k. Taking it from pairs() itself keeps the
  // expected cells in step with the bytes written to the files.
  const std::string pair = pairs(k + 1, seed).substr(static_cast<std::size_t>(2 * k));
  return ArtCell{static_cast<std::uint8_t>(pair[0]), static_cast<std::uint8_t>(pair[1])};
}

// The standard palette in 6-bit levels, as XBin and iCE Draw store it.
std::string standardPalette() {
  // Red, green, blue in the PC's attribute order, so that entry 1 is blue and entry 4 red. Entry 6
  // has half the green of the others, which makes it brown and not dark yellow.
  static constexpr int rgb[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                     {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  std::string out;
  for (const auto& c : rgb) {
    for (const int v : c) out += static_cast<char>(v);
  }
  return out;
}

// The fixed 16 is the font's height; a file with another height has to write its header by hand.
// In the flags, 01h says a palette follows, 02h a font, 04h that the cells are compressed and 08h
// that bit 7 is a bright background and not blink.
std::string xbinHeader(int width, int height, int flags) {
  return std::string("XBIN\x1a") + word(width) + word(height) + static_cast<char>(16) + static_cast<char>(flags);
}

// XBin's runs: each kind once, then plain pairs to fill 80 x 3.
std::string compressedXBin() {
  std::string runs;
  // A run's first byte has its kind in the top two bits and its length less one in the low six, so
  // 2 here means three cells. The literals are split because a hex escape would take the following
  // b or c as another digit.
  runs += static_cast<char>(0x00 | 2) + std::string("a\x1e" "b\x2f" "c\x3f");  // three pairs, as they stand
  runs += static_cast<char>(0x40 | 9) + std::string("x") + std::string(10, '\x4e');  // one character, ten attributes
  runs += static_cast<char>(0x80 | 4) + std::string("\x1a") + "HELLO";  // one attribute, five characters
  runs += static_cast<char>(0xC0 | 63) + std::string("\xb0\x13");  // 64 of one pair
  // The runs above fill 3 + 10 + 5 + 64 = 82 cells, which leaves 158, written as 64, 64 and 30.
  // The count left is also the seed, so the first plain cell, at row 1 column 2, is pairCell(0,
  // 158).
  for (int left = 240 - 82; left > 0; left -= 64) {
    const int n = std::min(left, 64);
    runs += static_cast<char>(n - 1) + pairs(n, left);
  }
  return xbinHeader(80, 3, 0x04) + runs;
}

// One file to test and what must come of it. The name is the one it is written under in the
// scratch folder, and the cells are counted from 0.
struct Format {
  const char* name;
  std::string bytes;
  int columns, rows;
  std::vector<std::pair<std::pair<int, int>, ArtCell>> cells;  // (row, column) and the cell there
  bool peer;  // drawn in the PC's own font and colours: the peer's picture too
};

// The cases the first two tests share; a format added here is drawn and opened by the first, and
// compared with the peer only if its last field is true.
std::vector<Format> formats() {
  std::vector<Format> list;
  // Raw pairs with no header to give a width, expected 160 columns wide: row 3 column 2 is cell 3
  // * 160 + 2 = 482.
  list.push_back({"pairs.bin", pairs(160 * 4, 1), 160, 4,
                  {{{0, 0}, pairCell(0, 1)}, {{0, 159}, pairCell(159, 1)}, {{3, 2}, pairCell(482, 1)}}, true});
  list.push_back({"plain.xb", xbinHeader(80, 4, 0) + pairs(80 * 4, 3), 80, 4,
                  {{{0, 0}, pairCell(0, 3)}, {{3, 79}, pairCell(319, 3)}}, true});
  list.push_back({"runs.xb",
                  compressedXBin(),
                  80,
                  3,
                  {{{0, 0}, {'a', 0x1E}},
                   {{0, 2}, {'c', 0x3F}},
                   {{0, 3}, {'x', 0x4E}},
                   {{0, 12}, {'x', 0x4E}},
                   {{0, 13}, {'H', 0x1A}},
                   {{0, 17}, {'O', 0x1A}},
                   {{0, 18}, {0xB0, 0x13}},
                   {{1, 1}, {0xB0, 0x13}},
                   {{1, 2}, pairCell(0, 158)}},
                  true});
  // The palette stands between the header and the cells. It is the PC's own, so the picture must
  // come out as it would without one.
  list.push_back({"palette.xb", xbinHeader(40, 2, 0x01) + standardPalette() + pairs(80, 5), 40, 2,
                  {{{0, 0}, pairCell(0, 5)}, {{1, 39}, pairCell(79, 5)}}, true});
  // The clear-screen code wipes all that was written before it, so only "top" and "next" are left,
  // in two rows. The colour 2Ah set before "top" holds over the line end.
  list.push_back({"codes.pcb",
                  "@X1FBlue @x4Ered\r\n@X07grey@POS:20@here@CLS@@X2Atop\r\nnext",
                  80,
                  2,
                  {{{0, 0}, {'t', 0x2A}}, {{1, 0}, {'n', 0x2A}}},
                  true});
  // The clear at the start sets attribute 03h, and 19h repeats '-' five times. The move counts
  // from 1, so 3 and 10 lead to row 2 column 9. Blink turns 1Eh into 9Eh for the B, and the last
  // code clears the rest of the row in that same attribute.
  list.push_back({"moves.avt",
                  "\x0c" "cyan\x16\x01\x1e" "yellow\r\n\x19-\x05\x16\x08\x03\x0a" "at\x16\x02" "B\x16\x07",
                  80,
                  3,
                  {{{0, 0}, {'c', 0x03}}, {{0, 4}, {'y', 0x1E}}, {{1, 4}, {'-', 0x1E}}, {{2, 9}, {'a', 0x1E}},
                   {{2, 11}, {'B', 0x9E}}, {{2, 12}, {' ', 0x9E}}},
                  false});
  {
    // The header gives the corners, both inclusive: 0, 0 to 39, 1 is 40 columns by 2 rows.
    std::string idf = std::string("\x04" "1.4") + word(0) + word(0) + word(39) + word(1);
    // A word of 1 where a pair would stand marks a run, followed by its count and the pair to
    // repeat. The run covers columns 1 to 30, so the plain pairs start at column 31.
    idf += "Hi" + word(1) + word(30) + "\xb1\x4c" + pairs(48, 2);  // a pair, a run of 30, 48 pairs
    // The font, 256 glyphs of 16 bytes, and the palette come after the cells here, not before them
    // as in XBin.
    idf += std::string(4096, '\0') + standardPalette();
    list.push_back({"draw.idf", idf, 40, 2, {{{0, 0}, {'H', 'i'}}, {{0, 1}, {0xB1, 0x4C}}, {{0, 30}, {0xB1, 0x4C}}, {{0, 31}, pairCell(0, 2)}}, false});
  }
  {
    std::string palette(192, '\0');
    const std::string standard = standardPalette();
    // The file holds 64 palette entries of three bytes, and the 16 colours sit at these EGA
    // indexes. Colour 6, for one, is entry 20, bytes 60 to 62.
    const int ega[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) palette.replace(static_cast<std::size_t>(3 * ega[i]), 3, standard.substr(static_cast<std::size_t>(3 * i), 3));
    // One version byte, palette, font, then cells to the end of the file with no size given. The
    // pair after the two full rows starts a third, so 161 cells must make 3 rows.
    const std::string adf = "\x01" + palette + std::string(4096, '\0') + pairs(80 * 2, 4) + "\xdb\xf1";
    list.push_back({"worx.adf", adf, 80, 3, {{{0, 0}, pairCell(0, 4)}, {{1, 79}, pairCell(159, 4)}, {{2, 0}, {0xDB, 0xF1}}}, false});
  }
  {
    // 24-bit colours that are the PC's own, moves to a row and a column,
    // and a last move to row 2 where the peer's picture ends.
    const auto colour = [](std::uint32_t rgb) {
      return std::string{'\0', static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8 & 0xFF), static_cast<char>(rgb & 0xFF)};
    };
    // Row and column are four bytes each, high byte first. Only the lowest is filled, so this
    // serves positions up to 255.
    const auto position = [](int row, int column) {
      return std::string("\x01") + std::string(3, '\0') + static_cast<char>(row) + std::string(3, '\0') + static_cast<char>(column);
    };
    std::string tnd = "\x18TUNDRA24";
    // Code 6 sets both colours, front before back, and the plain letters after it keep them:
    // FFFF55 on 0000AA is yellow on blue, 1Eh.
    tnd += "\x06" "A" + colour(0xFFFF55) + colour(0x0000AA) + "BC";
    // Code 2 changes only the front colour (1Ch) and code 4 only the back one (2Ch); the other
    // carries over from the cell before.
    tnd += "\x02" "D" + colour(0xFF5555) + "\x04" "E" + colour(0x00AA00);
    tnd += position(1, 10) + "FG" + position(0, 78) + "HIJ" + position(2, 0);
    list.push_back({"colours.tnd", tnd, 80, 2,
                    {{{0, 0}, {'A', 0x1E}}, {{0, 2}, {'C', 0x1E}}, {{0, 3}, {'D', 0x1C}}, {{0, 4}, {'E', 0x2C}},
                     {{1, 10}, {'F', 0x2C}}, {{0, 79}, {'I', 0x2C}}, {{1, 0}, {'J', 0x2C}}},
                    true});
  }
  return list;
}

TEST(ArtFormats, EachFormatDrawsItsCellsAndOpensAsADocument) {
  ScratchFolder scratch;
  for (const Format& f : formats()) {
    writeBytes(scratch / f.name, f.bytes);
    auto document = openDocument((scratch / f.name).string(), TextSettings{});
    // A fatal check, since the lines below read through the document; it ends the test for the
    // formats still to come as well.
    ASSERT_TRUE(document) << f.name << ": " << document.error();
    ASSERT_TRUE(document->ansiArt) << f.name;
    EXPECT_EQ(document->artColumns, f.columns) << f.name;
    EXPECT_EQ(document->artRows, f.rows) << f.name;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size());
    // The 0 says that no SAUCE record gives a width, so the canvas takes its width from the
    // format.
    const AnsiCanvas canvas = drawArt(document->artFormat, bytes, 0);
    for (const auto& [where, cell] : f.cells) {
      EXPECT_EQ(canvas.at(where.first, where.second), cell) << f.name << " row " << where.first << " column " << where.second;
    }
    // The document shows every cell as the canvas has it.
    const ScreenGrid whole = paintWholeDocument(document->image, canvas.width);
    // Has to hold before the loop, which reads the painted grid at each row of the canvas.
    ASSERT_EQ(whole.height, canvas.rows()) << f.name;
    const bool ice = document->iceColours();
    std::string difference;
    for (int r = 0; r < canvas.rows() && difference.empty(); ++r) {
      for (int c = 0; c < canvas.width; ++c) {
        const ArtCell& art = canvas.at(r, c);
        const Cell& shown = whole.at(r, c);
        // These three characters show no ink, so their foreground may differ and only the
        // background is compared.
        const bool blank = art.character == ' ' || art.character == 0 || art.character == 0xFF;
        // Bit 7 belongs to the background only with ice colours, otherwise it is blink: 9Eh has
        // background 9 with ice and 1 without.
        const auto back = [ice](std::uint8_t a) { return ice ? a >> 4 : (a >> 4) & 7; };
        // Line feed and carriage return are expected as the glyphs 08h and 0Eh in the document,
        // though the canvas keeps 0Ah and 0Dh.
        const bool same = blank ? back(shown.attribute) == back(art.attribute)
                                : shown.character == (art.character == '\n' ? 0x08 : art.character == '\r' ? 0x0E : art.character) &&
                                      shown.attribute == art.attribute;
        if (!same) {
          difference = "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1);
          break;
        }
      }
    }
    EXPECT_EQ(difference, "") << f.name;
  }
}

using test::decodePng;
using test::firstDifference;
using test::Picture;

TEST(ArtFormats, PicturesInThePcsFontAreThePeers) {
  if (const auto why = test::missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  for (const Format& f : formats()) {
    if (!f.peer) continue;
    writeBytes(scratch / f.name, f.bytes);
    // Both picture names are reused for each format. The fatal status checks below keep a failed
    // run from being judged by the picture an earlier format left.
    const auto ours = scratch / "ours.png";
    const auto peers = scratch / "peer.png";
    const auto run = runSelfdoc(scratch, {"render", (scratch / f.name).string(), "--format", "png", "--whole", "-o", ours.string()});
    ASSERT_EQ(run.status, 0) << f.name << ": " << run.err;
    const auto peerRun = runProgram(scratch, SELFDOC_ANSILOVE, {"-q", "-o", peers.string(), (scratch / f.name).string()});
    ASSERT_EQ(peerRun.status, 0) << "ansilove " << f.name << ": " << peerRun.err;
    const auto a = decodePng(readBytes(ours));
    const auto b = decodePng(readBytes(peers));
    ASSERT_TRUE(a && b) << f.name;
    EXPECT_EQ(a->width, b->width) << f.name;
    EXPECT_EQ(a->height, b->height) << f.name;
    EXPECT_TRUE(a->rgb == b->rgb) << f.name;
  }
}

// A palette far from the PC's, in 6-bit levels, and a font unlike its glyphs.
std::string ownPalette() {
  std::string out;
  for (int i = 0; i < 16; ++i) {
    // The remainders keep each level within 0 to 63. Colour 0 is 3, 7, 63 and colour 15 is 63, 44,
    // 18.
    for (const int v : {(i * 4 + 3) % 64, (i * 11 + 7) % 64, (63 - i * 3) % 64}) out += static_cast<char>(v);
  }
  return out;
}

std::string ownFont(int height) {
  std::string out;
  for (int c = 0; c < 256; ++c) {
    // One byte is one row of eight pixels, and glyphs follow each other whole. Row 1 of glyph 65
    // is (455 + 29 + 8) % 256 = ECh.
    for (int y = 0; y < height; ++y) out += static_cast<char>((c * 7 + y * 29 + (c >> 3)) % 256);
  }
  return out;
}

// The files' own fonts and palettes, in the picture as the peer draws them
// (XBin's font of any height among them); the viewer shows the nearest PC
// colours and the PC's glyphs.
TEST(ArtFormats, PicturesInTheFilesOwnFontAndPaletteAreThePeers) {
  if (const auto why = test::missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
  std::string ega(192, '\0');
  const int egaIndex[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) {
    ega.replace(static_cast<std::size_t>(3 * egaIndex[i]), 3, ownPalette().substr(static_cast<std::size_t>(3 * i), 3));
  }
  // XBin and ArtWorx put palette and font before the cells, iCE Draw puts font and then palette
  // after them. The short file writes its own header for 8-row glyphs, and its flags 0Bh ask for
  // palette, font and bright backgrounds together.
  const std::pair<const char*, std::string> files[] = {
      {"own.xb", xbinHeader(80, 3, 0x03) + ownPalette() + ownFont(16) + pairs(80 * 3, 6)},
      {"short.xb", std::string("XBIN\x1a") + word(40) + word(3) + static_cast<char>(8) + static_cast<char>(0x0B) +
                       ownPalette() + ownFont(8) + pairs(40 * 3, 7)},
      {"fontonly.xb", xbinHeader(80, 2, 0x02) + ownFont(16) + pairs(80 * 2, 8)},
      {"own.adf", "\x01" + ega + ownFont(16) + pairs(80 * 3, 9)},
      {"own.idf", std::string("\x04" "1.4") + word(0) + word(0) + word(79) + word(2) + pairs(80 * 3, 10) + ownFont(16) +
                      ownPalette()}};
  ScratchFolder scratch;
  for (const auto& [name, bytes] : files) {
    writeBytes(scratch / name, bytes);
    const auto ours = scratch / "ours.png";
    const auto peers = scratch / "peer.png";
    const auto run = runSelfdoc(scratch, {"render", (scratch / name).string(), "--format", "png", "--whole", "-o", ours.string()});
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    const auto peerRun = runProgram(scratch, SELFDOC_ANSILOVE, {"-q", "-o", peers.string(), (scratch / name).string()});
    ASSERT_EQ(peerRun.status, 0) << "ansilove " << name << ": " << peerRun.err;
    const auto a = decodePng(readBytes(ours));
    const auto b = decodePng(readBytes(peers));
    ASSERT_TRUE(a && b) << name;
    EXPECT_EQ(a->width, b->width) << name;
    EXPECT_EQ(a->height, b->height) << name;
    if (a->rgb != b->rgb) {
      std::size_t i = 0;
      while (i < a->rgb.size() && i < b->rgb.size() && a->rgb[i] == b->rgb[i]) ++i;
      // The index counts colour bytes, three to a pixel: in a picture 640 wide, byte 2000 is pixel
      // 666, at 26,1. The failure is not fatal, so the files after this one are still compared.
      ADD_FAILURE() << name << ": pixel " << i / 3 % static_cast<std::size_t>(a->width) << ","
                    << i / 3 / static_cast<std::size_t>(a->width) << " differs: " << int(a->rgb[i]) << " against " << int(b->rgb[i]);
    }
  }
}

}  // namespace
}  // namespace selfdoc
