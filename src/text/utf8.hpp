// The one UTF-8 decoder: the character at the start of some bytes, a byte
// that begins none, or a character whose bytes are still to come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace selfdoc {

struct Utf8Step {
  enum class Kind {
    character,  // `length` bytes are the valid form of `character`
    invalid,    // `length` bytes are no character (see decodeUtf8At)
    incomplete  // the bytes end inside a form; `length` of them hold its start
  };
  Kind kind = Kind::invalid;
  std::size_t length = 0;
  char32_t character = 0;
};

// Decodes the character that starts `bytes` (not empty). Valid forms are
// the shortest ones of U+0000 to U+10FFFF without the surrogates. A byte
// that begins no form is invalid alone; a form cut by a byte that does not
// continue it is invalid up to that byte, which may start anew; an overlong
// form, a surrogate or a value past U+10FFFF is invalid as a whole.
constexpr Utf8Step decodeUtf8At(std::span<const std::uint8_t> bytes) {
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {Utf8Step::Kind::character, 1, lead};
  std::size_t length = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07u;
  } else {
    return {Utf8Step::Kind::invalid, 1, 0};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {Utf8Step::Kind::incomplete, i, 0};
    if ((bytes[i] & 0xC0) != 0x80) return {Utf8Step::Kind::invalid, i, 0};
    c = (c << 6) | (bytes[i] & 0x3Fu);
  }
  constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < shortest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {Utf8Step::Kind::invalid, length, 0};
  return {Utf8Step::Kind::character, length, c};
}

}  // namespace selfdoc
