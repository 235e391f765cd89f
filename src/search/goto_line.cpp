// Reading a line number and moving the view to it.
#include "search/goto_line.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

#include "image/format.hpp"
#include "search/prompt_field.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

namespace {

// The column of the first slot, after "Enter line number:".

bool isDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// Up to m - 1 leading spaces, then digits up to the last slot, ended by a
// space, a NUL or the last slot; what follows the end is not looked at. On
// the image's field of four slots: up to three spaces and one to four digits.
std::optional<std::uint64_t> parseLineNumber(std::span<const std::uint8_t> field) {
  const int slots = field[0];
  const auto slot = [&](int i) { return field[static_cast<std::size_t>(1 + i)]; };
  int i = 0;
  while (i < slots && slot(i) == ' ') ++i;
  if (i == slots || !isDigit(slot(i))) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / 10 - 1;
  for (; i < slots; ++i) {
    const std::uint8_t b = slot(i);
    if (b == ' ' || b == 0) break;
    if (!isDigit(b)) return std::nullopt;
    value = value > most ? std::numeric_limits<std::uint64_t>::max() : value * 10 + (b - '0');
  }
  return value;
}

// The field of this text: the image's own of four slots, or the host's
// wider one for a text of more lines.
std::span<std::uint8_t> lineNumberFieldOf(Viewer& viewer) {
  const int places = lineNumberPlaces(viewer);
  if (places <= format::lineNumberSlots) {
    return viewer.image.bytes(layout::lineNumberField, format::lineNumberSlots + 2);
  }
  std::span<std::uint8_t> field = std::span(viewer.wideLineNumberField).first(static_cast<std::size_t>(places) + 2);
  field[0] = static_cast<std::uint8_t>(places);
  field[static_cast<std::size_t>(places) + 1] = 0;
  return field;
}

}  // namespace

ReentryPoint gotoLine(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  writePrompt(viewer, layout::gotoLinePrompt);
  viewer.console.setCursor(statusRow, lineNumberFieldColumn);
  const std::span<std::uint8_t> field = lineNumberFieldOf(viewer);
  const std::uint8_t ended = editField(viewer, field);
  if (ended == format::esc || field[1] == 0) return ReentryPoint::redrawScreen;
  const std::optional<std::uint64_t> number = parseLineNumber(field);
  if (number && viewer.textWindow) {
    // Numbers of the whole text; its line count is accepted as in an image.
    showTextLine(viewer, *number == 0 ? 0 : *number - 1);
    return ReentryPoint::redrawScreen;
  }
  // lineCount itself is accepted: it puts the top on the end of the text.
  if (!number || *number > static_cast<std::uint64_t>(std::max<int>(image.lineCount(), 0))) {
    return ReentryPoint::redrawScreen;
  }
  image.setTopLine(static_cast<std::int16_t>(*number == 0 ? 0 : *number - 1));
  return ReentryPoint::redrawScreen;
}

}  // namespace selfdoc
