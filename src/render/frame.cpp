// Drawing the frame and painting document lines, cell by cell.
#include "render/frame.hpp"

#include "image/format.hpp"
#include "image/markup_walk.hpp"
#include "render/markup.hpp"
#include "render/video_call.hpp"
#include "viewer/core/text_window.hpp"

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
  putDigits(image, layout::statusRowDigits, statusRowNumber(viewer), layout::statusRowDigitCount);
  putDigits(image, layout::statusColumnDigits,
            static_cast<std::uint16_t>(image.columnOffset() + 1), layout::statusColumnDigitCount);
  drawStatusRow(viewer);
}

void drawStatusRow(Viewer& viewer) {
  // This placement always moves the hardware cursor, also with direct video.
  viewer.console.setCursor(textWindowBottom, 0);
  for (int column = 0; column < screenColumns; ++column) {
    const std::uint8_t b =
        viewer.statusMessage ? (*viewer.statusMessage)[column]
                             : viewer.image.byte(static_cast<Address>(layout::statusTemplate + column));
    videoCall(viewer, SetCursorRequest{statusRow, column});
    videoCall(viewer, WriteCellsRequest{b, frameAttribute, 1});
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

// A line of a text whose lines carry their own colours, from that colour:
// the shifted-out cells are walked as the painter would walk them, so that
// their colour codes act and no escape is cut in two.
PaintOutcome paintOwnColouredLine(Viewer& viewer, Address position, std::uint8_t lineAttribute) {
  DocumentImage& image = viewer.image;
  image.setTextAttribute(lineAttribute);
  const auto shift = static_cast<std::uint16_t>(image.columnOffset());
  PaintOutcome painted = PaintOutcome::finished();
  bool shown = true;
  for (unsigned cells = 0; cells < shift;) {
    const std::uint8_t b = image.byte(position++);
    if (b == cr || b == lf) {
      shown = false;
      break;
    }
    if (b != format::tilde) {
      ++cells;
      continue;
    }
    const std::uint8_t next = image.byte(position);
    if (next == format::tilde) {
      ++position;
      ++cells;
    } else if (next == format::labelMark) {
      position = static_cast<Address>(position + 2);
    } else if (hexDigitValue(next) >= 0 && hexDigitValue(image.byte(static_cast<Address>(position + 1))) >= 0) {
      image.setTextAttribute(static_cast<std::uint8_t>(hexDigitValue(next) << 4 | hexDigitValue(image.byte(static_cast<Address>(position + 1)))));
      position = static_cast<Address>(position + 2);
    } else {
      ++cells;  // a tilde that shows
    }
  }
  if (shown) painted = paintLine(viewer, position);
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
    if (b == cr || b == lf) return PaintOutcome::finished();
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
