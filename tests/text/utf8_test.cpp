// The one UTF-8 decoder: characters, bytes of none, and forms still arriving.
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace selfdoc {
namespace {

using Kind = Utf8Step::Kind;

Utf8Step decode(std::string_view bytes) {
  return decodeUtf8At(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TEST(Utf8Decoder, EachFormIsACharacterABytesOfNoneOrAStartStillArriving) {
  struct Case {
    std::string_view bytes;
    Kind kind;
    std::size_t length;
    char32_t character;
  };
  const Case cases[] = {
      {"A!", Kind::character, 1, U'A'},
      {std::string_view("\0x", 2), Kind::character, 1, 0},
      {"\xC3\xA9x", Kind::character, 2, U'é'},
      {"\xE2\x94\x80", Kind::character, 3, U'─'},
      {"\xF0\x9F\x98\x80", Kind::character, 4, U'\U0001F600'},
      {"\xF4\x8F\xBF\xBF", Kind::character, 4, 0x10FFFF},      // the last character
      {"\xEF\xBB\xBF", Kind::character, 3, 0xFEFF},
      {"\x80", Kind::invalid, 1, 0},                           // a continuation alone
      {"\xC0\x80", Kind::invalid, 1, 0},                       // leads of overlong forms only
      {"\xC1\xBF", Kind::invalid, 1, 0},
      {"\xF5\x80\x80\x80", Kind::invalid, 1, 0},               // past U+10FFFF by its lead
      {"\xFF", Kind::invalid, 1, 0},
      {"\xE2\x94" "A", Kind::invalid, 2, 0},                   // cut: the A starts anew
      {"\xC3\x1B", Kind::invalid, 1, 0},                       //   an Esc in it stays an Esc
      {"\xE0\x80\x80", Kind::invalid, 3, 0},                   // overlong: the whole form
      {"\xF0\x80\x80\x80", Kind::invalid, 4, 0},
      {"\xED\xA0\x80", Kind::invalid, 3, 0},                   // a surrogate
      {"\xF4\x90\x80\x80", Kind::invalid, 4, 0},               // U+110000
      {"\xC3", Kind::incomplete, 1, 0},                        // still arriving
      {"\xE2\x94", Kind::incomplete, 2, 0},
      {"\xF0\x9F\x98", Kind::incomplete, 3, 0},
      {"\xE0\x80", Kind::incomplete, 2, 0},                    // known overlong only once whole
  };
  for (const Case& c : cases) {
    const Utf8Step step = decode(c.bytes);
    EXPECT_EQ(step.kind, c.kind) << testing::PrintToString(c.bytes);
    EXPECT_EQ(step.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(step.character, c.character) << testing::PrintToString(c.bytes);
  }
}

// Every pair of bytes from 80h on: a character exactly when it is the
// shortest form of its code point.
TEST(Utf8Decoder, TwoByteFormsAreCharactersExactlyWhenShortest) {
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int next = 0; next <= 0xFF; ++next) {
      const char bytes[] = {static_cast<char>(lead), static_cast<char>(next)};
      const Utf8Step step = decode(std::string_view(bytes, 2));
      const bool shortest = lead >= 0xC2 && lead <= 0xDF && (next & 0xC0) == 0x80;
      EXPECT_EQ(step.kind == Kind::character, shortest) << lead << " " << next;
      if (shortest) {
        EXPECT_EQ(step.character, static_cast<char32_t>((lead & 0x1F) << 6 | (next & 0x3F)));
      }
    }
  }
}

}  // namespace
}  // namespace selfdoc
