// Searching the document text for a string or a label, in the one scan
// order of the document.
#include "search/search.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.hpp"
#include "image/format.hpp"
#include "image/markup_walk.hpp"
#include "render/frame.hpp"
#include "render/status_message.hpp"
#include "search/line_pattern.hpp"
#include "search/prompt_field.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

namespace {

using format::cr;
using format::searchSlots;

// Ctrl+R at the find prompt, and the label the prompt then shows (as wide
// as the image's own "Enter string:", so that the field stays in place).
constexpr std::uint8_t ctrlR = 0x12;
constexpr std::string_view plainStringLabel = "Plain string:";

std::uint8_t upperCase(std::uint8_t b) {
  return b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - 0x20) : b;
}

layout::Address searchSlot(int i) { return static_cast<layout::Address>(layout::searchField + 1 + i); }

// Where a search or a label scan starts inside the top line: one byte after
// the horizontal offset, which counts as an unsigned distance.
std::uint32_t offsetAfterColumn(const DocumentImage& image) {
  return std::uint32_t{static_cast<std::uint16_t>(image.columnOffset())} + 1;
}

// A text whose lines carry their own colours is searched in what its
// lines show; any other document in its stored text.
std::optional<layout::Address> textTest(const Viewer& viewer, layout::Address position) {
  const DocumentImage& image = viewer.image;
  if (viewer.linePattern) {
    const layout::Address end = scanLimit(image);
    if (position >= end) return std::nullopt;
    const auto rest = image.bytes(position, static_cast<std::size_t>(end - position));
    const auto lineEnd = std::find(rest.begin(), rest.end(), cr);
    const auto line = rest.first(static_cast<std::size_t>(lineEnd - rest.begin()));
    const bool fromMiddle = position > layout::text && image.byte(static_cast<layout::Address>(position - 1)) != format::lf;
    if (viewer.options.lineColours) {
      std::vector<std::uint8_t> stored(line.begin(), line.end());
      stored.push_back(cr);
      stored.push_back(format::lf);
      if (viewer.linePattern(shownText(stored), fromMiddle).has_value()) return position;
      return std::nullopt;
    }
    if (viewer.linePattern(line, fromMiddle).has_value()) return position;
    return std::nullopt;
  }
  if (viewer.options.lineColours) {
    const layout::Address end = scanLimit(image);
    if (position >= end || image.searchLength() == 0) return std::nullopt;
    const std::size_t length = std::min<std::size_t>(image.searchLength(), layout::segmentSize - searchSlot(0));
    if (shownLineHolds(image.bytes(position, static_cast<std::size_t>(end - position)), 0,
                       image.bytes(searchSlot(0), length), viewer.searchFoldsCase)) {
      return position;
    }
    return std::nullopt;
  }
  if (matchInLine(image, position, viewer.searchFoldsCase)) return position;
  return std::nullopt;
}

std::string_view searchString(const DocumentImage& image);

