// The status row as an image stores it (StatusTemplate): the key help, which
// a document's footer may replace, then the row and the column numbers at
// the offsets that every viewer writes their digits to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "image/format.hpp"
#include "image/layout.hpp"

namespace selfdoc {

// The PC's keys, the arrows as their code page 437 glyphs.
inline constexpr std::string_view statusKeyHelp =
    "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,PgUp,PgDn,Home,End,";
inline constexpr std::string_view statusRowLabel = "Row=";
inline constexpr std::string_view statusColumnLabel = ",Col=";

// A text's length as the template's offsets count.
constexpr int statusLength(std::string_view text) { return static_cast<int>(text.size()); }

static_assert(statusLength(statusKeyHelp) == layout::statusReplaceable,
              "the key help is what a footer replaces, up to \"Row=\"");
static_assert(layout::statusReplaceable + statusLength(statusRowLabel) == layout::statusRowDigits,
              "the key help and \"Row=\" end before the row digits");
static_assert(layout::statusRowDigits + layout::statusRowDigitCount + statusLength(statusColumnLabel) ==
                  layout::statusColumnDigits,
              "\",Col=\" stands between the row digits and the column digits");
static_assert(layout::statusColumnDigits + layout::statusColumnDigitCount <= format::screenColumns &&
                  format::screenColumns <= layout::statusTemplateSize,
              "the numbers end on the screen row, and the row fits the template");

// The template's bytes: the key help, the numbers at zero, then spaces.
inline std::string statusTemplateBytes() {
  std::string bytes(statusKeyHelp);
  bytes += statusRowLabel;
  bytes.append(static_cast<std::size_t>(layout::statusRowDigitCount), '0');
  bytes += statusColumnLabel;
  bytes.append(static_cast<std::size_t>(layout::statusColumnDigitCount), '0');
  bytes.resize(layout::statusTemplateSize, ' ');
  return bytes;
}

}  // namespace selfdoc
