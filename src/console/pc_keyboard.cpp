// Scan codes of the US PC keyboard.
#include "console/pc_keyboard.hpp"

#include <array>
#include <cctype>

namespace selfdoc {

namespace {

// Scan code of the key that gives a printable character, plain or shifted.
std::uint8_t scanOfPrintable(std::uint8_t c) {
  // Indexed by place in the alphabet, while the values follow the rows of the keyboard: q is entry
  // 16 and gives 10h.
  static constexpr std::array<std::uint8_t, 26> letters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'a' && c <= 'z') return letters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
  // 1 to 9 run from 02h to 0Ah; 0 stands to the right of 9 on the keyboard, so it has its own case
  // at 0Bh.
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(0x02 + (c - '1'));
  switch (c) {
    case '0': case ')': return 0x0B;
    case '!': return 0x02;
    case '@': return 0x03;
    case '#': return 0x04;
    case '$': return 0x05;
    case '%': return 0x06;
    case '^': return 0x07;
    case '&': return 0x08;
    case '*': return 0x09;
    case '(': return 0x0A;
    case '-': case '_': return 0x0C;
    case '=': case '+': return 0x0D;
    case '[': case '{': return 0x1A;
    case ']': case '}': return 0x1B;
    case ';': case ':': return 0x27;
    case '\'': case '"': return 0x28;
    case '`': case '~': return 0x29;
    case '\\': case '|': return 0x2B;
    case ',': case '<': return 0x33;
    case '.': case '>': return 0x34;
    case '/': case '?': return 0x35;
    case ' ': return 0x39;
    // Zero means that no key gives the character; altKeyFor turns it into an empty result.
    default: return 0x00;
  }
}

}  // namespace

Key keyForCharacter(std::uint8_t c) {
  switch (c) {
    case 0x00: return Key{0x00, 0x03};  // Ctrl+@ (Ctrl+2)
    case 0x08: return Key{0x08, 0x0E};  // Backspace
    case 0x09: return Key{0x09, 0x0F};  // Tab
    case 0x0D: return Key{0x0D, 0x1C};  // Enter
    case 0x1B: return Key{0x1B, 0x01};  // Esc
    case 0x1C: return Key{0x1C, 0x2B};  // Ctrl+Backslash
    case 0x1D: return Key{0x1D, 0x1B};  // Ctrl+]
    case 0x1E: return Key{0x1E, 0x07};  // Ctrl+^ (Ctrl+6)
    case 0x1F: return Key{0x1F, 0x0C};  // Ctrl+_ (Ctrl+-)
    case 0x7F: return Key{0x7F, 0x0E};  // Ctrl+Backspace
    default: break;
  }
  // 03h becomes c, so Ctrl+C gives 03h with 2Eh.
  if (c >= 0x01 && c <= 0x1A) return Key{c, scanOfPrintable(static_cast<std::uint8_t>('a' + c - 1))};
  if (c < 0x80) return Key{c, scanOfPrintable(c)};
  return Key{c, 0x00};
}

std::optional<Key> altKeyFor(std::uint8_t c) {
  // Tested ahead of the table, which would give the plain codes: Alt+1 is 78h here, not 02h, and
  // Alt+9 is 80h.
  if (c >= '1' && c <= '9') return Key{0x00, static_cast<std::uint8_t>(0x78 + (c - '1'))};
  if (c == '0') return Key{0x00, 0x81};
  if (c == '-') return Key{0x00, 0x82};
  if (c == '=') return Key{0x00, 0x83};
  const std::uint8_t scan = scanOfPrintable(c);
  if (scan == 0x00 || c == ' ') return std::nullopt;
  return Key{0x00, scan};
}

Key functionKey(int n, Modifier modifier) {
  if (n >= 11) {
    // F11 and F12 lie apart from F1 to F10.
    static constexpr std::array<std::uint8_t, 4> f11 = {0x85, 0x87, 0x89, 0x8B};
    // Each modifier has a pair of neighbouring codes: Shift+F12 is 87h + 1 = 88h.
    return Key{0x00, static_cast<std::uint8_t>(f11[static_cast<int>(modifier)] + (n - 11))};
  }
  // Indexed by Modifier, so both tables depend on the order of its enumerators. Ctrl+F3 is 5Eh + 2
  // = 60h.
  static constexpr std::array<std::uint8_t, 4> base = {0x3B, 0x54, 0x5E, 0x68};
  return Key{0x00, static_cast<std::uint8_t>(base[static_cast<int>(modifier)] + (n - 1))};
}

}  // namespace selfdoc