// Whether a text's find of `typed` folds case under the rule.
bool foldsCase(ViewerOptions::TextCase rule, std::string_view typed) {
  switch (rule) {
    case ViewerOptions::TextCase::exact: return false;
    case ViewerOptions::TextCase::ignore: return true;
    case ViewerOptions::TextCase::smart: break;
  }
  return std::none_of(typed.begin(), typed.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The line of the whole text that the find's regular expression matches, in
// the literal find's scan order: from stored byte `startOffset` of line
// `start`, the lines after it, then lines 1 to `start`.
std::optional<std::uint64_t> findPatternInText(Viewer& viewer, std::uint64_t start, std::uint32_t startOffset) {
  TextLines& lines = viewer.textWindow->lines();
  // A key stops the find where it is, as it stops the literal one.
  const TextLines::Interruptible work(lines);
  // The characters a line shows do not depend on the colours before it.
  const auto holds = [&](std::span<const std::uint8_t> raw, std::uint32_t from) {
    std::vector<std::uint8_t> stored = lines.storedLine(raw);
    if (viewer.options.lineColours) stored = shownText(stored);
    const auto rest = std::span<const std::uint8_t>(stored).subspan(std::min<std::size_t>(from, stored.size()));
    return viewer.linePattern(rest, from > 0).has_value();
  };
  bool first = false;
  lines.forEachLine(start, [&](std::uint64_t, std::span<const std::uint8_t> raw) {
    first = holds(raw, startOffset);
    return false;
  });
  if (first) return start;
  const auto inLine = [&](std::uint64_t, std::span<const std::uint8_t> raw) { return holds(raw, 0); };
  // Without a matcher of whole blocks, each line is a candidate.
  const TextLines::BlockMatch inBlock =
      viewer.blockPattern ? viewer.blockPattern
                          : TextLines::BlockMatch([](std::span<const std::uint8_t>) { return std::optional<std::size_t>(0); });
  if (const auto hit = lines.findByBlocks(start + 1, UINT64_MAX, inBlock, inLine)) return hit;
  if (lines.interrupted() || start <= 1) return std::nullopt;
  return lines.findByBlocks(1, start, inBlock, inLine);
}

// The find of the whole text: the regular expression's, or the literal one.
std::optional<std::uint64_t> findLineInText(Viewer& viewer, std::span<const std::uint8_t> string, std::uint64_t start,
                                            std::uint32_t startOffset) {
  if (viewer.linePattern) return findPatternInText(viewer, start, startOffset);
  return findInText(viewer, string, start, startOffset);
}

// A search over the whole text of a window, from the top line's stored byte
// `startOffset` on; moves the view to the line found, false when none is.
bool findInWholeText(Viewer& viewer, int startLine, std::uint32_t startOffset) {
  DocumentImage& image = viewer.image;
  const auto string = image.bytes(searchSlot(0), image.searchLength());
  const std::uint64_t start = textLineOf(viewer, startLine);
  const auto line = findLineInText(viewer, string, start, startOffset);
  if (textWorkStopped(viewer)) {
    // Stopped by a key: the view stays, and the row says the find did not end.
    showStatusMessage(viewer, "Find stopped: " + std::string(searchString(image)));
    return true;
  }
  if (!line) return false;
  image.setColumnOffset(0);
  showTextLine(viewer, *line);
  return true;
}

// The last line before whole-text line `before` whose stored form holds the
// string, else the last from `before` on (a backward search wraps as the
// forward one does); the forward scan taken up again after each line it finds.
std::optional<std::uint64_t> findBackInText(Viewer& viewer, std::span<const std::uint8_t> string,
                                            std::uint64_t before) {
  const auto lastFound = [&](std::uint64_t from, std::optional<std::uint64_t> until) {
    std::optional<std::uint64_t> last;
    while (true) {
      const auto line = findLineInText(viewer, string, from, 0);
      if (!line || textWorkStopped(viewer) || *line < from || (until && *line >= *until)) return last;
      last = line;
      from = *line + 1;
    }
  };
  if (const auto line = lastFound(0, before)) return line;
  if (textWorkStopped(viewer)) return std::nullopt;
  return lastFound(before, std::nullopt);
}

// A search backward over the whole text of a window, from the line before
// the top line; as findInWholeText.
bool findBackInWholeText(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  const auto string = image.bytes(searchSlot(0), image.searchLength());
  const auto line = findBackInText(viewer, string, textLineOf(viewer, image.topLine()));
  if (textWorkStopped(viewer)) {
    showStatusMessage(viewer, "Find stopped: " + std::string(searchString(image)));
    return true;
  }
  if (!line) return false;
  image.setColumnOffset(0);
  showTextLine(viewer, *line);
  return true;
}

// The scan of a backward search in the image: lines S - 1 down to the
// first, then the last down to S.
template <LineTest Test>
std::optional<ScanHit> scanDocumentBackward(const DocumentImage& image, int startLine, Test test) {
  const int lastLine = image.lineCount() - 2;
  if (lastLine < 0) return std::nullopt;
  const int from = std::clamp(startLine, 0, lastLine + 1);
  for (int line = from - 1; line >= 0; --line) {
    if (auto found = test(image.lineStart(line))) return ScanHit{line, *found};
  }
  for (int line = lastLine; line >= from; --line) {
    if (auto found = test(image.lineStart(line))) return ScanHit{line, *found};
  }
  return std::nullopt;
}

// Moves the view to the line found; false when the scan found nothing.
bool showMatchedLine(DocumentImage& image, const std::optional<ScanHit>& hit) {
  if (!hit) return false;
  image.setColumnOffset(0);
  image.setTopLine(static_cast<std::int16_t>(hit->line));
  return true;
}

// The search string: the slots of searchField before the first NUL.
std::string_view searchString(const DocumentImage& image) {
  const auto slots = image.bytes(searchSlot(0), searchSlots);
  std::size_t length = 0;
  while (length < slots.size() && slots[length] != 0) ++length;
  return {reinterpret_cast<const char*>(slots.data()), length};
}

// In a text read with a pager's keys, a match that the screen's columns do
// not reach from the line's start shifts the view sideways, by the Right
// key's steps, until the match is in view.
void shiftToMatch(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  if (!viewer.options.textKeys || !image.isDocumentLine(image.topLine())) return;
  const layout::Address start = image.lineStart(image.topLine());
  const layout::Address end = scanLimit(image);
  if (start >= end) return;
  const auto rest = image.bytes(start, static_cast<std::size_t>(end - start));
  std::vector<std::uint8_t> line(rest.begin(), std::find(rest.begin(), rest.end(), cr));
  if (viewer.options.lineColours) {
    line.push_back(cr);
    line.push_back(format::lf);
    line = shownText(line);
    line.resize(static_cast<std::size_t>(std::find(line.begin(), line.end(), cr) - line.begin()));
  }
  std::optional<std::size_t> at;
  std::size_t length = 1;
  if (viewer.linePattern) {
    at = viewer.linePattern(line, false);
  } else {
    const std::string_view string = searchString(image);
    length = std::max<std::size_t>(string.size(), 1);
    const bool fold = viewer.searchFoldsCase;
    const auto found = std::search(line.begin(), line.end(), string.begin(), string.end(), [fold](std::uint8_t a, char b) {
      return (fold ? upperCase(a) : a) == static_cast<std::uint8_t>(b);
    });
    if (found != line.end() && !string.empty()) at = static_cast<std::size_t>(found - line.begin());
  }
  if (!at || *at + length <= static_cast<std::size_t>(screenColumns)) return;
  const std::size_t beyond = *at + length - static_cast<std::size_t>(screenColumns);
  const std::size_t steps = (beyond + format::shiftStep - 1) / format::shiftStep;
  image.setColumnOffset(static_cast<std::int16_t>(std::min<std::size_t>(steps * format::shiftStep, INT16_MAX)));
}

// The string found, as the search compared it, to the console.
void markFound(Viewer& viewer) {
  shiftToMatch(viewer);
  // What a regular expression matched is not one string to mark.
  if (viewer.linePattern) {
    viewer.console.markFound({}, true);
    return;
  }
  const std::string_view text = searchString(viewer.image);
  viewer.console.markFound(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                           viewer.searchFoldsCase);
}

// What a search that started from F or the document's search command did.
enum class SearchRun { none, found, notFound };

SearchRun runSearch(Viewer& viewer, std::optional<std::uint32_t> fromOffset = std::nullopt,
                    SearchDirection direction = SearchDirection::forward) {
  DocumentImage& image = viewer.image;
  int length = 0;
  while (length < searchSlots && image.byte(searchSlot(length)) != 0) ++length;
  // A string that fills all the slots has no NUL among them and is not searched.
  if (length == 0 || length == searchSlots) return SearchRun::none;
  // A text read with a pager's keys takes the string as a regular
  // expression (unless a literal find was asked for); one of nothing but
  // its own characters is found literally. Its letters compare as the
  // text's case rule says; a document's find folds them.
  viewer.searchFoldsCase = true;
  if (viewer.options.textKeys) {
    const std::string_view typed = searchString(image);
    viewer.searchFoldsCase = foldsCase(viewer.options.textCase, typed);
    viewer.linePattern = nullptr;
    viewer.blockPattern = nullptr;
    if (!viewer.literalFind && !isLiteralPattern(typed)) {
      std::string error;
      std::optional<LinePattern> pattern = LinePattern::compile(typed, viewer.searchFoldsCase, error);
      if (!pattern) {
        showStatusMessage(viewer, "Bad pattern: " + error);
        return SearchRun::none;
      }
      viewer.blockPattern = [pattern = *pattern](std::span<const std::uint8_t> lines) {
        return pattern.findInLines(lines);
      };
      viewer.linePattern = [pattern = std::move(*pattern)](std::span<const std::uint8_t> line, bool fromMiddle) {
        return pattern.find(line, fromMiddle);
      };
    }
  }
  image.setSearchLength(static_cast<std::uint16_t>(length));
  if (viewer.searchFoldsCase) {
    for (int i = 0; i < length; ++i) image.setByte(searchSlot(i), upperCase(image.byte(searchSlot(i))));
  }
  const auto test = [&](layout::Address at) { return textTest(viewer, at); };
  const bool found = direction == SearchDirection::backward
                         ? (viewer.textWindow ? findBackInWholeText(viewer)
                                              : showMatchedLine(image, scanDocumentBackward(image, image.topLine(), test)))
                     : viewer.textWindow
                         ? findInWholeText(viewer, image.topLine(), fromOffset.value_or(offsetAfterColumn(image)))
                         : showMatchedLine(image, scanDocument(image, image.topLine(),
                                                               fromOffset.value_or(offsetAfterColumn(image)),
                                                               [&](layout::Address at) { return textTest(viewer, at); }));
  // A find that a key stopped found nothing and missed nothing: its row says so.
  if (found && textWorkStopped(viewer)) return SearchRun::none;
  return found ? SearchRun::found : SearchRun::notFound;
}

}  // namespace

layout::Address scanLimit(const DocumentImage& image) {
  return image.lineStart(image.lineCount() - 1);
}

bool matchInLine(const DocumentImage& image, layout::Address position, bool foldCase) {
  const layout::Address end = scanLimit(image);
  // A stored length beyond the segment could only be met by a text longer
  // than the segment holds, so the string stops at the end of the segment.
  const std::size_t length =
      std::min<std::size_t>(image.searchLength(), layout::segmentSize - searchSlot(0));
  if (length == 0 || position >= end) return false;
  // The bytes from the position to the end of the text, and the string.
  const auto text = image.bytes(position, static_cast<std::size_t>(end - position));
  const auto string = image.bytes(searchSlot(0), length);
  const std::size_t size = text.size();
  const std::uint8_t first = string[0];
  const auto folded = [foldCase](std::uint8_t b) { return foldCase ? upperCase(b) : b; };
  for (std::size_t at = 0; at < size; ++at) {
    const std::uint8_t b = text[at];
    if (b == cr) return false;
    if (folded(b) != first) continue;
    std::size_t i = 1;
    for (; i < string.size(); ++i) {
      if (at + i >= size) return false;
      const std::uint8_t t = text[at + i];
      if (t == cr) return false;
      if (folded(t) != string[i]) break;
    }
    if (i == string.size()) return true;
  }
  return false;
}

std::optional<layout::Address> scanLineForLabel(const DocumentImage& image,
                                                layout::Address position, std::uint8_t c) {
  const layout::Address end = scanLimit(image);
  if (position >= end) return std::nullopt;
  const auto text = image.bytes(position, static_cast<std::size_t>(end - position));
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t b = text[at];
    if (b == cr) return std::nullopt;
    if (b != format::tilde) {
      ++at;
      continue;
    }
    if (at + 1 >= size) return std::nullopt;
    const std::uint8_t next = text[at + 1];
    if (next == format::tilde) {
      at += 2;  // a literal tilde
    } else if (next == cr) {
      return std::nullopt;
    } else if (next == format::labelMark) {
      if (at + 2 >= size) return std::nullopt;
      const std::uint8_t label = text[at + 2];
      if (label == cr) return std::nullopt;
      if (label == c) return static_cast<layout::Address>(position + at);
      at += 2;  // the byte after "#" is walked afresh
    } else {
      at += 1;  // the byte after the tilde is walked afresh
    }
  }
  return std::nullopt;
}

