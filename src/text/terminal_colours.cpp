// SGR sequences and overstrike read as PC attributes.
#include "text/terminal_colours.hpp"
#include "image/pc_palette.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "image/format.hpp"

namespace selfdoc {

namespace {

constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t bell = 0x07;

// A colour of the 256-colour palette or a direct colour, from the values
// after the 38 or 48: "5;N" or "2;R;G;B" (`values[0]` is the 5 or the 2);
// how many it used (all that follow, for a form it does not know). A
// background of the cube, the greys or a direct colour stays a direct
// colour; -2 for none.
int extendedColour(std::span<const int> values, bool background, std::size_t& used) {
  used = 0;
  if (values.empty()) return -2;
  if (values[0] == 5 && values.size() > 1) {
    used = 2;
    const int index = values[1];
    if (background && index >= 16 && index <= 255) return directColour(rgbOf256(index));
    return pcColourOf256(index);
  }
  if (values[0] == 2 && values.size() > 3) {
    used = 4;
    const auto channel = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    const std::uint32_t rgb = channel(values[1]) << 16 | channel(values[2]) << 8 | channel(values[3]);
    return background ? directColour(rgb) : nearestPcColour(values[1], values[2], values[3]);
  }
  used = values[0] == 5 || values[0] == 2 ? values.size() : SIZE_MAX;
  return -2;
}

// A background as one of the PC colours it may take: the eight dark ones,
// or all 16 when bit 7 is a bright background.
int backgroundColour(int colour, bool bright) {
  if (colour & directColourFlag) return nearestPcColour(static_cast<std::uint32_t>(colour) & 0xFFFFFF, bright ? 16 : 8);
  return bright ? colour : colour & 7;
}

}  // namespace

SgrParameters readSgrParameters(std::span<const std::uint8_t> bytes) {
  SgrParameters kept;
  kept.count = 1;
  kept.sizes[0] = 1;
  std::size_t values = 1;  // of the current parameter, kept or not
  for (const std::uint8_t b : bytes) {
    if (b == ';') {
      if (kept.count == sgrParametersKept) break;  // the rest is read past
      kept.sizes[kept.count++] = 1;
      values = 1;
    } else if (b == ':') {
      if (++values <= sgrValuesKept) ++kept.sizes[kept.count - 1];
    } else if (b >= '0' && b <= '9' && values <= sgrValuesKept) {
      int& v = kept.values[kept.count - 1][kept.sizes[kept.count - 1] - 1];
      v = v > 100000 ? v : v * 10 + (b - '0');
    }
  }
  return kept;
}

int pcColourOf256(int index) {
  if (index < 0 || index > 255) return -2;
  if (index < 8) return pcOfAnsi[static_cast<std::size_t>(index)];
  if (index < 16) return pcOfAnsi[static_cast<std::size_t>(index - 8)] | 8;
  return nearestPcColour(rgbOf256(index));
}

std::uint32_t rgbOf256(int index) {
  if (index < 232) {
    constexpr std::array<std::uint32_t, 6> level = {0, 95, 135, 175, 215, 255};
    const int cube = index - 16;
    return level[static_cast<std::size_t>(cube / 36)] << 16 | level[static_cast<std::size_t>(cube / 6 % 6)] << 8 |
           level[static_cast<std::size_t>(cube % 6)];
  }
  const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
  return grey << 16 | grey << 8 | grey;
}

SgrState applySgr(SgrState state, std::span<const std::uint8_t> parameters) {
  // A private sequence ("ESC [ > 4 m" and the like) sets no colour.
  if (!parameters.empty() && parameters[0] >= 0x3C && parameters[0] <= 0x3F) return state;
  const SgrParameters kept = readSgrParameters(parameters);
  for (std::size_t g = 0; g < kept.count; ++g) {
    const std::span<const int> group(kept.values[g].data(), kept.sizes[g]);
    const int p = group[0];
    if (p == 38 || p == 48) {
      int colour = -2;
      std::size_t used = 0;
      if (group.size() > 1) {
        // Colons: "38:5:N", "38:2:R:G:B" or with a colour space, "38:2:S:R:G:B".
        std::array<int, sgrValuesKept> values{};
        std::size_t n = 0;
        for (std::size_t k = 1; k < group.size(); ++k) {
          if (k == 2 && group.size() == 6 && group[1] == 2) continue;
          values[n++] = group[k];
        }
        colour = extendedColour(std::span<const int>(values.data(), n), p == 48, used);
      } else {
        // Semicolons: the values are the parameters after it.
        std::array<int, 4> values{};
        std::size_t n = 0;
        for (std::size_t k = g + 1; k < kept.count && n < values.size(); ++k) values[n++] = kept.values[k][0];
        colour = extendedColour(std::span<const int>(values.data(), n), p == 48, used);
        g = used > kept.count ? kept.count : g + used;
      }
      if (colour >= 0) (p == 38 ? state.foreground : state.background) = colour;
      continue;
    }
    if (p == 0) {
      state = SgrState{};
    } else if (p == 1) {
      state.bold = true;
    } else if (p == 4) {
      state.underline = group.size() < 2 || group[1] != 0;  // "4:0" is no underline
    } else if (p == 5 || p == 6) {
      state.blink = true;  // slow or rapid: the PC has one
    } else if (p == 7) {
      state.reverse = true;
    } else if (p == 8) {
      state.hidden = true;
    } else if (p == 21) {
      state.underline = true;  // double underline
    } else if (p == 22) {
      state.bold = false;
    } else if (p == 24) {
      state.underline = false;
    } else if (p == 25) {
      state.blink = false;
    } else if (p == 27) {
      state.reverse = false;
    } else if (p == 28) {
      state.hidden = false;
    } else if (p >= 30 && p <= 37) {
      state.foreground = pcOfAnsi[static_cast<std::size_t>(p - 30)];
    } else if (p == 39) {
      state.foreground = -1;
    } else if (p >= 40 && p <= 47) {
      state.background = pcOfAnsi[static_cast<std::size_t>(p - 40)];
    } else if (p == 49) {
      state.background = -1;
    } else if (p >= 90 && p <= 97) {
      state.foreground = pcOfAnsi[static_cast<std::size_t>(p - 90)] | 8;
    } else if (p >= 100 && p <= 107) {
      state.background = pcOfAnsi[static_cast<std::size_t>(p - 100)] | 8;
    }
    // Dim, italic, crossed out and the rest: no PC form.
  }
  return state;
}

std::uint8_t attributeOf(const SgrState& state, const TerminalColours& colours, bool overBold, bool overUnderline) {
  const bool bright = colours.brightBackgrounds;
  int foreground = state.foreground < 0 ? colours.base & 0x0F : state.foreground;
  int background = state.background < 0 ? colours.base >> 4 : state.background;
  // Reversed, a direct background is shown as a foreground: the nearest of all 16.
  if (background & directColourFlag) background = backgroundColour(background, state.reverse || bright);
  if ((state.bold || overBold) && foreground < 8) foreground |= 8;
  if (state.underline || overUnderline) {
    if (colours.monoUnderline) {
      foreground = (foreground & 8) | 1;
      background = 0;
    } else {
      foreground |= 8;
    }
  }
  if (state.reverse) std::swap(foreground, background);
  // Bit 7 is blinking on the PC: a background keeps to the eight dark
  // colours, unless that bit is a bright background.
  background = backgroundColour(background, bright);
  if (state.hidden) foreground = background;
  const int blink = state.blink && !bright ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | background << 4 | foreground);
}

