// HTML screens in a real browser: headless Chromium's screenshot of a page
// shows every cell's background at its centre and its edges, and no seam
// between rows, at several zooms; a solid block is one flat colour; and the
// page of an art is its PNG picture, pixel for pixel.
#include <unistd.h>

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>

#include "document/open_document.hpp"
#include "document/png_picture.hpp"
#include "document/screen_format.hpp"
#include "document/whole_document.hpp"
#include "support/app_test_support.hpp"
#include "support/test_tools.hpp"

namespace selfdoc {
namespace {

using test::readBytes;
using test::runProgram;
using test::ScratchFolder;

constexpr int rows = 25;
constexpr int columns = 80;
constexpr int runLength = 20;  // four runs a row
constexpr std::uint8_t fullBlock = 0xDB;

// Backgrounds 1 to 7 only: the page's own black would show through a seam.
int backgroundAt(int row, int column) { return 1 + (row + column / runLength) % 7; }
int foregroundAt(int row, int column) { return 8 + (row + column / runLength + 3) % 8; }
bool isBlock(int column) { return column % runLength >= 8 && column % runLength < 12; }

ScreenGrid testGrid() {
  ScreenGrid grid;
  grid.width = columns;
  grid.height = rows;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const auto attribute = static_cast<std::uint8_t>(backgroundAt(r, c) << 4 | foregroundAt(r, c));
      grid.cells.push_back(Cell{isBlock(c) ? fullBlock : static_cast<std::uint8_t>(' '), attribute});
    }
  }
  return grid;
}

struct Shot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  }
};

std::optional<Shot> decodePng(const std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Shot shot;
  shot.width = static_cast<int>(image.width);
  shot.height = static_cast<int>(image.height);
  shot.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, shot.rgb.data(), 0, nullptr)) return std::nullopt;
  return shot;
}

std::string hex(std::uint32_t rgb) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%06X", rgb);
  return buffer;
}

// The page in a window of width x height CSS pixels, as device pixels at
// the zoom `scale`. Blinking cells are held in their visible phase (the
// page honours a wish for less motion), as pictures show them.
std::optional<Shot> screenshot(const ScratchFolder& scratch, const std::filesystem::path& page, double scale,
                               int width = 720, int height = 440) {
  const auto shot = scratch / "shot.png";
  std::filesystem::remove(shot);
  std::vector<std::string> args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--user-data-dir=" + (scratch / "profile").string(), "--hide-scrollbars",
                                   "--force-prefers-reduced-motion",
                                   "--force-device-scale-factor=" + std::to_string(scale),
                                   "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                   "--screenshot=" + shot.string()};
  // The sandbox refuses to start as root; anyone else keeps it.
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("file://" + page.string());
  const auto run = runProgram(scratch, SELFDOC_CHROMIUM, args);
  EXPECT_EQ(run.status, 0) << run.err;
  return decodePng(readBytes(shot));
}

