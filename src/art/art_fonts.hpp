// The fonts that art can name beside the PC's own 8x16 one: the Amiga's,
// the 8x8 font of 80x50 and the code pages' (src/art/art_font_data.cpp,
// generated from libansilove's exported fonts by tools/glyph_table.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "art/ansi_art.hpp"

namespace selfdoc {

struct NamedFont {
  std::string_view name;       // as --font takes it ("topaz+")
  std::string_view sauceName;  // as a SAUCE record names it ("Amiga Topaz 2+"), or its own name
  std::string_view exported;   // the symbol libansilove exports it as
  int height;                  // rows a glyph; 8 pixels wide
  bool namedBySauce = true;    // SAUCE's list of fonts has it
};

// The PC's own font, which the PC glyph table holds.
inline constexpr NamedFont pcFont = {"80x25", "IBM VGA", "font_pc_80x25", 16};

// In the order their glyphs stand in artFontBytes.
inline constexpr NamedFont namedFonts[] = {
    {"80x50", "IBM VGA50", "font_pc_80x50", 8},
    {"topaz500", "Amiga Topaz 1", "font_amiga_topaz_500", 16},
    {"topaz500+", "Amiga Topaz 1+", "font_amiga_topaz_500_plus", 16},
    {"topaz", "Amiga Topaz 2", "font_amiga_topaz_1200", 16},
    {"topaz+", "Amiga Topaz 2+", "font_amiga_topaz_1200_plus", 16},
    {"microknight", "Amiga MicroKnight", "font_amiga_microknight", 16},
    {"microknight+", "Amiga MicroKnight+", "font_amiga_microknight_plus", 16},
    {"mosoul", "Amiga mOsOul", "font_amiga_mosoul", 16},
    {"pot-noodle", "Amiga P0T-NOoDLE", "font_amiga_pot_noodle", 16},
    {"terminus", "Terminus", "font_pc_terminus", 16, false},
    {"baltic", "IBM VGA 775", "font_pc_baltic", 16},
    {"latin1", "IBM VGA 850", "font_pc_latin1", 16},
    {"latin2", "IBM VGA 852", "font_pc_latin2", 16},
    {"cyrillic", "IBM VGA 855", "font_pc_cyrillic", 16},
    {"turkish", "IBM VGA 857", "font_pc_turkish", 16},
    {"portuguese", "IBM VGA 860", "font_pc_portuguese", 16},
    {"icelandic", "IBM VGA 861", "font_pc_icelandic", 16},
    {"hebrew", "IBM VGA 862", "font_pc_hebrew", 16},
    {"french-canadian", "IBM VGA 863", "font_pc_french_canadian", 16},
    {"nordic", "IBM VGA 865", "font_pc_nordic", 16},
    {"russian", "IBM VGA 866", "font_pc_russian", 16},
    {"greek", "IBM VGA 737", "font_pc_greek", 16},
    {"greek-869", "IBM VGA 869", "font_pc_greek_869", 16},
};

// Every glyph of namedFonts, font after font, 256 glyphs of `height` bytes each.
extern const std::uint8_t artFontBytes[];
extern const std::size_t artFontBytesSize;

// The font a user names: its own name, its SAUCE name or a code page's
// number ("866"), in any case. None when it is no font selfdoc has.
std::optional<NamedFont> findFont(std::string_view name);

// The font a SAUCE record names, in any case ("IBM VGA 437" is the PC's
// own). None when it is no font selfdoc has.
std::optional<NamedFont> findSauceFont(std::string_view sauceName);

// Whether the font is the PC's own, drawn from the PC glyph table.
bool isPcFont(const NamedFont& font);

// The glyphs of one of namedFonts.
ArtFont glyphsOf(const NamedFont& font);

}  // namespace selfdoc
