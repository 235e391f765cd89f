// The fonts that art names are the installed libansilove's, glyph for
// glyph, and found by the names users and SAUCE records give them.
#include "art/art_fonts.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_tools.hpp"

namespace selfdoc {
namespace {

TEST(ArtFonts, AreTheFontsOfTheInstalledLibansilove) {
  // The library comes with the ansilove command.
  if (const auto why = test::missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
  void* library = ::dlopen("libansilove.so.1", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  std::size_t total = 0;
  for (const NamedFont& named : namedFonts) {
    const std::string symbol(named.exported);
    const auto* exported = static_cast<const std::uint8_t*>(::dlsym(library, symbol.c_str()));
    ASSERT_NE(exported, nullptr) << "libansilove.so.1 exports no " << symbol;
    const ArtFont glyphs = glyphsOf(named);
    ASSERT_EQ(glyphs.height, named.height) << symbol;
    ASSERT_EQ(glyphs.rows.size(), 256u * static_cast<std::size_t>(named.height)) << symbol;
    EXPECT_EQ(std::memcmp(glyphs.rows.data(), exported, glyphs.rows.size()), 0)
        << symbol << " differs; tools/glyph_table.cpp writes the table again";
    total += glyphs.rows.size();
  }
  EXPECT_EQ(total, artFontBytesSize);
  ::dlclose(library);
}

TEST(ArtFonts, FoundByTheNamesUsersAndSauceRecordsGive) {
  struct Case {
    const char* name;
    const char* user;   // the font --font finds, "" for none
    const char* sauce;  // the font a SAUCE record names, "" for none
  };
  for (const Case& c : {Case{"Amiga Topaz 2+", "topaz+", "topaz+"}, Case{"amiga microknight+", "microknight+", "microknight+"},
                        Case{"topaz+", "topaz+", ""}, Case{"Topaz 2+", "", ""}, Case{"IBM VGA", "80x25", "80x25"},
                        Case{"IBM VGA 437", "80x25", "80x25"}, Case{"437", "80x25", ""}, Case{"IBM VGA50", "80x50", "80x50"},
                        Case{"IBM VGA 866", "russian", "russian"}, Case{"866", "russian", ""},
                        Case{"terminus", "terminus", ""}, Case{"IBM EGA", "", ""}, Case{"Amiga Topaz 9", "", ""}}) {
    const auto user = findFont(c.name);
    EXPECT_EQ(user ? std::string(user->name) : "", c.user) << c.name;
    const auto sauce = findSauceFont(c.name);
    EXPECT_EQ(sauce ? std::string(sauce->name) : "", c.sauce) << c.name;
  }
  EXPECT_TRUE(isPcFont(*findFont("80x25")));
  EXPECT_FALSE(isPcFont(*findFont("80x50")));
}

}  // namespace
}  // namespace selfdoc
