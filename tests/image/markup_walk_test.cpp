// The static markup walk: the cells and escapes the painter would meet.
#include "image/markup_walk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace selfdoc {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// The walk of one line as text: cells as the bytes they show, escapes in
// brackets ({C1E} a colour, {L1} a label, {/H"arg"} a command, {-} a tilde
// that takes no cell).
std::string walked(std::string_view line, std::size_t start = 0, int cellLimit = 1 << 30) {
  std::string out;
  MarkupVisitor visitor;
  visitor.cell = [&](std::size_t, int, std::uint8_t shown) { out += static_cast<char>(shown); };
  visitor.escape = [&](const Escape& e) {
    char buffer[16];
    switch (e.kind) {
      case EscapeKind::colour:
        std::snprintf(buffer, sizeof buffer, "{C%02X}", e.value);
        out += buffer;
        break;
      case EscapeKind::label: out += std::string("{L") + static_cast<char>(e.value) + "}"; break;
      case EscapeKind::skippedTilde: out += "{-}"; break;
      case EscapeKind::command:
        out += std::string("{/") + static_cast<char>(e.value);
        if (e.braced) out += "\"" + std::string(e.argument.begin(), e.argument.end()) + "\"";
        out += "}";
        break;
      default: break;  // the tildes that show come as cells
    }
  };
  walkLine(bytesOf(line), start, cellLimit, visitor);
  return out;
}

TEST(MarkupWalk, EscapesFollowThePaintersRules) {
  struct Case {
    std::string line;
    std::string walk;
  };
  const std::vector<Case> cases = {
      {"a~~b", "a~b"},
      {"~{x", "{-}{x"},
      {"~G", "~G"},
      {"~1G", "{-}1G"},
      {"~1Ex", "{C1E}x"},
      {"~abx", "{CAB}x"},
      {"a~#1b", "a{L1}b"},
      {"~##", "{L#}"},
      {"~", "~"},
      {"~/S~/Bx", "{/S}{/B}x"},
      {"~/sx", "{/s}x"},
      {"~/H{Title ~/X{no}}rest", "{/H\"Title ~/X{no\"}}rest"},
      {"~/Hxy", "{/H}y"},  // no "{": the byte after the letter is dropped
      {"~/F{}z", "{/F\"\"}z"},
      {"~/X{dir /w", "{/X\"dir /w\"}"},  // the argument ends at the line end
      {"~/{find me}x", "{/{\"find me\"}x"},
      {"~/", "{/\r}"},  // the command character is the CR
      {"~~/X{dir}", "~/X{dir}"},
  };
  for (const auto& c : cases) EXPECT_EQ(walked(c.line), c.walk) << c.line;
}

TEST(MarkupWalk, StartsAtAnOffsetAndStopsAtTheCellLimit) {
  // A view shifted by one byte meets the command that "~~" hid.
  EXPECT_EQ(walked("~~/X{dir}", 1), "{/X\"dir\"}");
  EXPECT_EQ(walked("abcdef~/Q", 0, 4), "abcd");
  EXPECT_EQ(walked("a\nb"), "a");  // a lone LF ends what the painter reads
}

TEST(MarkupWalk, CollectsTheEscapesOfEveryLineWithLineAndCell) {
  const auto text = bytesOf("~1Fplain\r\nxx~/W\r\n" + std::string(85, 'y') + "~/X{late}\r\n");
  const auto escapes = collectEscapes(text);
  ASSERT_EQ(escapes.size(), 3u);
  EXPECT_EQ(escapes[0].line, 0);
  EXPECT_EQ(escapes[0].escape.kind, EscapeKind::colour);
  EXPECT_EQ(escapes[1].line, 1);
  EXPECT_EQ(escapes[1].escape.value, 'W');
  EXPECT_EQ(escapes[1].escape.cell, 2);
  EXPECT_EQ(escapes[2].line, 2);
  EXPECT_EQ(escapes[2].escape.cell, 85);
  EXPECT_EQ(escapes[2].escape.offset, 85u);
}

