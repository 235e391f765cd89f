// Drawing ANSI art on its canvas, and writing the canvas as document text.
#include "art/ansi_art.hpp"
#include "image/pc_palette.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace selfdoc {

namespace {

using format::cr;
using format::lf;
using format::tab;
constexpr std::size_t maxParameters = 16;
// Parameters saturate here, far beyond any canvas, so that every huge move
// ends at the canvas's edge, whatever kind of move it is.
constexpr int parameterCeiling = 1 << 24;

// The driver's colour state; the attribute follows from it.
struct Graphics {
  int foreground = 7;  // 0 to 7, in ANSI order
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  // A 24-bit colour that a PabloDraw sequence set, as 0xRRGGBB, in place of
  // the colour number; shown as the nearest of the PC's colours.
  std::optional<std::uint32_t> trueForeground;
  std::optional<std::uint32_t> trueBackground;
};

std::uint8_t attributeOf(const Graphics& g) {
  if ((g.trueForeground || g.trueBackground) && !g.reverse) {
    // The nearest PC colours: any of the sixteen in front, the eight dark
    // ones behind (bit 7 stays the blink).
    const auto shownForeground = [&](bool intense) {
      return g.trueForeground ? nearestPcColour(*g.trueForeground, 16)
                              : pcOfAnsi[static_cast<std::size_t>(g.foreground)] | (intense ? 0x08 : 0);
    };
    const int front = shownForeground(g.bold);
    const int back =
        g.trueBackground ? nearestPcColour(*g.trueBackground, 8) : pcOfAnsi[static_cast<std::size_t>(g.background)];
    return static_cast<std::uint8_t>((g.blink ? 0x80 : 0) | back << 4 | front);
  }
  const int front = pcOfAnsi[static_cast<std::size_t>(g.reverse ? g.background : g.foreground)];
  const int back = pcOfAnsi[static_cast<std::size_t>(g.reverse ? g.foreground : g.background)];
  return static_cast<std::uint8_t>((g.blink ? 0x80 : 0) | back << 4 | (g.bold ? 0x08 : 0) | front);
}

struct Sequence {
  std::array<int, maxParameters> parameters{};
  std::size_t count = 0;  // parameters given; an empty one counts as 0
  bool privateMarker = false;
  bool intermediate = false;
  std::uint8_t final = 0;
  // The n-th parameter, or fallback when it is absent or 0.
  int at(std::size_t n, int fallback) const {
    return n < count && parameters[n] != 0 ? parameters[n] : fallback;
  }
};

class Painter {
 public:
  explicit Painter(int width) : width_(std::clamp(width, 1, ansi::maxColumns)) { canvas_.width = width_; }

  void draw(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const std::uint8_t b = bytes[i];
      if (b == ansi::endOfFile) break;
      if (b == ansi::escape) {
        i = readSequence(bytes, i + 1);
        continue;
      }
      ++i;
      if (b == cr) {
        column_ = 0;
      } else if (b == lf) {
        column_ = 0;
        moveToRow(std::int64_t{row_} + 1);
      } else if (b == tab) {
        do put(' ');
        while (column_ % ansi::tabStop != 0);
      } else {
        put(b);
      }
    }
  }

  // The rows down to the lowest one drawn on: the cursor's moves alone add
  // none, so the line end after the last row makes no empty row of its own.
  // A screen cleared at the end, or art that draws nothing, is one blank
  // row: the empty screen has a top line. (An empty file draws nothing.)
  AnsiCanvas take(bool anyBytes) {
    if (anyBytes) ensureRows(1);
    return std::move(canvas_);
  }

