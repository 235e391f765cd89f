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

namespace statusDetail {
constexpr std::size_t bytesOf(int count) { return static_cast<std::size_t>(count); }
}  // namespace statusDetail

static_assert(statusKeyHelp.size() == statusDetail::bytesOf(layout::statusReplaceable),
              "the key help is what a footer replaces: it ends where \"Row=\" begins");
static_assert(statusDetail::bytesOf(layout::statusReplaceable) + statusRowLabel.size() == statusDetail::bytesOf(layout::statusRowDigits),
              "the key help and \"Row=\" end before the row digits");
static_assert(statusDetail::bytesOf(layout::statusRowDigits + layout::statusRowDigitCount) + statusColumnLabel.size() ==
                  statusDetail::bytesOf(layout::statusColumnDigits),
              "\",Col=\" stands between the row digits and the column digits");
static_assert(layout::statusColumnDigits + layout::statusColumnDigitCount <= format::screenColumns &&
                  format::screenColumns <= layout::statusTemplateSize,
              "the row's text fits the screen row, and the row the template");

// The template's bytes: the key help, the numbers at zero, then spaces.
inline std::string statusTemplateBytes() {
  std::string bytes(statusKeyHelp);
  bytes += statusRowLabel;
  bytes.append(statusDetail::bytesOf(layout::statusRowDigitCount), '0');
  bytes += statusColumnLabel;
  bytes.append(statusDetail::bytesOf(layout::statusColumnDigitCount), '0');
  bytes.resize(layout::statusTemplateSize, ' ');
  return bytes;
}

}  // namespace selfdoc
