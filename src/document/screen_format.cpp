// Formatting screens as text, ANSI and HTML.
#include "document/screen_format.hpp"

#include <cstdio>

#include "document/glyph_font.hpp"
#include "text/cp437.hpp"
#include "text/outside_text.hpp"

namespace selfdoc {

namespace {

// Turns a grid of character cells into plain UTF-8 text, terminal colour sequences or an HTML
// page. The grid is first copied from the emulated screen by gridOf; formatScreen then walks it
// row by row, or hands the HTML case to writeHtmlPage, which sends the head before the rows.
// Terminal and page output read attribute bytes through the same helpers, one set for mode 7 and
// one for colour, so both agree on what a byte means. Cells are stored row after row, so a grid
// must hold width times height of them.
constexpr std::uint8_t blankAttribute = 0x07;

// The look of an attribute in mode 7.
struct MonoLook {
  bool invisible = false;
  bool reverse = false;
  bool underline = false;
  bool intense = false;
  bool blink = false;
};

// Compares the low three bits of each colour; bits 3 and 7 add intensity and blink whatever the
// case. So 0x00 and 0x08 are both invisible, 0x70 is reverse, and 0x20, which fits no special
// case, looks plain.
MonoLook monoLook(std::uint8_t a) {
  MonoLook look;
  const int foreground = a & 0x07;
  const int background = (a >> 4) & 0x07;
  look.blink = (a & 0x80) != 0;
  look.intense = (a & 0x08) != 0;
  if (foreground == 0 && background == 0) {
    look.invisible = true;
  } else if (foreground == 0 && background == 7) {
    look.reverse = true;
  } else {
    // Foreground 1 underlines over whatever background: 0x09 is intense and underlined, and 0x71
    // is underlined, not reversed.
    look.underline = foreground == 1;
  }
  return look;
}

}  // namespace

std::uint8_t monoColours(std::uint8_t attribute) {
  const MonoLook look = monoLook(attribute);
  const std::uint8_t blink = attribute & 0x80;
  // Invisible and reverse are tested before intensity, which they drop: 0x08 gives 0x00 and 0x78
  // gives 0x70, while 0x89 gives 0x8F.
  if (look.invisible) return blink;
  if (look.reverse) return static_cast<std::uint8_t>(0x70 | blink);
  return static_cast<std::uint8_t>((look.intense ? 0x0F : 0x07) | blink);
}

namespace {

// The index must be 16 or more, since a lower one would make the subscripts negative. From 16 to
// 231 it counts through a 6x6x6 cube, red slowest: 208 leaves 192, whose steps are 5, 2 and 0,
// giving 0xFF8700.
std::uint32_t xtermColour(int index) {
  if (index < 232) {
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    const int i = index - 16;
    return static_cast<std::uint32_t>(levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6]);
  }
  // The 24 greys run from 8 to 238 in steps of 10; index 244 gives 128 in each channel.
  const int grey = 8 + 10 * (index - 232);
  return static_cast<std::uint32_t>(grey << 16 | grey << 8 | grey);
}

std::string glyphOf(std::uint8_t character) {
  std::string out;
  appendUtf8(out, cp437Glyph(character));
  return out;
}

// With ice, bit 7 of an attribute is the background's bright bit, not blink.
int backgroundOf(std::uint8_t a, bool ice) { return ice ? a >> 4 : (a >> 4) & 0x07; }
// 0x9E blinks on background 1 without ice, and stands steady on background 9 with it.
bool blinks(std::uint8_t a, bool ice) { return !ice && (a & 0x80) != 0; }

// The sequence begins with the reset code 0, so it states the whole look and nothing carries over
// from the cell before. In mono it sets no colours and leaves them to the terminal.
std::string sgr(std::uint8_t a, ScreenFormat format, bool mono, bool ice) {
  std::string code = "\x1b[0";
  if (mono) {
    const MonoLook look = monoLook(a);
    if (look.intense) code += ";1";
    if (look.underline) code += ";4";
    if (look.blink) code += ";5";
    if (look.reverse) code += ";7";
    if (look.invisible) code += ";8";
    return code + "m";
  }
  const std::uint32_t fg = pcPalette[a & 0x0F];
  const std::uint32_t bg = pcPalette[static_cast<std::size_t>(backgroundOf(a, ice))];
  char buffer[64];
  if (format == ScreenFormat::ansi256) {
    // The result is from 16 up, because terminals let users redefine the first sixteen colours.
    std::snprintf(buffer, sizeof buffer, ";38;5;%d;48;5;%d", nearestXterm256(fg), nearestXterm256(bg));
  } else {
    std::snprintf(buffer, sizeof buffer, ";38;2;%u;%u;%u;48;2;%u;%u;%u", fg >> 16, (fg >> 8) & 0xFF, fg & 0xFF,
                  bg >> 16, (bg >> 8) & 0xFF, bg & 0xFF);
  }
  code += buffer;
  if (blinks(a, ice)) code += ";5";
  return code + "m";
}

// Works byte by byte on UTF-8, as the bytes of a multi-byte character are all 0x80 or above and
// match no case.
std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string htmlClasses(std::uint8_t a, bool mono, bool ice) {
  char buffer[32];
  if (mono) {
    const MonoLook look = monoLook(a);
    // One base class is chosen, in the order monoColours tests; underline and blink are added to
    // it. 0x89 gives "mi mu k".
    std::string classes = look.invisible ? "mh" : look.reverse ? "mr" : look.intense ? "mi" : "mn";
    if (look.underline) classes += " mu";
    if (look.blink) classes += " k";
    return classes;
  }
  // 0x9E gives "fE b1 k" without ice and "fE b9" with it.
  std::snprintf(buffer, sizeof buffer, "f%X b%X%s", a & 0x0F, backgroundOf(a, ice), blinks(a, ice) ? " k" : "");
  return buffer;
}

std::string hexColour(std::uint32_t rgb) {
  // Room for the hash, six digits and the closing null, so the colour must fit in 24 bits.
  // spanOpening tests for noTrueColour before it calls this.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%06X", rgb);
  return buffer;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes make a 24-bit number, cut into four 6-bit digits. Missing bytes count as zero
    // and their digits become padding: the single byte 0x4D gives "TQ==".
    const std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16 |
                            (i + 1 < bytes.size() ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0) |
                            (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += digits[n >> 18];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// The page draws the PC's own glyphs (or the art's), from a font of them
// embedded in it (only the glyphs the screen shows): a cell is 8 (or 9) by
// 16 CSS pixels (the font's height), each glyph pixel a square of the
// outline. Rows are blocks one cell high, and each run of one look is a
// block inside its row that carries its own background. At a zoom that
// makes 8 CSS pixels a whole number of device pixels (1, 1.25, 1.5, 2)
// every cell's edges fall on device pixels: no seam between cells or rows,
// and a solid block is one flat colour; at zoom 1 the page is the PNG
// picture, pixel for pixel.
void writeHead(const ScreenGrid& grid, bool ice, const std::string& title, const HtmlArt& art,
               const GlyphShapes& shapes, const std::function<void(std::string_view)>& out) {
  std::array<bool, 256> used{};
  for (const Cell& cell : grid.cells) used[cell.character] = true;
  const std::string height = std::to_string(shapes.height()) + "px";
  std::string head =
      // The title is a file's name: its control bytes and broken UTF-8 shown as escapes, never written.
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + htmlEscaped(quoteOutsideText(title)) +
      "</title>\n<style>\n"
      "@font-face { font-family: \"selfdoc PC\"; font-display: block; src: url(data:font/ttf;base64," +
      base64(glyphFont(used, shapes)) +
      ") format(\"truetype\"); }\n"
      "body { background: #000000; margin: 0; padding: 16px; }\n"
      ".screen { display: inline-block; font-family: \"selfdoc PC\", monospace; font-size: " + height + ";"
      " line-height: " + height + "; font-kerning: none; font-variant-ligatures: none; }\n"
      ".r { display: flex; height: " + height + "; overflow: hidden; }\n"
      ".r span { display: block; flex: none; height: " + height + "; white-space: pre; }\n";
  if (art.legacyAspect) {
    // Stretched as the art's screen showed it; the box keeps the stretched height.
    const auto stretched = static_cast<long>(static_cast<double>(grid.height * shapes.height()) * 1.35);
    // A CSS transform does not change the space an element takes in the layout, so the outer box
    // needs its height set: 25 rows of 16 pixels are 400, stretched to 540.
    head += ".stretch { height: " + std::to_string(stretched) + "px; }\n"
            ".stretch .screen { transform: scale(1, 1.35); transform-origin: 0 0; }\n";
  }
  for (int i = 0; i < 16; ++i) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, ".f%X { color: %s; }\n", i, hexColour(pcPalette[static_cast<std::size_t>(i)]).c_str());
    head += buffer;
  }
  // Without ice a background has three bits, so htmlClasses names no class above b7.
  for (int i = 0; i < (ice ? 16 : 8); ++i) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, ".b%X { background: %s; }\n", i,
                  hexColour(pcPalette[static_cast<std::size_t>(i)]).c_str());
    head += buffer;
  }
  // These are written for colour pages too, since this function is not told the mode; htmlClasses
  // decides which set the cells use.
  head +=
      ".mn { color: #AAAAAA; background: #000000; }\n"
      ".mi { color: #FFFFFF; background: #000000; }\n"
      ".mr { color: #000000; background: #AAAAAA; }\n"
      ".mh { color: #000000; background: #000000; }\n"
      ".mu { text-decoration: underline; }\n"
      "/* Blinking cells show their foreground half of the time, as on the PC. */\n"
      ".k { animation: blink 0.53s step-end infinite; }\n"
      "@keyframes blink { 50% { color: transparent; } }\n"
      "/* Where the reader asks for less motion, they stay in their visible phase, as pictures show them. */\n"
      "@media (prefers-reduced-motion: reduce) { .k { animation: none; } }\n"
      "</style>\n</head>\n<body>\n";
  head += art.legacyAspect ? "<div class=\"stretch\"><div class=\"screen\">\n" : "<div class=\"screen\">\n";
  out(head);
}

