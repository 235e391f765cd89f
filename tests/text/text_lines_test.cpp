// The lines of a text read in blocks agree with the stored form of the
// whole text: the same lines, the same stored bytes, the same search hits.
#include "text/text_lines.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/markup_walk.hpp"
#include "support/text_lines_oracle.hpp"

namespace selfdoc {
namespace {

using namespace std::string_literals;

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// Block and checkpoint sizes that put block edges and checkpoints inside
// short texts, and one that counts whole chunks between checkpoints.
struct Geometry {
  std::size_t block;
  std::uint64_t checkpoint;
};
constexpr Geometry geometries[] = {
    {4, 1}, {7, 2}, {16, 3}, {64, 1000}, {TextLines::blockSize, TextLines::checkpointEvery}};

// A source that only copies, as a spooled pipe does: no piece is lent in place.
class CopyingSource final : public TextSource {
 public:
  explicit CopyingSource(std::vector<std::uint8_t> bytes) : inner_(std::move(bytes)) {}
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    return inner_.readAt(offset, into);
  }

 private:
  MemoryTextSource inner_;
};

// Both kinds of source over the same bytes.
std::unique_ptr<TextSource> sourceOf(const std::vector<std::uint8_t>& text, bool lends) {
  if (lends) return std::make_unique<MemoryTextSource>(text);
  return std::make_unique<CopyingSource>(text);
}

// Texts whose line ends, end-of-file bytes, tildes and tabs the stored form treats specially.
const std::vector<std::string> edgeTexts = {
    "",
    "\x1A",
    "\n",
    "a",
    "a\x1A",
    "a\n\x1A",
    "a\n\x1A\x1A",
    "a\r",
    "a\r\x1A",
    "a\r\nb\rc\n\rd",
    "\r\r\n\n\r",
    "one\ttab\there\n~tilde~{and}~#label\n",
    "\xEF\xBB\xBFutf-8 \xC3\xA9t\xC3\xA9\r\nsecond line \xE2\x94\x80\xE2\x94\x80\n",
    // Last lines whose characters are stored as nothing: a lone combining
    // mark, a byte order mark alone.
    "\xCC\xA0",
    "a\n\xCC\xA0",
    "\xCC\xA0\x1A",
    "\xEF\xBB\xBF",
    "a line that is longer than every small block of the test\r\n" + std::string(100, 'x'),
};

// The stored lines of the whole text, each ended with CR LF.
std::vector<std::string> wholeStoredLines(const std::vector<std::uint8_t>& text, const TextInputOptions& options) {
  const auto stored = encodeText(text, options).stored;
  std::vector<std::string> lines;
  for (const auto& line : storedLines(stored)) lines.push_back(std::string(line.begin(), line.end()) + "\r\n");
  return lines;
}

std::vector<std::string> linesFrom(TextLines& lines, std::uint64_t first) {
  std::vector<std::string> out;
  lines.forEachLine(first, [&](std::uint64_t l, std::span<const std::uint8_t> raw) {
    EXPECT_EQ(l, first + out.size());
    const auto stored = lines.storedLine(raw);
    out.emplace_back(stored.begin(), stored.end());
    return true;
  });
  return out;
}

void expectSameLines(const std::vector<std::uint8_t>& text, const TextInputOptions& options, const std::string& what) {
  const auto expected = wholeStoredLines(text, options);
  for (const Geometry g : geometries) {
    for (const bool lends : {true, false}) {
      const auto source = sourceOf(text, lends);
      TextLines lines(*source, options, g.block, g.checkpoint);
      SCOPED_TRACE(what + " block " + std::to_string(g.block) + " checkpoint " + std::to_string(g.checkpoint) +
                   (lends ? " lent" : " copied"));
      // From every line, each after counting or before it.
      for (std::uint64_t first = 0; first <= expected.size(); ++first) {
        const auto got = linesFrom(lines, first);
        ASSERT_EQ(got, std::vector<std::string>(expected.begin() + static_cast<std::ptrdiff_t>(first), expected.end()))
            << "from line " << first;
      }
      EXPECT_EQ(lines.count(), expected.size());
      const auto again = sourceOf(text, lends);
      TextLines counted(*again, options, g.block, g.checkpoint);
      EXPECT_EQ(counted.count(), expected.size());
      EXPECT_EQ(linesFrom(counted, expected.size() / 2).size(), expected.size() - expected.size() / 2);
    }
  }
}

// A random text over bytes that matter: line ends, 1Ah, tabs, tildes and
// escape bytes, spaces, letters of both cases, a UTF-8 letter.
std::vector<std::uint8_t> randomText(std::mt19937& random, bool utf8) {
  static const std::vector<std::string> pieces = {"\r", "\n", "\r\n", "\x1A", "\t", "~", "{", "#", " ", "a", "B", "x"};
  std::uniform_int_distribution<std::size_t> length(0, 60);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size());
  std::string text;
  for (std::size_t n = length(random); n > 0; --n) {
    const std::size_t p = pick(random);
    text += p < pieces.size() ? pieces[p] : utf8 ? "\xC3\xA9"s : "\xE9"s;
  }
  return bytesOf(text);
}