ReentryPoint findText(Viewer& viewer) { return findTextTowards(viewer, SearchDirection::forward); }

ReentryPoint findTextTowards(Viewer& viewer, SearchDirection direction) {
  viewer.searchDirection = direction;
  writePrompt(viewer, layout::findPrompt);
  viewer.console.setCursor(statusRow, searchFieldColumn);
  // In a text, Ctrl+R takes this find's string as plain text (and again as
  // a regular expression); the prompt's label says which it is.
  viewer.literalFind = false;
  const auto control = [&viewer](std::uint8_t ascii) {
    if (ascii != ctrlR || !viewer.options.textKeys) return;
    viewer.literalFind = !viewer.literalFind;
    // The label alone is written again (the prompt's first characters, after
    // its CR), so that the field's text stays.
    viewer.console.setCursor(statusRow, 0);
    for (std::size_t i = 0; i < plainStringLabel.size(); ++i) {
      const auto own = viewer.image.byte(static_cast<layout::Address>(layout::findPrompt + 1 + i));
      viewer.console.teletype(viewer.literalFind ? static_cast<std::uint8_t>(plainStringLabel[i]) : own);
    }
  };
  const std::uint8_t ended = editFieldWithControls(viewer, layout::searchField, control);
  if (ended == format::esc || viewer.image.byte(searchSlot(0)) == 0) {
    viewer.literalFind = false;
    return ReentryPoint::redrawScreen;
  }
  // The reader asked: a search that finds nothing says so on the status row;
  // what it found, the terminal may mark.
  const SearchRun run = runSearch(viewer, std::nullopt, direction);
  viewer.literalFind = false;
  if (run == SearchRun::notFound) showNotFound(viewer, searchString(viewer.image));
  if (run == SearchRun::found) markFound(viewer);
  return ReentryPoint::redrawScreen;
}

