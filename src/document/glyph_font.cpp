// Writing the glyph font: the tables of a TrueType file (head, hhea, maxp,
// OS/2, hmtx, cmap, loca, glyf, name, post), with each glyph's set pixels
// as rectangles: runs of a row, joined with the same run in the rows below.
#include "document/glyph_font.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "console/pc_glyphs.hpp"
#include "text/cp437.hpp"

namespace selfdoc {

namespace {

// Font units: a whole number to a glyph pixel, so that the em is the
// glyph's height and every step along an outline fits a byte; the baseline
// is three quarters down the cell (12 of 16 pixels).
struct Metrics {
  int pixel;        // units a glyph pixel
  int unitsPerEm;   // the glyph's height
  int advance;      // the cell's width
  int ascent;
  int descent;
  explicit Metrics(const GlyphShapes& shapes) {
    const int h = shapes.height();
    pixel = std::max(128 / std::max(h, vgaCellWidth), (16 + h - 1) / h);
    unitsPerEm = pixel * h;
    advance = shapes.width() * pixel;
    ascent = h * 3 / 4 * pixel;
    descent = unitsPerEm - ascent;
  }
};

class Bytes {
 public:
  void u8(int v) { data.push_back(static_cast<std::uint8_t>(v)); }
  void u16(int v) {
    u8(v >> 8);
    u8(v);
  }
  void u32(std::uint32_t v) {
    u16(static_cast<int>(v >> 16));
    u16(static_cast<int>(v & 0xFFFF));
  }
  void tag(std::string_view t) {
    for (char c : t) u8(c);
  }
  void zeros(int n) { data.insert(data.end(), static_cast<std::size_t>(n), 0); }
  void pad4() {
    while (data.size() % 4 != 0) u8(0);
  }
  std::size_t size() const { return data.size(); }
  void put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
  std::vector<std::uint8_t> data;
};

struct Rect {
  int x0, y0, x1, y1;  // glyph pixels: columns x0 to x1 - 1, rows y0 to y1 - 1 from the top
};

// The glyph's set pixels as rectangles that do not overlap.
std::vector<Rect> rectanglesOf(const GlyphShapes& shapes, std::uint8_t character) {
  const int width = shapes.width();
  const int height = shapes.height();
  std::vector<Rect> done;
  std::vector<Rect> open;  // runs of the row above, still growing downwards
  for (int y = 0; y <= height; ++y) {
    std::vector<Rect> runs;
    if (y < height) {
      const unsigned bits = shapes.row(character, y);
      const auto set = [&](int x) { return (bits & (0x100u >> x)) != 0; };
      for (int x = 0; x < width;) {
        if (!set(x)) {
          ++x;
          continue;
        }
        int end = x;
        while (end < width && set(end)) ++end;
        runs.push_back({x, y, end, y + 1});
        x = end;
      }
    }
    std::vector<Rect> next;
    for (Rect run : runs) {
      const auto same = std::find_if(open.begin(), open.end(), [&](const Rect& r) { return r.x0 == run.x0 && r.x1 == run.x1; });
      if (same != open.end()) {
        run.y0 = same->y0;
        open.erase(same);
      }
      next.push_back(run);
    }
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(next);
  }
  return done;
}

struct Outline {
  std::vector<std::uint8_t> glyf;  // the glyph's record, empty for a blank
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  int points = 0;
  int contours = 0;
};

// One contour a rectangle, clockwise as TrueType fills, all points on the curve.
Outline outlineOf(const GlyphShapes& shapes, std::uint8_t character, const Metrics& m) {
  const int pixel = m.pixel;
  const int ascent = m.ascent;
  Outline o;
  const std::vector<Rect> rects = rectanglesOf(shapes, character);
  if (rects.empty()) return o;
  o.xMin = o.yMin = 1 << 20;
  o.xMax = o.yMax = -(1 << 20);
  std::vector<std::pair<int, int>> points;
  for (const Rect& r : rects) {
    const int left = r.x0 * pixel, right = r.x1 * pixel;
    const int top = ascent - r.y0 * pixel, bottom = ascent - r.y1 * pixel;
    points.insert(points.end(), {{left, bottom}, {left, top}, {right, top}, {right, bottom}});
    o.xMin = std::min(o.xMin, left);
    o.xMax = std::max(o.xMax, right);
    o.yMin = std::min(o.yMin, bottom);
    o.yMax = std::max(o.yMax, top);
  }
  o.contours = static_cast<int>(rects.size());
  o.points = static_cast<int>(points.size());
  Bytes b;
  b.u16(o.contours);
  b.u16(o.xMin);
  b.u16(o.yMin);
  b.u16(o.xMax);
  b.u16(o.yMax);
  for (int c = 0; c < o.contours; ++c) b.u16(4 * c + 3);
  b.u16(0);  // no instructions
  // Each point on the curve; a step of 0 is a flag alone, any other a byte
  // and its sign in the flag.
  constexpr int onCurve = 0x01, xByte = 0x02, yByte = 0x04, xSameOrPositive = 0x10, ySameOrPositive = 0x20;
  std::vector<int> dx, dy;
  int lastX = 0, lastY = 0;
  for (const auto& [x, y] : points) {
    dx.push_back(x - lastX);
    dy.push_back(y - lastY);
    lastX = x;
    lastY = y;
  }
  for (std::size_t p = 0; p < points.size(); ++p) {
    int flag = onCurve;
    flag |= dx[p] == 0 ? xSameOrPositive : xByte | (dx[p] > 0 ? xSameOrPositive : 0);
    flag |= dy[p] == 0 ? ySameOrPositive : yByte | (dy[p] > 0 ? ySameOrPositive : 0);
    b.u8(flag);
  }
  for (const int d : dx) {
    if (d != 0) b.u8(std::abs(d));
  }
  for (const int d : dy) {
    if (d != 0) b.u8(std::abs(d));
  }
  o.glyf = std::move(b.data);
  return o;
}

// The name table's strings, in UTF-16 for the Windows platform.
Bytes nameTable() {
  const std::vector<std::pair<int, std::string>> names = {
      {1, "selfdoc PC"}, {2, "Regular"}, {3, "selfdoc PC glyphs"}, {4, "selfdoc PC"}, {6, "selfdocPC"}};
  Bytes b;
  b.u16(0);
  b.u16(static_cast<int>(names.size()));
  b.u16(6 + 12 * static_cast<int>(names.size()));
  int offset = 0;
  for (const auto& [id, text] : names) {
    b.u16(3);
    b.u16(1);
    b.u16(0x0409);
    b.u16(id);
    b.u16(2 * static_cast<int>(text.size()));
    b.u16(offset);
    offset += 2 * static_cast<int>(text.size());
  }
  for (const auto& [id, text] : names) {
    for (char c : text) b.u16(c);
  }
  return b;
}

// A format 4 subtable, one segment a character, and the closing segment.
Bytes cmapTable(const std::map<char32_t, int>& glyphOfCharacter) {
  const int segments = static_cast<int>(glyphOfCharacter.size()) + 1;
  int power = 1, log = 0;
  while (power * 2 <= segments) power *= 2, ++log;
  Bytes b;
  b.u16(0);
  b.u16(1);
  b.u16(3);
  b.u16(1);
  b.u32(12);
  b.u16(4);
  b.u16(16 + 8 * segments);
  b.u16(0);
  b.u16(2 * segments);
  b.u16(2 * power);
  b.u16(log);
  b.u16(2 * segments - 2 * power);
  for (const auto& [c, g] : glyphOfCharacter) b.u16(static_cast<int>(c));
  b.u16(0xFFFF);
  b.u16(0);  // reserved
  for (const auto& [c, g] : glyphOfCharacter) b.u16(static_cast<int>(c));
  b.u16(0xFFFF);
  for (const auto& [c, g] : glyphOfCharacter) b.u16((g - static_cast<int>(c)) & 0xFFFF);
  b.u16(1);
  for (int s = 0; s < segments; ++s) b.u16(0);
  return b;
}

std::uint32_t checksum(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      word = word << 8 | (i + k < length ? data[from + i + k] : 0);
    }
    sum += word;
  }
  return sum;
}

