// Reading a line number and moving the view to it.
#include "search/goto_line.hpp"

#include <optional>

#include "image/format.hpp"
#include "search/prompt_field.hpp"
#include "viewer/core/text_window.hpp"

namespace selfdoc {

namespace {

constexpr int numberSlots = format::lineNumberSlots;
// The column of the first slot, after "Enter line number:".
constexpr int fieldColumn = 19;

bool isDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// Up to three leading spaces, then one to four digits, ended by a space, a
// NUL or the last slot; what follows the end is not looked at.
std::optional<int> parseLineNumber(const DocumentImage& image) {
  const auto slot = [&](int i) {
    return image.byte(static_cast<layout::Address>(layout::lineNumberField + 1 + i));
  };
  int i = 0;
  while (i < numberSlots && slot(i) == ' ') ++i;
  if (i == numberSlots || !isDigit(slot(i))) return std::nullopt;
  int value = 0;
  for (; i < numberSlots; ++i) {
    const std::uint8_t b = slot(i);
    if (b == ' ' || b == 0) break;
    if (!isDigit(b)) return std::nullopt;
    value = value * 10 + (b - '0');
  }
  return value;
}

}  // namespace

ReentryPoint gotoLine(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  writePrompt(viewer, layout::gotoLinePrompt);
  viewer.console.setCursor(statusRow, fieldColumn);
  const std::uint8_t ended = editField(viewer, layout::lineNumberField);
  if (ended == format::esc || image.byte(layout::lineNumberField + 1) == 0) return ReentryPoint::redrawScreen;
  const std::optional<int> number = parseLineNumber(image);
  if (number && viewer.textWindow) {
    // Numbers of the whole text; its line count is accepted as in an image.
    showTextLine(viewer, static_cast<std::uint64_t>(*number == 0 ? 0 : *number - 1));
    return ReentryPoint::redrawScreen;
  }
  // lineCount itself is accepted: it puts the top on the end of the text.
  if (!number || *number > image.lineCount()) return ReentryPoint::redrawScreen;
  image.setTopLine(static_cast<std::int16_t>(*number == 0 ? 0 : *number - 1));
  return ReentryPoint::redrawScreen;
}

}  // namespace selfdoc
