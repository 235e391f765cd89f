// Finds without regular expressions, for the viewers that show documents
// only (the Windows viewer, a native document's program, the web page): a
// document's find is the PC's, which takes no pattern, so a pattern is
// refused with the reason and the literal find serves every string.
#include "search/line_pattern.hpp"

namespace selfdoc {

struct LinePattern::Compiled {};

std::optional<LinePattern> LinePattern::compile(std::string_view, bool, std::string& error) {
  error = "this viewer finds plain text only";
  return std::nullopt;
}

std::optional<std::size_t> LinePattern::find(std::span<const std::uint8_t>, bool) const { return std::nullopt; }

std::optional<std::size_t> LinePattern::findInLines(std::span<const std::uint8_t>) const { return std::nullopt; }

bool isLiteralPattern(std::string_view pattern) {
  return pattern.find_first_of(".[]()*+?{}|^$\\") == std::string_view::npos;
}

}  // namespace selfdoc