TEST(HtmlInChromium, EveryRowShowsItsCellsWithoutSeamsAtAnyZoom) {
  if (const auto why = test::missingTool("chromium", SELFDOC_CHROMIUM)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  const auto page = scratch / "screen.html";
  test::writeBytes(page, formatScreen(testGrid(), ScreenFormat::html, false, "cells"));
  for (const double scale : {1.0, 1.1, 1.25, 1.5, 2.0}) {
    const auto shot = screenshot(scratch, page, scale);
    ASSERT_TRUE(shot) << "zoom " << scale;
    const double top = 16 * scale;  // the page's padding
    const double left = 16 * scale;
    const double rowHeight = 16 * scale;
    // The cell width is the font's: found where the last run ends.
    const int middle = static_cast<int>(top + rowHeight / 2);
    const std::uint32_t last = pcPalette[static_cast<std::size_t>(backgroundAt(0, columns - 1))];
    int x = shot->width - 1;
    while (x > 0 && shot->at(x, middle) != last) --x;
    const double cellWidth = (x + 1 - left) / columns;
    ASSERT_GT(cellWidth, 4 * scale) << "zoom " << scale;
    for (int r = 0; r < rows; ++r) {
      // At a zoom that gives rows of a fraction of a pixel, the browser
      // snaps each edge to a pixel on one side or the other: the edge
      // pixels checked are then the ones just inside. (The scan below
      // checks the snapped boundaries themselves.)
      const int inset = rowHeight == std::floor(rowHeight) ? 0 : 1;
      const int y0 = static_cast<int>(std::lround(top + r * rowHeight)) + inset;
      const int y1 = static_cast<int>(std::lround(top + (r + 1) * rowHeight)) - 1 - inset;
      const int yc = static_cast<int>(top + (r + 0.5) * rowHeight);
      for (int c = 0; c < columns; ++c) {
        const std::uint32_t background = pcPalette[static_cast<std::size_t>(backgroundAt(r, c))];
        const std::uint32_t foreground = pcPalette[static_cast<std::size_t>(foregroundAt(r, c))];
        const int xc = static_cast<int>(left + (c + 0.5) * cellWidth);
        const std::string where = "zoom " + std::to_string(scale) + " row " + std::to_string(r) + " column " +
                                  std::to_string(c);
        if (isBlock(c)) {
          EXPECT_EQ(hex(shot->at(xc, yc)), hex(foreground)) << where << " centre of a block";
          continue;
        }
        EXPECT_EQ(hex(shot->at(xc, yc)), hex(background)) << where << " centre";
        EXPECT_EQ(hex(shot->at(xc, y0)), hex(background)) << where << " top edge";
        EXPECT_EQ(hex(shot->at(xc, y1)), hex(background)) << where << " bottom edge";
        if (c % runLength == 0) {
          const int xl = static_cast<int>(std::ceil(left + c * cellWidth)) + 1;
          EXPECT_EQ(hex(shot->at(xl, yc)), hex(background)) << where << " left edge";
        }
        if (c % runLength == runLength - 1) {
          const int xr = static_cast<int>(std::floor(left + (c + 1) * cellWidth)) - 2;
          EXPECT_EQ(hex(shot->at(xr, yc)), hex(background)) << where << " right edge";
        }
      }
    }
    // Down a column of blanks, every pixel row belongs to one row or the
    // next: no seam shows the page or a blend between them.
    const int xs = static_cast<int>(left + 2.5 * cellWidth);
    for (int y = static_cast<int>(std::ceil(top)); y < static_cast<int>(top + rows * rowHeight) - 1; ++y) {
      const int r = std::min(static_cast<int>((y - top) / rowHeight), rows - 1);
      const std::uint32_t here = shot->at(xs, y);
      const bool ok = here == pcPalette[static_cast<std::size_t>(backgroundAt(r, 2))] ||
                      (r + 1 < rows && here == pcPalette[static_cast<std::size_t>(backgroundAt(r + 1, 2))]) ||
                      (r > 0 && here == pcPalette[static_cast<std::size_t>(backgroundAt(r - 1, 2))]);
      ASSERT_TRUE(ok) << "zoom " << scale << " pixel row " << y << " shows " << hex(here);
    }
  }
}

// A screen of full blocks in brown on blue: at each zoom every device pixel
// of the screen is the brown, with no line or grid of the blue or of a blend.
TEST(HtmlInChromium, ASolidBlockIsOneFlatColourAtEveryZoom) {
  if (const auto why = test::missingTool("chromium", SELFDOC_CHROMIUM)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  ScreenGrid grid;
  grid.cells.assign(static_cast<std::size_t>(rows * columns), Cell{fullBlock, 0x16});
  const auto page = scratch / "block.html";
  test::writeBytes(page, formatScreen(grid, ScreenFormat::html, false, "block"));
  for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
    const auto shot = screenshot(scratch, page, scale);
    ASSERT_TRUE(shot) << "zoom " << scale;
    const int x0 = static_cast<int>(16 * scale), y0 = x0;
    const int x1 = static_cast<int>((16 + 8 * columns) * scale), y1 = static_cast<int>((16 + 16 * rows) * scale);
    ASSERT_GE(shot->width, x1);
    ASSERT_GE(shot->height, y1);
    int other = 0;
    std::string first;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (shot->at(x, y) == pcPalette[6]) continue;
        if (other++ == 0) first = std::to_string(x) + "," + std::to_string(y) + " is " + hex(shot->at(x, y));
      }
    }
    EXPECT_EQ(other, 0) << "zoom " << scale << ": pixels not AA5500, the first at " << first;
    // The page's black begins right beyond the screen's edges.
    EXPECT_EQ(shot->at(x1, y0), 0u) << "zoom " << scale;
    EXPECT_EQ(shot->at(x0, y1), 0u) << "zoom " << scale;
  }
}

