// Drawing the art formats beside ANSI on a canvas of cells.
#include "art/art_formats.hpp"
#include "image/pc_palette.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace selfdoc {

namespace {

using format::cr;
using format::lf;

using sauce::dataTypeBinaryText;
using sauce::dataTypeXBin;
using sauce::fileTypeAvatar;
using sauce::fileTypePcBoard;
using sauce::fileTypeTundraDraw;

constexpr std::size_t fontSize = 4096;    // 256 glyphs of 16 rows
constexpr std::size_t paletteSize = 48;   // 16 colours of three 6-bit levels

// A 6-bit level as 8 bits, as the VGA's DAC widens it: the top bits again
// below (so 63 is 255, 42 is 170, 21 is 85).
std::uint32_t level(std::uint8_t sixBits) {
  const auto v = static_cast<std::uint32_t>(sixBits & 0x3F);
  return v << 2 | v >> 4;
}

// A canvas filled cell by cell, wrapping at its width, bounded in rows.
class CellWriter {
 public:
  explicit CellWriter(int width) : width_(std::clamp(width, 1, ansi::maxColumns)) { canvas_.width = width_; }

  int width() const { return width_; }
  int row() const { return row_; }
  int column() const { return column_; }

  void put(std::uint8_t character, std::uint8_t attribute) {
    ensureRows(row_ + 1);
    cell(row_, column_) = ArtCell{character, attribute};
    if (++column_ == width_) {
      column_ = 0;
      moveTo(std::int64_t{row_} + 1, 0);
    }
  }
  void moveTo(std::int64_t row, std::int64_t column) {
    row_ = static_cast<int>(std::clamp<std::int64_t>(row, 0, ansi::rowLimit(width_) - 1));
    column_ = static_cast<int>(std::clamp<std::int64_t>(column, 0, width_ - 1));
  }
  void eraseToLineEnd(std::uint8_t attribute) {
    ensureRows(row_ + 1);
    for (int c = column_; c < width_; ++c) cell(row_, c) = ArtCell{' ', attribute};
  }
  void clear() {
    canvas_.cells.clear();
    row_ = column_ = 0;
  }
  // Whether the canvas can take no more cells: the last row is full.
  bool full() const {
    return canvas_.cells.size() >= static_cast<std::size_t>(ansi::rowLimit(width_)) * static_cast<std::size_t>(width_) &&
           row_ == ansi::rowLimit(width_) - 1 && column_ == 0;
  }
  AnsiCanvas take(bool anyBytes) {
    if (anyBytes) ensureRows(1);
    return std::move(canvas_);
  }

 private:
  void ensureRows(int rows) {
    const std::size_t needed = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width_);
    if (canvas_.cells.size() < needed) canvas_.cells.resize(needed, ArtCell{});
  }
  ArtCell& cell(int row, int column) {
    return canvas_.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(column)];
  }

  int width_;
  AnsiCanvas canvas_;
  int row_ = 0;
  int column_ = 0;
};

// Cells stored as character and attribute pairs, row after row.
void putPairs(CellWriter& writer, std::span<const std::uint8_t> pairs) {
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) writer.put(pairs[i], pairs[i + 1]);
}

// A palette of sixteen 6-bit colours as the attributes' nearest PC
// colours: in front any of the sixteen, behind the eight dark ones unless
// bit 7 gives bright backgrounds; the palette's own colours go to `exact`.
void showPaletteAsPcColours(AnsiCanvas& canvas, std::span<const std::uint8_t> palette, bool ice) {
  std::array<int, 16> front{};
  std::array<int, 16> back{};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t rgb = level(palette[3 * i]) << 16 | level(palette[3 * i + 1]) << 8 | level(palette[3 * i + 2]);
    front[i] = nearestPcColour(rgb, 16);
    back[i] = nearestPcColour(rgb, ice ? 16 : 8);
  }
  std::array<std::uint32_t, 16> own{};
  for (std::size_t i = 0; i < 16; ++i) {
    own[i] = level(palette[3 * i]) << 16 | level(palette[3 * i + 1]) << 8 | level(palette[3 * i + 2]);
  }
  // The palette's own colours, for the pictures that draw them.
  canvas.exact.resize(canvas.cells.size());
  for (std::size_t k = 0; k < canvas.cells.size(); ++k) {
    const std::uint8_t attribute = canvas.cells[k].attribute;
    const std::size_t b = static_cast<std::size_t>(ice ? attribute >> 4 : (attribute >> 4) & 0x07);
    canvas.exact[k] = {own[attribute & 0x0F], own[b]};
  }
  for (ArtCell& cell : canvas.cells) {
    const int b = ice ? cell.attribute >> 4 : (cell.attribute >> 4) & 0x07;
    const int blink = ice ? 0 : cell.attribute & 0x80;
    cell.attribute = static_cast<std::uint8_t>(blink | back[static_cast<std::size_t>(b)] << 4 |
                                               front[static_cast<std::size_t>(cell.attribute & 0x0F)]);
  }
}