// The outlines of the blank and the used bytes, and their bounds.
struct FontOutlines {
  std::vector<Outline> outlines;  // glyph 0 the empty .notdef, glyph 1 the blank, then the used bytes
  std::map<char32_t, int> glyphOfCharacter;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0, maxPoints = 0, maxContours = 0;
  int glyphs() const { return static_cast<int>(outlines.size()); }
};

FontOutlines collectOutlines(const std::array<bool, 256>& used, const GlyphShapes& shapes, const Metrics& m) {
  FontOutlines f;
  // The blank is the space's glyph: blank in the PC's font, not always in art's own.
  f.outlines = {Outline{}, shapes.font != nullptr ? outlineOf(shapes, ' ', m) : Outline{}};
  f.glyphOfCharacter = {{U' ', 1}};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t character = shapes.characterOf(byte);
    if (!used[static_cast<std::size_t>(b)] || f.glyphOfCharacter.contains(character)) continue;
    f.glyphOfCharacter[character] = f.glyphs();
    f.outlines.push_back(outlineOf(shapes, byte, m));
  }
  for (const Outline& o : f.outlines) {
    if (o.glyf.empty()) continue;
    f.xMin = std::min(f.xMin, o.xMin);
    f.yMin = std::min(f.yMin, o.yMin);
    f.xMax = std::max(f.xMax, o.xMax);
    f.yMax = std::max(f.yMax, o.yMax);
    f.maxPoints = std::max(f.maxPoints, o.points);
    f.maxContours = std::max(f.maxContours, o.contours);
  }
  return f;
}

