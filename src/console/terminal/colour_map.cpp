// PC attributes on terminal colours.
#include "console/terminal/colour_map.hpp"
#include "image/pc_palette.hpp"

#include <array>
#include <cassert>

namespace selfdoc {

namespace {

// The levels of the xterm colour cube's six steps.
constexpr std::array<int, 6> cubeLevels = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

// Sum of the squared differences of red, green and blue; the most, 3 * 255 * 255 = 195075, fits an
// int. No root is needed, since only the order of distances counts.
constexpr int distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

constexpr std::uint32_t xtermRgb(int index) {
  if (index >= 232) {
    // The greys run from 08h at entry 232 to EEh at entry 255.
    const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  // The cube's entries count in base six, red first: 208 gives n = 192, steps 5, 2 and 0, so
  // FF8700h.
  const int n = index - 16;
  const auto level = [](int step) { return static_cast<std::uint32_t>(cubeLevels[static_cast<std::size_t>(step)]); };
  return level(n / 36) << 16 | level(n / 6 % 6) << 8 | level(n % 6);
}

constexpr int nearestXterm(std::uint32_t rgb) {
  int best = 16;
  int bestDistance = distance(rgb, xtermRgb(16));
  for (int i = 17; i <= 255; ++i) {
    const int d = distance(rgb, xtermRgb(i));
    // On a tie the lower entry stays.
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// Worked out when the program is built: the palette is fixed.
constexpr std::array<int, 16> nearestOfPc = [] {
  std::array<int, 16> table{};
  for (std::size_t c = 0; c < 16; ++c) table[c] = nearestXterm(pcPalette[c]);
  return table;
}();

}  // namespace

std::uint32_t pcColourRgb(int pcColour) {
  assert(pcColour >= 0 && pcColour < 16);
  return pcPalette[static_cast<std::size_t>(pcColour)];
}

std::uint32_t xtermColourRgb(int index) {
  assert(index >= 16 && index <= 255);
  return xtermRgb(index);
}

int nearestXtermColour(std::uint32_t rgb) { return nearestXterm(rgb); }

int terminalColour(int pcColour, ColourDepth depth) {
  assert(pcColour >= 0 && pcColour < 16);
  switch (depth) {
    case ColourDepth::direct:
      return pcColour;
    case ColourDepth::xterm256:
      return nearestOfPc[static_cast<std::size_t>(pcColour)];
    case ColourDepth::ansi16:
      // The table is read with the low three bits and the intensity bit is added back as 8, so PC
      // colour 9 is ansiOfPc[1] + 8.
      return ansiOfPc[static_cast<std::size_t>(pcColour & 7)] + (pcColour & 8);
    case ColourDepth::ansi8:
      // The intensity bit is lost here; styleForAttribute shows it as bold.
      return ansiOfPc[static_cast<std::size_t>(pcColour & 7)];
    case ColourDepth::none:
      break;
  }
  return -1;
}

TerminalStyle styleForAttribute(std::uint8_t attribute, ColourDepth depth, BlinkBit blinkBit) {
  const bool bright = blinkBit == BlinkBit::brightBackground;
  const int foreground = attribute & 0x0F;
  // Eight colours have no intense backgrounds, and the monochrome look none.
  const bool intensePaper =
      bright && (depth == ColourDepth::ansi16 || depth == ColourDepth::xterm256 || depth == ColourDepth::direct);
  // Attribute 9Fh gives background 9 where intense backgrounds apply, otherwise 1; bit 7 is then
  // left to blinking, or shows nothing when the blink bit is switched to bright backgrounds.
  const int background = (attribute >> 4) & (intensePaper ? 0x0F : 0x07);
  TerminalStyle style;
  style.blink = !bright && (attribute & 0x80) != 0;
  if (depth == ColourDepth::none) {
    const int ink = foreground & 0x07;
    // The intensity bit does not count here, so 08h is invisible too.
    if (ink == 0 && background == 0) {
      style.invisible = true;
      style.blink = false;
      return style;
    }
    // Background 7 is reverse whatever the ink and suppresses the underline: 71h is only reversed,
    // 01h is underlined.
    style.reverse = background == 7;
    style.underline = ink == 1 && !style.reverse;
    style.bold = (foreground & 0x08) != 0;
    return style;
  }
  style.foreground = terminalColour(foreground, depth);
  style.background = terminalColour(background, depth);
  // The other colour depths carry intensity in the colour number; on ansi8, 1Eh gives ansiOfPc[6]
  // in bold.
  style.bold = depth == ColourDepth::ansi8 && (foreground & 0x08) != 0;
  return style;
}

}  // namespace selfdoc
