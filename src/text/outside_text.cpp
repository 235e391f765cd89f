// Quoting outside text for the terminal in the shell's $'...' form.
#include "text/outside_text.hpp"

#include <cstdio>
#include <span>

#include "text/utf8.hpp"

namespace selfdoc {

// Makes a string printable in one pass: quoteOutsideText decodes it step by step, tests characters
// with isControlCharacter and builds an escaped body through controlEscape. Which form to return
// is settled only once the whole text is read.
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
  // Always two digits, so a hex digit following in the text is not taken into the escape.
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02x", byte);
  return escape;
}

std::string quoteOutsideText(std::string_view text, QuoteStyle style) {
  std::string body;
  bool escaped = false;
  bool quoteInside = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto rest = std::span(reinterpret_cast<const std::uint8_t*>(text.data()) + i, text.size() - i);
    const Utf8Step next = decodeUtf8At(rest);
    const bool character = next.kind == Utf8Step::Kind::character;
    if (character && !isControlCharacter(next.character)) {
      const char c = text[i];
      if (c == '\\' || c == '\'') body += '\\';
      // A backslash does not count here, being literal between plain single quotes.
      quoteInside = quoteInside || c == '\'';
      body.append(text.substr(i, next.length));
      i += next.length;
      continue;
    }
    // A control character, or a byte of no character: every byte as its escape.
    const std::size_t length = character ? next.length : 1;
    // Bytes are escaped, not the code point: U+0085, encoded C2 85, gives \xc2\x85.
    for (std::size_t k = 0; k < length; ++k) body += controlEscape(static_cast<std::uint8_t>(text[i + k]));
    i += length;
    escaped = true;
  }
  // The body goes unused here; empty text stays empty, while QuoteStyle::always gives ''.
  if (!escaped && style == QuoteStyle::whenNeeded) return std::string(text);
  // Plain quotes hold anything but a quote.
  if (!escaped && !quoteInside) return "'" + std::string(text) + "'";
  return "$'" + body + "'";
}

}  // namespace selfdoc
