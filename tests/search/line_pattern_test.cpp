// A regular expression over whole blocks of a text finds the same line as
// matching each line's stored form alone: across block edges, every kind
// of line end, the bytes the stored form changes, and matches that run on
// over a line's end.
#include "search/line_pattern.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/text_lines.hpp"

namespace selfdoc {
namespace {

// Compares two searches over random text: one matches each line's stored form in turn, the other
// hands whole blocks to the pattern through findByBlocks. The line-by-line answer is the
// reference, and both must name the same first line from every starting line. The generator's
// fixed seed makes the sequence of texts repeatable within one standard library.
std::vector<std::uint8_t> randomLines(std::mt19937& random, bool utf8) {
  static const std::vector<std::string> pieces = {"\r",  "\n", "\r\n", "\n", "ab", "AB", " ",  "\t",
                                                  "~",   "x1", "b",   "a",  "\x1A", "9",  "\n\n"};
  std::uniform_int_distribution<std::size_t> length(0, 90);
  // The upper bound is inclusive, so one index lies past the table; it stands for é, two bytes in
  // UTF-8 and one otherwise.
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size());
  std::string text;
  for (std::size_t n = length(random); n > 0; --n) {
    const std::size_t p = pick(random);
    text += p < pieces.size() ? pieces[p] : utf8 ? std::string("\xC3\xA9") : std::string("\xE9");
  }
  return {text.begin(), text.end()};
}

TEST(LinePattern, WholeBlocksFindTheLineThatEachLineAloneFinds) {
  std::mt19937 random(11);
  // Some patterns can run over a line end inside a block: b\s+a matches a b, a newline and an a,
  // though neither line matches alone.
  const std::vector<std::string> patterns = {"^a",     "b$",     "a.b",  "b\\s+a", "[0-9]",  "^$",    "B",
                                             "~",      "x1$",    "(ab|AB) ", "^\\s", "a[^x]*9", "\xE9", "b\\n",
                                             "ab a",   "x1*9",   "^ab+",  "ab?A",   "AB{2}",  "9\\s*a"};
  for (int round = 0; round < 80; ++round) {
    const bool utf8 = round % 2 == 0;
    const auto text = randomLines(random, utf8);
    const TextInputOptions options{.plain = true, .forceCp437 = !utf8};
    // Five-byte blocks make lines, CR LF pairs and two-byte characters straddle block edges.
    for (const std::size_t block : {std::size_t{5}, std::size_t{16}, std::size_t{64}, TextLines::blockSize}) {
      MemoryTextSource source(text);
      TextLines lines(source, options, block, 3);
      const std::uint64_t count = lines.count();
      for (const bool fold : {false, true}) {
        for (const auto& spelling : patterns) {
          std::string error;
          const auto pattern = LinePattern::compile(spelling, fold, error);
          ASSERT_TRUE(pattern) << spelling << ": " << error;
          const auto inLine = [&](std::uint64_t, std::span<const std::uint8_t> raw) {
            return pattern->find(lines.storedLine(raw)).has_value();
          };
          // Includes count itself, a start with no line left to search.
          for (std::uint64_t from = 0; from <= count; ++from) {
            std::optional<std::uint64_t> expected;
            // Returning false stops the walk, so expected keeps the first match.
            lines.forEachLine(from, [&](std::uint64_t l, std::span<const std::uint8_t> raw) {
              if (inLine(l, raw)) expected = l;
              return !expected;
            });
            const auto found = lines.findByBlocks(
                from, UINT64_MAX, [&](std::span<const std::uint8_t> bytes) { return pattern->findInLines(bytes); },
                inLine);
            ASSERT_EQ(found, expected) << "pattern " << testing::PrintToString(spelling) << " from " << from
                                       << " block " << block << (fold ? " folded" : "") << " text "
                                       << testing::PrintToString(std::string(text.begin(), text.end()));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace selfdoc