std::size_t escapeSequenceLength(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  if (n < 2) return n;
  const std::uint8_t kind = bytes[1];
  if (kind == '[') {
    std::size_t i = 2;
    while (i < n && bytes[i] >= 0x20 && bytes[i] <= 0x3F) ++i;
    if (i < n && bytes[i] >= 0x40 && bytes[i] <= 0x7E) ++i;
    return i;
  }
  if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
    // A string, ended by BEL (an OSC's old end) or ESC "\"; a line end
    // ends it too, as the lines of a text are read one by one.
    for (std::size_t i = 2; i < n; ++i) {
      if (bytes[i] == bell) return i + 1;
      if (bytes[i] == format::cr || bytes[i] == format::lf) return i;
      if (bytes[i] == format::esc && i + 1 < n && bytes[i + 1] == '\\') return i + 2;
    }
    return n;
  }
  if (kind >= 0x20 && kind <= 0x2F) {
    std::size_t i = 2;
    while (i < n && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
    if (i < n && bytes[i] >= 0x30 && bytes[i] <= 0x7E) ++i;
    return i;
  }
  if (kind >= 0x30 && kind <= 0x7E) return 2;
  return 1;
}

bool holdsTerminalColours(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = bytes[i];
    if (b == backspace && i > 0 && i + 1 < n && bytes[i - 1] >= 0x20 && bytes[i + 1] >= 0x20) return true;
    if (b == format::esc && i + 1 < n && bytes[i + 1] == '[') {
      const std::size_t length = escapeSequenceLength(bytes.subspan(i));
      if (bytes[i + length - 1] == 'm') return true;
    }
  }
  return false;
}

SgrState sgrStateAfter(SgrState state, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* end = p + bytes.size();
  while (p < end) {
    const auto* found = static_cast<const std::uint8_t*>(std::memchr(p, format::esc, static_cast<std::size_t>(end - p)));
    if (found == nullptr) break;
    const std::span<const std::uint8_t> rest(found, static_cast<std::size_t>(end - found));
    const std::size_t length = escapeSequenceLength(rest);
    if (length >= 3 && rest[1] == '[' && rest[length - 1] == 'm') state = applySgr(state, rest.subspan(2, length - 3));
    p = found + length;
  }
  return state;
}

}  // namespace selfdoc
