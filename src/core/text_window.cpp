// The window of a large plain text and the whole-text operations over it.
#include "core/text_window.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "image/format.hpp"
#include "image/image_builder.hpp"

namespace selfdoc {

namespace {

// The three pages around a view: the view and a margin on each side.
constexpr std::uint64_t viewSpan = pageLines + 2 * windowMargin;
static_assert(viewSpan * (TextLines::windowLineLimit + 2) + 2 * (viewSpan + 1) <= maxTextAndTable,
              "the view and its margins fit one image whatever the lines");

// Loads the window from `first`, and when that leaves `line` without its
// margin ahead, from the margin before it, which always fits.
void loadAround(TextWindow& window, DocumentImage& image, std::uint64_t first, std::uint64_t line) {
  window.load(image, first);
  if (window.reachesEnd() || line + pageLines + windowMargin <= window.first() + window.lineCount()) return;
  window.load(image, line >= windowMargin ? line - windowMargin : 0);
}

// About as many lines as one window holds, judged by the lines it holds
// now, never fewer than the view and its margins.
std::uint64_t linesAWindowHolds(const TextWindow& window, const DocumentImage& image) {
  if (window.lineCount() == 0) return viewSpan;
  const std::uint64_t average = image.textLength() / window.lineCount() + 2;
  return std::max<std::uint64_t>(maxTextAndTable / average * 9 / 10, viewSpan);
}

void setTop(Viewer& viewer, std::uint64_t line) {
  viewer.image.setTopLine(static_cast<std::int16_t>(line - viewer.textWindow->first()));
}

// The status row's message when a key stopped the counting: how far it got.
void noteCountingStopped(Viewer& viewer) {
  const TextLines& lines = viewer.textWindow->lines();
  const std::string text = countingStoppedMessage(lines.known(), lines.scanned());
  std::array<std::uint8_t, screenColumns> cells;
  cells.fill(format::space);
  std::copy_n(text.begin(), std::min(text.size(), cells.size()), cells.begin());
  viewer.statusMessage = cells;
  viewer.escapeOnlyDismisses = false;
}

}  // namespace

void TextWindow::load(DocumentImage& image, std::uint64_t first) {
  // A window holds the lines found within this much more of the text: its
  // three pages of the longest lines, never the whole of a line too long
  // for anyone to read through.
  const TextLines::ScanBound bound(lines_, windowScanAhead);
  std::vector<std::uint8_t> stored;
  stored.reserve(maxTextAndTable);
  std::uint64_t count = 0;
  lines_.forEachLine(first, [&](std::uint64_t number, std::span<const std::uint8_t> raw) {
    const std::vector<std::uint8_t> line = lines_.storedLineAt(number, raw, TextLines::windowLineLimit);
    // The table holds one entry per line and one for the end.
    if (stored.size() + line.size() + 2 * (count + 2) > maxTextAndTable) return false;
    stored.insert(stored.end(), line.begin(), line.end());
    ++count;
    return true;
  });
  first_ = first;
  count_ = count;
  placeText(image, stored);
}

std::string countingStoppedMessage(std::uint64_t lines, std::uint64_t bytes) {
  // Bytes in the largest unit that leaves a whole number of at least 1.
  constexpr std::array<const char*, 5> units = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  std::size_t unit = 0;
  std::uint64_t amount = bytes;
  while (unit + 1 < units.size() && amount >= 1024) {
    amount /= 1024;
    ++unit;
  }
  return "Counting stopped: " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " in the first " +
         std::to_string(amount) + " " + units[unit];
}

std::uint64_t statusRowNumber(const Viewer& viewer) {
  if (viewer.textWindow == nullptr) return static_cast<std::uint16_t>(viewer.image.topLine() + 1);
  return textLineOf(viewer, viewer.image.topLine()) + 1;
}

namespace {

constexpr int pcPlaces = 4;
// The go-to-line field of a text whose lines are not all counted yet.
constexpr int uncountedPlaces = 15;

int digits(std::uint64_t value) {
  int n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

// The lines known, and whether that is all of them.
std::pair<std::uint64_t, bool> linesKnown(const Viewer& viewer) {
  if (viewer.textWindow == nullptr) {
    return {static_cast<std::uint64_t>(std::max<int>(viewer.image.lineCount() - 1, 0)), true};
  }
  const TextLines& lines = viewer.textWindow->lines();
  return {lines.known(), lines.ended()};
}

}  // namespace

int rowNumberPlaces(const Viewer& viewer, std::uint64_t row) {
  if (!viewer.options.rowNumbersInFull) return pcPlaces;
  const std::uint64_t lines = linesKnown(viewer).first;
  if (lines <= 9999 && row <= 9999) return pcPlaces;
  return std::max({pcPlaces, digits(lines + 1), digits(row)});
}

int lineNumberPlaces(const Viewer& viewer) {
  if (!viewer.options.rowNumbersInFull) return pcPlaces;
  const auto [lines, all] = linesKnown(viewer);
  if (!all) return uncountedPlaces;
  return lines <= 9999 ? pcPlaces : digits(lines + 1);
}

std::uint64_t textLineOf(const Viewer& viewer, int line) {
  const std::int64_t whole = static_cast<std::int64_t>(viewer.textWindow->first()) + line;
  return whole < 0 ? 0 : static_cast<std::uint64_t>(whole);
}

void keepViewInWindow(Viewer& viewer) {
  TextWindow* window = viewer.textWindow;
  if (window == nullptr) return;
  const int top = std::max<int>(viewer.image.topLine(), 0);
  const std::uint64_t line = window->first() + static_cast<std::uint64_t>(top);
  const bool behind = window->first() == 0 || top >= windowMargin;
  const bool ahead = window->reachesEnd() || top + pageLines + windowMargin <= static_cast<int>(window->lineCount());
  if (behind && ahead) return;
  std::uint64_t first = 0;
  if (!ahead) {
    first = line >= windowMargin ? line - windowMargin : 0;
  } else {
    // Going back: the window ends a margin after the view and holds as much
    // before it as fits.
    const std::uint64_t end = line + pageLines + windowMargin;
    const std::uint64_t held = linesAWindowHolds(*window, viewer.image);
    first = end > held ? end - held : 0;
  }
  loadAround(*window, viewer.image, first, line);
  setTop(viewer, line);
}

bool showTextLine(Viewer& viewer, std::uint64_t line) {
  TextWindow& window = *viewer.textWindow;
  TextLines& lines = window.lines();
  if (line > 0) {
    const TextLines::Interruptible work(lines);
    if (!lines.reach(line)) return false;
  }
  const bool inside = line >= window.first() && line <= window.first() + window.lineCount() &&
                      (window.first() == 0 || line >= window.first() + windowMargin) &&
                      (window.reachesEnd() || line + pageLines + windowMargin <= window.first() + window.lineCount());
  if (!inside) loadAround(window, viewer.image, line >= windowMargin ? line - windowMargin : 0, line);
  setTop(viewer, line);
  return true;
}

bool moveWindowToEnd(Viewer& viewer, bool stoppable) {
  TextWindow& window = *viewer.textWindow;
  std::uint64_t total = 0;
  if (window.lines().growing()) {
    // Input still arriving: the end of what one step of the index reaches;
    // the rest follows as it is indexed, the view being at the end.
    if (!window.lines().indexFor(arrivingIndexStep)) viewer.console.remindInput();
    total = window.lines().known();
  } else if (stoppable) {
    const TextLines::Interruptible work(window.lines());
    total = window.lines().count();
    if (window.lines().interrupted()) {
      noteCountingStopped(viewer);
      return false;
    }
  } else {
    total = window.lines().known();
  }
  const std::uint64_t top = total > pageLines ? total - pageLines : 0;
  if (!window.reachesEnd()) {
    const std::uint64_t held = linesAWindowHolds(window, viewer.image);
    loadAround(window, viewer.image, total > held ? total - held : 0, top);
  }
  setTop(viewer, top);
  return true;
}

bool textWorkStopped(const Viewer& viewer) {
  return viewer.textWindow != nullptr && viewer.textWindow->lines().interrupted();
}

std::optional<std::uint64_t> findInText(Viewer& viewer, std::span<const std::uint8_t> string, std::uint64_t start,
                                        std::uint32_t startOffset) {
  const TextLines::Interruptible work(viewer.textWindow->lines());
  return viewer.textWindow->lines().find(string, start, startOffset);
}

TextSource::Change reloadChangedText(Viewer& viewer) {
  TextWindow* window = viewer.textWindow;
  if (window == nullptr) return TextSource::Change::none;
  TextLines& lines = window->lines();
  const TextSource::Change change = lines.source().lookForChange();
  if (change != TextSource::Change::written) return change;
  std::uint64_t top = textLineOf(viewer, std::max<int>(viewer.image.topLine(), 0));
  lines.startOver();
  {
    // A text that grew past reading through is counted only until a key.
    const TextLines::Interruptible work(lines);
    if (top > 0 && !lines.reach(top + 1)) {
      const std::uint64_t total = lines.count();
      top = total > pageLines ? total - pageLines : 0;
    }
  }
  if (lines.interrupted()) noteCountingStopped(viewer);
  loadAround(*window, viewer.image, top >= windowMargin ? top - windowMargin : 0, top);
  setTop(viewer, top);
  return change;
}

std::size_t readWholeText(Viewer& viewer, std::uint64_t offset, std::span<std::uint8_t> into) {
  return viewer.textWindow->lines().source().readAt(offset, into);
}

}  // namespace selfdoc