// The first 256 glyphs of a font stored glyph after glyph, `height` rows
// each, as far as the bytes hold them (the rest blank).
ArtFont fontOf(std::span<const std::uint8_t> bytes, int height) {
  ArtFont font;
  font.height = height;
  font.rows.assign(256 * static_cast<std::size_t>(height), 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), font.rows.size()), font.rows.begin());
  return font;
}

std::uint16_t word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return at + 1 < bytes.size() ? static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0;
}

// XBin: "XBIN" 1Ah, width, height, font height and flags; then the palette,
// the font and the cells, which may be compressed in runs.
AnsiCanvas drawXBin(std::span<const std::uint8_t> bytes, ArtFacts& facts) {
  constexpr std::size_t header = 11;
  if (bytes.size() < header || !std::equal(bytes.begin(), bytes.begin() + 5, "XBIN\x1a")) return CellWriter(80).take(true);
  const int width = std::max<int>(word(bytes, 5), 1);
  const std::size_t height = word(bytes, 7);
  const std::size_t glyphRows = bytes[9] == 0 ? 16 : bytes[9];
  const std::uint8_t flags = bytes[10];
  std::size_t at = header;
  std::span<const std::uint8_t> palette;
  if ((flags & 0x01) != 0 && at + paletteSize <= bytes.size()) {
    palette = bytes.subspan(at, paletteSize);
    at += paletteSize;
  }
  std::optional<ArtFont> font;
  if ((flags & 0x02) != 0) {
    facts.ownFont = true;
    const std::size_t fontBytes = glyphRows * ((flags & 0x10) != 0 ? 512 : 256);
    if (glyphRows <= 32 && at < bytes.size()) font = fontOf(bytes.subspan(at, std::min(fontBytes, bytes.size() - at)), static_cast<int>(glyphRows));
    at += fontBytes;
  }
  facts.iceColours = (flags & 0x08) != 0;
  CellWriter writer(width);
  const std::size_t cells = std::min(height * static_cast<std::size_t>(writer.width()), ansi::maxCells);
  std::size_t drawn = 0;
  const auto next = [&]() -> std::optional<std::uint8_t> {
    if (at >= bytes.size()) return std::nullopt;
    return bytes[at++];
  };
  if ((flags & 0x04) == 0) {
    for (; drawn < cells && at + 1 < bytes.size(); ++drawn, at += 2) writer.put(bytes[at], bytes[at + 1]);
  } else {
    while (drawn < cells) {
      const auto run = next();
      if (!run) break;
      const int kind = *run >> 6;
      const std::size_t count = std::min<std::size_t>((*run & 0x3F) + 1u, cells - drawn);
      std::optional<std::uint8_t> character;
      std::optional<std::uint8_t> attribute;
      if (kind == 1 || kind == 3) character = next();
      if (kind == 2 || kind == 3) attribute = next();
      bool ended = (kind == 1 || kind == 3) && !character;
      for (std::size_t k = 0; k < count && !ended; ++k) {
        const auto c = kind == 1 || kind == 3 ? character : next();
        const auto a = kind == 2 || kind == 3 ? attribute : next();
        if (!c || !a) {
          ended = true;
          break;
        }
        writer.put(*c, *a);
        ++drawn;
      }
      if (ended) break;
    }
  }
  AnsiCanvas canvas = writer.take(true);
  if (!palette.empty()) {
    facts.ownPalette = true;
    showPaletteAsPcColours(canvas, palette, facts.iceColours);
  }
  canvas.font = std::move(font);
  return canvas;
}

