// Drawing the frame and painting document lines, cell by cell.
#include "render/frame.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "image/format.hpp"
#include "image/markup_walk.hpp"
#include "image/status_template.hpp"
#include "render/markup.hpp"
#include "render/status_message.hpp"
#include "render/video_call.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

namespace {

using format::cr;
using format::lf;

// Writes the lowest `places` decimal digits of value into the status template.
void putDigits(DocumentImage& image, int at, std::uint64_t value, int places) {
  for (int i = places - 1; i >= 0; --i) {
    image.setByte(static_cast<Address>(layout::statusTemplate + at + i),
                  static_cast<std::uint8_t>('0' + value % 10));
    value /= 10;
  }
}

}  // namespace

void clearTextWindow(Viewer& viewer) {
  viewer.console.clearWindow(textWindow, viewer.image.textAttribute());
  drawTitleRow(viewer);
}

void drawTitleRow(Viewer& viewer) {
  videoCall(viewer, SetCursorRequest{titleRow, 0});
  for (int column = 0; column < screenColumns; ++column) {
    const std::uint8_t b = viewer.image.byte(static_cast<Address>(layout::titleBuffer + column));
    videoCall(viewer, WriteCellsRequest{b, frameAttribute, 1});
    videoCall(viewer, SetCursorRequest{titleRow, column + 1});
  }
}

void updateStatus(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  const std::uint64_t row = statusRowNumber(viewer);
  putDigits(image, layout::statusRowDigits, row, layout::statusRowDigitCount);
  viewer.rowNumber = row;
  viewer.rowNumberPlaces = rowNumberPlaces(viewer, row);
  putDigits(image, layout::statusColumnDigits,
            static_cast<std::uint16_t>(image.columnOffset() + 1), layout::statusColumnDigitCount);
  drawStatusRow(viewer);
}

namespace {

// The keys of a text read as a pager reads it, in the room of the PC's
// before the arrows.
constexpr std::string_view textStatusKeys = "q=Quit,/=Find,n=Next,h=Help,T=Write,";
constexpr std::string_view pcStatusKeys = statusKeyHelp.substr(0, textStatusKeys.size());
static_assert(pcStatusKeys == "Esc=Quit,T=Write,F=Find,C=Cont,Keys=", "the text's keys take the room of the PC's");

}  // namespace

