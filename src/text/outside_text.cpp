// Quoting outside text for the terminal in the shell's $'...' form.
#include "text/outside_text.hpp"

#include <cstdio>
#include <optional>

namespace selfdoc {

namespace {

// The length of the valid UTF-8 form at the start of text (no overlong
// form, no surrogate, nothing past U+10FFFF) and its character; empty when
// the first byte begins none.
struct Utf8Character {
  std::size_t length = 0;
  char32_t character = 0;
};

std::optional<Utf8Character> utf8At(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return Utf8Character{1, lead};
  std::size_t length = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return Utf8Character{length, c};
}

}  // namespace

bool isControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::string controlEscape(std::uint8_t byte) {
  switch (byte) {
    case 0x07: return "\\a";
    case 0x08: return "\\b";
    case 0x09: return "\\t";
    case 0x0A: return "\\n";
    case 0x0B: return "\\v";
    case 0x0C: return "\\f";
    case 0x0D: return "\\r";
    case 0x1B: return "\\e";
    default: break;
  }
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02x", byte);
  return escape;
}

std::string quoteOutsideText(std::string_view text, QuoteStyle style) {
  std::string body;
  bool escaped = false;
  bool quoteInside = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<Utf8Character> next = utf8At(text.substr(i));
    if (next && !isControlCharacter(next->character)) {
      const char c = text[i];
      if (c == '\\' || c == '\'') body += '\\';
      quoteInside = quoteInside || c == '\'';
      body.append(text.substr(i, next->length));
      i += next->length;
      continue;
    }
    // A control character, or a byte of no character: every byte as its escape.
    const std::size_t length = next ? next->length : 1;
    for (std::size_t k = 0; k < length; ++k) body += controlEscape(static_cast<std::uint8_t>(text[i + k]));
    i += length;
    escaped = true;
  }
  if (!escaped && style == QuoteStyle::whenNeeded) return std::string(text);
  // Plain quotes hold anything but a quote.
  if (!escaped && !quoteInside) return "'" + std::string(text) + "'";
  return "$'" + body + "'";
}

}  // namespace selfdoc