// iCE Draw: a 12-byte header ending in the right and bottom edges; cells
// as character and attribute pairs, where the word 0001h starts a run (its
// length, then the pair); the font and palette at the end.
AnsiCanvas drawIceDraw(std::span<const std::uint8_t> bytes, ArtFacts& facts) {
  constexpr std::size_t header = 12;
  facts.iceColours = true;
  const int width = bytes.size() >= header ? word(bytes, 8) + 1 : 80;
  CellWriter writer(width);
  if (bytes.size() < header + fontSize + paletteSize) return writer.take(true);
  const std::size_t end = bytes.size() - fontSize - paletteSize;
  facts.ownFont = true;
  std::size_t at = header;
  while (at + 1 < end && !writer.full()) {
    if (word(bytes, at) == 1 && at + 5 < end) {
      const std::size_t count = word(bytes, at + 2);
      for (std::size_t k = 0; k < count && !writer.full(); ++k) writer.put(bytes[at + 4], bytes[at + 5]);
      at += 6;
    } else {
      writer.put(bytes[at], bytes[at + 1]);
      at += 2;
    }
  }
  AnsiCanvas canvas = writer.take(true);
  facts.ownPalette = true;
  showPaletteAsPcColours(canvas, bytes.subspan(end + fontSize, paletteSize), true);
  canvas.font = fontOf(bytes.subspan(end, fontSize), 16);
  return canvas;
}

// ArtWorx: a version byte, 64 colours of the EGA palette, a font, then the
// cells 80 wide. Its sixteen colours are these of the 64.
AnsiCanvas drawArtWorx(std::span<const std::uint8_t> bytes, ArtFacts& facts) {
  constexpr std::size_t header = 1 + 192 + fontSize;
  constexpr std::array<std::size_t, 16> egaIndex = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  facts.iceColours = true;
  CellWriter writer(ansi::columns);
  if (bytes.size() < header) return writer.take(true);
  facts.ownFont = true;
  putPairs(writer, bytes.subspan(header));
  AnsiCanvas canvas = writer.take(true);
  std::array<std::uint8_t, paletteSize> palette{};
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t k = 0; k < 3; ++k) palette[3 * i + k] = bytes[1 + 3 * egaIndex[i] + k];
  }
  facts.ownPalette = true;
  showPaletteAsPcColours(canvas, palette, true);
  canvas.font = fontOf(bytes.subspan(1 + 192, fontSize), 16);
  return canvas;
}

bool isHex(std::uint8_t b) { return std::isxdigit(b) != 0; }
int hexValue(std::uint8_t b) { return b <= '9' ? b - '0' : (b | 0x20) - 'a' + 10; }

// PCBoard: text with "@X" and two hexadecimal digits (background, then
// foreground), "@CLS@" to clear the screen and "@POS:n@" to go to column n.
AnsiCanvas drawPcBoard(std::span<const std::uint8_t> bytes, int width) {
  CellWriter writer(width);
  std::uint8_t attribute = ansi::defaultAttribute;
  const auto startsWith = [&](std::size_t at, std::string_view s) {
    return at + s.size() <= bytes.size() && std::equal(s.begin(), s.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                       [](char a, std::uint8_t b) { return std::toupper(b) == a; });
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (b == ansi::endOfFile) break;
    if (b == '@' && startsWith(i, "@X") && i + 3 < bytes.size() && isHex(bytes[i + 2]) && isHex(bytes[i + 3])) {
      attribute = static_cast<std::uint8_t>(hexValue(bytes[i + 2]) << 4 | hexValue(bytes[i + 3]));
      i += 3;
    } else if (b == '@' && startsWith(i, "@CLS@")) {
      writer.clear();
      i += 4;
    } else if (b == '@' && startsWith(i, "@POS:")) {
      std::size_t j = i + 5;
      std::int64_t column = 0;
      while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9' && column < ansi::maxColumns) column = column * 10 + (bytes[j++] - '0');
      if (j < bytes.size() && bytes[j] == '@') {
        writer.moveTo(writer.row(), column - 1);
        i = j;
      } else {
        writer.put(b, attribute);
      }
    } else if (b == cr) {
      writer.moveTo(writer.row(), 0);
    } else if (b == lf) {
      writer.moveTo(std::int64_t{writer.row()} + 1, 0);
    } else {
      writer.put(b, attribute);
    }
  }
  return writer.take(!bytes.empty());
}

