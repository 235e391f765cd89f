// Filling the page's template: the compressed viewer and the image as
// base64, the title as HTML text, the display's options.
#include "document/web_page.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <zlib.h>

#include "document/open_document.hpp"
#include "document/png_picture.hpp"
#include "image/markup_walk.hpp"
#include "text/cp437.hpp"

namespace selfdoc {

// Embedded at build time (the build's web_viewer_code.cpp).
extern const bool webViewerBuilt;
const std::uint8_t* webViewerBytes();
std::size_t webViewerSize();
const std::uint8_t* webPageBytes();
std::size_t webPageSize();

namespace {

std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16 |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
    out += digits[group >> 18 & 63];
    out += digits[group >> 12 & 63];
    out += i + 1 < bytes.size() ? digits[group >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? digits[group & 63] : '=';
  }
  return out;
}

// The title as the page's text: its characters, with HTML's own (and the
// template's mark character) escaped and control characters as spaces.
std::string htmlTitle(const DocumentImage& image) {
  std::string title;
  for (const char c : storedTitle(image)) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == '<') title += "&lt;";
    else if (b == '>') title += "&gt;";
    else if (b == '&') title += "&amp;";
    else if (b == '"') title += "&quot;";
    else if (b == '@') title += "&#64;";  // never one of the template's marks
    else if (b >= 0x20 && b != 0x7F) appendUtf8(title, cp437ToUnicode(b));
    else title += ' ';
  }
  const auto first = title.find_first_not_of(' ');
  if (first == std::string::npos) return "selfdoc";
  return title.substr(first, title.find_last_not_of(' ') - first + 1);
}

// What the reader sees of the text, as preformatted HTML text for a
// browser without scripts: every line's cells as Unicode, HTML's own
// characters (and the template's mark character) escaped.
std::string htmlText(const DocumentImage& image) {
  const std::vector<std::uint8_t> shown = shownText(image.text());
  std::string text;
  text.reserve(shown.size() + shown.size() / 4);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::uint8_t b = shown[i];
    if (b == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') continue;
    if (b == '\n' || b == '\r') text += '\n';
    else if (b == '<') text += "&lt;";
    else if (b == '>') text += "&gt;";
    else if (b == '&') text += "&amp;";
    else if (b == '@') text += "&#64;";
    else if (b == 0) text += ' ';
    else appendUtf8(text, cp437ToUnicode(b));
  }
  return text;
}

void appendWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The art's canvas in the form the page's viewer reads (web/web_picture.hpp,
// WebArt::read), compressed with zlib; empty without art to draw.
std::vector<std::uint8_t> artForm(const AnsiCanvas* canvas) {
  if (canvas == nullptr || canvas->width <= 0) return {};
  std::vector<std::uint8_t> form;
  const bool exact = canvas->exact.size() == canvas->cells.size() && !canvas->exact.empty();
  appendWord(form, static_cast<std::uint32_t>(canvas->width));
  appendWord(form, static_cast<std::uint32_t>(canvas->rows()));
  appendWord(form, canvas->font ? static_cast<std::uint32_t>(canvas->font->height) : 0);
  form.push_back(exact ? 1 : 0);
  if (canvas->font) form.insert(form.end(), canvas->font->rows.begin(), canvas->font->rows.end());
  for (std::size_t i = 0; i < canvas->cells.size(); ++i) {
    form.push_back(canvas->cells[i].character);
    form.push_back(canvas->cells[i].attribute);
    if (exact) {
      appendWord(form, canvas->exact[i].foreground);
      appendWord(form, canvas->exact[i].background);
    }
  }
  uLongf length = compressBound(static_cast<uLong>(form.size()));
  std::vector<std::uint8_t> packed(length);
  if (compress2(packed.data(), &length, form.data(), static_cast<uLong>(form.size()), 9) != Z_OK) return {};
  packed.resize(length);
  return packed;
}

// The screen's stretch in height, as the page's script reads it: the
// shortest text of the same number ("1.35").
std::string aspectText(double ratio) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, ratio);
  return std::string(text, written.ptr);
}

void replaceOnce(std::string& page, std::string_view mark, const std::string& value) {
  const std::size_t at = page.find(mark);
  if (at != std::string::npos) page.replace(at, mark.size(), value);
}

}  // namespace

bool hasWebViewer() { return webViewerBuilt; }

WebPageOptions webPageOptionsFor(const OpenedDocument& document) {
  WebPageOptions options;
  options.nineColumns = document.nineColumnFont();
  options.ice = document.iceColours();
  options.legacyAspect = document.legacyAspect();
  options.shiftByCells = document.ansiArt;
  // A window of larger art shows rows that its canvas does not number alike.
  if (document.ansiArt && !document.windowed) options.art = document.artCanvas;
  return options;
}

Result<std::string> makeWebPage(const DocumentImage& image, const WebPageOptions& options) {
  if (!webViewerBuilt) return Error{"this selfdoc was built without the web viewer"};
  std::string page(reinterpret_cast<const char*>(webPageBytes()), webPageSize());
  const std::string title = htmlTitle(image);
  // The title comes twice (the page's title and the canvas's label).
  replaceOnce(page, "@SELFDOC_TITLE@", title);
  replaceOnce(page, "@SELFDOC_TITLE@", title);
  replaceOnce(page, "@SELFDOC_WASM@", base64({webViewerBytes(), webViewerSize()}));
  const std::vector<std::uint8_t> file = image.fileBytes();
  replaceOnce(page, "@SELFDOC_IMAGE@", base64(file));
  replaceOnce(page, "@SELFDOC_FLAGS@", std::to_string((options.nineColumns ? 1 : 0) | (options.ice ? 2 : 0) |
                                                      (options.shiftByCells ? 4 : 0)));
  replaceOnce(page, "@SELFDOC_ASPECT@", aspectText(options.legacyAspect ? legacyAspectRatio : 1.0));
  replaceOnce(page, "@SELFDOC_ART@", base64(artForm(options.art.get())));
  // Last: the text may hold anything but the mark character.
  replaceOnce(page, "@SELFDOC_TEXT@", htmlText(image));
  return page;
}

}  // namespace selfdoc
