// A regular expression that a text's find takes as a pager's reader types it
// (Perl's syntax), matched against one line at a time. Each build picks its
// matcher: PCRE2 compiled to machine code (search/line_pattern.cpp), or,
// for the viewers that show documents only, none (search/plain/).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace selfdoc {

class LinePattern {
 public:
  // The pattern, or why it is none (the text of the regular-expression
  // library's message). With `foldCase` its "a" to "z" and "A" to "Z" match
  // either case, as the literal find folds them.
  static std::optional<LinePattern> compile(std::string_view pattern, bool foldCase, std::string& error);

  // Where the line's first match starts (the line: its bytes before its CR
  // or end), or none; with `fromMiddle` its first byte is not a line's
  // start (^ does not match there).
  std::optional<std::size_t> find(std::span<const std::uint8_t> line, bool fromMiddle = false) const;
  // Where a match first starts in bytes of whole lines (each with its line
  // end: CR, LF or CR LF), "^" and "$" at each line's start and end; a
  // match may run on over a line's end (a class that takes one), so the
  // line is to be matched alone as well.
  std::optional<std::size_t> findInLines(std::span<const std::uint8_t> lines) const;

 private:
  struct Compiled;
  explicit LinePattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

// Whether the string has none of the characters that give a regular
// expression more than its own characters (so the literal find, the faster,
// finds the same lines).
bool isLiteralPattern(std::string_view pattern);

}  // namespace selfdoc
