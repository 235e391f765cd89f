// The operands of a nasm db that give a text's bytes exactly, for the
// build's generated includes: runs of printable ASCII in double quotes
// (inside which nasm reads every byte as it stands), every other byte and
// the double quote itself as a decimal number.
#pragma once

#include <string>
#include <string_view>

namespace selfdoc::tools {

inline std::string nasmBytes(std::string_view bytes) {
  std::string result;
  bool quoted = false;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '"') {
      if (!quoted) {
        if (!result.empty()) result += ", ";
        result += '"';
        quoted = true;
      }
      result += c;
      continue;
    }
    if (quoted) {
      result += '"';
      quoted = false;
    }
    if (!result.empty()) result += ", ";
    result += std::to_string(b);
  }
  if (quoted) result += '"';
  return result;
}

}  // namespace selfdoc::tools