 private:
  // Consumes the sequence after an ESC; returns the index after it.
  std::size_t readSequence(std::span<const std::uint8_t> bytes, std::size_t i) {
    if (i >= bytes.size()) return i;
    if (bytes[i] != '[') {
      // Not the driver's: ESC and the byte after it are dropped, unless that
      // byte ends the text.
      return bytes[i] == ansi::endOfFile ? i : i + 1;
    }
    ++i;
    Sequence s;
    bool digits = false;
    while (i < bytes.size()) {
      const std::uint8_t b = bytes[i];
      if (b >= '0' && b <= '9') {
        if (s.count == 0) s.count = 1;
        int& p = s.parameters[std::min(s.count, maxParameters) - 1];
        p = std::min(p * 10 + (b - '0'), parameterCeiling);
        digits = true;
      } else if (b == ';') {
        if (s.count == 0) s.count = 1;
        if (s.count < maxParameters) ++s.count;
        digits = false;
      } else if (b >= 0x3C && b <= 0x3F) {
        s.privateMarker = true;
      } else if (b == ':') {
        s.privateMarker = true;  // sub-parameters: none of the driver's
      } else if (b >= 0x20 && b <= 0x2F) {
        s.intermediate = true;
      } else if (b >= 0x40 && b <= 0x7E) {
        s.final = b;
        ++i;
        break;
      } else {
        // A byte that cannot stand in a sequence: drop what came so far and
        // read that byte as text.
        return i;
      }
      ++i;
    }
    (void)digits;
    if (s.final != 0 && !s.privateMarker && !s.intermediate) act(s);
    return i;
  }

  void act(const Sequence& s) {
    switch (s.final) {
      case 'm': selectGraphics(s); break;
      case 't': selectTrueColour(s); break;
      case 'A': moveToRow(std::int64_t{row_} - s.at(0, 1)); break;
      case 'B': moveToRow(std::int64_t{row_} + s.at(0, 1)); break;
      case 'C': column_ = std::min(column_ + s.at(0, 1), width_ - 1); break;
      case 'D': column_ = std::max(column_ - s.at(0, 1), 0); break;
      case 'H':
      case 'f':
        moveToRow(std::int64_t{s.at(0, 1)} - 1);
        column_ = std::min(s.at(1, 1), width_) - 1;
        break;
      case 's': saved_ = {row_, column_}; break;
      case 'u':
        if (saved_) {
          moveToRow(saved_->first);
          column_ = saved_->second;
        }
        break;
      case 'J': eraseDisplay(s.count > 0 ? s.parameters[0] : 0); break;
      case 'K': eraseLine(s.count > 0 ? s.parameters[0] : 0); break;
      default: break;  // not the driver's: dropped
    }
  }

  // PabloDraw's 24-bit colours: "ESC[0;R;G;Bt" behind, "ESC[1;R;G;Bt" in
  // front.
  void selectTrueColour(const Sequence& s) {
    if (s.count != 4 || s.parameters[0] > 1) return;
    const auto level = [&](std::size_t k) { return static_cast<std::uint32_t>(std::min(s.parameters[k], 255)); };
    const std::uint32_t rgb = level(1) << 16 | level(2) << 8 | level(3);
    (s.parameters[0] == 1 ? graphics_.trueForeground : graphics_.trueBackground) = rgb;
    ++canvas_.trueColours;
    if (canvas_.exact.empty()) canvas_.exact.resize(canvas_.cells.size());
  }

  // The exact colours a cell drawn now takes (under reverse the PC's alone).
  TrueColours exactColours() const {
    if (graphics_.reverse) return {};
    return {graphics_.trueForeground.value_or(noTrueColour), graphics_.trueBackground.value_or(noTrueColour)};
  }

  // Sets cells from..to-1 to `cell` in the colours drawn now.
  void paint(std::size_t from, std::size_t to, const ArtCell& cell) {
    std::fill(canvas_.cells.begin() + static_cast<std::ptrdiff_t>(from), canvas_.cells.begin() + static_cast<std::ptrdiff_t>(to), cell);
    if (canvas_.trueColours > 0) {
      std::fill(canvas_.exact.begin() + static_cast<std::ptrdiff_t>(from), canvas_.exact.begin() + static_cast<std::ptrdiff_t>(to), exactColours());
    }
  }