TEST(TextLines, EdgeTextsSplitAsTheStoredForm) {
  for (const auto& text : edgeTexts) {
    expectSameLines(bytesOf(text), TextInputOptions{.plain = true}, "text " + testing::PrintToString(text));
  }
}

TEST(TextLines, RandomTextsSplitAsTheStoredForm) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const bool utf8 = round % 2 == 0;
    const auto text = randomText(random, utf8);
    const TextInputOptions options{.plain = true, .tabSize = round % 3 == 0 ? 0 : 8, .forceCp437 = !utf8};
    expectSameLines(text, options, "round " + std::to_string(round));
    if (testing::Test::HasFailure()) return;
  }
}

// Long texts whose line ends fall on every side of the counting's 16-byte
// steps and 4096-byte chunks: a CR LF split by a chunk's end, a lone CR as a
// chunk's last byte, runs of CRs, and a text of CR LF lines throughout.
TEST(TextLines, LongTextsCountEveryKindOfLineEndAcrossChunks) {
  std::vector<std::vector<std::uint8_t>> texts;
  for (const std::string end : {"\r\n", "\r", "\n\r", "\r\r\n"}) {
    for (std::size_t shift = 0; shift < 4; ++shift) {
      std::string text(4096 - shift, 'x');
      for (int k = 0; k < 3; ++k) text += end + std::string(4093, 'y');
      texts.push_back(bytesOf(text));
    }
  }
  std::string crlf;
  for (int n = 0; crlf.size() < 20000; ++n) crlf += std::string(static_cast<std::size_t>(n % 37), 'z') + "\r\n";
  texts.push_back(bytesOf(crlf));
  std::mt19937 random(7);
  static const std::vector<std::string> pieces = {"\r", "\n", "\r\n", "ab", "cdefghijklmnop"};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  for (int round = 0; round < 4; ++round) {
    std::string text;
    while (text.size() < 12000) text += pieces[pick(random)];
    texts.push_back(bytesOf(text));
  }
  const TextInputOptions options{.plain = true, .forceCp437 = true};
  for (std::size_t t = 0; t < texts.size(); ++t) {
    const auto expected = wholeStoredLines(texts[t], options);
    for (const Geometry g : {Geometry{64, 1000}, Geometry{TextLines::blockSize, 5}}) {
      SCOPED_TRACE("text " + std::to_string(t) + " block " + std::to_string(g.block));
      MemoryTextSource source(texts[t]);
      TextLines lines(source, options, g.block, g.checkpoint);
      EXPECT_EQ(lines.count(), expected.size());
      for (const std::uint64_t first : {std::uint64_t{1}, expected.size() / 3, expected.size() / 2, expected.size() - 1}) {
        ASSERT_EQ(linesFrom(lines, first),
                  std::vector<std::string>(expected.begin() + static_cast<std::ptrdiff_t>(first), expected.end()))
            << "from line " << first;
      }
    }
  }
}

TEST(TextLines, AFileThatIsNoUtf8InItsFirstBlockIsCodePage437Throughout) {
  const auto text = bytesOf("caf\xE9\nna\xC3\xAFve\n");
  MemoryTextSource source(text);
  TextLines lines(source, TextInputOptions{.plain = true});
  EXPECT_EQ(linesFrom(lines, 1), std::vector<std::string>{"na\xC3\xAFve\r\n"});
}

TEST(TextLines, AWindowLineIsCutWhereNoEscapeIsSplit) {
  MemoryTextSource source({});
  TextLines lines(source, TextInputOptions{.plain = true});
  struct Case {
    std::string raw;
    std::size_t limit;
    std::string stored;
  };
  const Case cases[] = {
      {"abcdef\n", 6, "abcd\r\n"},    {"abc~def\n", 7, "abc\r\n"},  // "abc~~" would leave half a pair
      {"abc~~def\n", 9, "abc\r\n"},                                 // backs off over every tilde
      {"ab~{cd\n", 8, "ab\r\n"},                                    // "~~~#" would open a label
      {"ab~{cd\n", 9, "ab~~~# \r\n"}, {"short\n", 80, "short\r\n"},
  };
  for (const auto& c : cases) {
    const auto stored = lines.storedLine(bytesOf(c.raw), c.limit);
    EXPECT_EQ(std::string(stored.begin(), stored.end()), c.stored) << c.raw << " cut to " << c.limit;
  }
}

