// Drawing cells as a PNG: each pixel row is made from the glyph rows of its
// cells and handed to libpng, indexed where the colours are few.
#include "document/png_picture.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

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

// The glyph row y of a character: in the art's own font where it has one.
std::uint8_t glyphRow(const ArtFont* font, std::uint8_t character, int y) {
  return font != nullptr ? font->row(character, y) : pcGlyphs[character][static_cast<std::size_t>(y)];
}

// The colours a picture's cells are drawn in: the PC's sixteen by their
// attributes, or, where cells have exact colours, those that the cells use
// (as many as there are, up to 256; beyond that none, and the pixels are
// 24-bit).
class PictureColours {
 public:
  PictureColours(std::span<const Cell> cells, const TrueColours* exact, bool ice, const ArtFont* font)
      : exact_(exact), ice_(ice) {
    for (std::size_t c = 0; c < blank_.size(); ++c) {
      blank_[c] = true;
      for (int y = 0; y < (font != nullptr ? font->height : glyphHeight); ++y) {
        blank_[c] = blank_[c] && glyphRow(font, static_cast<std::uint8_t>(c), y) == 0;
      }
    }
    if (exact == nullptr) {
      colours_.assign(pcPalette.begin(), pcPalette.end());
      return;
    }
    for (std::size_t k = 0; k < cells.size() && colours_.size() <= 256; ++k) {
      const auto [front, back] = rgbOf(cells[k], k);
      add(front);
      add(back);
    }
    if (colours_.size() > 256) colours_.clear();
  }

  bool indexed() const { return !colours_.empty(); }
  int bitDepth() const { return colours_.size() <= 16 ? 4 : 8; }
  const std::vector<std::uint32_t>& colours() const { return colours_; }

  // The front and back colours of cell k, as 0xRRGGBB.
  std::pair<std::uint32_t, std::uint32_t> rgbOf(const Cell& cell, std::size_t k) const {
    const std::uint32_t front = pcPalette[cell.attribute & 0x0F];
    const std::uint32_t back = pcPalette[static_cast<std::size_t>(backIndex(cell))];
    if (exact_ == nullptr) return {front, back};
    const std::uint32_t exactBack = exact_[k].background != noTrueColour ? exact_[k].background : back;
    // A blank glyph shows no foreground: its colour takes no place in the palette.
    if (blank_[cell.character]) return {exactBack, exactBack};
    return {exact_[k].foreground != noTrueColour ? exact_[k].foreground : front, exactBack};
  }
  // The same as palette indices (when indexed).
  std::pair<std::uint8_t, std::uint8_t> indicesOf(const Cell& cell, std::size_t k) const {
    if (exact_ == nullptr) return {static_cast<std::uint8_t>(cell.attribute & 0x0F), static_cast<std::uint8_t>(backIndex(cell))};
    const auto [front, back] = rgbOf(cell, k);
    return {index_.at(front), index_.at(back)};
  }

 private:
  int backIndex(const Cell& cell) const { return ice_ ? cell.attribute >> 4 : (cell.attribute >> 4) & 0x07; }
  void add(std::uint32_t rgb) {
    if (index_.contains(rgb)) return;
    index_.emplace(rgb, static_cast<std::uint8_t>(colours_.size()));
    colours_.push_back(rgb);
  }

  const TrueColours* exact_;
  bool ice_;
  std::array<bool, 256> blank_{};  // glyphs without a pixel in the picture's font
  std::vector<std::uint32_t> colours_;
  std::unordered_map<std::uint32_t, std::uint8_t> index_;
};

// The palette indices of a row of cells (cell k of the picture first), a
// front and a back one a cell, found once for all its pixel rows.
void indexCells(const Cell* cells, std::size_t k, int columns, const PictureColours& colours, std::uint8_t* indices) {
  for (int c = 0; c < columns; ++c) {
    const auto [front, back] = colours.indicesOf(cells[c], k + static_cast<std::size_t>(c));
    indices[2 * c] = front;
    indices[2 * c + 1] = back;
  }
}

