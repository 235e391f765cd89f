// A plain text larger than one image, shown through a window: as many of its
// lines as one image holds, packed into the segment's text and line table
// and moved along as the view nears the window's edge. The viewer keeps
// working on the segment; the operations that concern the whole text (the
// row numbers, Home, End, go to line, find, write-out) ask the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/document_image.hpp"
#include "text/text_lines.hpp"
#include "core/viewer_core.hpp"

namespace selfdoc {

class TextWindow {
 public:
  explicit TextWindow(TextLines& lines) : lines_(lines) {}

  // Packs lines from `first` on into the image's text, as many as fit.
  void load(DocumentImage& image, std::uint64_t first);

  std::uint64_t first() const { return first_; }
  std::uint64_t lineCount() const { return count_; }
  // Whether the window's last line is the text's last.
  bool reachesEnd() const { return lines_.ended() && first_ + count_ >= lines_.known(); }
  TextLines& lines() { return lines_; }

 private:
  TextLines& lines_;
  std::uint64_t first_ = 0;  // the text's line that is the window's line 0
  std::uint64_t count_ = 0;  // lines in the window
};

// Lines the window keeps before and after the view whenever the text has them,
// so that any one command moves the view inside the window.
inline constexpr int windowMargin = pageLines;

// How much more of the text a window's load may read to find its lines:
// enough for the view and its margins in lines of the longest, so that a
// text grown to a size no one can read through shows its first lines at once.
inline constexpr std::uint64_t windowScanAhead = (pageLines + 2 * windowMargin) * std::uint64_t{TextLines::longestLine};

// "Counting stopped: 3 lines in the first 12 GiB": what the status row says
// when a key stopped End or a reload while the text was counted.
std::string countingStoppedMessage(std::uint64_t lines, std::uint64_t bytes);

// The number of the top line in the whole text, counted from 1 (the status
// row shows its last four digits).
std::uint64_t statusRowNumber(const Viewer& viewer);

// The places of the row number and of the go-to-line field: 4, the PC's,
// unless the viewer shows row numbers in full and the text has more than
// 9999 lines (or, read in part, may have). The row field takes every digit
// of the text's line count and of `row`; the go-to-line field those of the
// largest number it accepts, and while the text is still being counted
// enough for any.
int rowNumberPlaces(const Viewer& viewer, std::uint64_t row);
int lineNumberPlaces(const Viewer& viewer);

// Moves the window, when the view has come near its edge, so that the same
// lines are in view with the margin around them. The screen is unchanged.
void keepViewInWindow(Viewer& viewer);

// The operations below that count or search the whole text stop when the
// reader presses a key meanwhile (TextLines::Interruptible): nothing is
// changed then, and textWorkStopped says so until the next of them.

// Puts line `line` of the whole text at the top of the view; false, and
// nothing changed, when the text has fewer than `line` lines (its line count
// itself is a top past the last line) or the counting was stopped.
bool showTextLine(Viewer& viewer, std::uint64_t line);

// How long the lines of a text still arriving are indexed at a time, so
// that a flood of input never keeps the keys waiting.
inline constexpr std::chrono::milliseconds arrivingIndexStep{10};

// Moves the window onto the text's end (the whole text is counted; of a
// text still arriving, what one step of the index reaches, the viewer being
// reminded of the rest); false, and nothing changed, when the counting was
// stopped. Not stoppable: for the viewer's own moves, which no key asked
// for; they go to the end of the lines already indexed.
bool moveWindowToEnd(Viewer& viewer, bool stoppable = true);

// Whether the last counting or search of the whole text was stopped by a key.
bool textWorkStopped(const Viewer& viewer);

// The line of the whole text, in the scan order of search from the top line,
// whose stored form holds the search string: from stored byte `startOffset`
// of line `start` (a line of the whole text), then on, then from line 1.
std::optional<std::uint64_t> findInText(Viewer& viewer, std::span<const std::uint8_t> string, std::uint64_t start,
                                        std::uint32_t startOffset);

// The whole text's line of window line `line`.
std::uint64_t textLineOf(const Viewer& viewer, int line);

// Looks whether the text's source changed since it was read. When it was
// written (it shrank, grew or changed), every line is found again in the
// text as it is now and the window loaded anew, with the same line at the
// top where the text still has it, else its last page. What changed, for
// the caller to say; nothing to do without a window.
TextSource::Change reloadChangedText(Viewer& viewer);

// Reads the whole text as its source holds it (a file's own bytes) from
// `offset` on into `into`; fewer bytes only at its end.
std::size_t readWholeText(Viewer& viewer, std::uint64_t offset, std::span<std::uint8_t> into);

}  // namespace selfdoc