  void selectGraphics(const Sequence& s) {
    const std::size_t n = std::max<std::size_t>(s.count, 1);
    for (std::size_t k = 0; k < n; ++k) {
      const int p = k < s.count ? s.parameters[k] : 0;
      // Bold and blink brighten the PC's own colour of the text and of the
      // background, and reverse swaps the PC's colours: each sets aside the
      // 24-bit colour that it concerns.
      if (p == 0) graphics_ = Graphics{};
      else if (p == 1) graphics_.bold = true, graphics_.trueForeground.reset();
      else if (p == 5) graphics_.blink = true, graphics_.trueBackground.reset();
      else if (p == 7) graphics_.reverse = true, graphics_.trueForeground.reset(), graphics_.trueBackground.reset();
      else if (p >= 30 && p <= 37) graphics_.foreground = p - 30, graphics_.trueForeground.reset();
      else if (p >= 40 && p <= 47) graphics_.background = p - 40, graphics_.trueBackground.reset();
    }
  }

  void eraseDisplay(int mode) {
    if (mode == 2) {
      // The screen is cleared and the cursor goes home: what was drawn
      // before is gone from the canvas too.
      canvas_.cells.clear();
      canvas_.exact.clear();
      row_ = column_ = 0;
      return;
    }
    ensureRows(row_ + 1);
    const std::size_t here = index(row_, column_);
    const ArtCell blank{' ', attributeOf(graphics_)};
    if (mode == 0) paint(here, canvas_.cells.size(), blank);
    if (mode == 1) paint(0, here + 1, blank);
  }

  void eraseLine(int mode) {
    ensureRows(row_ + 1);
    const int from = mode == 0 ? column_ : 0;
    const int to = mode == 1 ? column_ : width_ - 1;
    paint(index(row_, from), index(row_, to) + 1, ArtCell{' ', attributeOf(graphics_)});
  }

  void put(std::uint8_t character) {
    ensureRows(row_ + 1);
    const std::size_t at = index(row_, column_);
    paint(at, at + 1, ArtCell{character, attributeOf(graphics_)});
    if (++column_ == width_) {
      column_ = 0;
      moveToRow(std::int64_t{row_} + 1);
    }
  }

  // Rows are counted in 64 bits first: a move of a huge count from the
  // canvas's last row must not wrap around.
  void moveToRow(std::int64_t row) { row_ = static_cast<int>(std::clamp<std::int64_t>(row, 0, ansi::rowLimit(width_) - 1)); }

  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(column);
  }

  void ensureRows(int rows) {
    const std::size_t needed = index(rows, 0);
    if (canvas_.cells.size() < needed) {
      canvas_.cells.resize(needed, ArtCell{});
      if (canvas_.trueColours > 0) canvas_.exact.resize(needed);
    }
  }

  int width_;
  AnsiCanvas canvas_;
  Graphics graphics_;
  int row_ = 0;
  int column_ = 0;
  std::optional<std::pair<int, int>> saved_;
};

// How the canvas's cells look: which glyphs are blank (NUL, the space and
// FFh in the PC's font, which the viewer shows, and without a pixel in the
// art's own, which pictures draw) and whether bit 7 is a bright background.
struct Look {
  bool ice = false;
  std::array<bool, 256> blank{};
  Look(const AnsiCanvas& canvas, bool brightBackgrounds) : ice(brightBackgrounds) {
    for (std::size_t c = 0; c < blank.size(); ++c) {
      blank[c] = c == ' ' || c == 0x00 || c == 0xFF;
      for (int y = 0; canvas.font && y < canvas.font->height; ++y) {
        blank[c] = blank[c] && canvas.font->row(static_cast<std::uint8_t>(c), y) == 0;
      }
    }
  }
  bool isBlankGlyph(std::uint8_t c) const { return blank[c]; }
};

int backgroundOf(std::uint8_t attribute, bool ice) { return ice ? attribute >> 4 : (attribute >> 4) & 0x07; }

// A cell painted in `attribute` looks as it does in its own: the same
// attribute, or for a blank glyph the same background.
bool looksAlike(const ArtCell& cell, std::uint8_t attribute, const Look& look) {
  if (cell.attribute == attribute) return true;
  return look.isBlankGlyph(cell.character) && backgroundOf(cell.attribute, look.ice) == backgroundOf(attribute, look.ice);
}