// Draws pixel row y of one row of cells as palette indices, one byte a
// pixel; `pixels` has room for 8 bytes past the last cell.
void drawIndexRow(const Cell* cells, const std::uint8_t* indices, int columns, int y, const PngOptions& options,
                  const ArtFont* font, std::uint8_t* pixels) {
  const int cellWidth = options.nineColumns ? vgaCellWidth : glyphWidth;
  for (int c = 0; c < columns; ++c) {
    const Cell cell = cells[c];
    const std::uint8_t bits = glyphRow(font, cell.character, y);
    const std::uint8_t front = indices[2 * c];
    const std::uint8_t back = indices[2 * c + 1];
    const std::uint64_t foreground = everyByte * front;
    const std::uint64_t background = everyByte * back;
    const std::uint64_t mask = byteMasks[bits];
    const std::uint64_t eight = (foreground & mask) | (background & ~mask);
    std::uint8_t* at = pixels + c * cellWidth;
    std::memcpy(at, &eight, sizeof eight);
    if (options.nineColumns) at[8] = repeatsEighthColumn(cell.character) && (bits & 0x01) != 0 ? front : back;
  }
}

// The same row as 24-bit pixels, 3 bytes each.
void drawColourRow(const Cell* cells, std::size_t k, int columns, int y, const PngOptions& options,
                   const ArtFont* font, const PictureColours& colours, std::uint8_t* rgb) {
  const int cellWidth = options.nineColumns ? vgaCellWidth : glyphWidth;
  for (int c = 0; c < columns; ++c) {
    const Cell cell = cells[c];
    const std::uint8_t bits = glyphRow(font, cell.character, y);
    const auto [front, back] = colours.rgbOf(cell, k + static_cast<std::size_t>(c));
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

// Indices packed 8 / depth to a byte, the leftmost in the high bits.
void packPixels(const std::uint8_t* pixels, int width, int depth, std::uint8_t* packed) {
  if (depth == 8) {
    std::memcpy(packed, pixels, static_cast<std::size_t>(width));
    return;
  }
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) packed[i] = static_cast<std::uint8_t>(pixels[2 * i] << 4 | pixels[2 * i + 1]);
  if (width % 2 != 0) packed[pairs] = static_cast<std::uint8_t>(pixels[width - 1] << 4);
}

// Each of `width` pixels of `size` bytes `scale` times, in place from the end.
void widenPixels(std::uint8_t* pixels, int width, int size, int scale) {
  for (int x = width - 1; x >= 0; --x) {
    for (int s = scale - 1; s >= 0; --s) {
      std::memmove(pixels + static_cast<std::ptrdiff_t>((x * scale + s) * size), pixels + static_cast<std::ptrdiff_t>(x * size),
                   static_cast<std::size_t>(size));
    }
  }
}

// Pixel rows of the picture before it is stretched: made on demand, in
// order, the last two kept (a stretched row blends at most two).
class SourceRows {
 public:
  SourceRows(const Cell* cells, int columns, int cellHeight, const PngOptions& options, const ArtFont* font,
             const PictureColours& colours, std::size_t rowBytes)
      : cells_(cells), columns_(columns), cellHeight_(cellHeight), options_(options), font_(font), colours_(colours),
        rows_{std::vector<std::uint8_t>(rowBytes), std::vector<std::uint8_t>(rowBytes)} {}

  // Pixel row y as 24-bit pixels; y never goes back by more than one.
  const std::uint8_t* rgb(std::int64_t y) {
    for (int i = 0; i < 2; ++i) {
      if (made_[i] == y) return rows_[i].data();
    }
    const int slot = made_[0] < made_[1] ? 0 : 1;
    const std::int64_t cellRow = y / cellHeight_;
    drawColourRow(cells_ + cellRow * columns_, static_cast<std::size_t>(cellRow * columns_), columns_,
                  static_cast<int>(y % cellHeight_), options_, font_, colours_, rows_[slot].data());
    made_[slot] = y;
    return rows_[slot].data();
  }

 private:
  const Cell* cells_;
  int columns_;
  int cellHeight_;
  const PngOptions& options_;
  const ArtFont* font_;
  const PictureColours& colours_;
  std::vector<std::uint8_t> rows_[2];
  std::int64_t made_[2] = {-1, -1};
};

// Row y of `height` rows stretched from `sourceHeight`: each source row's
// share of it (what part of the source row it covers) weighs its colour,
// in single precision and in the order of sums that the peer's resampling
// makes (weights of 127, its opaque alpha), rounded to the nearest level.
void stretchedRow(SourceRows& source, std::int64_t y, std::int64_t height, std::int64_t sourceHeight, int width,
                  float* sum, std::uint8_t* out) {
  constexpr float opaque = 127.0f;
  const auto h = static_cast<float>(height);
  const float top = static_cast<float>(y) * static_cast<float>(sourceHeight) / h;
  const float bottom = static_cast<float>(y + 1) * static_cast<float>(sourceHeight) / h;
  const auto whole = [](float v) { return static_cast<float>(static_cast<long>(v)); };
  const std::size_t bytes = static_cast<std::size_t>(width) * 3;
  std::fill(sum, sum + bytes, 0.0f);
  float covered = 0;
  float weights = 0;
  for (float at = top; at < bottom;) {
    float share = 1.0f;
    if (whole(at) == whole(top)) {
      share = 1.0f - (at - whole(at));
      if (share > bottom - top) share = bottom - top;
      at = whole(at);
    } else if (at == whole(bottom)) {
      share = bottom - whole(bottom);
    }
    const float weight = opaque * share;
    const std::uint8_t* row = source.rgb(std::min(static_cast<std::int64_t>(at), sourceHeight - 1));
    for (std::size_t i = 0; i < bytes; ++i) sum[i] += static_cast<float>(row[i]) * weight;
    covered += share;
    weights += weight;
    at += 1.0f;
  }
  const float alpha = weights / covered;
  for (std::size_t i = 0; i < bytes; ++i) {
    const float level = sum[i] / covered / alpha;
    out[i] = static_cast<std::uint8_t>(level >= 255.5f ? 255 : static_cast<int>(level + 0.5f));
  }
}

// What a picture is made of and how it is laid out, worked out before the
// write begins.
struct PicturePlan {
  std::span<const Cell> cells;
  int columns = 0;
  int cellHeight = 0;
  int scale = 1;
  int sourceWidth = 0;           // pixels of a row before scaling
  std::int64_t sourceHeight = 0;  // pixel rows before stretching and scaling
  std::int64_t stretchedHeight = 0;
  bool indexed = false;
  int depth = 8;
  std::size_t rawBytes = 0;  // of the pixel rows that zlib compresses
};

// Pictures of up to this many bytes of pixel rows are compressed at zlib's
// default level.
constexpr std::size_t defaultLevelLimit = std::size_t{16} << 20;

// Every pixel row, handed to libpng; a failure leaves through its longjmp,
// so nothing here owns memory.
void writeRows(png_structp png, const PicturePlan& plan, const PngOptions& options, const ArtFont* font,
               const PictureColours& colours, SourceRows& source, float* sums, std::uint8_t* indices,
               std::uint8_t* pixels, std::uint8_t* packed) {
  const int width = plan.sourceWidth * plan.scale;
  for (std::int64_t y = 0; y < plan.stretchedHeight; ++y) {
    if (plan.indexed) {
      const std::int64_t cellRow = y / plan.cellHeight;
      const Cell* row = plan.cells.data() + cellRow * plan.columns;
      if (y % plan.cellHeight == 0) indexCells(row, static_cast<std::size_t>(cellRow * plan.columns), plan.columns, colours, indices);
      drawIndexRow(row, indices, plan.columns, static_cast<int>(y % plan.cellHeight), options, font, pixels);
      if (plan.scale > 1) widenPixels(pixels, plan.sourceWidth, 1, plan.scale);
      packPixels(pixels, width, plan.depth, packed);
    } else {
      if (options.legacyAspect) {
        stretchedRow(source, y, plan.stretchedHeight, plan.sourceHeight, plan.sourceWidth, sums, packed);
      } else {
        std::memcpy(packed, source.rgb(y), static_cast<std::size_t>(plan.sourceWidth) * 3);
      }
      if (plan.scale > 1) widenPixels(packed, plan.sourceWidth, 3, plan.scale);
    }
    for (int s = 0; s < plan.scale; ++s) png_write_row(png, packed);
  }
}

PicturePlan planPicture(std::span<const Cell> cells, int columns, int rows, const PngOptions& options,
                        const ArtFont* font, const PictureColours& colours) {
  PicturePlan plan;
  plan.cells = cells;
  plan.columns = columns;
  plan.cellHeight = font != nullptr ? font->height : glyphHeight;
  plan.scale = std::clamp(options.scale, 1, maxScale);
  plan.sourceWidth = columns * (options.nineColumns ? vgaCellWidth : glyphWidth);
  plan.sourceHeight = std::int64_t{rows} * plan.cellHeight;
  plan.stretchedHeight = options.legacyAspect
                             ? static_cast<std::int64_t>(static_cast<double>(plan.sourceHeight) * legacyAspectRatio)
                             : plan.sourceHeight;
  // Blended rows take colours of their own: a stretched picture is 24-bit.
  plan.indexed = colours.indexed() && !options.legacyAspect;
  plan.depth = plan.indexed ? colours.bitDepth() : 8;
  const std::size_t width = static_cast<std::size_t>(plan.sourceWidth) * static_cast<std::size_t>(plan.scale);
  const std::size_t rowBytes = plan.indexed ? (width * static_cast<std::size_t>(plan.depth) + 7) / 8 : width * 3;
  plan.rawBytes = (rowBytes + 1) * static_cast<std::size_t>(plan.stretchedHeight) * static_cast<std::size_t>(plan.scale);
  return plan;
}

// The write itself, with libpng's setjmp: nothing in this function is
// made or changed after the setjmp that the error path reads.
bool writePng(std::span<const Cell> cells, const TrueColours* exact, const ArtFont* font, int columns, int rows,
              const PngOptions& options, WriteState& state) {
  const PictureColours colours(cells, exact, options.ice, font);
  const PicturePlan plan = planPicture(cells, columns, rows, options, font, colours);
  const auto width = static_cast<png_uint_32>(plan.sourceWidth * plan.scale);
  const auto height = static_cast<png_uint_32>(plan.stretchedHeight * plan.scale);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * 3 + sizeof(std::uint64_t));
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(width) * 3);
  std::vector<std::uint8_t> indices(2 * static_cast<std::size_t>(columns));
  std::vector<float> sums(options.legacyAspect ? static_cast<std::size_t>(plan.sourceWidth) * 3 : 0);
  SourceRows source(cells.data(), columns, plan.cellHeight, options, font, colours,
                    static_cast<std::size_t>(plan.sourceWidth) * 3);
  std::vector<png_color> palette;
  for (const std::uint32_t rgb : colours.colours()) {
    palette.push_back({static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8), static_cast<png_byte>(rgb)});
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
  if (plan.indexed) {
    png_set_IHDR(png, info, width, height, plan.depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // Every index is one of the palette's: libpng need not look at each.
    png_set_check_for_invalid_index(png, 0);
    // Indexed pixels gain nothing from filters.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  } else {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Cells of one colour pair repeat whole glyph rows, which zlib finds
    // as they are; filters (tried: sub, up, both) make them larger and slower.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  // zlib's default level makes pictures of art as small as the peer's;
  // past some megabytes of pixel rows its time grows beyond theirs, and a
  // fast level (3: a quarter larger, in a third of the time; 1 where a pixel
  // takes a byte or more) keeps huge art quick. One IDAT chunk for each
  // 256 KiB saves 12 bytes for every 8 KiB.
  png_set_compression_level(png, plan.rawBytes <= defaultLevelLimit ? 6 : plan.indexed && plan.depth == 4 ? 3 : 1);
  png_set_compression_buffer_size(png, 256 * 1024);
  png_write_info(png, info);
  writeRows(png, plan, options, font, colours, source, sums.data(), indices.data(), pixels.data(), packed.data());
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
  const std::size_t scale = static_cast<std::size_t>(std::max(options.scale, 1));
  if (static_cast<std::size_t>(columns) > largest / vgaCellWidth / scale || rows > largest / 64 / scale) {
    return Error{"the picture would be larger than a PNG can be"};
  }
  std::vector<std::uint8_t> bytes;
  WriteState state;
  state.bytes = &bytes;
  if (options.scale < 1 || options.scale > maxScale) return Error{"the scale is not 1 to " + std::to_string(maxScale)};
  if (!writePng(cells, exact.empty() ? nullptr : exact.data(), font, columns, static_cast<int>(rows), options, state)) {
    return Error{std::string("the picture could not be made: ") + state.failure};
  }
  return bytes;
}

}  // namespace selfdoc
