// Fuzz target: any bytes drawn as art, in any of the art formats, and the
// canvas written as text, ANSI (24-bit and 256 colours, colour and
// monochrome) and HTML, as render writes a screen. No output carries a
// control byte but the line ends and the escapes of its colour codes; the
// codes are whole SGR sequences, and in 24-bit colour each cell's are its
// attribute's colours; with the codes taken out, every row shows the
// cells' glyphs, as the text does. The HTML page holds the title only as
// text, and its body's text is the cells' glyphs, row after row.
//
// Input: a byte that picks the format, a byte of flags (bit 0 bright
// backgrounds, bit 1 monochrome), a byte of width (0: the format's own),
// a byte that gives the length of the title, the title, then the art.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "art/art_formats.hpp"
#include "document/screen_format.hpp"
#include "image/pc_palette.hpp"
#include "text/cp437.hpp"
#include "valid_utf8.hpp"

namespace {

using namespace selfdoc;
using selfdoc::fuzz::validUtf8;

constexpr ArtFormat formats[] = {ArtFormat::ansi,   ArtFormat::xbin,    ArtFormat::binaryText, ArtFormat::pcBoard,
                                 ArtFormat::avatar, ArtFormat::iceDraw, ArtFormat::artWorx,    ArtFormat::tundraDraw};

constexpr std::size_t largestCanvas = 1u << 14;

// No control byte but the line end (and ESC where colour codes may stand).
bool onlyLineEndsAndEscapes(std::string_view s, bool escapes) {
  return std::all_of(s.begin(), s.end(), [&](char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return (b >= 0x20 && b != 0x7F) || b == '\n' || (escapes && b == 0x1B);
  });
}

std::string glyphs(const ScreenGrid& grid, int row) {
  std::string out;
  for (int c = 0; c < grid.width; ++c) appendUtf8(out, cp437Glyph(grid.at(row, c).character));
  return out;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<std::string> linesOf(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    if (end == std::string::npos) std::abort();  // every line ends
    lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Numbers of an SGR sequence, each 0 to 255.
std::vector<int> parameters(std::string_view p) {
  std::vector<int> numbers(1, 0);
  for (const char c : p) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
      if (numbers.back() > 255) std::abort();
    } else {
      std::abort();
    }
  }
  return numbers;
}

// A row of ANSI: whole SGR sequences between the glyphs, and the row's text
// with them taken out; in 24-bit colour, each cell's colours checked.
std::string textOfAnsiRow(const std::string& line, const ScreenGrid& grid, int row, bool trueColour, bool ice) {
  std::string text;
  std::vector<int> current;
  int column = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == 0x1B) {
      if (i + 1 >= line.size() || line[i + 1] != '[') std::abort();
      const std::size_t end = line.find('m', i + 2);
      if (end == std::string::npos) std::abort();
      current = parameters(std::string_view(line).substr(i + 2, end - i - 2));
      i = end + 1;
      continue;
    }
    const auto b = static_cast<std::uint8_t>(line[i]);
    const std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    text.append(line, i, length);
    i += length;
    if (column >= grid.width) std::abort();
    const std::uint8_t a = grid.at(row, column++).attribute;
    if (trueColour) {
      const std::uint32_t fg = pcPalette[a & 0x0F];
      const std::uint32_t bg = pcPalette[ice ? a >> 4 : (a >> 4) & 0x07];
      const bool blink = !ice && (a & 0x80) != 0;
      const std::vector<int> want{0,       38, 2, static_cast<int>(fg >> 16), static_cast<int>(fg >> 8 & 0xFF),
                                  static_cast<int>(fg & 0xFF), 48, 2, static_cast<int>(bg >> 16),
                                  static_cast<int>(bg >> 8 & 0xFF), static_cast<int>(bg & 0xFF)};
      std::vector<int> with = want;
      if (blink) with.push_back(5);
      if (current != with) std::abort();
    }
  }
  if (column != grid.width) std::abort();
  // The row ends in the terminal's own colours.
  if (line.size() < 4 || line.substr(line.size() - 4) != "\x1b[0m") std::abort();
  return text;
}