TEST(MarkupWalk, ReachableOffsetsAreTheShiftsFromZeroAndFromEveryLabel) {
  const auto plain = reachableOffsets(bytesOf("no labels\r\n"));
  ASSERT_EQ(plain.size(), 52u);
  EXPECT_EQ(plain.front(), 0u);
  EXPECT_EQ(plain[1], 20u);
  EXPECT_EQ(plain.back(), 1020u);
  // A label at byte 27: the jump gives 27, Left 7 (then 0), Right 47 ... 1007 (then 1020).
  const auto labelled = reachableOffsets(bytesOf(std::string(27, '.') + "~#1\r\n"));
  for (std::size_t o : {7u, 27u, 47u, 1007u}) {
    EXPECT_TRUE(std::binary_search(labelled.begin(), labelled.end(), o)) << o;
  }
  EXPECT_FALSE(std::binary_search(labelled.begin(), labelled.end(), 1027u));
  EXPECT_FALSE(std::binary_search(labelled.begin(), labelled.end(), 17u));
  // No key jumps to "*", and the scan passes "~~" as a pair: "~~#1" is no label.
  EXPECT_EQ(reachableOffsets(bytesOf(std::string(27, '.') + "~#* ~~#1\r\n")), plain);
  // The pair at 20-21 hides "~#2" from a scan that starts at the line, but
  // after the shift to 20 a jump scans from byte 21 and finds it there.
  const auto chained = reachableOffsets(bytesOf(std::string(20, '.') + "~~#2\r\n"));
  for (std::size_t o : {1u, 21u, 41u}) {
    EXPECT_TRUE(std::binary_search(chained.begin(), chained.end(), o)) << o;
  }
}

TEST(MarkupWalk, ShiftedViewsMeetCommandsTheLineStartDoesNot) {
  const std::vector<std::size_t> offsets = {0, 1, 20};
  // From byte 1 "~~/Q" reads as "~/Q"; the "~/W" is met from the start too.
  const auto found = shiftedCommands(bytesOf("~~/Q ~/W\r\nab\r\n"), offsets);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].line, 0);
  EXPECT_EQ(found[0].shift, 1u);
  EXPECT_EQ(found[0].escape.value, 'Q');
  // Past the 80th cell from the start, but within reach when shifted: not
  // reported here (the walk from the start already lists it).
  EXPECT_TRUE(shiftedCommands(bytesOf(std::string(85, '.') + "~/X{far}\r\n"), offsets).empty());
}

TEST(MarkupWalk, StoredLinesSplitAtCrLf) {
  const auto text = bytesOf("a\r\n\r\nb\nc\r\n");
  const auto lines = storedLines(text);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(std::string(lines[2].begin(), lines[2].end()), "b\nc");
}

TEST(ShownText, KeepsWhatTakesACellLineByLine) {
  struct Case {
    std::string stored;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"~1EYellow ~~ tilde\r\n", "Yellow ~ tilde\r\n"},
      {"~#1Label ~#~here\r\n", "Label here\r\n"},
      {"~/H{Title}Rest ~/F{Footer}\r\n", "Rest \r\n"},
      {"run ~/X{rm -rf ~/Q}after\r\n", "run after\r\n"},
      {"~/{find me}x~/Q~/W~/P\r\n", "x\r\n"},
      {"~/H{unclosed\r\nnext\r\n", "\r\nnext\r\n"},           // an argument ends at the line end
      {"a~zb ~{c ~1x ~/\r\n", "a~zb {c 1x \r\n"},                // stray and skipped tildes
      {"half\rgone\r\n", "half\r\n"},                             // the painter ends a line at a CR
      {std::string(100, 'x') + "\r\n", std::string(100, 'x') + "\r\n"},  // no 80-cell limit
      {"last line without an end", "last line without an end\r\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const auto shown = shownText(bytesOf(c.stored));
    EXPECT_EQ(std::string(shown.begin(), shown.end()), c.shown) << c.stored;
  }
}

// Whether a text read as markup shows it was written so: a braced command,
// or three colour codes, labels and commands; one or two are as likely a
// path or an estimate.
TEST(MarkupWalk, LooksLikeMarkupWantsABracedCommandOrThreeEscapes) {
  const std::pair<std::string_view, bool> cases[] = {
      {"~/H{My guide}\r\nText\r\n", true},
      {"~1FBlue ~4Fred ~70grey\r\n", true},
      {"~#1Start\r\n~/W\r\n~/1\r\n", true},
      {"Unpack it to ~/Downloads\r\n", false},
      {"About ~20 files in ~/Documents\r\n", false},
      {"A tilde ~~ and ~ alone\r\n", false},
      {"", false},
  };
  for (const auto& [text, markup] : cases) {
    EXPECT_EQ(looksLikeMarkup(bytesOf(text)), markup) << text;
  }
}

}  // namespace
}  // namespace selfdoc