int lastShownColumn(const AnsiCanvas& canvas, int row, std::uint8_t base, const Look& look) {
  int last = canvas.width - 1;
  while (last >= 0 && looksAlike(canvas.at(row, last), base, look) && look.isBlankGlyph(canvas.at(row, last).character)) {
    --last;
  }
  return last;
}

// What the document knows of textAttribute while a line is painted: the
// attribute itself; only that its background is the base's, so that a
// blank shows right; or nothing.
struct Known {
  enum Kind { exact, baseBackground, nothing } kind = exact;
  std::uint8_t attribute = ansi::defaultAttribute;
};

bool showsRight(const ArtCell& cell, const Known& known, std::uint8_t base, const Look& look) {
  switch (known.kind) {
    case Known::exact: return looksAlike(cell, known.attribute, look);
    case Known::baseBackground:
      return look.isBlankGlyph(cell.character) && backgroundOf(cell.attribute, look.ice) == backgroundOf(base, look.ice);
    case Known::nothing: return false;
  }
  return false;
}

// The last cell the viewer paints of a row that it is not shifted: the 80th,
// when the canvas has one (else the viewer reads every row to its end).
const ArtCell* lastPaintedCell(const AnsiCanvas& canvas, int row) {
  return canvas.width >= ansi::columns ? &canvas.at(row, ansi::columns - 1) : nullptr;
}

// What a full row leaves in textAttribute: its 80th cell has to be painted
// in an attribute that looks right for it, and nothing after the 80th cell
// is read, so the row cannot return to the base when that cell differs.
Known::Kind leftByFullRow(const ArtCell& last, std::uint8_t base, const Look& look) {
  if (looksAlike(last, base, look)) return Known::exact;
  if (backgroundOf(last.attribute, look.ice) == backgroundOf(base, look.ice)) return Known::baseBackground;
  return Known::nothing;
}

// The base attribute: one that as few full rows as possible leave with
// another background, then with another attribute at all; 07h when it does
// as well as any, else the commonest such attribute.
std::uint8_t chooseBase(const AnsiCanvas& canvas, const Look& look) {
  std::array<int, 256> uses{};
  for (const ArtCell& c : canvas.cells) ++uses[c.attribute];
  // What a row leaves depends on its 80th cell alone: its attribute and
  // whether it is blank. So the rows are counted by those, once.
  struct LastCell {
    ArtCell cell;
    long rows = 0;
  };
  std::array<std::array<long, 2>, 256> counts{};
  std::array<std::array<std::uint8_t, 2>, 256> characters{};  // one of each kind counted
  for (int r = 0; r < canvas.rows(); ++r) {
    const ArtCell* last = lastPaintedCell(canvas, r);
    if (last == nullptr) continue;
    const std::size_t blank = look.isBlankGlyph(last->character) ? 1 : 0;
    ++counts[last->attribute][blank];
    characters[last->attribute][blank] = last->character;
  }
  std::vector<LastCell> lastCells;
  for (std::size_t attribute = 0; attribute < counts.size(); ++attribute) {
    for (const std::size_t blank : {0U, 1U}) {
      if (counts[attribute][blank] == 0) continue;
      lastCells.push_back({ArtCell{characters[attribute][blank], static_cast<std::uint8_t>(attribute)}, counts[attribute][blank]});
    }
  }
  std::array<long, 256> cost{};
  for (std::size_t a = 0; a < cost.size(); ++a) {
    for (const LastCell& last : lastCells) {
      const Known::Kind left = leftByFullRow(last.cell, static_cast<std::uint8_t>(a), look);
      cost[a] += last.rows * (left == Known::nothing ? 1L << 20 : left == Known::baseBackground ? 1 : 0);
    }
  }
  const long least = *std::min_element(cost.begin(), cost.end());
  if (cost[ansi::defaultAttribute] == least) return ansi::defaultAttribute;
  std::size_t best = 0;
  bool found = false;
  for (std::size_t a = 0; a < cost.size(); ++a) {
    if (cost[a] == least && (!found || uses[a] > uses[best])) best = a, found = true;
  }
  return static_cast<std::uint8_t>(best);
}

