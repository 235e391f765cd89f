// The one-shot status-row message.
#include "render/status_message.hpp"

#include <string>

#include "image/format.hpp"
#include "render/frame.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

// Builds the whole row before storing it, so a shorter message leaves nothing of a longer one
// behind. Text past the last cell is dropped silently.
void showStatusMessage(Viewer& viewer, std::string_view text) {
  std::array<std::uint8_t, screenColumns> cells;
  cells.fill(format::space);
  for (std::size_t i = 0; i < text.size() && i < cells.size(); ++i) {
    cells[i] = static_cast<std::uint8_t>(text[i]);
  }
  viewer.statusMessage = cells;
  // Every new message starts with the flag off, so one set by an earlier write failure cannot
  // outlive its message.
  viewer.escapeOnlyDismisses = false;
}

std::string fitNameOnRow(std::string_view before, std::string_view name, std::string_view after) {
  constexpr std::size_t width = screenColumns;
  constexpr std::string_view ellipsis = "...";
  std::string shown(name);
  const std::size_t fixed = before.size() + after.size();
  // The strict second test leaves at least one character of the name before the dots. When the
  // fixed parts leave less room, the name stays whole and showStatusMessage cuts the row's end
  // instead.
  if (fixed + shown.size() > width && fixed + ellipsis.size() < width) {
    // With "Cannot write " (13) and ": Permission denied" (19), fixed is 32, so a name over 48
    // characters keeps its first 45 plus the dots.
    shown.resize(width - fixed - ellipsis.size());
    shown += ellipsis;
  }
  return std::string(before) + shown + std::string(after);
}

void showWriteFailure(Viewer& viewer, std::string_view name, std::string_view reason) {
  showStatusMessage(viewer, fitNameOnRow(cannotWrite, name, std::string(reasonSeparator) + std::string(reason)));
  // Must follow showStatusMessage, which clears this flag.
  viewer.escapeOnlyDismisses = true;
}

void showUnmappedCount(Viewer& viewer, std::size_t count) {
  if (count == 0) return;
  const bool one = count == 1;
  showStatusMessage(viewer, std::to_string(count) + (one ? " character" : " characters") +
                                " could not be shown in code page 437 and " + (one ? "appears" : "appear") +
                                " as \"?\"");
}

void showMarkupHint(Viewer& viewer) {
  if (viewer.statusMessage) return;
  showStatusMessage(viewer, "This text holds markup: --markup shows it as a document");
}

void showStartNote(Viewer& viewer, std::string_view text) {
  if (viewer.statusMessage || text.empty()) return;
  showStatusMessage(viewer, text);
}

// The lead text takes 52 of the 80 cells, so only the first 28 command bytes show.
void showCommandDeclined(Viewer& viewer, std::span<const std::uint8_t> command) {
  std::string text(commandDeclined);
  // Only the command's printable ASCII: the rest as dots, so that the row
  // never shows a control byte's glyph as if it were part of the command.
  for (const std::uint8_t b : command) text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
  showStatusMessage(viewer, text);
}

void showNotFound(Viewer& viewer, std::string_view text) {
  showStatusMessage(viewer, "Not found: " + std::string(text));
}

std::optional<std::string> inputNote(const Viewer& viewer) {
  if (viewer.following) return "Following the end (any key stops)";
  // The null test has to come first: without a text window there are no lines to ask.
  if (viewer.textWindow == nullptr || !viewer.textWindow->lines().growing()) return std::nullopt;
  const std::uint64_t lines = viewer.textWindow->lines().known();
  return "Reading input: " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " so far";
}

bool dismissStatusMessage(Viewer& viewer) {
  if (!viewer.statusMessage) return false;
  // Read before the reset below clears it, since the caller needs the dismissed message's value.
  const bool escapeOnly = viewer.escapeOnlyDismisses;
  // Has to precede drawStatusRow, which would otherwise paint the message again.
  viewer.statusMessage.reset();
  viewer.escapeOnlyDismisses = false;
  drawStatusRow(viewer);
  return escapeOnly;
}

}  // namespace selfdoc