// Every glyph in every colour (iCE colours: 16 backgrounds), and every
// corpus art drawn whole: the page at zoom 1 is its PNG picture pixel for
// pixel, at zoom 2 the picture with each pixel doubled, and at 1.25 and 1.5
// the picture scaled, cell by cell.
TEST(HtmlInChromium, ArtIsItsPngPicturePixelForPixel) {
  if (const auto why = test::missingTool("chromium", SELFDOC_CHROMIUM)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  struct Case {
    std::string name;
    ScreenGrid grid;
    bool ice = false;
  };
  std::vector<Case> cases;
  ScreenGrid everyGlyph;
  for (int i = 0; i < rows * columns; ++i) {
    everyGlyph.cells.push_back(Cell{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 8)});
  }
  cases.push_back({"every glyph", everyGlyph, true});
  for (const char* name : {"enigma-WELCOME1.ANS", "enigma-MATRIX.ANS", "enigma-ONELINER.ANS", "enigma-test.ans"}) {
    auto document = openDocument(std::string(SELFDOC_CORPUS_DIR) + "/" + name, TextSettings{});
    ASSERT_TRUE(document) << name;
    cases.push_back({name, paintWholeDocument(document->image), document->iceColours()});
  }
  for (const auto& [name, grid, ice] : cases) {
    const auto page = scratch / "art.html";
    test::writeBytes(page, formatScreen(grid, ScreenFormat::html, false, name, ice));
    const auto png = drawCellsAsPng(grid.cells, grid.width, PngOptions{.ice = ice});
    ASSERT_TRUE(png) << name;
    const auto picture = decodePng(*png);
    ASSERT_TRUE(picture) << name;
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
      const auto shot = screenshot(scratch, page, scale, picture->width + 32, picture->height + 32);
      ASSERT_TRUE(shot) << name;
      const int left = static_cast<int>(16 * scale);
      const int width = static_cast<int>(picture->width * scale);
      const int height = static_cast<int>(picture->height * scale);
      ASSERT_GE(shot->width, left + width) << name;
      ASSERT_GE(shot->height, left + height) << name;
      std::string first;
      int differing = 0;
      if (scale == std::floor(scale)) {
        const int whole = static_cast<int>(scale);
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            const std::uint32_t want = picture->at(x / whole, y / whole);
            const std::uint32_t got = shot->at(left + x, left + y);
            if (want == got) continue;
            if (differing++ == 0) {
              first = std::to_string(x) + "," + std::to_string(y) + " (cell " + std::to_string(x / whole / 8) + "," +
                      std::to_string(y / whole / 16) + ") is " + hex(got) + ", not " + hex(want);
            }
          }
        }
      } else {
        // Where the zoom is not whole the browser smooths the glyphs' edges
        // as it places them: each cell, a whole number of device pixels,
        // has the mean colour of the picture's cell, within 20 of 255 a
        // channel (the smoothing moves it by 12 at most; a wrong colour, a
        // missing glyph or a shifted row moves it by far more).
        const int cellWidth = static_cast<int>(8 * scale), cellHeight = static_cast<int>(16 * scale);
        for (int row = 0; row < picture->height / 16; ++row) {
          for (int column = 0; column < picture->width / 8; ++column) {
            for (int channel = 0; channel < 3; ++channel) {
              const int shift = 16 - 8 * channel;
              double want = 0, got = 0;
              for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 8; ++x) want += (picture->at(column * 8 + x, row * 16 + y) >> shift) & 0xFF;
              }
              for (int y = 0; y < cellHeight; ++y) {
                for (int x = 0; x < cellWidth; ++x) {
                  got += (shot->at(left + column * cellWidth + x, left + row * cellHeight + y) >> shift) & 0xFF;
                }
              }
              const int off = static_cast<int>(std::lround(std::abs(want / 128 - got / (cellWidth * cellHeight))));
              if (off > 20 && differing++ == 0) {
                first = "cell " + std::to_string(column) + "," + std::to_string(row) + " is off by " + std::to_string(off);
              }
            }
          }
        }
      }
      EXPECT_EQ(differing, 0) << name << " at zoom " << scale << ": the first at " << first;
    }
  }
}

