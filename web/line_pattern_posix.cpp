// The web viewer's regular expressions: the C library's POSIX interface,
// which copies each line to end it with a NUL.
#include "search/line_pattern.hpp"

#include <regex.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace selfdoc {

struct LinePattern::Compiled {
  regex_t regex{};
  bool ready = false;  // regcomp succeeded: there is something to free
  // The line with a NUL after it, as regexec reads it (kept between lines).
  mutable std::vector<char> line;
  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    if (ready) regfree(&regex);
  }
};

std::optional<LinePattern> LinePattern::compile(std::string_view pattern, bool foldCase, std::string& error) {
  auto compiled = std::make_shared<Compiled>();
  const std::string text(pattern);
  const int status = regcomp(&compiled->regex, text.c_str(), REG_EXTENDED | REG_NEWLINE | (foldCase ? REG_ICASE : 0));
  if (status != 0) {
    char message[128] = {};
    regerror(status, &compiled->regex, message, sizeof message);
    error = message;
    return std::nullopt;
  }
  compiled->ready = true;
  return LinePattern(std::move(compiled));
}

std::optional<std::size_t> LinePattern::find(std::span<const std::uint8_t> line, bool fromMiddle) const {
  const auto end = std::find(line.begin(), line.end(), std::uint8_t{'\r'});
  // regexec reads up to a NUL: the line is copied with one after it; a NUL
  // inside the line ends it there, as nothing after it could be typed.
  std::vector<char>& copy = compiled_->line;
  copy.assign(line.begin(), end);
  copy.push_back('\0');
  regmatch_t match{};
  if (regexec(&compiled_->regex, copy.data(), 1, &match, fromMiddle ? REG_NOTBOL : 0) != 0) return std::nullopt;
  return static_cast<std::size_t>(match.rm_so);
}

std::optional<std::size_t> LinePattern::findInLines(std::span<const std::uint8_t> lines) const {
  // Line by line: regexec reads one string up to its NUL.
  std::size_t start = 0;
  while (start < lines.size()) {
    const auto rest = lines.subspan(start);
    const auto end = std::find_if(rest.begin(), rest.end(), [](std::uint8_t b) { return b == '\r' || b == '\n'; });
    const auto length = static_cast<std::size_t>(end - rest.begin());
    if (const auto at = find(rest.first(length))) return start + *at;
    start += length + 1;
    if (end != rest.end() && *end == '\r' && start < lines.size() && lines[start] == '\n') ++start;
  }
  return std::nullopt;
}

bool isLiteralPattern(std::string_view pattern) {
  return pattern.find_first_of(".[]()*+?{}|^$\\") == std::string_view::npos;
}

}  // namespace selfdoc