void drawStatusRow(Viewer& viewer) {
  // This placement always moves the hardware cursor, also with direct video.
  viewer.console.setCursor(textWindowBottom, 0);
  // A row number of more places than the template's four is shown in full:
  // "Row=" and its digits end where the four digits end, over the document's
  // part of the row before them.
  const int extra = viewer.statusMessage ? 0 : viewer.rowNumberPlaces - layout::statusRowDigitCount;
  const int wideFrom = layout::statusRowDigits - extra - static_cast<int>(statusRowLabel.size());
  const int digitsEnd = layout::statusRowDigits + layout::statusRowDigitCount;
  std::uint64_t wideDigits = viewer.rowNumber;
  std::array<std::uint8_t, screenColumns> wide{};
  for (int column = digitsEnd - 1; column >= wideFrom; --column) {
    if (column >= layout::statusRowDigits - extra) {
      wide[static_cast<std::size_t>(column)] = static_cast<std::uint8_t>('0' + wideDigits % 10);
      wideDigits /= 10;
    } else {
      wide[static_cast<std::size_t>(column)] =
          static_cast<std::uint8_t>(statusRowLabel[static_cast<std::size_t>(column - wideFrom)]);
    }
  }
  // A text read with a pager's keys names them where the built image names
  // the PC's (a footer the document set stays as it is).
  const bool textKeyHelp = viewer.options.textKeys && viewer.options.pagerKeys && !viewer.statusMessage &&
                           std::equal(pcStatusKeys.begin(), pcStatusKeys.end(),
                                      viewer.image.bytes(layout::statusTemplate, pcStatusKeys.size()).begin());
  // What the key help shows in a column: a text's keys, or the image's own.
  const auto keyHelpByte = [&](int column) {
    if (textKeyHelp && column < static_cast<int>(textStatusKeys.size())) {
      return static_cast<std::uint8_t>(textStatusKeys[static_cast<std::size_t>(column)]);
    }
    return viewer.image.byte(static_cast<Address>(layout::statusTemplate + column));
  };
  // The key help before a wider row number loses whole items ("End,"), not
  // part of one.
  int itemsFrom = wideFrom;
  const auto endsItem = [&](int column) {
    const std::uint8_t b = keyHelpByte(column);
    return b == ',' || b == format::space;
  };
  while (extra > 0 && itemsFrom > 0 && !endsItem(itemsFrom - 1)) --itemsFrom;
  for (int column = 0; column < screenColumns; ++column) {
    const std::uint8_t b =
        viewer.statusMessage ? (*viewer.statusMessage)[column]
        : extra > 0 && column >= itemsFrom && column < wideFrom ? format::space
        : extra > 0 && column >= wideFrom && column < digitsEnd ? wide[static_cast<std::size_t>(column)]
                                                                : keyHelpByte(column);
    videoCall(viewer, SetCursorRequest{statusRow, column});
    videoCall(viewer, WriteCellsRequest{b, frameAttribute, 1});
  }
  // Input still arriving is said in place of the key help, up to "Row=";
  // the row and column numbers stay.
  if (viewer.statusMessage) return;
  if (const std::optional<std::string> note = inputNote(viewer)) {
    const int noteEnd = std::min(wideFrom, layout::statusRowDigits - static_cast<int>(statusRowLabel.size()));
    for (int column = 0; column < noteEnd; ++column) {
      const auto at = static_cast<std::size_t>(column);
      const std::uint8_t b = at < note->size() ? static_cast<std::uint8_t>((*note)[at]) : format::space;
      videoCall(viewer, SetCursorRequest{statusRow, column});
      videoCall(viewer, WriteCellsRequest{b, frameAttribute, 1});
    }
  }
}

bool lineShown(const Viewer& viewer, int line) {
  const DocumentImage& image = viewer.image;
  if (!viewer.lineFilter || viewer.textWindow != nullptr || !image.isDocumentLine(line)) {
    return image.isDocumentLine(line);
  }
  const Address start = image.lineStart(line);
  return viewer.lineFilter(image.bytes(start, static_cast<std::size_t>(image.lineStart(line + 1) - start)));
}

std::vector<int> pageLinesShown(const Viewer& viewer) {
  const DocumentImage& image = viewer.image;
  std::vector<int> shown;
  for (int line = image.topLine(); image.isDocumentLine(line) && shown.size() < static_cast<std::size_t>(pageLines);
       ++line) {
    if (lineShown(viewer, line)) shown.push_back(line);
  }
  return shown;
}

PaintOutcome paintPage(Viewer& viewer) {
  const DocumentImage& image = viewer.image;
  if (viewer.lineFilter && viewer.textWindow == nullptr) {
    const std::vector<int> shown = pageLinesShown(viewer);
    for (std::size_t k = 0; k < shown.size(); ++k) {
      const PaintOutcome painted = paintLineAt(viewer, shown[k], textWindowTop + static_cast<int>(k));
      if (painted.left()) return painted;
    }
    markCutLines(viewer);
    return PaintOutcome::finished();
  }
  // A line's markup may move the top as it is painted: each line is the
  // one below the top as it is then.
  for (int k = 0; k < pageLines; ++k) {
    const int line = image.topLine() + k;
    if (!image.isDocumentLine(line)) break;
    const PaintOutcome painted = paintLineAt(viewer, line, textWindowTop + k);
    if (painted.left()) return painted;
  }
  markCutLines(viewer);
  return PaintOutcome::finished();
}

