// The PC's sixteen text colours as a VGA shows them, and the nearest of them
// to any other colour.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace selfdoc {

// In the PC's order (blue 1, green 2, red 4, bright 8), as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> pcPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The eight colours in the other order: the PC numbers them blue 1, green
// 2, red 4, ANSI red 1, green 2, blue 4. Swapping the two is its own
// inverse, so one table serves both ways.
inline constexpr std::array<int, 8> ansiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr const std::array<int, 8>& pcOfAnsi = ansiOfPc;

// The colour among the palette's first `count` (8: those a background may
// take without bit 7; 16: all) nearest to the given one, the first of equals.
int nearestPcColour(int red, int green, int blue, std::size_t count = 16);
inline int nearestPcColour(std::uint32_t rgb, std::size_t count = 16) {
  return nearestPcColour(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                         static_cast<int>(rgb & 0xFF), count);
}

}  // namespace selfdoc
