// Fuzz target: the web page of a document whose title buffer holds any
// bytes (a downloaded image's, or a name made into a title), built on the
// page's real template. The page is the template with each mark filled in
// once, in order, and nothing else changed: the title only as text (no
// tag, no quote, no mark of the template, no control character, valid
// UTF-8, the same both times), the text shown without scripts only as
// text, the viewer and the image as base64 that reads back to their bytes,
// the display's flags, and no art (the document is a text).
//
// This target brings the template and a stand-in for the viewer itself,
// so that it needs no web build: it defines what the build embeds.
//
// Input: a byte of flags (bit 0 nine-pixel columns, bit 1 bright
// backgrounds), 81 bytes for the title buffer, then the document's text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/web_page.hpp"
#include "image/image_builder.hpp"
#include "image/layout.hpp"
#include "valid_utf8.hpp"

namespace {

using selfdoc::fuzz::validUtf8;

std::vector<std::uint8_t> pageTemplate;
const std::vector<std::uint8_t> viewer = [] {
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}();

std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t group = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      int value = 0;
      if (c >= 'A' && c <= 'Z') value = c - 'A';
      else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
      else if (c >= '0' && c <= '9') value = c - '0' + 52;
      else if (c == '+') value = 62;
      else if (c == '/') value = 63;
      else if (c == '=' && i + 4 == text.size() && k >= 2) ++padding;
      else return std::nullopt;
      if (padding > 0 && c != '=') return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

// The title as the page holds it: text alone, with entities only for
// HTML's own characters and the marks' "@".
void checkTitle(std::string_view title) {
  if (title.empty() || title.front() == ' ' || title.back() == ' ') std::abort();
  if (!validUtf8(title)) std::abort();
  for (std::size_t i = 0; i < title.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(title[i]);
    if (b < 0x20 || b == 0x7F || b == '<' || b == '>' || b == '"' || b == '@') std::abort();
    if (b == '&') {
      const std::string_view rest = title.substr(i);
      const bool entity = rest.starts_with("&lt;") || rest.starts_with("&gt;") || rest.starts_with("&amp;") ||
                          rest.starts_with("&quot;") || rest.starts_with("&#64;");
      if (!entity) std::abort();
    }
  }
}

// The text shown without scripts: text alone (valid UTF-8, no tag, no
// mark of the template), entities only for HTML's own characters and "@".
void checkText(std::string_view text) {
  if (!validUtf8(text)) std::abort();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b == '<' || b == '>' || b == '@' || (b < 0x20 && b != '\n')) std::abort();
    if (b == '&') {
      const std::string_view rest = text.substr(i);
      if (!rest.starts_with("&lt;") && !rest.starts_with("&gt;") && !rest.starts_with("&amp;") &&
          !rest.starts_with("&#64;")) {
        std::abort();
      }
    }
  }
}

}  // namespace

namespace selfdoc {
extern const bool webViewerBuilt = true;
const std::uint8_t* webViewerBytes() { return viewer.data(); }
std::size_t webViewerSize() { return viewer.size(); }
const std::uint8_t* webPageBytes() { return pageTemplate.data(); }
std::size_t webPageSize() { return pageTemplate.size(); }
}  // namespace selfdoc

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream in(SELFDOC_WEB_PAGE_TEMPLATE, std::ios::binary);
  pageTemplate.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (pageTemplate.empty()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace selfdoc;
  constexpr std::size_t titleSize = layout::titleBufferSize;
  if (size < 1 + titleSize) return 0;
  const WebPageOptions options{
      .nineColumns = (data[0] & 1) != 0, .ice = (data[0] & 2) != 0, .legacyAspect = (data[0] & 4) != 0};
  const std::span<const std::uint8_t> text(data + 1 + titleSize, size - 1 - titleSize);
  auto image = buildImage(normaliseText(text), PackOptions{});
  if (!image) return 0;
  std::copy(data + 1, data + 1 + titleSize, image->bytes(layout::titleBuffer, titleSize).begin());
  const auto page = makeWebPage(*image, options);
  if (!page) std::abort();

  // The template's pieces stand in the page in order, with one value
  // between each two: the marks, each filled in once.
  const std::string_view shape(reinterpret_cast<const char*>(pageTemplate.data()), pageTemplate.size());
  const std::string_view marks[] = {"@SELFDOC_TITLE@", "@SELFDOC_TITLE@", "@SELFDOC_TEXT@", "@SELFDOC_WASM@",
                                    "@SELFDOC_IMAGE@", "@SELFDOC_FLAGS@", "@SELFDOC_ASPECT@", "@SELFDOC_ART@"};
  std::vector<std::string_view> values;
  std::size_t inShape = 0;
  std::size_t inPage = 0;
  const std::string_view filled(*page);
  for (const std::string_view mark : marks) {
    const std::size_t at = shape.find(mark, inShape);
    if (at == std::string_view::npos) std::abort();
    const std::string_view piece = shape.substr(inShape, at - inShape);
    if (filled.substr(inPage, piece.size()) != piece) std::abort();
    inPage += piece.size();
    inShape = at + mark.size();
    // The value ends where the template's next piece begins.
    const std::size_t next = shape.find('@', inShape);
    const std::string_view after = shape.substr(inShape, std::min(next, shape.size()) - inShape).substr(0, 8);
    const std::size_t end = filled.find(after, inPage);
    if (end == std::string_view::npos) std::abort();
    values.push_back(filled.substr(inPage, end - inPage));
    inPage = end;
  }
  if (filled.substr(inPage) != shape.substr(inShape)) std::abort();

  checkTitle(values[0]);
  if (values[1] != values[0]) std::abort();
  checkText(values[2]);
  if (fromBase64(values[3]) != viewer) std::abort();
  if (fromBase64(values[4]) != image->fileBytes()) std::abort();
  const int flags = (options.nineColumns ? 1 : 0) | (options.ice ? 2 : 0);
  if (values[5] != std::to_string(flags)) std::abort();
  if (values[6] != (options.legacyAspect ? "1.35" : "1")) std::abort();
  if (!values[7].empty()) std::abort();
  return 0;
}