// The painter ends a line at CR and LF, so their glyphs (which art stored as
// cells can hold) are shown by the nearest others: ♫ for ♪, ◘ for ◙.
std::uint8_t storedCharacter(std::uint8_t c) {
  if (c == cr) return 0x0E;
  if (c == lf) return 0x08;
  return c;
}

void appendColour(std::vector<std::uint8_t>& out, std::uint8_t attribute) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out.push_back(format::tilde);
  out.push_back(static_cast<std::uint8_t>(hex[attribute >> 4]));
  out.push_back(static_cast<std::uint8_t>(hex[attribute & 0x0F]));
}

}  // namespace

AnsiCanvas drawAnsi(std::span<const std::uint8_t> bytes, int width) {
  Painter painter(width);
  painter.draw(bytes);
  return painter.take(!bytes.empty());
}

bool looksLikeAnsi(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == ansi::escape && bytes[i + 1] == '[') return true;
  }
  return false;
}

bool hasAnsiExtension(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string_view tail = path.substr(path.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'a' && (tail[2] | 0x20) == 'n' && (tail[3] | 0x20) == 's';
}

ArtDocument documentOfCanvas(const AnsiCanvas& canvas, bool ice) {
  ArtDocument document;
  const Look look(canvas, ice);
  const std::uint8_t base = chooseBase(canvas, look);
  document.textAttribute = base;
  // A line can be painted after any other (a page starts anywhere, a
  // scroll brings in a line after the one at the other end): so every line
  // starts knowing only what the worst row leaves behind. A row that is not
  // full ends in the base, so only full rows leave anything else.
  Known::Kind atLineStart = Known::exact;
  for (int r = 0; r < canvas.rows(); ++r) {
    const ArtCell* last = lastPaintedCell(canvas, r);
    const Known::Kind left = last != nullptr ? leftByFullRow(*last, base, look) : Known::exact;
    if (left == Known::nothing) document.rowsLeavingColour.push_back(r);
    atLineStart = std::max(atLineStart, left);
  }
  // The window's clears and scrolls blank rows in whatever textAttribute the
  // last line painted left, and that line can be any. When some row leaves
  // another background, no blank of a row can be left to the clear: every
  // row then writes all its cells, and starts by stating its colour.
  // Art wider than the screen is seen shifted sideways too, and then a row
  // can stop anywhere: so it is written the same way.
  const bool writeEveryCell = !document.rowsLeavingColour.empty() || canvas.width > ansi::columns;
  if (canvas.width > ansi::columns) atLineStart = Known::nothing;
  std::vector<std::uint8_t>& out = document.stored;
  for (int r = 0; r < canvas.rows(); ++r) {
    Known known{atLineStart, base};
    const int last = writeEveryCell ? canvas.width - 1 : lastShownColumn(canvas, r, base, look);
    for (int c = 0; c <= last; ++c) {
      const ArtCell& cell = canvas.at(r, c);
      if (!showsRight(cell, known, base, look)) {
        const std::uint8_t wanted = looksAlike(cell, base, look) ? base : cell.attribute;
        if (out.empty() && wanted != base) {
          // A colour code at the very start of the text is applied before
          // the window is cleared; the base in front keeps the clear in it.
          appendColour(out, base);
        }
        appendColour(out, wanted);
        known = Known{Known::exact, wanted};
      }
      out.push_back(storedCharacter(cell.character));
      if (cell.character == format::tilde) out.push_back(format::tilde);  // "~~" shows one
    }
    const bool endsInBase = known.kind == Known::exact && known.attribute == base;
    // The viewer reads the end of a row that ends before its 80th cell, and
    // of any row when the view is shifted past it by cells: the columns past
    // the art are then the base's blank, however the row was reached.
    if (!endsInBase) appendColour(out, base);
    out.push_back(cr);
    out.push_back(lf);
  }
  return document;
}

}  // namespace selfdoc