// The SAUCE record of an ANSi file 80 columns wide, with its flags and font.
std::string sauceNaming(std::string font, int flags) {
  std::string r = "\x1a" "SAUCE00" + std::string(75, ' ') + "20240101" + std::string(4, '\0') + "\x01\x01";
  r += std::string("\x50\0\0\0\0\0\0\0", 8) + '\0' + static_cast<char>(flags);
  font.resize(22, '\0');
  return r + font;
}

std::string word(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// Art in its own colours, font and columns: the page that render writes of
// it is the picture that render draws, pixel for pixel, at zoom 1.
TEST(HtmlInChromium, ArtInItsOwnColoursFontAndColumnsIsItsPicture) {
  if (const auto why = test::missingTool("chromium", SELFDOC_CHROMIUM)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  std::string trueColour;
  std::string glyphs;
  for (int k = 0; k < 6 * 79; ++k) {
    const auto level = [](int n) { return std::to_string(1 + n % 254); };
    if (k % 3 == 0) trueColour += "\x1b[1;" + level(k * 7) + ";" + level(k * 13) + ";" + level(k * 3) + "t";
    if (k % 5 == 0) trueColour += "\x1b[0;" + level(k * 11) + ";" + level(k * 5) + ";" + level(k * 17) + "t";
    if (k % 11 == 0) trueColour += k % 2 == 0 ? "\x1b[5m" : "\x1b[0m";
    trueColour += static_cast<char>(k % 2 == 0 ? 0xDB : 'A' + k % 26);
    if (k % 79 == 78) trueColour += "\r\n";
    const int g = 1 + k % 254;
    if (k % 16 == 0) glyphs += "\x1b[" + std::to_string(k / 16 % 2) + ";3" + std::to_string(k % 8) + ";4" + std::to_string(k / 8 % 8) + "m";
    glyphs += g == 0x1A || g == 0x1B || g == '\r' || g == '\n' || g == '\t' ? 'x' : static_cast<char>(g);
  }
  // An XBin of its own palette and a font whose glyph rows are their bytes.
  std::string palette;
  for (int i = 0; i < 48; ++i) palette += static_cast<char>((i * 23) % 64);
  std::string font;
  for (int g = 0; g < 256; ++g) {
    for (int y = 0; y < 16; ++y) font += static_cast<char>(y % 4 == 0 ? g : y % 4 == 1 ? ~g : (g * y) & 0xFF);
  }
  std::string cells;
  for (int k = 0; k < 80 * 5; ++k) cells += std::string{static_cast<char>(k % 256), static_cast<char>((k * 7) % 256)};
  const std::pair<const char*, std::string> files[] = {
      {"true.ans", trueColour},
      {"nine.ans", glyphs + sauceNaming("IBM VGA", 0x04)},
      {"topaz.ans", glyphs + sauceNaming("Amiga Topaz 2+", 0)},
      {"eight.ans", glyphs + sauceNaming("IBM VGA50", 0)},
      {"own.xb", std::string("XBIN\x1a") + word(80) + word(5) + '\x10' + '\x0B' + palette + font + cells},
  };
  for (const auto& [name, bytes] : files) {
    test::writeBytes(scratch / name, bytes);
    const auto page = scratch / "art.html";
    const auto picture = scratch / "art.png";
    for (const auto& [format, out] : {std::pair{"html", page}, std::pair{"png", picture}}) {
      const auto run = test::runSelfdoc(scratch, {"render", (scratch / name).string(), "--whole", "--format", format, "-o", out.string()});
      ASSERT_EQ(run.status, 0) << name << " " << format << ": " << run.err;
    }
    const auto png = decodePng(readBytes(picture));
    ASSERT_TRUE(png) << name;
    // A window well taller than the page: a fresh profile's window of the
    // page's own height leaves its lower rows unpainted.
    const auto shot = screenshot(scratch, page, 1.0, png->width + 32, png->height + 232);
    ASSERT_TRUE(shot) << name;
    std::string first;
    for (int y = 0; y < png->height && first.empty(); ++y) {
      for (int x = 0; x < png->width; ++x) {
        if (shot->at(16 + x, 16 + y) != png->at(x, y)) {
          first = std::to_string(x) + "," + std::to_string(y) + " is " + hex(shot->at(16 + x, 16 + y)) + ", not " + hex(png->at(x, y));
          break;
        }
      }
    }
    EXPECT_EQ(first, "") << name;
  }
}

}  // namespace
}  // namespace selfdoc