// Avatar: ^L clears the screen (in attribute 3), ^Y repeats a character,
// ^V begins a command: ^A sets the attribute, ^B turns on the blink, ^C to
// ^F move the cursor up, down, left and right, ^G clears to the line's end
// and ^H goes to a row and a column.
AnsiCanvas drawAvatar(std::span<const std::uint8_t> bytes, int width) {
  CellWriter writer(width);
  std::uint8_t attribute = 0x03;
  const auto at = [&](std::size_t i) -> int { return i < bytes.size() ? bytes[i] : -1; };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (b == ansi::endOfFile) break;
    if (b == 0x0C) {
      writer.clear();
      attribute = 0x03;
    } else if (b == 0x19 && at(i + 2) >= 0) {
      for (int k = 0; k < at(i + 2) && !writer.full(); ++k) writer.put(bytes[i + 1], attribute);
      i += 2;
    } else if (b == 0x16 && at(i + 1) >= 0) {
      const int command = at(++i);
      if (command == 0x01 && at(i + 1) >= 0) {
        attribute = static_cast<std::uint8_t>(at(++i) & 0x7F);
      } else if (command == 0x02) {
        attribute |= 0x80;
      } else if (command == 0x03) {
        writer.moveTo(std::int64_t{writer.row()} - 1, writer.column());
      } else if (command == 0x04) {
        writer.moveTo(std::int64_t{writer.row()} + 1, writer.column());
      } else if (command == 0x05) {
        writer.moveTo(writer.row(), writer.column() - 1);
      } else if (command == 0x06) {
        writer.moveTo(writer.row(), writer.column() + 1);
      } else if (command == 0x07) {
        writer.eraseToLineEnd(attribute);
      } else if (command == 0x08 && at(i + 2) >= 0) {
        writer.moveTo(at(i + 1) - 1, at(i + 2) - 1);
        i += 2;
      }
    } else if (b == cr) {
      writer.moveTo(writer.row(), 0);
    } else if (b == lf) {
      writer.moveTo(std::int64_t{writer.row()} + 1, 0);
    } else {
      writer.put(b, attribute);
    }
  }
  return writer.take(!bytes.empty());
}

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// TundraDraw: 18h and "TUNDRA24", then characters among commands, as wide
// as its SAUCE record says (80 unless): 01h and a row and column (0-based,
// 4 bytes each, the high byte first) moves the cursor; 02h, 04h and 06h
// and a character set the foreground, the background or both (4 bytes
// each, 00RRGGBB) and draw the character. Its colours are 24-bit: the
// cells hold the nearest PC colours (any of the sixteen behind too) and
// `exact` the colours themselves.
AnsiCanvas drawTundraDraw(std::span<const std::uint8_t> bytes, int width, ArtFacts& facts) {
  constexpr std::size_t header = 9;
  facts.iceColours = true;
  CellWriter writer(width);
  if (bytes.size() < header) return writer.take(true);
  std::uint32_t foreground = pcPalette[0x07];
  std::uint32_t background = pcPalette[0x00];
  std::vector<TrueColours> exact;
  // Art uses few colours, each many times: their nearest PC colours are
  // kept, one for each of 4096 slots.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> nearest(4096, {noTrueColour, 0});
  const auto nearestOf = [&](std::uint32_t rgb) {
    auto& slot = nearest[(rgb ^ rgb >> 12) & 0xFFF];
    if (slot.first != rgb) slot = {rgb, static_cast<std::uint8_t>(nearestPcColour(rgb, 16))};
    return slot.second;
  };
  const auto put = [&](std::uint8_t character) {
    const std::size_t at = static_cast<std::size_t>(writer.row()) * static_cast<std::size_t>(writer.width()) +
                           static_cast<std::size_t>(writer.column());
    if (exact.size() <= at) exact.resize((at / static_cast<std::size_t>(writer.width()) + 1) * static_cast<std::size_t>(writer.width()));
    exact[at] = {foreground, background};
    writer.put(character, static_cast<std::uint8_t>(nearestOf(background) << 4 | nearestOf(foreground)));
  };
  for (std::size_t i = header; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (b == 0x01 && i + 8 < bytes.size()) {
      writer.moveTo(bigEndian(bytes, i + 1), bigEndian(bytes, i + 5));
      i += 8;
      continue;
    }
    const std::size_t colours = b == 0x02 || b == 0x04 ? 1 : b == 0x06 ? 2 : 0;
    if (colours > 0 && i + 1 + 4 * colours < bytes.size()) {
      const std::uint8_t character = bytes[i + 1];
      if (b == 0x02 || b == 0x06) foreground = bigEndian(bytes, i + 2) & 0xFFFFFF;
      if (b == 0x04 || b == 0x06) background = bigEndian(bytes, i + 2 + 4 * (colours - 1)) & 0xFFFFFF;
      facts.trueColours += colours;
      put(character);
      i += 1 + 4 * colours;
      continue;
    }
    put(b);
  }
  AnsiCanvas canvas = writer.take(true);
  exact.resize(canvas.cells.size(), TrueColours{pcPalette[0x07], pcPalette[0x00]});
  canvas.exact = std::move(exact);
  return canvas;
}