namespace {

// Passes over `cells` cells of a line as the painter would fill them: a
// colour code sets textAttribute and takes no cell, "~~" takes one; a
// label or command is passed over without acting. False when the line
// ends first.
bool passOverCells(DocumentImage& image, Address& position, unsigned cells) {
  for (unsigned filled = 0; filled < cells;) {
    const std::uint8_t b = image.byte(position++);
    if (b == cr || b == lf) return false;
    if (b != format::tilde) {
      ++filled;
      continue;
    }
    const std::uint8_t next = image.byte(position);
    if (next == format::tilde) {
      ++position;
      ++filled;
    } else if (hexDigitValue(next) >= 0 && hexDigitValue(image.byte(static_cast<Address>(position + 1))) >= 0) {
      image.setTextAttribute(static_cast<std::uint8_t>(hexDigitValue(next) << 4 |
                                                       hexDigitValue(image.byte(static_cast<Address>(position + 1)))));
      position = static_cast<Address>(position + 2);
    } else if (next == format::commandMark || next == format::labelMark) {
      position = static_cast<Address>(position + 2);
    } else if (next != format::argumentOpen && hexDigitValue(next) < 0) {
      ++filled;  // a tilde that begins no escape shows as itself
    }
  }
  return true;
}

// A line of a text whose lines carry their own colours, from that colour:
// the shifted-out cells are passed over as the painter fills them, so that
// their colour codes act and no escape is cut in two; the line leaves the
// colour it started from.
PaintOutcome paintOwnColouredLine(Viewer& viewer, Address position, std::uint8_t lineAttribute, int from) {
  DocumentImage& image = viewer.image;
  image.setTextAttribute(lineAttribute);
  const auto shift = static_cast<std::uint16_t>(image.columnOffset());
  const PaintOutcome painted =
      passOverCells(image, position, shift) ? paintLine(viewer, position, from) : PaintOutcome::finished();
  image.setTextAttribute(lineAttribute);
  return painted;
}

// The columns a line number takes with ViewerOptions::lineNumbers: seven
// places (more for a larger number) and a space, as a pager gives them.
constexpr std::size_t numberedLinePlaces = 7;

// Writes the number of document line `line` before the text on `row`; the
// column the text starts in.
int paintLineNumber(Viewer& viewer, int line, int row) {
  if (!viewer.options.lineNumbers) return 0;
  std::string number = std::to_string(
      (viewer.textWindow == nullptr ? static_cast<std::uint64_t>(line) : textLineOf(viewer, line)) + 1);
  if (number.size() < numberedLinePlaces) number.insert(0, numberedLinePlaces - number.size(), ' ');
  number += ' ';
  const std::uint8_t attribute = viewer.options.lineColours.value_or(viewer.image.textAttribute());
  for (std::size_t i = 0; i < number.size() && i < static_cast<std::size_t>(screenColumns); ++i) {
    videoCall(viewer, SetCursorRequest{row, static_cast<int>(i)});
    videoCall(viewer, WriteCellsRequest{static_cast<std::uint8_t>(number[i]), attribute, 1});
  }
  return static_cast<int>(number.size());
}

// The cells a line of a text shows (a colour code takes none, "~~" one),
// from `position` up to the line's end or `end`, counting at most `most`.
int cellsUpTo(const DocumentImage& image, Address position, Address end, int most) {
  int cells = 0;
  while (position < end && cells < most) {
    const std::uint8_t b = image.byte(position++);
    if (b == cr || b == lf) break;
    if (b == format::tilde && position + 1 < end && hexDigitValue(image.byte(position)) >= 0 &&
        hexDigitValue(image.byte(static_cast<Address>(position + 1))) >= 0) {
      position = static_cast<Address>(position + 2);
      continue;
    }
    if (b == format::tilde && position < end && image.byte(position) == format::tilde) ++position;
    ++cells;
  }
  return cells;
}

// The cells line `line` of a text shows, counting at most `most`.
int lineCells(const DocumentImage& image, int line, int most) {
  return cellsUpTo(image, image.lineStart(line), image.lineStart(line + 1), most);
}

}  // namespace

