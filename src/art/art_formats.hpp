// The art formats beside ANSI that art packs hold: each drawn on a canvas
// of cells as ANSI art is, which then becomes a document the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "art/ansi_art.hpp"
#include "art/sauce.hpp"

namespace selfdoc {

enum class ArtFormat {
  ansi,        // the PC's ANSI console driver (.ans)
  xbin,        // XBin: a header, an optional palette and font, cells, perhaps compressed (.xb)
  binaryText,  // character and attribute pairs, 160 columns unless SAUCE says (.bin)
  pcBoard,     // text with "@X" colour codes (.pcb)
  avatar,      // text with Avatar's ^V commands and ^Y repeats (.avt)
  iceDraw,     // iCE Draw: a header, run-length cells, then a font and a palette (.idf)
  artWorx,     // ArtWorx: a palette and a font, then cells 80 wide (.adf)
  tundraDraw,  // TundraDraw: characters among commands that set 24-bit colours and the position (.tnd)
};

// The format's name as info gives it ("ANSI", "XBin", ...).
std::string_view artFormatName(ArtFormat format);

// The format a file's name says (its extension, in any case), or its SAUCE
// record says; none for neither.
std::optional<ArtFormat> artFormatOf(std::string_view path, const std::optional<SauceRecord>& record);

// Facts a file carries besides its cells.
struct ArtFacts {
  bool iceColours = false;    // attribute bit 7 is a bright background
  bool ownPalette = false;    // its colours are its own, shown as the nearest PC colours
  bool ownFont = false;       // it carries glyphs of its own, shown as the PC's
  std::size_t trueColours = 0;  // 24-bit colours it sets, shown as the nearest PC colours
};

// Draws the content (the bytes before any SAUCE record) as the format says.
// `width` is the art's width where the format does not carry one (0: the
// format's own default); the canvas is bounded as drawAnsi bounds it.
AnsiCanvas drawArt(ArtFormat format, std::span<const std::uint8_t> content, int width, ArtFacts* facts = nullptr);

}  // namespace selfdoc
