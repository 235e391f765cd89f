// Regular expressions through the C library's POSIX interface.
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

std::optional<LinePattern> LinePattern::compile(std::string_view pattern, std::string& error) {
  auto compiled = std::make_shared<Compiled>();
  const std::string text(pattern);
  const int status = regcomp(&compiled->regex, text.c_str(), REG_EXTENDED | REG_ICASE | REG_NEWLINE);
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

bool isLiteralPattern(std::string_view pattern) {
  return pattern.find_first_of(".[]()*+?{}|^$\\") == std::string_view::npos;
}

}  // namespace selfdoc
