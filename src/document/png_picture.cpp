// Drawing cells as an indexed PNG: each pixel row is made from the glyph
// rows of its cells and handed to libpng, 4 bits a pixel.
#include "document/png_picture.hpp"

#include <png.h>

#include <array>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "console/pc_glyphs.hpp"
#include "document/screen_format.hpp"

namespace selfdoc {

namespace {

// A glyph row as 8 pixels of one byte each, leftmost first in memory:
// 0xFF where the glyph sets the pixel, 0 where it does not.
constexpr std::array<std::uint64_t, 256> byteMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::uint64_t mask = 0;
    for (int x = 0; x < glyphWidth; ++x) {
      if (bits & (0x80 >> x)) mask |= std::uint64_t{0xFF} << (8 * x);
    }
    masks[static_cast<std::size_t>(bits)] = mask;
  }
  return masks;
}();
static_assert(std::endian::native == std::endian::little, "byteMasks lay pixels out in little-endian order");

constexpr std::uint64_t everyByte = 0x0101010101010101;

// libpng reports a failure by calling back; the message is kept and the
// call returns to the write's setjmp.
struct WriteState {
  std::vector<std::uint8_t>* bytes = nullptr;
  char failure[128] = "";
};

void onPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  std::snprintf(state->failure, sizeof state->failure, "%s", message);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  bool full = false;
  try {
    state->bytes->insert(state->bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    full = true;
  }
  if (full) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

// Draws pixel row y (0 to 15) of one row of cells into `pixels`, one byte
// (a colour index) a pixel; `pixels` has room for 8 bytes past the last cell.
// The glyph row y of a character: in the art's own font where it has one.
std::uint8_t glyphRow(const ArtFont* font, std::uint8_t character, int y) {
  return font != nullptr ? font->row(character, y) : pcGlyphs[character][static_cast<std::size_t>(y)];
}

void drawPixelRow(const Cell* cells, int columns, int y, const PngOptions& options, const ArtFont* font,
                  std::uint8_t* pixels) {
  const int cellWidth = options.nineColumns ? vgaCellWidth : glyphWidth;
  for (int c = 0; c < columns; ++c) {
    const Cell cell = cells[c];
    const std::uint8_t bits = glyphRow(font, cell.character, y);
    const std::uint64_t foreground = everyByte * (cell.attribute & 0x0F);
    const std::uint64_t background = everyByte * (options.ice ? cell.attribute >> 4 : (cell.attribute >> 4) & 0x07);
    const std::uint64_t mask = byteMasks[bits];
    const std::uint64_t eight = (foreground & mask) | (background & ~mask);
    std::uint8_t* at = pixels + c * cellWidth;
    std::memcpy(at, &eight, sizeof eight);
    if (options.nineColumns) {
      const bool ninthSet = repeatsEighthColumn(cell.character) && (bits & 0x01) != 0;
      at[8] = static_cast<std::uint8_t>(ninthSet ? foreground & 0x0F : background & 0x0F);
    }
  }
}

// The same row as 24-bit pixels, 3 bytes each: each cell's exact colours
// in place of its attribute's where it has them.
void drawColourRow(const Cell* cells, const TrueColours* exact, int columns, int y, const PngOptions& options,
                   const ArtFont* font, std::uint8_t* rgb) {
  const int cellWidth = options.nineColumns ? vgaCellWidth : glyphWidth;
  for (int c = 0; c < columns; ++c) {
    const Cell cell = cells[c];
    const std::uint8_t bits = glyphRow(font, cell.character, y);
    const int backIndex = options.ice ? cell.attribute >> 4 : (cell.attribute >> 4) & 0x07;
    const std::uint32_t front =
        exact[c].foreground != noTrueColour ? exact[c].foreground : pcPalette[cell.attribute & 0x0F];
    const std::uint32_t back = exact[c].background != noTrueColour ? exact[c].background
                                                                   : pcPalette[static_cast<std::size_t>(backIndex)];
    const bool ninthSet = repeatsEighthColumn(cell.character) && (bits & 0x01) != 0;
    for (int x = 0; x < cellWidth; ++x) {
      const bool set = x < glyphWidth ? (bits & (0x80 >> x)) != 0 : ninthSet;
      const std::uint32_t colour = set ? front : back;
      std::uint8_t* at = rgb + 3 * (c * cellWidth + x);
      at[0] = static_cast<std::uint8_t>(colour >> 16);
      at[1] = static_cast<std::uint8_t>(colour >> 8);
      at[2] = static_cast<std::uint8_t>(colour);
    }
  }
}

// Two pixels a byte, the left one in the high bits.
void packPixels(const std::uint8_t* pixels, int width, std::uint8_t* packed) {
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) packed[i] = static_cast<std::uint8_t>(pixels[2 * i] << 4 | pixels[2 * i + 1]);
  if (width % 2 != 0) packed[pairs] = static_cast<std::uint8_t>(pixels[width - 1] << 4);
}