// The page's text: the tags taken out and HTML's entities read back.
std::string textOfHtml(std::string_view html) {
  std::string text;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const std::size_t end = html.find('>', i);
      if (end == std::string::npos) std::abort();
      i = end + 1;
    } else if (html[i] == '&') {
      const std::size_t end = html.find(';', i);
      if (end == std::string::npos) std::abort();
      const std::string_view entity = html.substr(i, end - i + 1);
      if (entity == "&lt;") text += '<';
      else if (entity == "&gt;") text += '>';
      else if (entity == "&amp;") text += '&';
      else if (entity == "&quot;") text += '"';
      else std::abort();
      i = end + 1;
    } else {
      if (html[i] != '\n') text += html[i];
      ++i;
    }
  }
  return text;
}

void checkHtml(const std::string& page, const ScreenGrid& grid) {
  if (!validUtf8(page) || !onlyLineEndsAndEscapes(page, false)) std::abort();
  // The title is text: nothing in it opens a tag or ends the title early.
  const std::size_t open = page.find("<title>");
  const std::size_t close = page.find("</title>");
  if (open == std::string::npos || close == std::string::npos || close < open) std::abort();
  const std::string_view title = std::string_view(page).substr(open + 7, close - open - 7);
  if (title.find('<') != std::string_view::npos || title.find('>') != std::string_view::npos) std::abort();
  const std::size_t body = page.find("<body>");
  if (body == std::string::npos || page.find("<body>", body + 1) != std::string::npos) std::abort();
  std::string all;
  for (int r = 0; r < grid.height; ++r) all += glyphs(grid, r);
  if (textOfHtml(std::string_view(page).substr(body)) != all) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const ArtFormat format = formats[data[0] % std::size(formats)];
  const bool ice = (data[1] & 1) != 0;
  const bool mono = (data[1] & 2) != 0;
  const int width = data[2];
  const std::size_t titleLength = std::min<std::size_t>(data[3] % 32, size - 4);
  const std::string title(reinterpret_cast<const char*>(data + 4), titleLength);
  const std::span<const std::uint8_t> art(data + 4 + titleLength, size - 4 - titleLength);
  const AnsiCanvas canvas = drawArt(format, art, width);
  if (canvas.cells.empty() || canvas.cells.size() > largestCanvas) return 0;

  ScreenGrid grid;
  grid.width = canvas.width;
  grid.height = canvas.rows();
  for (const ArtCell& cell : canvas.cells) grid.cells.push_back(Cell{cell.character, cell.attribute});

  const std::string text = formatScreen(grid, ScreenFormat::text, mono, title, ice);
  if (!validUtf8(text) || !onlyLineEndsAndEscapes(text, false)) std::abort();
  const std::vector<std::string> textLines = linesOf(text);
  if (textLines.size() != static_cast<std::size_t>(grid.height)) std::abort();
  for (int r = 0; r < grid.height; ++r) {
    if (textLines[static_cast<std::size_t>(r)] != trimmed(glyphs(grid, r))) std::abort();
  }
  for (const ScreenFormat ansi : {ScreenFormat::ansi, ScreenFormat::ansi256}) {
    const std::string out = formatScreen(grid, ansi, mono, title, ice);
    if (!validUtf8(out) || !onlyLineEndsAndEscapes(out, true)) std::abort();
    const std::vector<std::string> lines = linesOf(out);
    if (lines.size() != static_cast<std::size_t>(grid.height)) std::abort();
    for (int r = 0; r < grid.height; ++r) {
      const bool trueColour = ansi == ScreenFormat::ansi && !mono;
      const std::string shown = textOfAnsiRow(lines[static_cast<std::size_t>(r)], grid, r, trueColour, ice);
      if (shown != glyphs(grid, r)) std::abort();
    }
  }
  checkHtml(formatScreen(grid, ScreenFormat::html, mono, title, ice), grid);
  return 0;
}
