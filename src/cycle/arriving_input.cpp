// Showing input as it arrives.
#include "cycle/arriving_input.hpp"

#include "render/status_message.hpp"
#include "core/text_window.hpp"

namespace selfdoc {


ReentryPoint showArrivedInput(Viewer& viewer) {
  TextWindow* window = viewer.textWindow;
  if (window == nullptr) return ReentryPoint::mainLoop;
  TextLines& lines = window->lines();
  const std::uint64_t before = lines.known();
  const bool endedBefore = lines.ended();
  // At the end: the last full page of what had arrived is in view. A page
  // still filling keeps its first line at the top, as a first screen does.
  const std::uint64_t top = statusRowNumber(viewer) - 1;
  const bool atEnd = viewer.following || (before >= pageLines && top + pageLines >= before);
  const bool filling = top + pageLines > before;
  // A step of the index at a time: a flood of input never keeps the keys waiting.
  if (!lines.indexFor(arrivingIndexStep)) viewer.console.remindInput();
  if (const auto cut = lines.source().cutNote(); cut && !viewer.inputCutSaid) {
    viewer.inputCutSaid = true;
    showStatusMessage(viewer, *cut);
  }
  if (lines.known() == before && lines.ended() == endedBefore) return ReentryPoint::updateStatus;
  if (atEnd) {
    moveWindowToEnd(viewer, false);
    return ReentryPoint::redrawScreen;
  }
  if (filling) {
    // The same top, with the lines that came below it.
    showTextLine(viewer, top);
    return ReentryPoint::redrawScreen;
  }
  return ReentryPoint::updateStatus;
}

bool stopArrivingInput(Viewer& viewer) {
  if (viewer.textWindow == nullptr || !viewer.textWindow->lines().growing()) return false;
  viewer.textWindow->lines().source().stopGrowing();
  return true;
}

}  // namespace selfdoc