TEST(TextLines, FindFollowsTheScanOrderOfTheStoredText) {
  std::mt19937 random(5);
  const std::vector<std::string> strings = {"A", "X", "AB", "B A", "# ", "#", "~", "~~", "?", "\xE9", "A\xE9", "XA"};
  // Compared exactly: the text's "a" and "x" are lower case, its "B" upper.
  const std::vector<std::string> exactStrings = {"a", "A", "aB", "AB", "B a", "x", "xa", "b", "B"};
  for (int round = 0; round < 120; ++round) {
    const bool utf8 = round % 2 == 0;
    const auto text = randomText(random, utf8);
    const TextInputOptions options{.plain = true, .forceCp437 = !utf8};
    const auto expected = wholeStoredLines(text, options);
    for (const Geometry g : geometries) {
      for (const bool lends : {true, false}) {
        const auto source = sourceOf(text, lends);
        TextLines lines(*source, options, g.block, g.checkpoint);
        for (const auto& string : strings) {
          for (std::uint64_t start = 0; start <= expected.size(); ++start) {
            const std::uint32_t offset = static_cast<std::uint32_t>(start % 3);
            ASSERT_EQ(lines.find(bytesOf(string), start, offset), test::referenceFind(expected, string, start, offset))
                << "round " << round << " block " << g.block << " string " << testing::PrintToString(string) << " from "
                << start << "+" << offset << (lends ? " lent" : " copied") << " text "
                << testing::PrintToString(std::string(text.begin(), text.end()));
          }
        }
        for (const auto& string : exactStrings) {
          for (std::uint64_t start = 0; start <= expected.size(); ++start) {
            const std::uint32_t offset = static_cast<std::uint32_t>(start % 3);
            ASSERT_EQ(lines.find(bytesOf(string), start, offset, false),
                      test::referenceFind(expected, string, start, offset, false))
                << "round " << round << " block " << g.block << " exact string " << testing::PrintToString(string)
                << " from " << start << "+" << offset << (lends ? " lent" : " copied");
          }
        }
      }
    }
  }
}

// Long texts, so that a find scans many 32-byte steps between the places
// it stops at: long runs of plain letters, some of them longer than the
// counting's lanes hold, between line ends of every kind, tabs, tildes and
// bytes beyond ASCII.
TEST(TextLines, FindInLongTextsFollowsTheScanOrderOfTheStoredText) {
  std::mt19937 random(3);
  static const std::vector<std::string> pieces = {
      "\r\n", "\n", "\r", std::string(40, 'x'), std::string(9000, 'y'), "abc", " ", "\t", "~", "\xC3\xA9", "zab", std::string(9000, '\n'), std::string(9000, '\r')};
  const std::vector<std::string> strings = {"ABC", "C", "B A", "#", "YA", "XX"};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  for (int round = 0; round < 12; ++round) {
    std::string text;
    for (int n = 0; n < 120; ++n) {
      const std::size_t p = pick(random);
      if (pieces[p].size() < 9000 || n % 20 == 0) text += pieces[p];
    }
    const bool utf8 = round % 2 == 0;
    const TextInputOptions options{.plain = true, .forceCp437 = !utf8};
    const auto bytes = bytesOf(text);
    const auto expected = wholeStoredLines(bytes, options);
    for (const Geometry g : {Geometry{64, 1000}, Geometry{TextLines::blockSize, TextLines::checkpointEvery}}) {
      for (const bool lends : {true, false}) {
        const auto source = sourceOf(bytes, lends);
        TextLines lines(*source, options, g.block, g.checkpoint);
        for (const auto& string : strings) {
          for (const std::uint64_t start : {std::uint64_t{0}, std::uint64_t{1}, expected.size() / 2, expected.size()}) {
            ASSERT_EQ(lines.find(bytesOf(string), start, 0), test::referenceFind(expected, string, start, 0))
                << "round " << round << " block " << g.block << " string " << testing::PrintToString(string)
                << " from " << start << (lends ? " lent" : " copied");
          }
        }
      }
    }
  }
}