// What a cell looks like: its attribute and the exact colours that stand
// in for its attribute's.
struct CellLook {
  std::uint8_t attribute;
  TrueColours exact;
  // Exact colours count as well, so two neighbours with equal attributes but different exact
  // colours get separate spans.
  bool operator==(const CellLook&) const = default;
};

std::string spanOpening(const CellLook& look, bool mono, bool ice) {
  std::string opening = "<span class=\"" + htmlClasses(look.attribute, mono, ice) + "\"";
  // An inline style outranks the class, and each half is replaced by itself: a cell with only an
  // exact foreground keeps its class's background.
  if (look.exact.foreground != noTrueColour || look.exact.background != noTrueColour) {
    opening += " style=\"";
    if (look.exact.foreground != noTrueColour) opening += "color: " + hexColour(look.exact.foreground) + ";";
    if (look.exact.background != noTrueColour) opening += "background: " + hexColour(look.exact.background) + ";";
    opening += "\"";
  }
  return opening + ">";
}

}  // namespace

// The 22 is 15 bytes of row opening and 7 of closing with its newline. An 80x25 grid gives 2000 +
// 550 = 2550.
std::size_t htmlPageLeastSize(const ScreenGrid& grid) {
  // A glyph is at least one byte; a row at least its opening and closing.
  return grid.cells.size() + static_cast<std::size_t>(grid.height) * 22;
}

