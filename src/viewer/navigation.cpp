// Moving the view over the document.
#include "viewer/navigation.hpp"

#include <cassert>

#include "image/format.hpp"
#include "render/frame.hpp"
#include "viewer/text_window.hpp"

namespace selfdoc {

namespace {

// The top line that puts the last document line on the last row of the
// text window (lineCount counts one line past the last).
int lastTopLine(const DocumentImage& image) { return image.lineCount() - 1 - pageLines; }

// Callers compute in int, and the result may lie outside the document until clampTopLine has run;
// it must still fit 16 signed bits.
void setTop(DocumentImage& image, int line) { image.setTopLine(static_cast<std::int16_t>(line)); }

}  // namespace

ReentryPoint shiftLeft(Viewer& viewer) {
  const int offset = viewer.image.columnOffset() - format::shiftStep;
  viewer.image.setColumnOffset(static_cast<std::int16_t>(offset < 0 ? 0 : offset));
  return ReentryPoint::redrawScreen;
}

// The sum is formed in int and cut to shiftLimit before it is narrowed. At the limit the screen is
// still redrawn, with the offset unchanged.
ReentryPoint shiftRight(Viewer& viewer) {
  const int offset = viewer.image.columnOffset() + format::shiftStep;
  viewer.image.setColumnOffset(
      static_cast<std::int16_t>(offset >= format::shiftLimit ? format::shiftLimit : offset));
  return ReentryPoint::redrawScreen;
}

// Returns restart, not redrawScreen, so that runCycle applies the leading colour again before it
// paints from the first line.
ReentryPoint gotoTop(Viewer& viewer) {
  if (viewer.textWindow) showTextLine(viewer, 0);
  viewer.image.setColumnOffset(0);
  viewer.image.setTopLine(0);
  return ReentryPoint::restart;
}

ReentryPoint gotoEnd(Viewer& viewer) {
  if (viewer.textWindow) moveWindowToEnd(viewer);
  viewer.image.setColumnOffset(0);
  // Negative for a short document: with lineCount equal to pageLines it is -1, which clampTopLine
  // turns into 0.
  setTop(viewer.image, lastTopLine(viewer.image));
  clampTopLine(viewer);
  return ReentryPoint::redrawScreen;
}

ReentryPoint pageUp(Viewer& viewer) {
  if (viewer.image.topLine() == 0) return ReentryPoint::mainLoop;
  setTop(viewer.image, viewer.image.topLine() - pageLines);
  clampTopLine(viewer);
  return ReentryPoint::redrawScreen;
}

// On the last page the step is clamped back to the same top line, and the page is painted again.
ReentryPoint pageDown(Viewer& viewer) {
  setTop(viewer.image, viewer.image.topLine() + pageLines);
  clampTopLine(viewer);
  return ReentryPoint::redrawScreen;
}

ReentryPoint lineUp(Viewer& viewer) {
  // Keeps the condition scrollUpOne asks for, a top line above 0; without it the top line would
  // become -1.
  if (viewer.image.topLine() == 0) return ReentryPoint::mainLoop;
  return scrollUpOne(viewer).destinationOr(ReentryPoint::updateStatus);
}

ReentryPoint lineDown(Viewer& viewer) {
  return scrollDownOne(viewer).destinationOr(ReentryPoint::updateStatus);
}

PaintOutcome scrollUpOne(Viewer& viewer) {
  keepViewInWindow(viewer);
  DocumentImage& image = viewer.image;
  setTop(image, image.topLine() - 1);
  // The rows already on screen are moved, so only the top row needs painting. The top line has
  // changed by now, so topLine() names the line that comes in.
  scrollTextDown(viewer);
  return paintLineAt(viewer, image.topLine(), textWindowTop);
}

PaintOutcome scrollDownOne(Viewer& viewer) {
  keepViewInWindow(viewer);
  DocumentImage& image = viewer.image;
  if (image.lineCount() <= pageLines) return PaintOutcome::finished();
  if (image.topLine() >= lastTopLine(image)) return PaintOutcome::finished();
  setTop(image, image.topLine() + 1);
  scrollTextUp(viewer);
  return paintLineAt(viewer, image.topLine() + pageLines - 1, textWindowBottom);
}

// The short-document test has to come before the last one: there lastTopLine can be negative, and
// a top line of 0 would be moved to it.
void clampTopLine(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  if (image.topLine() < 0) {
    image.setTopLine(0);
  } else if (image.lineCount() <= pageLines) {
    image.setTopLine(0);
  } else if (image.topLine() > lastTopLine(image)) {
    setTop(image, lastTopLine(image));
  }
}

}  // namespace selfdoc
