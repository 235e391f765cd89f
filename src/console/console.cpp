// The console services that every console provides the same way.
#include "console/console.hpp"

#include "image/format.hpp"

namespace selfdoc {

void Console::printString(std::span<const std::uint8_t> text) {
  for (std::uint8_t b : text) {
    if (b == '$') break;
    teletype(b);
  }
}

std::uint8_t Console::readStatusPort(std::uint16_t /*port*/) {
  retrace_ ^= 1;
  return retrace_;
}

void Console::storeVideoWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
  const std::uint16_t shown =
      getVideoMode() == format::monoTextMode ? format::monoVideoSegment : format::colourVideoSegment;
  if (segment != shown) return;
  beforeVideoOperation();
  screen_.storeWord(offset, word);
}

}  // namespace selfdoc