ReentryPoint filterTextLines(Viewer& viewer) {
  // The field of the filter's own: its slot count, the slots, the end slot.
  constexpr std::size_t filterSlots = 64;
  std::array<std::uint8_t, filterSlots + 2> field{};
  field[0] = static_cast<std::uint8_t>(filterSlots);
  constexpr std::string_view label = "&/";
  showStatusMessage(viewer, label);
  drawStatusRow(viewer);
  viewer.console.setCursor(statusRow, static_cast<int>(label.size()));
  const std::uint8_t ended = editField(viewer, std::span(field));
  dismissStatusMessage(viewer);
  if (ended == format::esc) return ReentryPoint::redrawScreen;
  std::string typed;
  for (std::size_t i = 1; i <= filterSlots && field[i] != 0; ++i) typed += static_cast<char>(field[i]);
  if (typed.empty()) {
    viewer.lineFilter = nullptr;
    return ReentryPoint::redrawScreen;
  }
  std::string error;
  std::optional<LinePattern> pattern = LinePattern::compile(typed, foldsCase(viewer.options.textCase, typed), error);
  if (!pattern) {
    showStatusMessage(viewer, "Bad pattern: " + error);
    return ReentryPoint::redrawScreen;
  }
  viewer.lineFilter = [pattern = std::move(*pattern)](std::span<const std::uint8_t> line) {
    return pattern.find(line).has_value();
  };
  return ReentryPoint::redrawScreen;
}

