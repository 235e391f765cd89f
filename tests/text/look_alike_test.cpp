// Look-alikes: UTF-8 characters that code page 437 lacks, stored as the
// bytes that look like them; combining marks; what is left as "?".
#include "text/look_alike.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/cp437.hpp"
#include "image/image_builder.hpp"
#include "text/text_encoding.hpp"

namespace selfdoc {
namespace {

using namespace std::string_literals;

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }
std::string stringOf(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

struct LookAlikeCase {
  const char* input;   // UTF-8, one line
  const char* stored;  // code page 437, without the line end
};

TEST(LookAlike, CommonCharactersAreStoredAsWhatLooksLikeThem) {
  const std::vector<LookAlikeCase> cases = {
      // Dashes: en, em, figure, horizontal bar, minus, hyphen, non-breaking hyphen.
      {"a\u2013b\u2014c\u2012d\u2015e\u2212f\u2010g\u2011h", "a-b-c-d-e-f-g-h"},
      // Curly quotes and primes as straight ones.
      {"\u2018s\u2019 \u201Cd\u201D \u201Elow\u201C \u201Aone\u2018 5\u2032 7\u2033", "'s' \"d\" \"low\" 'one' 5' 7\""},
      {"it\u02BCs caf\u00B4", "it's caf'"},
      // Guillemets: the code page's own double ones, the single ones as angles.
      {"\u00ABoui\u00BB \u2039non\u203A", "\xAEoui\xAF <non>"},
      {"wait\u2026 \u2025", "wait... .."},
      // Bullets: the code page's bullet (07h), bullet operator (F9h), middle
      // dot (FAh); the white bullet as the small ring (09h), the triangular
      // one as the right-pointing triangle (10h), the hyphen bullet as "-".
      {"\u2022 \u25CF \u2219 \u00B7 \u22C5 \u25E6 \u2023 \u2043", "\x07 \x07 \xF9 \xFA \xFA \x09 \x10 -"},
      // Spaces of every width; the no-break space is the code page's FFh.
      {"a\u2002b\u2003c\u2009d\u200Ae\u202Ff\u205Fg\u3000h\u00A0i", "a b c d e f g  h\xFFi"},  // U+3000 is wide
      // Zero-width characters, the soft hyphen and a byte order mark inside
      // the text show as nothing.
      {"in\u00ADvis\u200Bi\u200Cb\u200Dl\u2060e\uFEFF!", "invisible!"},
      {"5 \u20AC, \u2122, \u00A9 2024, \u00AE", "5 EUR, TM, (c) 2024, (R)"},
      // Fractions: the code page has 1/2 and 1/4.
      {"\u00BD \u00BC \u00BE \u2153 \u215B", "\xAB \xAC 3/4 1/3 1/8"},
      {"x\u00B2 x\u00B3 H\u2082O 2\u00D73 a\u2260b", "x\xFD x3 H2O 2x3 a!=b"},
      // Arrows: the code page's own glyphs, and others drawn with them.
      {"\u2190\u2191\u2192\u2193\u2194\u2195", "\x1B\x18\x1A\x19\x1D\x12"},
      {"\u27F6 \u2B05 \u21D2 \u21D4", "\x1A \x1B => <=>"},
      // Accented letters by their base letter; those the code page has stay.
      {"\u00C0 \u00C3 \u00F5 \u00E3 \u0142\u00F3d\u017A \u0160koda \u0103 \u021B", "A A o a l\xA2" "dz Skoda a t"},
      {"\u00C9t\u00E9 \u00FC\u00F1 \u00C5ngstr\u00F6m", "\x90t\x82 \x81\xA4 \x8Fngstr\x94m"},
      {"\u0152uvre \u00D8resund \u00DEorn stra\u00DFe \u1E9E", "OEuvre Oresund Thorn stra\xE1" "e SS"},
      {"Vi\u1EC7t Nam \u0111\u01B0\u1EDDng", "Viet Nam duong"},
      // A letter and a combining mark: the code page's letter when it has
      // one, the letter alone otherwise.
      {"cafe\u0301 nai\u0308ve a\u0303 x\u0301", "caf\x82 na\x8Bve a x"},
      // Box drawing the code page lacks, by its single lines.
      {"\u256D\u2500\u256E \u2503\u2501\u254B", "\xDA\xC4\xBF \xB3\xC4\xC5"},
      {"\uFF21\uFF42\uFF13\uFF01 \uFB01ne", "A b 3 !  fine"},  // full-width: two cells each
      {"\u2713 done \u2605", "\xFB done *"},
  };
  for (const auto& c : cases) {
    const EncodedText e = encodeText(bytesOf(c.input), {.plain = false, .tabSize = 0});
    EXPECT_EQ(stringOf(e.stored), std::string(c.stored) + "\r\n") << c.input;
    EXPECT_TRUE(e.unmapped.empty()) << c.input;
  }
}

TEST(LookAlike, TheRestIsAQuestionMarkCountedWithItsPlace) {
  // An emoji, a CJK character, the full-width tilde (a tilde would begin an
  // escape), a Greek capital delta; a variation selector after the emoji
  // shows as nothing, and look-alikes take their cells before it.
  const EncodedText e = encodeText(bytesOf("\u2014 \U0001F600\uFE0F \u4E2D\n\u20AC\uFF5E\u0394"), {});
  EXPECT_EQ(stringOf(e.stored), "- ?  ? \r\nEUR? ?\r\n");  // the wide ones in two cells
  ASSERT_EQ(e.unmapped.size(), 4u);
  EXPECT_EQ(e.unmapped[0].character, U'\U0001F600');
  EXPECT_EQ(e.unmapped[0].column, 3u);
  EXPECT_EQ(e.unmapped[1].column, 6u);
  EXPECT_EQ(e.unmapped[2].line, 2u);
  EXPECT_EQ(e.unmapped[2].column, 2u);
  EXPECT_EQ(e.unmapped[3].character, U'\u0394');
}

TEST(LookAlike, LongerLookAlikesTakeTheirCellsForTabStops) {
  const std::string text = stringOf(encodeText(bytesOf("\u20AC\tx\n\u2026\u200B\ty"), {.plain = true}).stored);
  EXPECT_EQ(text, "EUR     x\r\n...     y\r\n");
}

TEST(LookAlike, EveryLookAlikeStandsInsideALineAndBeginsNoEscape) {
  int entries = 0;
  for (char32_t c = 0x80; c < 0x30000; ++c) {
    const auto bytes = lookAlikeOf(c);
    if (!bytes) continue;
    ++entries;
    // The code page's own form always comes first: an entry for a
    // character the code page has would never be used.
    EXPECT_FALSE(unicodeToCp437(c).has_value()) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(bytes->find_first_of("\r\n~"), std::string_view::npos) << std::hex << static_cast<unsigned>(c);
    EXPECT_LE(bytes->size(), 4u);
  }
  EXPECT_GT(entries, 500);
}

TEST(LookAlike, CommandLineTextsUseThemToo) {
  std::size_t unmapped = 0;
  EXPECT_EQ(utf8ToCp437("Notes \u2013 \u201Cdraft\u201D \u2122 \U0001F600", &unmapped), "Notes - \"draft\" TM ?");
  EXPECT_EQ(unmapped, 1u);
  EXPECT_EQ(utf8ToCp437("e\u0301t\u00E9"), "\x82t\x82");
}

TEST(LookAlike, ArrowGlyphsAreTextBytesOfTheImage) {
  // 1Ah, the glyph of the right arrow, is an end of file only at the very
  // end of a text file; stored inside a line, and as a line's last byte
  // before its CR LF, it is a byte like any other.
  const EncodedText e = encodeText(bytesOf("go \u2192 there\nends \u2192"), {});
  EXPECT_EQ(stringOf(e.stored), "go \x1A there\r\nends \x1A\r\n");
  const auto image = buildImage(e.stored, PackOptions{});
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->lineCount(), 3);
  EXPECT_EQ(storedTextToUtf8(image->text()), "go \u2192 there\nends \u2192\n");
}

}  // namespace
}  // namespace selfdoc
