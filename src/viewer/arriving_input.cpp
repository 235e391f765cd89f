// Showing input as it arrives.
#include "viewer/arriving_input.hpp"

#include "render/status_message.hpp"
#include "viewer/core/text_window.hpp"

namespace selfdoc {


ReentryPoint showArrivedInput(Viewer& viewer) {
  TextWindow* window = viewer.textWindow;
  if (window == nullptr) return ReentryPoint::mainLoop;
  TextLines& lines = window->lines();
  const std::uint64_t before = lines.known();
  const bool endedBefore = lines.ended();
  // At the end: the last page of what had arrived is in view (or more).
  const bool atEnd = viewer.following || statusRowNumber(viewer) - 1 + pageLines >= before;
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
  return ReentryPoint::updateStatus;
}

bool stopArrivingInput(Viewer& viewer) {
  if (viewer.textWindow == nullptr || !viewer.textWindow->lines().growing()) return false;
  viewer.textWindow->lines().source().stopGrowing();
  return true;
}

}  // namespace selfdoc
