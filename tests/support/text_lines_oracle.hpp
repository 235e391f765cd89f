// The scan order of search over the stored form of a whole text, the oracle
// that the text-lines tests and fuzz target check TextLines::find against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace selfdoc::test {

// The first line that holds `string` (in upper case): line `start` from byte
// `offset` up to the next CR (a start beyond its end reads on into the lines
// after it), then the lines after it, then lines 1 to start. The lines are
// in their stored form, each ended with CR LF.
inline std::optional<std::uint64_t> referenceFind(const std::vector<std::string>& lines, const std::string& string,
                                                  std::uint64_t start, std::size_t offset, bool foldCase = true) {
  const auto holds = [&](std::uint64_t l, std::size_t from) {
    std::string text;
    for (std::uint64_t k = l; k < lines.size() && text.size() <= from + 1; ++k) text += lines[k];
    if (from >= text.size()) return false;
    std::string line = text.substr(from, text.find('\r', from) - from);
    for (char& c : line) c = foldCase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
    return line.find(string) != std::string::npos;
  };
  if (start < lines.size() && holds(start, offset)) return start;
  for (std::uint64_t l = start + 1; l < lines.size(); ++l) {
    if (holds(l, 0)) return l;
  }
  for (std::uint64_t l = 1; l <= start && l < lines.size(); ++l) {
    if (holds(l, 0)) return l;
  }
  return std::nullopt;
}

}  // namespace selfdoc::test
