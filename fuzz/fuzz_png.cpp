// Fuzz target: any bytes drawn as art, in any of the art formats, and the
// canvas drawn as a PNG picture. The readers hand over what the writer
// takes (exact colours one a cell, a font of 256 glyphs of 1 to 32 rows);
// the picture is a PNG that libpng reads back, of the canvas's size in
// cells, and every pixel is the glyph's bit in its cell's colours: the
// art's own palette or 24-bit colours where it has them, the PC's
// otherwise, its own font where it carries one, the ninth column and the
// bright backgrounds as asked.
//
// Input: a byte that picks the format, a byte of flags (bit 0 bright
// backgrounds, bit 1 nine-pixel columns), a byte of width (0: the
// format's own), then the art.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "art/art_formats.hpp"
#include "console/pc_glyphs.hpp"
#include "document/png_picture.hpp"
#include "image/pc_palette.hpp"
#include "support/png_pictures.hpp"

namespace {

using namespace selfdoc;

constexpr ArtFormat formats[] = {ArtFormat::ansi,   ArtFormat::xbin,    ArtFormat::binaryText, ArtFormat::pcBoard,
                                 ArtFormat::avatar, ArtFormat::iceDraw, ArtFormat::artWorx,    ArtFormat::tundraDraw};

// Every pixel is checked, so the canvases drawn are kept small.
constexpr std::size_t largestCanvas = 4096;

// The colour a pixel of the cell must have, worked out pixel by pixel.
std::uint32_t expectedPixel(const ArtCell& cell, const TrueColours* exact, const ArtFont* font, bool ice, int x,
                            int y) {
  const std::uint8_t bits = font != nullptr ? font->row(cell.character, y) : pcGlyphs[cell.character][y];
  const bool set = x < glyphWidth ? (bits >> (7 - x) & 1) != 0 : repeatsEighthColumn(cell.character) && (bits & 1);
  if (set) {
    if (exact != nullptr && exact->foreground != noTrueColour) return exact->foreground;
    return pcPalette[cell.attribute & 0x0F];
  }
  if (exact != nullptr && exact->background != noTrueColour) return exact->background;
  return pcPalette[ice ? cell.attribute >> 4 : (cell.attribute >> 4) & 0x07];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const ArtFormat format = formats[data[0] % std::size(formats)];
  const bool ice = (data[1] & 1) != 0;
  const bool nine = (data[1] & 2) != 0;
  const int width = data[2];
  ArtFacts facts;
  const AnsiCanvas canvas = drawArt(format, std::span(data + 3, size - 3), width, &facts);
  // What the readers promise the writer.
  if (canvas.width < 1 || canvas.cells.size() % static_cast<std::size_t>(canvas.width) != 0) std::abort();
  if (!canvas.exact.empty() && canvas.exact.size() != canvas.cells.size()) std::abort();
  if (canvas.font) {
    if (canvas.font->height < 1 || canvas.font->height > 32) std::abort();
    if (canvas.font->rows.size() != 256 * static_cast<std::size_t>(canvas.font->height)) std::abort();
  }
  if (canvas.cells.size() > largestCanvas) return 0;

  std::vector<Cell> cells;
  cells.reserve(canvas.cells.size());
  for (const ArtCell& cell : canvas.cells) cells.push_back(Cell{cell.character, cell.attribute});
  const ArtFont* font = canvas.font ? &*canvas.font : nullptr;
  const auto drawn = drawCellsAsPng(cells, canvas.width, PngOptions{.nineColumns = nine, .ice = ice}, canvas.exact, font);
  if (cells.empty()) {
    if (drawn) std::abort();
    return 0;
  }
  if (!drawn) std::abort();
  const auto picture = test::decodePng(*drawn);
  if (!picture) std::abort();
  const int cellWidth = nine ? vgaCellWidth : glyphWidth;
  const int cellHeight = font != nullptr ? font->height : glyphHeight;
  if (picture->width != canvas.width * cellWidth || picture->height != canvas.rows() * cellHeight) std::abort();
  for (int row = 0; row < canvas.rows(); ++row) {
    for (int column = 0; column < canvas.width; ++column) {
      const std::size_t i =
          static_cast<std::size_t>(row) * static_cast<std::size_t>(canvas.width) + static_cast<std::size_t>(column);
      const TrueColours* exact = canvas.exact.empty() ? nullptr : &canvas.exact[i];
      for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < cellWidth; ++x) {
          const std::uint32_t want = expectedPixel(canvas.cells[i], exact, font, ice, x, y);
          if (picture->at(column * cellWidth + x, row * cellHeight + y) != want) std::abort();
        }
      }
    }
  }
  return 0;
}