void writeHtmlPage(const ScreenGrid& grid, bool mono, bool ice, const std::string& title, const HtmlArt& art,
                   const std::function<void(std::string_view)>& out) {
  const GlyphShapes shapes{art.font, art.nineColumns};
  writeHead(grid, ice, title, art, shapes, out);
  const auto lookAt = [&](int r, int c) {
    const std::size_t k = static_cast<std::size_t>(r) * static_cast<std::size_t>(grid.width) + static_cast<std::size_t>(c);
    return CellLook{grid.cells[k].attribute, art.exact.empty() ? TrueColours{} : art.exact[k]};
  };
  std::string row;
  for (int r = 0; r < grid.height; ++r) {
    row = "<div class=\"r\">";
    int c = 0;
    while (c < grid.width) {
      // The look is read at the run's own first cell, so the inner loop takes at least one cell
      // and the outer loop moves on.
      const CellLook look = lookAt(r, c);
      std::string run;
      while (c < grid.width && lookAt(r, c) == look) appendUtf8(run, shapes.characterOf(grid.at(r, c++).character));
      row += spanOpening(look, mono, ice) + htmlEscaped(run) + "</span>";
    }
    row += "</div>\n";
    // The piece is a view of a string that the next row overwrites, so the receiver must use or
    // copy it before it returns.
    out(row);
  }
  // The number of closing tags must match the boxes writeHead opened.
  out(art.legacyAspect ? "</div></div>\n</body>\n</html>\n" : "</div>\n</body>\n</html>\n");
}

