// Moving the view by one line: the text window scrolled and one line painted.
#include "render/line_scroll.hpp"

#include "render/frame.hpp"
#include "core/navigation.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

namespace {

void setTop(DocumentImage& image, int line) { image.setTopLine(static_cast<std::int16_t>(line)); }

}  // namespace

ReentryPoint lineUp(Viewer& viewer) {
  if (viewer.image.topLine() == 0) return ReentryPoint::mainLoop;
  // A command in the markup of the incoming line can leave the paint, and its destination then
  // wins; a finished paint goes on to refresh the row digits.
  return scrollUpOne(viewer).destinationOr(ReentryPoint::updateStatus);
}

ReentryPoint lineDown(Viewer& viewer) {
  return scrollDownOne(viewer).destinationOr(ReentryPoint::updateStatus);
}

PaintOutcome scrollUpOne(Viewer& viewer) {
  keepViewInWindow(viewer);
  DocumentImage& image = viewer.image;
  setTop(image, image.topLine() - 1);
  scrollTextDown(viewer);
  const PaintOutcome painted = paintLineAt(viewer, image.topLine(), textWindowTop);
  // Comes after the paint, because the cut rows are counted from topLine and markup in the painted
  // line can scroll again and move it.
  markCutLines(viewer);
  return painted;
}

PaintOutcome scrollDownOne(Viewer& viewer) {
  keepViewInWindow(viewer);
  DocumentImage& image = viewer.image;
  if (image.lineCount() <= pageLines) return PaintOutcome::finished();
  // Already at the last page: nothing moves, and lineDown still ends in the status update.
  if (image.topLine() >= lastTopLine(image)) return PaintOutcome::finished();
  setTop(image, image.topLine() + 1);
  scrollTextUp(viewer);
  const PaintOutcome painted = paintLineAt(viewer, image.topLine() + pageLines - 1, textWindowBottom);
  markCutLines(viewer);
  return painted;
}

}  // namespace selfdoc
