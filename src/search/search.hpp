// Text search and label jumps: F, C, F1 to F10 and the document's search
// and label commands, all over one scan order of the document.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>

#include "image/document_image.hpp"
#include "image/layout.hpp"
#include "core/viewer_core.hpp"

namespace selfdoc {

// Where the find prompt's field starts on the status row.
inline constexpr int searchFieldColumn = 15;

// The F command: asks for a string on the status row, then searches as
// startSearch does; when nothing holds it, the view stays and the status
// row says "Not found: " and the string until the next key.
ReentryPoint findText(Viewer& viewer);
// The find prompt for a search forward (as F) or backward: backward, the
// lines before the top line are searched from the nearest up, then from the
// last line up to the top line. The direction is kept for findAgain.
ReentryPoint findTextTowards(Viewer& viewer, SearchDirection direction);
// The last search again in its own direction (forward as C), or with
// `reverse` the other way (a pager's n and N).
ReentryPoint findAgain(Viewer& viewer, bool reverse);
// Searches for the string in searchField from topLine and columnOffset + 1
// (the document's search command goes on here, and says nothing on failure).
ReentryPoint startSearch(Viewer& viewer);
// The C command: the next line after the top line that holds the string;
// "Not found" as for F.
// The prompt "&/" of a text held whole in the image: with a pattern, only
// the lines it matches are shown (Viewer::lineFilter); with none, all of
// them again. Esc leaves the filter as it was.
ReentryPoint filterTextLines(Viewer& viewer);
ReentryPoint findNext(Viewer& viewer);

// Puts the first line that holds `string`, from the first line on, at the
// top of the view, with the string as the search string that C continues;
// false, the view unchanged, when no line holds it.
bool showFirstMatch(Viewer& viewer, std::span<const std::uint8_t> string);
// The next label with character c, in document order.
ReentryPoint jumpToLabel(Viewer& viewer, std::uint8_t c);

// Where a scan of the document succeeded: the line of the step that found
// it, and the position that the test reported.
struct ScanHit {
  int line = 0;
  layout::Address position = 0;
};

// A test run from a position up to the next CR, or to the end of the text
// when it meets none: the position it reports, or nothing.
template <typename Test>
concept LineTest = requires(Test test, layout::Address position) {
  { test(position) } -> std::same_as<std::optional<layout::Address>>;
};

// One past the last byte that a scan may read: lineStart(lineCount - 1).
layout::Address scanLimit(const DocumentImage& image);

// The one scan order of search and label jumps: line S from startOffset
// bytes after its start (only when S is a document line), then lines S + 1
// to the last document line, then lines 1 to S (never line 0, never beyond
// the last document line). The first test that succeeds ends the scan.
template <LineTest Test>
std::optional<ScanHit> scanDocument(const DocumentImage& image, int startLine,
                                    std::uint32_t startOffset, Test test) {
  const int lastLine = image.lineCount() - 2;
  if (lastLine < 0) return std::nullopt;
  if (image.isDocumentLine(startLine)) {
    // A start beyond the end of the text looks at nothing.
    const std::uint32_t from = std::uint32_t{image.lineStart(startLine)} + startOffset;
    if (from < scanLimit(image)) {
      if (auto found = test(static_cast<layout::Address>(from))) return ScanHit{startLine, *found};
    }
  }
  for (int line = std::max(startLine + 1, 0); line <= lastLine; ++line) {
    if (auto found = test(image.lineStart(line))) return ScanHit{line, *found};
  }
  const int wrapEnd = std::min(startLine, lastLine);
  for (int line = 1; line <= wrapEnd; ++line) {
    if (auto found = test(image.lineStart(line))) return ScanHit{line, *found};
  }
  return std::nullopt;
}

// The text test: whether the searchLength characters of searchField occur
// from the position on, before the next CR; with `foldCase` (the PC's find)
// "a" to "z" of the text are folded onto "A" to "Z", and only they.
bool matchInLine(const DocumentImage& image, layout::Address position, bool foldCase = true);

// The label test: the position of the first tilde from the position on,
// before the next CR, that begins the label "~#" c. A "~~" pair is a
// literal tilde; no other escape is recognised.
std::optional<layout::Address> scanLineForLabel(const DocumentImage& image,
                                                layout::Address position, std::uint8_t c);

}  // namespace selfdoc
