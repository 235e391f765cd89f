// Moving the view over the document.
#include "core/navigation.hpp"

#include <cassert>

#include "image/format.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

namespace {

// Moves the view by rewriting the image's top line and column offset, then returns the re-entry
// point to continue from. Paging may step outside the document first and relies on clampTopLine to
// bring the view back. With a text window, top lines count from the window's first line, so the
// jumps move the window before setting them.
void setTop(DocumentImage& image, int line) { image.setTopLine(static_cast<std::int16_t>(line)); }

}  // namespace

// Negative when lineCount is pageLines or less, so clampTopLine handles that case before asking.
int lastTopLine(const DocumentImage& image) { return image.lineCount() - 1 - pageLines; }

ReentryPoint shiftLeft(Viewer& viewer) {
  const int offset = viewer.image.columnOffset() - format::shiftStep;
  viewer.image.setColumnOffset(static_cast<std::int16_t>(offset < 0 ? 0 : offset));
  return ReentryPoint::redrawScreen;
}

ReentryPoint shiftRight(Viewer& viewer) {
  const int offset = viewer.image.columnOffset() + format::shiftStep;
  // The stop is a fixed limit, whatever the length of the lines shown.
  viewer.image.setColumnOffset(
      static_cast<std::int16_t>(offset >= format::shiftLimit ? format::shiftLimit : offset));
  return ReentryPoint::redrawScreen;
}

ReentryPoint gotoTop(Viewer& viewer) {
  if (viewer.textWindow) showTextLine(viewer, 0);
  viewer.image.setColumnOffset(0);
  viewer.image.setTopLine(0);
  return ReentryPoint::restart;
}

ReentryPoint gotoEnd(Viewer& viewer) {
  // Stopped by a key while the text was counted: the view stays, and the
  // status row says how far the counting got.
  if (viewer.textWindow && !moveWindowToEnd(viewer)) return ReentryPoint::updateStatus;
  viewer.image.setColumnOffset(0);
  setTop(viewer.image, lastTopLine(viewer.image));
  clampTopLine(viewer);
  return ReentryPoint::redrawScreen;
}

ReentryPoint pageUp(Viewer& viewer) {
  // Already at the top: nothing moves, so no redraw is asked for.
  if (viewer.image.topLine() == 0) return ReentryPoint::mainLoop;
  setTop(viewer.image, viewer.image.topLine() - pageLines);
  clampTopLine(viewer);
  return ReentryPoint::redrawScreen;
}

ReentryPoint pageDown(Viewer& viewer) {
  setTop(viewer.image, viewer.image.topLine() + pageLines);
  clampTopLine(viewer);
  return ReentryPoint::redrawScreen;
}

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
