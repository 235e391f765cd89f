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

// SAUCE data and file types of these formats.
constexpr std::uint8_t dataTypeBinaryText = 5;
constexpr std::uint8_t dataTypeXBin = 6;
constexpr std::uint8_t fileTypePcBoard = 4;
constexpr std::uint8_t fileTypeAvatar = 5;
constexpr std::uint8_t fileTypeTundraDraw = 8;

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

// TundraDraw: 18h and "TUNDRA24", then characters 80 to a row among
// commands: 01h and a row and column (0-based, 4 bytes each, the high byte
// first) moves the cursor; 02h, 04h and 06h and a character set the
// foreground, the background or both (4 bytes each, 00RRGGBB) and draw the
// character. Its colours are 24-bit: shown as the nearest PC colours, any
// of the sixteen behind too.
AnsiCanvas drawTundraDraw(std::span<const std::uint8_t> bytes, ArtFacts& facts) {
  constexpr std::size_t header = 9;
  facts.iceColours = true;
  CellWriter writer(ansi::columns);
  if (bytes.size() < header) return writer.take(true);
  std::uint8_t foreground = 0x07;
  std::uint8_t background = 0x00;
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
      if (b == 0x02 || b == 0x06) {
        foreground = static_cast<std::uint8_t>(nearestPcColour(bigEndian(bytes, i + 2) & 0xFFFFFF, 16));
      }
      if (b == 0x04 || b == 0x06) {
        background = static_cast<std::uint8_t>(nearestPcColour(bigEndian(bytes, i + 2 + 4 * (colours - 1)) & 0xFFFFFF, 16));
      }
      facts.trueColours += colours;
      writer.put(character, static_cast<std::uint8_t>(background << 4 | foreground));
      i += 1 + 4 * colours;
      continue;
    }
    writer.put(b, static_cast<std::uint8_t>(background << 4 | foreground));
  }
  return writer.take(true);
}

bool endsWith(std::string_view path, std::string_view extension) {
  if (path.size() < extension.size()) return false;
  const std::string_view tail = path.substr(path.size() - extension.size());
  return std::equal(tail.begin(), tail.end(), extension.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::string_view artFormatName(ArtFormat format) {
  switch (format) {
    case ArtFormat::ansi: return "ANSI";
    case ArtFormat::xbin: return "XBin";
    case ArtFormat::binaryText: return "BinaryText";
    case ArtFormat::pcBoard: return "PCBoard";
    case ArtFormat::avatar: return "Avatar";
    case ArtFormat::iceDraw: return "iCE Draw";
    case ArtFormat::artWorx: return "ArtWorx";
    case ArtFormat::tundraDraw: return "TundraDraw";
  }
  return "";
}

std::optional<ArtFormat> artFormatOf(std::string_view path, const std::optional<SauceRecord>& record) {
  struct Extension {
    std::string_view name;
    ArtFormat format;
  };
  static constexpr Extension extensions[] = {
      {".ans", ArtFormat::ansi},     {".xb", ArtFormat::xbin},     {".bin", ArtFormat::binaryText},
      {".pcb", ArtFormat::pcBoard},  {".avt", ArtFormat::avatar},  {".idf", ArtFormat::iceDraw},
      {".adf", ArtFormat::artWorx},  {".tnd", ArtFormat::tundraDraw},
  };
  for (const Extension& e : extensions) {
    if (endsWith(path, e.name)) return e.format;
  }
  if (!record) return std::nullopt;
  if (record->isAnsi()) return ArtFormat::ansi;
  if (record->dataType == dataTypeXBin) return ArtFormat::xbin;
  if (record->dataType == dataTypeBinaryText) return ArtFormat::binaryText;
  if (record->dataType == sauce::dataTypeCharacter && record->fileType == fileTypePcBoard) return ArtFormat::pcBoard;
  if (record->dataType == sauce::dataTypeCharacter && record->fileType == fileTypeAvatar) return ArtFormat::avatar;
  if (record->dataType == sauce::dataTypeCharacter && record->fileType == fileTypeTundraDraw) return ArtFormat::tundraDraw;
  return std::nullopt;
}

AnsiCanvas drawArt(ArtFormat format, std::span<const std::uint8_t> content, int width, ArtFacts* facts) {
  ArtFacts own;
  ArtFacts& f = facts != nullptr ? *facts : own;
  f = ArtFacts{};
  switch (format) {
    case ArtFormat::ansi: return drawAnsi(content, width > 0 ? width : ansi::columns);
    case ArtFormat::xbin: return drawXBin(content, f);
    case ArtFormat::binaryText: {
      CellWriter writer(width > 0 ? width : 160);
      putPairs(writer, content.first(std::min(content.size(), 2 * ansi::maxCells)));
      return writer.take(!content.empty());
    }
    case ArtFormat::pcBoard: return drawPcBoard(content, width > 0 ? width : ansi::columns);
    case ArtFormat::avatar: return drawAvatar(content, width > 0 ? width : ansi::columns);
    case ArtFormat::iceDraw: return drawIceDraw(content, f);
    case ArtFormat::artWorx: return drawArtWorx(content, f);
    case ArtFormat::tundraDraw: return drawTundraDraw(content, f);
  }
  return drawAnsi(content, ansi::columns);
}

}  // namespace selfdoc