Bytes headTable(const FontOutlines& f, const Metrics& m) {
  Bytes head;
  head.u32(0x00010000);
  head.u32(0x00010000);  // font revision
  head.u32(0);           // the whole file's checksum adjustment, set when the font is put together
  head.u32(0x5F0F3CF5);
  head.u16(0x000B);  // baseline and left side bearing at 0, integer scaling
  head.u16(m.unitsPerEm);
  head.zeros(16);  // created, modified
  head.u16(f.xMin);
  head.u16(f.yMin);
  head.u16(f.xMax);
  head.u16(f.yMax);
  head.u16(0);  // regular
  head.u16(8);  // smallest readable size
  head.u16(2);
  head.u16(1);  // long loca offsets
  head.u16(0);
  return head;
}

Bytes hheaTable(const FontOutlines& f, const Metrics& m) {
  Bytes hhea;
  hhea.u32(0x00010000);
  hhea.u16(m.ascent);
  hhea.u16(-m.descent);
  hhea.u16(0);
  hhea.u16(m.advance);
  hhea.u16(0);                   // smallest left side bearing
  hhea.u16(m.advance - f.xMax);  // smallest right side bearing
  hhea.u16(f.xMax);
  hhea.u16(1);  // upright caret
  hhea.u16(0);
  hhea.u16(0);
  hhea.zeros(8);
  hhea.u16(0);
  hhea.u16(f.glyphs());
  return hhea;
}

Bytes maxpTable(const FontOutlines& f) {
  Bytes maxp;
  maxp.u32(0x00010000);
  maxp.u16(f.glyphs());
  maxp.u16(f.maxPoints);
  maxp.u16(f.maxContours);
  maxp.u16(0);
  maxp.u16(0);
  maxp.u16(2);  // zones
  maxp.zeros(18);
  return maxp;
}

Bytes os2Table(const FontOutlines& f, const Metrics& m) {
  const int pixel = m.pixel;
  Bytes os2;
  os2.u16(4);
  os2.u16(m.advance);  // average width
  os2.u16(400);        // regular weight
  os2.u16(5);          // normal width
  os2.u16(0);          // embedding allowed
  for (const int offset : {pixel, 6 * pixel}) {  // subscript (down), then superscript (up): size and offset
    os2.u16(m.unitsPerEm / 2);
    os2.u16(m.unitsPerEm / 2);
    os2.u16(0);
    os2.u16(offset);
  }
  os2.u16(pixel);      // strikeout size
  os2.u16(7 * pixel);  // strikeout position
  os2.u16(0);          // family class
  os2.zeros(10);       // PANOSE
  os2.zeros(16);       // Unicode ranges
  os2.tag("SDOC");
  os2.u16(0x00C0);  // regular, with the typographic metrics used for lines
  os2.u16(static_cast<int>(f.glyphOfCharacter.begin()->first));
  os2.u16(static_cast<int>(std::min<char32_t>(f.glyphOfCharacter.rbegin()->first, 0xFFFF)));
  os2.u16(m.ascent);
  os2.u16(-m.descent);
  os2.u16(0);
  os2.u16(m.ascent);
  os2.u16(m.descent);
  os2.u32(0x00000001);  // code pages: Latin 1
  os2.u32(0x80000000);  // and IBM PC code page 437
  os2.u16(8 * pixel);   // x height
  os2.u16(10 * pixel);  // capital height
  os2.u16(0);
  os2.u16(' ');
  os2.u16(1);
  return os2;
}