namespace {

}  // namespace

// Tries each candidate and keeps the least sum of squared channel differences; on a tie the lower
// index stays. 0xAAAAAA gives the grey 248 (0xA8A8A8, distance 12), not the cube's 145 (0xAFAFAF,
// distance 75).
int nearestXterm256(std::uint32_t rgb) {
  int best = 16;
  long bestDistance = -1;
  for (int i = 16; i < 256; ++i) {
    const std::uint32_t x = xtermColour(i);
    const long dr = static_cast<long>(x >> 16) - static_cast<long>(rgb >> 16);
    const long dg = static_cast<long>((x >> 8) & 0xFF) - static_cast<long>((rgb >> 8) & 0xFF);
    const long db = static_cast<long>(x & 0xFF) - static_cast<long>(rgb & 0xFF);
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
  }
  return best;
}

ScreenGrid gridOf(const PcScreen& screen, int width, int height) {
  ScreenGrid grid;
  grid.width = width;
  grid.height = height;
  grid.cells.assign(static_cast<std::size_t>(width * height), Cell{' ', blankAttribute});
  // As the terminal shows it: in 24 rows, without the title row.
  const int first = fitsTerminal(height, width) ? firstShownRow(height) : 0;
  // Both limits are needed, as the terminal may be smaller or larger than the screen. With height
  // 24 and first 1, grid rows 0 to 23 take screen rows 1 to 24.
  for (int r = 0; r < height && r + first < PcScreen::rows; ++r) {
    for (int c = 0; c < width && c < PcScreen::columns; ++c) {
      grid.cells[static_cast<std::size_t>(r * width + c)] = screen.cell(r + first, c);
    }
  }
  return grid;
}

std::string formatScreen(const ScreenGrid& grid, ScreenFormat format, bool mono, const std::string& title, bool ice) {
  if (format == ScreenFormat::html) {
    std::string page;
    writeHtmlPage(grid, mono, ice, title, HtmlArt{}, [&](std::string_view piece) { page += piece; });
    return page;
  }
  std::string out;
  for (int r = 0; r < grid.height; ++r) {
    std::string row;
    // Only plain text loses its trailing spaces; in the ANSI formats a space may show a background
    // colour.
    if (format == ScreenFormat::text) {
      for (int c = 0; c < grid.width; ++c) row += glyphOf(grid.at(r, c).character);
      while (!row.empty() && row.back() == ' ') row.pop_back();
    } else {
      // No attribute byte equals -1, so the first cell of each row writes its sequence.
      int current = -1;
      for (int c = 0; c < grid.width; ++c) {
        const Cell& cell = grid.at(r, c);
        if (cell.attribute != current) {
          row += sgr(cell.attribute, format, mono, ice);
          current = cell.attribute;
        }
        row += glyphOf(cell.character);
      }
      // The reset keeps a background from running past the row's end, and leaves each row complete
      // in itself.
      row += "\x1b[0m";
    }
    out += row + "\n";
  }
  return out;
}

}  // namespace selfdoc