// The write itself, with libpng's setjmp: nothing in this function is
// made or changed after the setjmp that the error path reads.
bool writePng(const Cell* cells, const TrueColours* exact, const ArtFont* font, int columns, int rows,
              const PngOptions& options, WriteState& state) {
  const int cellWidth = options.nineColumns ? vgaCellWidth : glyphWidth;
  const int cellHeight = font != nullptr ? font->height : glyphHeight;
  const auto width = static_cast<png_uint_32>(columns * cellWidth);
  const auto height = static_cast<png_uint_32>(rows * cellHeight);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) + sizeof(std::uint64_t));
  const bool exactColours = exact != nullptr;
  // Four bits a pixel in the palette, or three bytes a pixel of exact colours.
  std::vector<std::uint8_t> packed(exactColours ? static_cast<std::size_t>(width) * 3
                                                : (static_cast<std::size_t>(width) + 1) / 2);
  png_color palette[16];
  for (std::size_t i = 0; i < 16; ++i) {
    palette[i] = {static_cast<png_byte>(pcPalette[i] >> 16), static_cast<png_byte>(pcPalette[i] >> 8),
                  static_cast<png_byte>(pcPalette[i])};
  }

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
  if (png == nullptr) {
    std::snprintf(state.failure, sizeof state.failure, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &state, appendPngBytes, flushNothing);
  // Art of any height: past libpng's default limit of a million rows.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  if (exactColours) {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
  } else {
    png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
  }
  // Indexed pixels gain nothing from filters. zlib's fast levels (1 to 3)
  // take about the same time on art; 3 makes files a quarter smaller than 1
  // and at most a quarter larger than the default level, in half its time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int r = 0; r < rows; ++r) {
    const Cell* row = cells + static_cast<std::ptrdiff_t>(r) * columns;
    for (int y = 0; y < cellHeight; ++y) {
      if (exactColours) {
        drawColourRow(row, exact + static_cast<std::ptrdiff_t>(r) * columns, columns, y, options, font,
                      packed.data());
      } else {
        drawPixelRow(row, columns, y, options, font, pixels.data());
        packPixels(pixels.data(), static_cast<int>(width), packed.data());
      }
      png_write_row(png, packed.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result<std::vector<std::uint8_t>> drawCellsAsPng(std::span<const Cell> cells, int columns, const PngOptions& options,
                                                 std::span<const TrueColours> exact, const ArtFont* font) {
  if (columns <= 0 || cells.empty() || cells.size() % static_cast<std::size_t>(columns) != 0) {
    return Error{"no cells to draw"};
  }
  if (!exact.empty() && exact.size() != cells.size()) return Error{"the exact colours do not fit the cells"};
  if (font != nullptr && (font->height < 1 || font->height > 32 || font->rows.size() != 256 * static_cast<std::size_t>(font->height))) {
    return Error{"the font does not hold 256 glyphs"};
  }
  const std::size_t rows = cells.size() / static_cast<std::size_t>(columns);
  // A PNG's sides are 31-bit numbers.
  constexpr std::size_t largest = 0x7FFFFFFF;
  if (static_cast<std::size_t>(columns) > largest / vgaCellWidth || rows > largest / 32) {
    return Error{"the picture would be larger than a PNG can be"};
  }
  std::vector<std::uint8_t> bytes;
  WriteState state;
  state.bytes = &bytes;
  if (!writePng(cells.data(), exact.empty() ? nullptr : exact.data(), font, columns, static_cast<int>(rows), options, state)) {
    return Error{std::string("the picture could not be made: ") + state.failure};
  }
  return bytes;
}

}  // namespace selfdoc
