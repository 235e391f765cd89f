// Drawing the screen's cells into the page's pixels.
#include "web/web_picture.hpp"

#include <cstddef>

#include "console/pc_glyphs.hpp"
#include "image/pc_palette.hpp"

namespace selfdoc {

namespace {

// A forward-only cursor over the bytes. The reads check nothing themselves, so a caller must first
// ask has() for the full count it is about to take.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Subtracting cannot wrap while at_ stays within the span, and a huge count cannot overflow as
  // it could in at_ + count.
  bool has(std::size_t count) const { return bytes_.size() - at_ >= count; }
  std::uint8_t byte() { return bytes_[at_++]; }
  std::uint32_t word() {
    std::uint32_t value = 0;
    // Lowest byte first: 50 01 00 00 in hex gives 0x150. The byte is widened before the shift, so
    // that a top bit moved to bit 31 stays unsigned.
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes_[at_++]} << (8 * i);
    return value;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The exact colours that a shown cell keeps of the art's cell beneath it:
// none where it shows another character (a prompt, a found string), and
// each of its colours only where the attribute's is the art's own (the blink
// bit is no part of a background that blinks).
TrueColours exactShown(const ArtCell& drawn, TrueColours colours, const Cell& shown, bool ice) {
  if (shown.character != drawn.character) return {};
  if ((shown.attribute & 0x0F) != (drawn.attribute & 0x0F)) colours.foreground = noTrueColour;
  // Without ice, attributes 0x9F and 0x1F share background 1 and keep the exact colour; with ice
  // they are backgrounds 9 and 1, and lose it.
  const std::uint8_t background = ice ? 0xF0 : 0x70;
  if ((shown.attribute & background) != (drawn.attribute & background)) colours.background = noTrueColour;
  return colours;
}

}  // namespace

std::optional<WebArt> WebArt::read(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  // Three 4-byte words and the flag byte.
  if (!in.has(13)) return std::nullopt;
  WebArt art;
  const std::uint32_t width = in.word(), rows = in.word(), fontHeight = in.word();
  const bool exact = in.byte() != 0;
  // Zero width is refused before it divides. Dividing the limit avoids a 32-bit overflow in width
  // * rows: at width 80, up to 209715 rows pass. Zero rows pass as an empty canvas.
  if (width == 0 || width > 4096 || rows > (1u << 24) / width || fontHeight > 32) return std::nullopt;
  if (fontHeight > 0) {
    if (!in.has(256 * std::size_t{fontHeight})) return std::nullopt;
    ArtFont font;
    font.height = static_cast<int>(fontHeight);
    font.rows.resize(256 * std::size_t{fontHeight});
    for (std::uint8_t& row : font.rows) row = in.byte();
    art.font = std::move(font);
  }
  const std::size_t cells = std::size_t{width} * rows;
  // Checked before the cells are allocated, so a false size costs no memory. An 80 by 25 canvas
  // needs 4000 bytes, or 20000 with exact colours.
  if (!in.has(cells * (exact ? 10 : 2))) return std::nullopt;
  art.width = static_cast<int>(width);
  art.cells.resize(cells);
  if (exact) art.exact.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    art.cells[i].character = in.byte();
    art.cells[i].attribute = in.byte();
    if (exact) {
      art.exact[i].foreground = in.word();
      art.exact[i].background = in.word();
    }
  }
  return art;
}

// Resizing may move the pixels, so a pointer from pixels() must be fetched again after drawing.
void WebPicture::draw(const PcScreen& screen, bool nineColumns, bool ice, const ArtView& view) {
  const ArtFont* font = view.art && view.art->font ? &*view.art->font : nullptr;
  const int cellWidth = nineColumns ? vgaCellWidth : glyphWidth;
  const int cellHeight = font ? font->height : glyphHeight;
  width_ = PcScreen::columns * cellWidth;
  height_ = PcScreen::rows * cellHeight;
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  const bool exactColours = view.art && !view.art->exact.empty();
  for (int row = 0; row < PcScreen::rows; ++row) {
    // Counted from screen row 0: with firstRow at -1, screen row 1 shows art row 0.
    const long long artRow = view.firstRow + row;
    // The top and bottom screen rows never take exact colours; the range test also keeps the cell
    // index below valid.
    const bool artRowShown = exactColours && row > 0 && row < PcScreen::rows - 1 && artRow >= 0 && artRow < view.art->rows();
    for (int column = 0; column < PcScreen::columns; ++column) {
      const Cell& cell = screen.cell(row, column);
      const bool blinks = !ice && (cell.attribute & 0x80) != 0;
      const int background = ice ? cell.attribute >> 4 : (cell.attribute >> 4) & 0x07;
      // A blinking cell in its hidden phase is drawn in its own background colour.
      const int foreground = blinks && !blinkVisible_ ? background : cell.attribute & 0x0F;
      std::uint32_t front = pcPalette[static_cast<std::size_t>(foreground)];
      std::uint32_t back = pcPalette[static_cast<std::size_t>(background)];
      const long long artColumn = view.shift + column;
      if (artRowShown && artColumn >= 0 && artColumn < view.art->width) {
        const std::size_t at = static_cast<std::size_t>(artRow * view.art->width + artColumn);
        const TrueColours exact = exactShown(view.art->cells[at], view.art->exact[at], cell, ice);
        // Set before the foreground, which copies it in the hidden phase.
        if (exact.background != noTrueColour) back = exact.background;
        if (exact.foreground != noTrueColour) front = blinks && !blinkVisible_ ? back : exact.foreground;
      }
      for (int y = 0; y < cellHeight; ++y) {
        const std::uint8_t bits = font ? font->row(cell.character, y) : pcGlyphs[cell.character][static_cast<std::size_t>(y)];
        // Four bytes a pixel: in a picture 640 wide, pixel row 19 and x 16 start at byte 48704.
        std::uint8_t* out = &pixels_[(static_cast<std::size_t>(row * cellHeight + y) * static_cast<std::size_t>(width_) +
                                      static_cast<std::size_t>(column * cellWidth)) * 4];
        for (int x = 0; x < cellWidth; ++x) {
          // The ninth pixel repeats the glyph's last column for some characters; for the others,
          // -1 leaves it background.
          const int bit = x < 8 ? x : (repeatsEighthColumn(cell.character) ? 7 : -1);
          const bool set = bit >= 0 && (bits & (0x80 >> bit)) != 0;
          const std::uint32_t rgb = set ? front : back;
          out[x * 4 + 0] = static_cast<std::uint8_t>(rgb >> 16);
          out[x * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
          out[x * 4 + 2] = static_cast<std::uint8_t>(rgb);
          out[x * 4 + 3] = 0xFF;
        }
      }
    }
  }
}

}  // namespace selfdoc