// A random text written for a terminal: SGR sequences that change, reset
// and carry colours across lines, other escapes, overstrike, and the bytes
// the stored form treats specially.
std::vector<std::uint8_t> randomColouredText(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "\r\n", "\n", "\n", "\t", "~", "#", " ", "a", "B", "1", "_", "\b", "\x1B[31m", "\x1B[m", "\x1B[1;44m",
      "\x1B[38;5;200m", "\x1B[7m", "\x1B[4m", "\x1B[K", "\x1B]0;t\x07", "\x1B", "\x1B[0;32", "\xC3\xA9"};
  std::uniform_int_distribution<std::size_t> length(0, 80);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string text;
  for (std::size_t n = length(random); n > 0; --n) text += pieces[pick(random)];
  return bytesOf(text);
}

TextInputOptions colouredOptions() {
  return TextInputOptions{.plain = true, .terminalColours = TerminalColours{}};
}

TEST(TextLines, ColouredLinesFromAnyLineAreTheWholeTextsLines) {
  std::mt19937 random(23);
  for (int round = 0; round < 200; ++round) {
    const auto text = randomColouredText(random);
    const auto expected = wholeStoredLines(text, colouredOptions());
    for (const Geometry g : geometries) {
      const auto source = sourceOf(text, round % 2 == 0);
      TextLines lines(*source, colouredOptions(), g.block, g.checkpoint);
      // From every line: the SGR state at its start found afresh, then carried.
      for (std::uint64_t first = expected.size(); first-- > 0;) {
        std::vector<std::string> got;
        lines.forEachLine(first, [&](std::uint64_t l, std::span<const std::uint8_t> raw) {
          const auto stored = lines.storedLineAt(l, raw);
          got.emplace_back(stored.begin(), stored.end());
          return true;
        });
        ASSERT_EQ(got, std::vector<std::string>(expected.begin() + static_cast<std::ptrdiff_t>(first), expected.end()))
            << "round " << round << " block " << g.block << " from line " << first << " text "
            << testing::PrintToString(std::string(text.begin(), text.end()));
      }
    }
  }
}

TEST(TextLines, FindInColouredLinesComparesWhatTheyShow) {
  std::mt19937 random(29);
  const std::vector<std::string> strings = {"A", "AB", "B A", "~", "~#", "1", "31", "AA", "_", "\xE9"};
  for (int round = 0; round < 120; ++round) {
    const auto text = randomColouredText(random);
    const auto stored = encodeText(text, colouredOptions()).stored;
    // What each line shows, as the reader sees it.
    std::vector<std::string> shown;
    const auto shownBytes = shownText(stored);
    for (const auto& line : storedLines(shownBytes)) shown.emplace_back(line.begin(), line.end());
    for (auto& line : shown) line += "\r\n";
    for (const Geometry g : geometries) {
      const auto source = sourceOf(text, round % 2 == 1);
      TextLines lines(*source, colouredOptions(), g.block, g.checkpoint);
      for (const auto& string : strings) {
        for (std::uint64_t start = 0; start <= shown.size(); ++start) {
          ASSERT_EQ(lines.find(bytesOf(string), start, 0), test::referenceFind(shown, string, start, 0))
              << "round " << round << " block " << g.block << " string " << testing::PrintToString(string)
              << " from " << start << " text " << testing::PrintToString(std::string(text.begin(), text.end()));
        }
      }
    }
  }
}

TEST(TextLines, AColouredWindowLineCutShortGoesBackToTheBaseColour) {
  MemoryTextSource source({});
  TextLines lines(source, colouredOptions());
  struct Case {
    std::string raw;
    std::size_t limit;
    std::string stored;
  };
  const Case cases[] = {
      {"\x1B[31mabcdefgh\n", 10, "~04ab~07\r\n"},
      {"ab\x1B[31mcdefgh\n", 9, "ab\r\n"},  // never half a colour code
      {"ab\x1B[31mcdefgh\n", 10, "ab~04~07\r\n"},
      {"ab\x1B[31mcdefgh\n", 11, "ab~04c~07\r\n"},
      {"\x1B[31mab\x1B[m\n", 80, "~04ab~07\r\n"},
  };
  for (const auto& c : cases) {
    const auto stored = lines.storedLine(bytesOf(c.raw), c.limit);
    EXPECT_EQ(std::string(stored.begin(), stored.end()), c.stored) << testing::PrintToString(c.raw) << " cut to " << c.limit;
  }
}

}  // namespace
}  // namespace selfdoc
