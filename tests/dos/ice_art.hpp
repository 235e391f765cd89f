// Art for the tests of bright backgrounds: ANSI art whose SAUCE record asks
// for iCE colours.
#pragma once

#include <string>

namespace selfdoc::test {

// 30 rows, each with a bright background (attribute bit 7) and a dark one.
inline std::string iceArt() {
  std::string art;
  for (int k = 0; k < 30; ++k) {
    art += "\x1b[0;5;" + std::to_string(40 + k % 8) + ";" + std::to_string(30 + (k + 3) % 8) + "mbright " +
           std::to_string(k) + "\x1b[0;44m dark\x1b[0m\r\n";
  }
  // SAUCE00, title, author and group, date, file size, ANSi, 80 x 30, no
  // comments, then the flags: iCE colours.
  std::string sauce = "\x1a" "SAUCE00" + std::string(75, ' ') + "20240101" + std::string(4, '\0') + "\x01\x01";
  for (const int v : {80, 30, 0, 0}) sauce += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  return art + sauce + std::string(1, '\0') + "\x01" + std::string(22, '\0');
}

}  // namespace selfdoc::test
