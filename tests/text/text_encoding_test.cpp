// Text files into stored text and back: UTF-8 and code page 437, line ends,
// tabs and tildes.
#include "text/text_encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/cp437.hpp"
#include "image/image_builder.hpp"
#include "image/markup_walk.hpp"
#include "text/wide_characters.hpp"

namespace selfdoc {
namespace {

using namespace std::string_literals;

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }
std::string stringOf(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

std::string stored(std::string_view input, TextInputOptions options = {}) {
  return stringOf(encodeText(bytesOf(input), options).stored);
}

// Every byte but the two line-end bytes, on one stored line.
std::vector<std::uint8_t> allBytesLine() {
  std::vector<std::uint8_t> line;
  for (int b = 0; b < 256; ++b) {
    if (b != 0x0D && b != 0x0A) line.push_back(static_cast<std::uint8_t>(b));
  }
  line.push_back(0x0D);
  line.push_back(0x0A);
  return line;
}

TEST(TextEncoding, EveryByteGoesToUtf8AndComesBack) {
  const auto text = allBytesLine();
  const std::string utf8 = storedTextToUtf8(text);
  ASSERT_TRUE(isUtf8BeyondAscii(bytesOf(utf8)));
  const EncodedText back = encodeText(bytesOf(utf8), TextInputOptions{.plain = false, .tabSize = 0});
  EXPECT_TRUE(back.fromUtf8);
  EXPECT_TRUE(back.unmapped.empty());
  EXPECT_EQ(back.stored, text);
  // And the other way: the UTF-8 form is what a second conversion gives.
  EXPECT_EQ(storedTextToUtf8(back.stored), utf8);
}

TEST(TextEncoding, Utf8ShowsGlyphsAndKeepsOnlyTabNulAndLineEndsRaw) {
  const std::string utf8 = storedTextToUtf8(bytesOf("\x01\x1B[0m\t\0\x7F\xFF\xB0\r\n"s));
  EXPECT_EQ(utf8, "\u263A\u2190[0m\t\0\u2302\u00A0\u2591\n"s);
}

TEST(TextEncoding, Utf8InputBecomesCodePage437) {
  struct Case {
    std::string input;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"caf\u00E9 \u2554\u2550\u2557 \u2591\u2592\u2593 \u263A\u263B\u2665", "caf\x82 \xC9\xCD\xBB \xB0\xB1\xB2 \x01\x02\x03\r\n"},
      {"\uFEFFbom", "bom\r\n"},                       // the byte order mark is dropped
      {"\u25CB\tx", "\x09       x\r\n"},              // the glyph of 09h is a byte, never a tab
      {"ends with \u2192", "ends with \x1A\r\n"},     // and the glyph of 1Ah is no end of file
      {"\u00DF \u03B2", "\xE1 \xE1\r\n"},             // look-alikes share a byte
      // An end-of-file byte is dropped only as the very last byte: one that
      // only a character stored as nothing follows is a character.
      {"x\x1A\u0329", "x\x1A\r\n"},
      {"x\u0329\x1A", "x\r\n"},
  };
  for (const auto& c : cases) {
    const EncodedText e = encodeText(bytesOf(c.input), {});
    EXPECT_TRUE(e.fromUtf8) << c.input;
    EXPECT_EQ(stringOf(e.stored), c.stored) << c.input;
  }
}

TEST(TextEncoding, CharactersWithoutAFormBecomeQuestionMarksWithTheirPlace) {
  // The glyphs of CR and LF cannot stand inside a line either.
  const EncodedText e = encodeText(bytesOf("\u00E9\r\nab \U0001F600 \u4E2D\n\u266A\u25D9"), {});
  EXPECT_EQ(stringOf(e.stored), "\x82\r\nab ?  ? \r\n??\r\n");  // the wide ones in two cells
  ASSERT_EQ(e.unmapped.size(), 4u);
  EXPECT_EQ(e.unmapped[0].line, 2u);
  EXPECT_EQ(e.unmapped[0].column, 4u);
  EXPECT_EQ(e.unmapped[0].character, U'\U0001F600');
  EXPECT_EQ(e.unmapped[1].line, 2u);
  EXPECT_EQ(e.unmapped[1].column, 6u);
  EXPECT_EQ(e.unmapped[2].line, 3u);
  EXPECT_EQ(e.unmapped[2].column, 1u);
  EXPECT_EQ(e.unmapped[3].column, 2u);
}

TEST(TextEncoding, AnythingButValidUtf8IsTakenAsCodePageBytes) {
  const std::vector<std::string> inputs = {
      "a 6\x94 stack",         // a Windows-1252 quote: under the code page it is \x94
      "\xC9\xCD\xBB box",       // box drawing: C9h is no UTF-8 lead for CDh
      "\xC0\xAF overlong",      // an overlong slash
      "\xED\xA0\x80 surrogate",  // an encoded surrogate
      "cut \xE2\x94",           // a sequence cut short
  };
  for (const auto& input : inputs) {
    const EncodedText e = encodeText(bytesOf(input), TextInputOptions{.tabSize = 0});
    EXPECT_FALSE(e.fromUtf8) << input;
    EXPECT_EQ(stringOf(e.stored), input + "\r\n");
  }
  // Valid UTF-8 is still taken as bytes when the user says so.
  EXPECT_EQ(stored("caf\u00E9", TextInputOptions{.forceCp437 = true}), "caf\xC3\xA9\r\n");
}

TEST(TextEncoding, CodePageInputGetsTheLineEndsOfNormaliseText) {
  const std::vector<std::string> inputs = {
      "", "one", "one\n", "a\nb\r\nc\rd", "a\r\r\nb", "\n\n", "text\x1A", "a\x1A" "b\n", "end\r\n\x1A",
      "nul\0\0"s, "\x1A",
  };
  for (const auto& input : inputs) {
    EXPECT_EQ(stored(input, TextInputOptions{.tabSize = 0}), stringOf(normaliseText(bytesOf(input))))
        << "input: " << input;
  }
}

TEST(TextEncoding, TabsGoToTheNextStop) {
  struct Case {
    std::string input;
    TextInputOptions options;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"a\tb", {.plain = true}, "a       b\r\n"},
      {"12345678\tx", {.plain = true}, "12345678        x\r\n"},
      {"\t\tx", {.plain = true, .tabSize = 4}, "        x\r\n"},
      {"a\tb", {.plain = true, .tabSize = 0}, "a\tb\r\n"},
      // With markup the stops count cells: escapes take none.
      {"~1Fa\tb", {}, "~1Fa       b\r\n"},
      {"~~\tb", {}, "~~       b\r\n"},
      {"~#1\tb", {}, "~#1        b\r\n"},
      // A TAB inside a command's argument is no cell and stays.
      {"~/H{a\tb}\tc", {}, "~/H{a\tb}        c\r\n"},
      // As plain text the same line counts every byte; tildes are doubled after.
      {"~1Fa\tb", {.plain = true}, "~~~# 1Fa    b\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(stored(c.input, c.options), c.stored) << c.input;
}

TEST(TextEncoding, PlainTextShowsEveryTildeAndNoneCanActFromAnyStart) {
  struct Case {
    std::string line;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"a~x ~ ~", "a~~x ~~ ~~"},                 // before a byte that begins nothing: a pair
      {"~/X{rm}", "~~~# /X{rm}"},                // before one that does: the pair and a blank label
      {"~~1F", "~~~# ~~~# 1F"},
      {"~#1 ~{ ~Ab", "~~~# #1 ~~~# { ~~~# Ab"},
  };
  for (const auto& c : cases) {
    const auto text = encodeText(bytesOf(c.line), {.plain = true, .tabSize = 0}).stored;
    EXPECT_EQ(stringOf(text), c.stored + "\r\n");
    // From the start the painter shows the line exactly as it was written...
    std::string shown;
    MarkupVisitor visitor;
    visitor.cell = [&](std::size_t, int, std::uint8_t b) { shown += static_cast<char>(b); };
    walkLine(storedLines(text)[0], 0, 1 << 30, visitor);
    EXPECT_EQ(shown, c.line);
  }
  // ...and from whatever byte a shifted view starts on, it meets no command,
  // and no label that a key could jump to: shifts stay in steps of 20.
  std::string hostile;
  for (int pad = 0; pad < 24; ++pad) {
    hostile += std::string(static_cast<std::size_t>(pad), '.') + "~/Q ~~/X{rm} ~#1 ~~#2 ~~~/S ~1F\n";
  }
  const auto text = encodeText(bytesOf(hostile), {.plain = true, .tabSize = 0}).stored;
  std::vector<std::size_t> everyStart(200);
  for (std::size_t i = 0; i < everyStart.size(); ++i) everyStart[i] = i;
  EXPECT_TRUE(shiftedCommands(text, everyStart).empty());
  std::vector<std::size_t> steps;
  for (std::size_t o = 0; o <= 1020; o += 20) steps.push_back(o);
  EXPECT_EQ(reachableOffsets(text), steps);
  // As markup the same text acts, and a plain "~~" pair alone would not do:
  // shifted to its second tilde, the view would read "~/Q".
  EXPECT_FALSE(shiftedCommands(bytesOf(std::string(19, '.') + "~~/Q\r\n"), everyStart).empty());
}

TEST(TextEncoding, TextFilesShowAsUtf8WithoutControls) {
  EXPECT_EQ(textFileToUtf8(bytesOf("a\tb\r\n\x1B[1m\xB0\x1A")), "a\tb\n\u2190[1m\u2591\n");
  EXPECT_EQ(textFileToUtf8(bytesOf("\uFEFFcaf\u00E9 \U0001F600\x1B\u009B\n")), "caf\u00E9 \U0001F600\u2190?\n");
}

TEST(TextEncoding, CommandLineTextsBecomeCodePageBytes) {
  std::size_t unmapped = 0;
  EXPECT_EQ(utf8ToCp437("Caf\u00E9 \u2500 \U0001F600", &unmapped), "Caf\x82 \xC4 ?");
  EXPECT_EQ(unmapped, 1u);
  EXPECT_EQ(utf8ToCp437("plain \x82"), "plain \x82");
}

// A wide character took two cells on the terminal that wrote the text: it
// is stored in two (its look-alike or "?", and a space), so that the
// columns after it are where that terminal showed them.
TEST(TextEncoding, WideCharactersTakeTheTwoCellsTheirTerminalGaveThem) {
  struct Case {
    const char* input;
    const char* stored;
  };
  const Case cases[] = {
      // A table: the tab stops after the names fall where they did.
      {"\u540D\u524D\tvalue\nab\tvalue\n", "? ?     value\r\nab      value\r\n"},
      {"\U0001F600x \uAC00x \u3042x\n", "? x ? x ? x\r\n"},  // emoji, Hangul, kana
      {"\uFF21\uFF5E|\n", "A ? |\r\n"},                       // full-width forms: a look-alike or "?"
      // Narrow and ambiguous ones keep one cell: halfwidth katakana, omega, a heart.
      {"\uFF71\u03A9\u2764|\n", "?\xEA\x03|\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stringOf(encodeText(bytesOf(c.input), {.plain = true}).stored), c.stored) << c.input;
  }
  // In a text written for a terminal, the second cell takes the first one's colour.
  const TextInputOptions coloured{.plain = true, .terminalColours = TerminalColours{}};
  EXPECT_EQ(stringOf(encodeText(bytesOf("\x1B[31m\u4E2D\x1B[m|\n"), coloured).stored), "~04? ~07|\r\n");
  // The places of the characters that no form shows stay counted in characters.
  const EncodedText e = encodeText(bytesOf("\u4E2D\u4E2Dx\u4E2D\n"), {});
  ASSERT_EQ(e.unmapped.size(), 3u);
  EXPECT_EQ(e.unmapped[2].column, 4u);
}

TEST(TextEncoding, WideCharactersAreThoseOfEastAsianWidthWideAndFullwidth) {
  struct Case {
    char32_t character;
    bool wide;
  };
  const Case cases[] = {
      {U'A', false},     {0x10FF, false},  {0x1100, true},   {0x115F, true},   {0x1160, false},
      {0x2E7F, false},   {0x2E80, true},   {0x3000, true},   {0x303E, true},   {0x303F, false},
      {0x3400, true},    {0x4DBF, true},   {0x4E00, true},   {0x9FFF, true},   {0xA4D0, false},
      {0xAC00, true},    {0xD7A3, true},   {0xD7A4, false},  {0xE000, false},  {0xF900, true},
      {0xFF01, true},    {0xFF60, true},   {0xFF61, false},  {0xFFE0, true},   {0xFFE6, true},
      {0xFFE7, false},   {0x1F1E6, false}, {0x1F300, true},  {0x1F600, true},  {0x1F64F, true},
      {0x20000, true},   {0x2FFFD, true},  {0x30000, true},  {0x3FFFD, true},  {0x3FFFE, false},
      {0xE0001, false},  {0x10FFFF, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isWideCharacter(c.character), c.wide) << std::hex << std::uint32_t{c.character};
}

}  // namespace
}  // namespace selfdoc
