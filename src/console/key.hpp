// Key: the (ASCII code, scan code) pair that the PC keyboard service returns.
#pragma once

#include <cstdint>

namespace selfdoc {

struct Key {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Scan codes of a PC with a US keyboard, as the keyboard service reports them.
namespace scan {
inline constexpr std::uint8_t escape = 0x01;
inline constexpr std::uint8_t backspace = 0x0E;
inline constexpr std::uint8_t tab = 0x0F;
inline constexpr std::uint8_t enter = 0x1C;
inline constexpr std::uint8_t space = 0x39;
inline constexpr std::uint8_t f1 = 0x3B;
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t pageUp = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t pageDown = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
}  // namespace scan

// Common keys as the keyboard service gives them.
namespace keys {
inline constexpr Key escape{0x1B, scan::escape};
inline constexpr Key enter{0x0D, scan::enter};
inline constexpr Key backspace{0x08, scan::backspace};
inline constexpr Key space{0x20, scan::space};
inline constexpr Key up{0x00, scan::up};
inline constexpr Key down{0x00, scan::down};
inline constexpr Key left{0x00, scan::left};
inline constexpr Key right{0x00, scan::right};
inline constexpr Key home{0x00, scan::home};
inline constexpr Key end{0x00, scan::end};
inline constexpr Key pageUp{0x00, scan::pageUp};
inline constexpr Key pageDown{0x00, scan::pageDown};
inline constexpr Key insert{0x00, scan::insert};
inline constexpr Key del{0x00, scan::del};
// F1 to F10; n from 1 to 10.
constexpr Key function(int n) { return Key{0x00, static_cast<std::uint8_t>(scan::f1 + n - 1)}; }
}  // namespace keys

}  // namespace selfdoc
