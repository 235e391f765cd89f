// The glyph table is the font of the installed libansilove, glyph for
// glyph, so that pictures drawn with it equal the ansilove command's.
#include "console/pc_glyphs.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_tools.hpp"

namespace selfdoc {
namespace {

TEST(PcGlyphs, AreTheFontOfTheInstalledLibansilove) {
  // The library comes with the ansilove command.
  if (const auto why = test::missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
  void* library = ::dlopen("libansilove.so.1", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  const auto* font = static_cast<const std::uint8_t*>(::dlsym(library, "font_pc_80x25"));
  ASSERT_NE(font, nullptr) << "libansilove.so.1 exports no font_pc_80x25";
  std::string differing;
  for (int g = 0; g < 256; ++g) {
    if (std::memcmp(pcGlyphs[static_cast<std::size_t>(g)].data(), font + g * glyphHeight, glyphHeight) != 0) {
      char name[8];
      std::snprintf(name, sizeof name, " %02Xh", g);
      differing += name;
    }
  }
  EXPECT_EQ(differing, "") << "glyphs that differ; tools/glyph_table.cpp writes the table again";
  ::dlclose(library);
}

// A few glyphs whose shape is known without the library: blanks, the full
// block, and the half blocks, whose upper and lower halves (7 and 9 rows on
// the VGA) make the full block between them.
TEST(PcGlyphs, KnownShapes) {
  const PcGlyph blank{};
  EXPECT_EQ(pcGlyphs[0x00], blank);
  EXPECT_EQ(pcGlyphs[' '], blank);
  EXPECT_EQ(pcGlyphs[0xFF], blank);
  for (int y = 0; y < glyphHeight; ++y) {
    const auto row = static_cast<std::size_t>(y);
    EXPECT_EQ(pcGlyphs[0xDB][row], 0xFF) << "full block, row " << y;
    EXPECT_EQ(pcGlyphs[0xDD][row], 0xF0) << "left half block, row " << y;
    EXPECT_EQ(pcGlyphs[0xDE][row], 0x0F) << "right half block, row " << y;
    EXPECT_EQ(pcGlyphs[0xDC][row] ^ pcGlyphs[0xDF][row], 0xFF) << "lower and upper half blocks, row " << y;
    EXPECT_EQ(pcGlyphs[0xDF][row], y < 7 ? 0xFF : 0x00) << "upper half block, row " << y;
  }
  EXPECT_TRUE(repeatsEighthColumn(0xC0));
  EXPECT_TRUE(repeatsEighthColumn(0xDF));
  EXPECT_FALSE(repeatsEighthColumn(0xBF));
  EXPECT_FALSE(repeatsEighthColumn(0xE0));
}

}  // namespace
}  // namespace selfdoc