ReentryPoint startSearch(Viewer& viewer) {
  // The document's search command: a failure stays silent, as part of the
  // document's own presentation.
  runSearch(viewer);
  return ReentryPoint::redrawScreen;
}

ReentryPoint findNext(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  if (image.byte(searchSlot(0)) == 0) return ReentryPoint::redrawScreen;
  if (viewer.textWindow) {
    if (!findInWholeText(viewer, image.topLine() + 1, 0)) {
      showNotFound(viewer, searchString(image));
    } else if (!textWorkStopped(viewer)) {
      shiftToMatch(viewer);
    }
    return ReentryPoint::redrawScreen;
  }
  const bool found = showMatchedLine(image, scanDocument(image, image.topLine() + 1, 0,
                                                         [&](layout::Address at) { return textTest(viewer, at); }));
  if (!found) showNotFound(viewer, searchString(image));
  if (found) markFound(viewer);
  return ReentryPoint::redrawScreen;
}

ReentryPoint findAgain(Viewer& viewer, bool reverse) {
  const bool backward = reverse != (viewer.searchDirection == SearchDirection::backward);
  if (!backward) return findNext(viewer);
  DocumentImage& image = viewer.image;
  if (image.byte(searchSlot(0)) == 0 || image.searchLength() == 0) return ReentryPoint::redrawScreen;
  const bool found = viewer.textWindow
                         ? findBackInWholeText(viewer)
                         : showMatchedLine(image, scanDocumentBackward(image, image.topLine(), [&](layout::Address at) {
                             return textTest(viewer, at);
                           }));
  if (!found) showNotFound(viewer, searchString(image));
  if (found && !textWorkStopped(viewer)) markFound(viewer);
  return ReentryPoint::redrawScreen;
}

bool showFirstMatch(Viewer& viewer, std::span<const std::uint8_t> string) {
  DocumentImage& image = viewer.image;
  const std::size_t length = std::min<std::size_t>(string.size(), searchSlots - 1);
  for (std::size_t i = 0; i < static_cast<std::size_t>(searchSlots); ++i) {
    image.setByte(searchSlot(static_cast<int>(i)), i < length ? string[i] : 0);
  }
  const std::uint32_t top = image.topLine() == 0 ? 0 : offsetAfterColumn(image);
  if (runSearch(viewer, top) != SearchRun::found) {
    showNotFound(viewer, searchString(image));
    return false;
  }
  markFound(viewer);
  return true;
}

ReentryPoint jumpToLabel(Viewer& viewer, std::uint8_t c) {
  DocumentImage& image = viewer.image;
  const auto hit = scanDocument(image, image.topLine(), offsetAfterColumn(image),
                                [&](layout::Address at) { return scanLineForLabel(image, at, c); });
  if (hit) {
    // Unbounded: a label far to the right gives a larger shift than the
    // Right command ever sets.
    image.setColumnOffset(static_cast<std::int16_t>(hit->position - image.lineStart(hit->line)));
    image.setTopLine(static_cast<std::int16_t>(hit->line));
  }
  return ReentryPoint::redrawScreen;
}

}  // namespace selfdoc
