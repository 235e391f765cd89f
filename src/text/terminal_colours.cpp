// SGR sequences and overstrike read as PC attributes.
#include "text/terminal_colours.hpp"
#include "image/pc_palette.hpp"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "image/format.hpp"

namespace selfdoc {

namespace {

constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t bell = 0x07;

// The parameters of an SGR sequence, each with the sub-parameters that
// colons join to it ("38:2::255:0:0"); an empty one is 0.
std::vector<std::vector<int>> splitParameters(std::span<const std::uint8_t> bytes) {
  std::vector<std::vector<int>> groups(1, std::vector<int>(1, 0));
  for (const std::uint8_t b : bytes) {
    if (b == ';') {
      groups.emplace_back(1, 0);
    } else if (b == ':') {
      groups.back().push_back(0);
    } else if (b >= '0' && b <= '9') {
      int& v = groups.back().back();
      v = v > 100000 ? v : v * 10 + (b - '0');
    }
  }
  return groups;
}

// A colour of the 256-colour palette or a direct colour, from its
// parameters after the 38 or 48: "5;N" or "2;R;G;B"; how many it used.
int extendedColour(const std::vector<int>& values, std::size_t at, std::size_t& used) {
  used = 0;
  if (at >= values.size()) return -2;
  if (values[at] == 5 && at + 1 < values.size()) {
    used = 2;
    return pcColourOf256(values[at + 1]);
  }
  if (values[at] == 2 && at + 3 < values.size()) {
    used = 4;
    return nearestPcColour(values[at + 1], values[at + 2], values[at + 3]);
  }
  used = values.size() - at;
  return -2;
}

}  // namespace

int pcColourOf256(int index) {
  if (index < 0 || index > 255) return -2;
  if (index < 8) return pcOfAnsi[static_cast<std::size_t>(index)];
  if (index < 16) return pcOfAnsi[static_cast<std::size_t>(index - 8)] | 8;
  if (index < 232) {
    constexpr std::array<int, 6> level = {0, 95, 135, 175, 215, 255};
    const int cube = index - 16;
    return nearestPcColour(level[static_cast<std::size_t>(cube / 36)], level[static_cast<std::size_t>(cube / 6 % 6)],
                           level[static_cast<std::size_t>(cube % 6)]);
  }
  const int grey = 8 + 10 * (index - 232);
  return nearestPcColour(grey, grey, grey);
}

SgrState applySgr(SgrState state, std::span<const std::uint8_t> parameters) {
  // A private sequence ("ESC [ > 4 m" and the like) sets no colour.
  if (!parameters.empty() && parameters[0] >= 0x3C && parameters[0] <= 0x3F) return state;
  const auto groups = splitParameters(parameters);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::vector<int>& group = groups[g];
    const int p = group[0];
    if (p == 38 || p == 48) {
      int colour = -2;
      if (group.size() > 1) {
        // Colons: "38:5:N", "38:2:R:G:B" or with a colour space, "38:2:S:R:G:B".
        std::vector<int> values(group.begin() + 1, group.end());
        if (values.size() == 5 && values[0] == 2) values.erase(values.begin() + 1);
        std::size_t used = 0;
        colour = extendedColour(values, 0, used);
      } else {
        std::vector<int> values;
        for (std::size_t k = g + 1; k < groups.size(); ++k) values.push_back(groups[k][0]);
        std::size_t used = 0;
        colour = extendedColour(values, 0, used);
        g += used;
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
    } else if (p == 7) {
      state.reverse = true;
    } else if (p == 21) {
      state.underline = true;  // double underline
    } else if (p == 22) {
      state.bold = false;
    } else if (p == 24) {
      state.underline = false;
    } else if (p == 27) {
      state.reverse = false;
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
    // Dim, italic, blinking, hidden, crossed out and the rest: no PC form.
  }
  return state;
}

std::uint8_t attributeOf(const SgrState& state, const TerminalColours& colours, bool overBold, bool overUnderline) {
  int foreground = state.foreground < 0 ? colours.base & 0x0F : state.foreground;
  int background = state.background < 0 ? colours.base >> 4 : state.background;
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
  // Bit 7 is blinking on the PC: a background keeps to the eight dark colours.
  return static_cast<std::uint8_t>((background & 7) << 4 | foreground);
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
