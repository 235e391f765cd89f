// Drawing the frame and painting document lines, cell by cell.
#include "render/frame.hpp"

#include "render/markup.hpp"
#include "render/video_call.hpp"

namespace selfdoc {

namespace {

constexpr Window textWindow{textWindowTop, 0, textWindowBottom, 79};

constexpr std::uint8_t cr = 0x0D;
constexpr std::uint8_t lf = 0x0A;

// Writes the lowest `places` decimal digits of value into the status template.
void putDigits(DocumentImage& image, int at, unsigned value, int places) {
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
  videoCall(viewer, SetCursorRequest{0, 0});
  for (int column = 0; column < 80; ++column) {
    const std::uint8_t b = viewer.image.byte(static_cast<Address>(layout::titleBuffer + column));
    videoCall(viewer, WriteCellsRequest{b, frameAttribute, 1});
    videoCall(viewer, SetCursorRequest{0, column + 1});
  }
}

void updateStatus(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  putDigits(image, layout::statusRowDigits, static_cast<std::uint16_t>(image.topLine() + 1), 4);
  putDigits(image, layout::statusColumnDigits,
            static_cast<std::uint16_t>(image.columnOffset() + 1), 3);
  drawStatusRow(viewer);
}

void drawStatusRow(Viewer& viewer) {
  // This placement always moves the hardware cursor, also with direct video.
  viewer.console.setCursor(23, 0);
  for (int column = 0; column < 80; ++column) {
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
    if (paintLineAt(viewer, line, textWindowTop + k) == PaintOutcome::leave) {
      return PaintOutcome::leave;
    }
  }
  return PaintOutcome::normal;
}

PaintOutcome paintLineAt(Viewer& viewer, int line, int row) {
  DocumentImage& image = viewer.image;
  image.setPaintRow(static_cast<std::uint16_t>(row));
  Address position = image.lineStart(line);
  // The shifted-out bytes are passed over without being interpreted.
  const auto shift = static_cast<std::uint16_t>(image.columnOffset());
  for (unsigned i = 0; i < shift; ++i) {
    const std::uint8_t b = image.byte(position++);
    if (b == cr || b == lf) return PaintOutcome::normal;
  }
  return paintLine(viewer, position);
}

PaintOutcome paintLine(Viewer& viewer, Address position) {
  DocumentImage& image = viewer.image;
  if (image.quitRequest() != 0) return PaintOutcome::normal;
  const int row = image.paintRow() & 0xFF;
  int column = 0;
  while (column < 80) {
    videoCall(viewer, SetCursorRequest{row, column});
    std::uint8_t b = image.byte(position++);
    if (b == cr || b == lf) return PaintOutcome::normal;
    if (b == '~') {
      switch (interpretEscape(viewer, position)) {
        case EscapeOutcome::paintTilde:
          break;
        case EscapeOutcome::nothingToPaint:
          continue;
        case EscapeOutcome::leave:
          return PaintOutcome::leave;
      }
    }
    if (image.outputHidden() == 0) {
      videoCall(viewer, WriteCellsRequest{b, image.textAttribute(), 1});
    }
    ++column;
  }
  return PaintOutcome::normal;
}

void scrollTextUp(Viewer& viewer) {
  viewer.console.scrollWindowUp(textWindow, viewer.image.textAttribute());
}

void scrollTextDown(Viewer& viewer) {
  viewer.console.scrollWindowDown(textWindow, viewer.image.textAttribute());
}

}  // namespace selfdoc