AnsiCanvas drawBinaryText(std::span<const std::uint8_t> bytes, int width, ArtFacts&) {
  CellWriter writer(width);
  putPairs(writer, bytes.first(std::min(bytes.size(), 2 * ansi::maxCells)));
  return writer.take(!bytes.empty());
}

AnsiCanvas drawAnsiText(std::span<const std::uint8_t> bytes, int width, ArtFacts&) { return drawAnsi(bytes, width); }

AnsiCanvas drawPcBoardText(std::span<const std::uint8_t> bytes, int width, ArtFacts&) { return drawPcBoard(bytes, width); }

AnsiCanvas drawAvatarText(std::span<const std::uint8_t> bytes, int width, ArtFacts&) { return drawAvatar(bytes, width); }

AnsiCanvas drawXBinArt(std::span<const std::uint8_t> bytes, int, ArtFacts& facts) { return drawXBin(bytes, facts); }

AnsiCanvas drawIceDrawArt(std::span<const std::uint8_t> bytes, int, ArtFacts& facts) { return drawIceDraw(bytes, facts); }

AnsiCanvas drawArtWorxArt(std::span<const std::uint8_t> bytes, int, ArtFacts& facts) { return drawArtWorx(bytes, facts); }

// A SAUCE record's data and file types that name a format; anyFileType
// where the data type alone does.
constexpr int anyFileType = -1;

// One art format: everything selfdoc knows of it, in one row.
struct FormatRow {
  ArtFormat format;
  std::string_view name;       // as info gives it
  std::string_view extension;  // lower case, with its dot
  std::uint8_t dataType;       // SAUCE's
  int fileType;
  int defaultWidth;            // where neither the file nor the options say (0: the file always does)
  AnsiCanvas (*draw)(std::span<const std::uint8_t>, int width, ArtFacts&);
};

constexpr FormatRow formats[] = {
    {ArtFormat::ansi, "ANSI", ".ans", sauce::dataTypeCharacter, sauce::fileTypeAnsi, ansi::columns, drawAnsiText},
    {ArtFormat::xbin, "XBin", ".xb", dataTypeXBin, anyFileType, 0, drawXBinArt},
    {ArtFormat::binaryText, "BinaryText", ".bin", dataTypeBinaryText, anyFileType, 160, drawBinaryText},
    {ArtFormat::pcBoard, "PCBoard", ".pcb", sauce::dataTypeCharacter, fileTypePcBoard, ansi::columns, drawPcBoardText},
    {ArtFormat::avatar, "Avatar", ".avt", sauce::dataTypeCharacter, fileTypeAvatar, ansi::columns, drawAvatarText},
    {ArtFormat::iceDraw, "iCE Draw", ".idf", 0, anyFileType, 0, drawIceDrawArt},
    {ArtFormat::artWorx, "ArtWorx", ".adf", 0, anyFileType, 0, drawArtWorxArt},
    {ArtFormat::tundraDraw, "TundraDraw", ".tnd", sauce::dataTypeCharacter, fileTypeTundraDraw, ansi::columns,
     drawTundraDraw},
};

const FormatRow& rowOf(ArtFormat format) {
  for (const FormatRow& row : formats) {
    if (row.format == format) return row;
  }
  return formats[0];
}

bool endsWith(std::string_view path, std::string_view extension) {
  if (path.size() < extension.size()) return false;
  const std::string_view tail = path.substr(path.size() - extension.size());
  return std::equal(tail.begin(), tail.end(), extension.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::string_view artFormatName(ArtFormat format) { return rowOf(format).name; }

std::optional<ArtFormat> artFormatOf(std::string_view path, const std::optional<SauceRecord>& record) {
  for (const FormatRow& row : formats) {
    if (endsWith(path, row.extension)) return row.format;
  }
  if (!record) return std::nullopt;
  // ANSiMation is drawn as ANSI.
  if (record->isAnsi()) return ArtFormat::ansi;
  for (const FormatRow& row : formats) {
    // Formats that SAUCE has no type for are known by their name alone.
    if (row.dataType == 0) continue;
    if (record->dataType == row.dataType && (row.fileType == anyFileType || record->fileType == row.fileType)) {
      return row.format;
    }
  }
  return std::nullopt;
}

AnsiCanvas drawArt(ArtFormat format, std::span<const std::uint8_t> content, int width, ArtFacts* facts) {
  ArtFacts own;
  ArtFacts& f = facts != nullptr ? *facts : own;
  f = ArtFacts{};
  const FormatRow& row = rowOf(format);
  return row.draw(content, width > 0 ? width : row.defaultWidth, f);
}

}  // namespace selfdoc
