// Regular expressions through PCRE2, compiled to machine code where its JIT
// can: a line is matched where it lies, with no copy.
#include "search/line_pattern.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace selfdoc {

struct LinePattern::Compiled {
  pcre2_code* code = nullptr;
  // Where a match is written (kept between lines: one per pattern).
  pcre2_match_data* match = nullptr;
  // The plain characters every match begins with (none: unknown, or folded
  // case), looked for first in a block: the text between is skipped at the
  // C library's speed.
  std::string prefix;
  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    pcre2_match_data_free(match);
    pcre2_code_free(code);
  }
};

std::optional<LinePattern> LinePattern::compile(std::string_view pattern, bool foldCase, std::string& error) {
  auto compiled = std::make_shared<Compiled>();
  int status = 0;
  PCRE2_SIZE offset = 0;
  // The text's bytes are code page 437 or UTF-8 taken byte by byte: no UTF
  // mode, and "." never crosses a line's end.
  const std::uint32_t options = PCRE2_MULTILINE | (foldCase ? PCRE2_CASELESS : 0U);
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (context != nullptr) pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
  compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &status,
                                 &offset, context);
  pcre2_compile_context_free(context);
  if (compiled->code == nullptr) {
    std::array<PCRE2_UCHAR, 128> message{};
    pcre2_get_error_message(status, message.data(), message.size());
    error = reinterpret_cast<const char*>(message.data());
    return std::nullopt;
  }
  // Without the JIT (a system that refuses executable memory) the
  // interpreter matches the same.
  pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
  compiled->match = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
  if (compiled->match == nullptr) {
    error = "out of memory";
    return std::nullopt;
  }
  // The characters before the first that is more than itself; the last of
  // them is left out when a quantifier follows it, and an alternative
  // anywhere leaves none.
  if (!foldCase && pattern.find('|') == std::string_view::npos) {
    const std::string_view rest = pattern.starts_with('^') ? pattern.substr(1) : pattern;
    std::size_t plain = rest.find_first_of(".[]()*+?{}|^$\\");
    if (plain == std::string_view::npos) plain = rest.size();
    if (plain < rest.size() && plain > 0 && (rest[plain] == '?' || rest[plain] == '*' || rest[plain] == '{')) --plain;
    compiled->prefix = std::string(rest.substr(0, plain));
  }
  return LinePattern(std::move(compiled));
}

std::optional<std::size_t> LinePattern::find(std::span<const std::uint8_t> line, bool fromMiddle) const {
  const auto end = std::find(line.begin(), line.end(), std::uint8_t{'\r'});
  const auto length = static_cast<std::size_t>(end - line.begin());
  static constexpr std::uint8_t none = 0;
  const int status = pcre2_match(compiled_->code, length == 0 ? &none : line.data(), length, 0, fromMiddle ? PCRE2_NOTBOL : 0U,
                                 compiled_->match, nullptr);
  if (status < 0) return std::nullopt;
  return static_cast<std::size_t>(pcre2_get_ovector_pointer(compiled_->match)[0]);
}

std::optional<std::size_t> LinePattern::findInLines(std::span<const std::uint8_t> lines) const {
  if (lines.empty()) return std::nullopt;
  // Every match starts where the prefix stands: the first place it does is
  // where the matching begins.
  std::size_t from = 0;
  const std::string& prefix = compiled_->prefix;
  if (prefix.size() >= 2) {
    const void* at = ::memmem(lines.data(), lines.size(), prefix.data(), prefix.size());
    if (at == nullptr) return std::nullopt;
    from = static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - lines.data());
  }
  const int status = pcre2_match(compiled_->code, lines.data(), lines.size(), from, 0, compiled_->match, nullptr);
  if (status < 0) return std::nullopt;
  return static_cast<std::size_t>(pcre2_get_ovector_pointer(compiled_->match)[0]);
}

bool isLiteralPattern(std::string_view pattern) {
  return pattern.find_first_of(".[]()*+?{}|^$\\") == std::string_view::npos;
}

}  // namespace selfdoc
