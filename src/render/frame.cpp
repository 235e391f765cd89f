// Drawing the frame and painting document lines, cell by cell.
#include "render/frame.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "image/format.hpp"
#include "image/status_template.hpp"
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
  for (int column = 0; column < screenColumns; ++column) {
    const std::uint8_t b =
        textKeyHelp && column < static_cast<int>(textStatusKeys.size())
            ? static_cast<std::uint8_t>(textStatusKeys[static_cast<std::size_t>(column)])
        : viewer.statusMessage ? (*viewer.statusMessage)[column]
        : extra > 0 && column >= wideFrom && column < digitsEnd
            ? wide[static_cast<std::size_t>(column)]
            : viewer.image.byte(static_cast<Address>(layout::statusTemplate + column));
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

PaintOutcome paintPage(Viewer& viewer) {
  const DocumentImage& image = viewer.image;
  for (int k = 0; k < pageLines; ++k) {
    const int line = image.topLine() + k;
    if (!image.isDocumentLine(line)) break;
    const PaintOutcome painted = paintLineAt(viewer, line, textWindowTop + k);
    if (painted.left()) return painted;
  }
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
PaintOutcome paintOwnColouredLine(Viewer& viewer, Address position, std::uint8_t lineAttribute) {
  DocumentImage& image = viewer.image;
  image.setTextAttribute(lineAttribute);
  const auto shift = static_cast<std::uint16_t>(image.columnOffset());
  const PaintOutcome painted =
      passOverCells(image, position, shift) ? paintLine(viewer, position) : PaintOutcome::finished();
  image.setTextAttribute(lineAttribute);
  return painted;
}

}  // namespace

PaintOutcome paintLineAt(Viewer& viewer, int line, int row) {
  DocumentImage& image = viewer.image;
  image.setPaintRow(static_cast<std::uint16_t>(row));
  Address position = image.lineStart(line);
  if (viewer.options.lineColours) return paintOwnColouredLine(viewer, position, *viewer.options.lineColours);
  // The shifted-out bytes are passed over without being interpreted.
  const auto shift = static_cast<std::uint16_t>(image.columnOffset());
  if (viewer.options.shiftByCells) {
    if (!passOverCells(image, position, shift)) return PaintOutcome::finished();
    return paintLine(viewer, position);
  }
  for (unsigned i = 0; i < shift; ++i) {
    const std::uint8_t b = image.byte(position++);
    if (b == cr || b == lf) return PaintOutcome::finished();
  }
  return paintLine(viewer, position);
}

PaintOutcome paintLine(Viewer& viewer, Address position) {
  DocumentImage& image = viewer.image;
  if (image.quitRequest() != 0) return PaintOutcome::finished();
  const int row = image.paintRow() & 0xFF;
  int column = 0;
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