Bytes postTable(const Metrics& m) {
  Bytes post;
  post.u32(0x00030000);
  post.u32(0);
  post.u16(-2 * m.pixel);  // underline position
  post.u16(m.pixel);       // and thickness
  post.u32(1);             // fixed pitch
  post.zeros(16);
  return post;
}

// The table directory and the tables, in the order of their tags, with
// the whole file's checksum in head.
std::vector<std::uint8_t> assembleFont(const std::vector<std::pair<std::string_view, const Bytes*>>& tables) {
  const int count = static_cast<int>(tables.size());
  int power = 1, log = 0;
  while (power * 2 <= count) power *= 2, ++log;
  Bytes font;
  font.u32(0x00010000);
  font.u16(count);
  font.u16(16 * power);
  font.u16(log);
  font.u16(16 * count - 16 * power);
  std::size_t offset = 12 + 16 * static_cast<std::size_t>(count);
  std::size_t headAt = 0;
  for (const auto& [tag, table] : tables) {
    const Bytes& t = *table;
    font.tag(tag);
    font.u32(checksum(t.data, 0, t.size()));
    font.u32(static_cast<std::uint32_t>(offset));
    font.u32(static_cast<std::uint32_t>(t.size()));
    if (tag == "head") headAt = offset;
    offset += (t.size() + 3) / 4 * 4;
  }
  for (const auto& [tag, table] : tables) {
    font.data.insert(font.data.end(), table->data.begin(), table->data.end());
    font.pad4();
  }
  font.put32(headAt + 8, 0xB1B0AFBA - checksum(font.data, 0, font.size()));
  return font.data;
}

}  // namespace

int GlyphShapes::height() const { return font != nullptr ? font->height : glyphHeight; }

int GlyphShapes::width() const { return nineColumns ? vgaCellWidth : glyphWidth; }

unsigned GlyphShapes::row(std::uint8_t character, int y) const {
  const unsigned bits = font != nullptr ? font->row(character, y) : pcGlyphs[character][static_cast<std::size_t>(y)];
  const bool ninth = nineColumns && repeatsEighthColumn(character) && (bits & 0x01) != 0;
  return bits << 1 | (ninth ? 1u : 0u);
}

char32_t GlyphShapes::characterOf(std::uint8_t b) const {
  constexpr char32_t privateUse = 0xE000;
  if (font == nullptr || (b != 0x00 && b != 0xFF)) return cp437Glyph(b);
  for (int y = 0; y < font->height; ++y) {
    if (font->row(b, y) != font->row(' ', y)) return privateUse + b;
  }
  return U' ';
}

std::vector<std::uint8_t> glyphFont(const std::array<bool, 256>& used, const GlyphShapes& shapes) {
  const Metrics m(shapes);
  const FontOutlines f = collectOutlines(used, shapes, m);
  Bytes glyf, loca, hmtx;
  for (const Outline& o : f.outlines) {
    loca.u32(static_cast<std::uint32_t>(glyf.size()));
    glyf.data.insert(glyf.data.end(), o.glyf.begin(), o.glyf.end());
    glyf.pad4();
    hmtx.u16(m.advance);
    hmtx.u16(o.xMin);
  }
  loca.u32(static_cast<std::uint32_t>(glyf.size()));
  const Bytes head = headTable(f, m);
  const Bytes hhea = hheaTable(f, m);
  const Bytes maxp = maxpTable(f);
  const Bytes os2 = os2Table(f, m);
  const Bytes post = postTable(m);
  const Bytes cmap = cmapTable(f.glyphOfCharacter);
  const Bytes name = nameTable();
  return assembleFont({{"OS/2", &os2}, {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
                       {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}, {"name", &name}, {"post", &post}});
}

}  // namespace selfdoc
