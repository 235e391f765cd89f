// Finding the fonts that art names, and their glyphs.
#include "art/art_fonts.hpp"

#include <algorithm>
#include <cctype>

namespace selfdoc {

namespace {

// Looks fonts up by whole name, ignoring case, trying pcFont before the namedFonts table, and cuts
// a font's glyphs out of artFontBytes. Lookups return a copy of the row, and its exported symbol
// is the key by which glyphsOf finds the row again.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

constexpr std::string_view codePagePrefix = "IBM VGA ";

}  // namespace

std::optional<NamedFont> findSauceFont(std::string_view sauceName) {
  if (sameName(sauceName, pcFont.sauceName) || sameName(sauceName, "IBM VGA 437")) return pcFont;
  for (const NamedFont& font : namedFonts) {
    // Terminus has namedBySauce false, so a record naming it finds nothing here, though findFont
    // accepts it.
    if (font.namedBySauce && sameName(sauceName, font.sauceName)) return font;
  }
  return std::nullopt;
}

std::optional<NamedFont> findFont(std::string_view name) {
  if (sameName(name, pcFont.name) || sameName(name, "437")) return pcFont;
  for (const NamedFont& font : namedFonts) {
    if (sameName(name, font.name) || sameName(name, font.sauceName)) return font;
    // "866" matches "IBM VGA 866"; "IBM VGA50" lacks the prefix's trailing space, so "50" finds
    // nothing.
    if (font.sauceName.starts_with(codePagePrefix) && sameName(name, font.sauceName.substr(codePagePrefix.size()))) {
      return font;
    }
  }
  // Still needed for "IBM VGA" and "IBM VGA 437", which the checks above miss.
  return findSauceFont(name);
}

bool isPcFont(const NamedFont& font) { return font.exported == pcFont.exported; }

ArtFont glyphsOf(const NamedFont& font) {
  std::size_t at = 0;
  for (const NamedFont& f : namedFonts) {
    // Offsets are summed from the heights, so row order must match the bytes: topaz500 starts at
    // 256 * 8 = 2048, topaz500+ at 6144.
    const std::size_t size = 256 * static_cast<std::size_t>(f.height);
    if (f.exported == font.exported) {
      ArtFont glyphs;
      glyphs.height = f.height;
      glyphs.rows.assign(artFontBytes + at, artFontBytes + at + size);
      return glyphs;
    }
    at += size;
  }
  // pcFont is not in namedFonts, so it ends here with a default ArtFont.
  return {};
}

}  // namespace selfdoc