PaintOutcome paintLineAt(Viewer& viewer, int line, int row) {
  DocumentImage& image = viewer.image;
  image.setPaintRow(static_cast<std::uint16_t>(row));
  const int from = paintLineNumber(viewer, line, row);
  Address position = image.lineStart(line);
  if (viewer.options.lineColours) return paintOwnColouredLine(viewer, position, *viewer.options.lineColours, from);
  // The shifted-out bytes are passed over without being interpreted.
  const auto shift = static_cast<std::uint16_t>(image.columnOffset());
  if (viewer.options.shiftByCells) {
    if (!passOverCells(image, position, shift)) return PaintOutcome::finished();
    return paintLine(viewer, position, from);
  }
  for (unsigned i = 0; i < shift; ++i) {
    const std::uint8_t b = image.byte(position++);
    if (b == cr || b == lf) return PaintOutcome::finished();
  }
  return paintLine(viewer, position, from);
}

int widestLineCells(Viewer& viewer) {
  const DocumentImage& image = viewer.image;
  int widest = 0;
  for (int line = 0; image.isDocumentLine(line); ++line) {
    widest = std::max(widest, lineCells(image, line, std::numeric_limits<int>::max()));
  }
  return widest;
}

void markCutLines(Viewer& viewer) {
  if (!viewer.options.marksCutLines) return;
  const DocumentImage& image = viewer.image;
  std::vector<int> rows;
  const int room = image.columnOffset() + screenColumns -
                   (viewer.options.lineNumbers ? static_cast<int>(numberedLinePlaces) + 1 : 0);
  const std::vector<int> shown = pageLinesShown(viewer);
  for (std::size_t k = 0; k < shown.size(); ++k) {
    // One cell more than the row has room for: the line goes on.
    if (lineCells(image, shown[k], room + 1) > room) rows.push_back(textWindowTop + static_cast<int>(k));
  }
  viewer.console.markCutRows(rows);
}

PaintOutcome paintLine(Viewer& viewer, Address position, int from) {
  DocumentImage& image = viewer.image;
  if (image.quitRequest() != 0) return PaintOutcome::finished();
  const int row = image.paintRow() & 0xFF;
  int column = from;
  while (column < screenColumns) {
    videoCall(viewer, SetCursorRequest{row, column});
    std::uint8_t b = image.byte(position++);
    if (b == cr || b == lf) {
      // A view shifted by cells: past its row the blank that the row ends
      // in (art's base, as its dropped blanks), whatever the window was
      // cleared in, which a row shifted out of view cannot set.
      if (viewer.options.shiftByCells && image.columnOffset() > 0 && image.outputHidden() == 0) {
        videoCall(viewer, WriteCellsRequest{' ', image.textAttribute(), screenColumns - column});
      }
      return PaintOutcome::finished();
    }
    if (b == format::tilde) {
      const EscapeOutcome escape = interpretEscape(viewer, position);
      switch (escape.kind()) {
        case EscapeOutcome::Kind::paintTilde:
          break;
        case EscapeOutcome::Kind::nothingToPaint:
          continue;
        case EscapeOutcome::Kind::leave:
          return escape.paint();
      }
    }
    if (image.outputHidden() == 0) {
      videoCall(viewer, WriteCellsRequest{b, image.textAttribute(), 1});
    }
    ++column;
  }
  return PaintOutcome::finished();
}

void scrollTextUp(Viewer& viewer) {
  viewer.console.scrollWindowUp(textWindow, viewer.image.textAttribute());
}

void scrollTextDown(Viewer& viewer) {
  viewer.console.scrollWindowDown(textWindow, viewer.image.textAttribute());
}

}  // namespace selfdoc
