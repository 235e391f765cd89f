// Start-up, the viewer cycle, the command loop and the exit.
#include "viewer/viewer.hpp"

#include "output/status_message.hpp"
#include "render/frame.hpp"
#include "render/markup.hpp"
#include "render/video_call.hpp"
#include "search/search.hpp"
#include "viewer/auto_scroll.hpp"
#include "viewer/command_table.hpp"
#include "viewer/navigation.hpp"

namespace selfdoc {

namespace {

constexpr std::uint8_t scrollForwardRequest = 0x01;
constexpr std::uint8_t scrollBackwardRequest = 0xFF;
constexpr std::uint8_t goToTopRequest = 0xFE;

bool isTextMode(int mode) { return mode == 2 || mode == 3 || mode == 7; }

}  // namespace

int startUp(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  const int mode = viewer.console.getVideoMode();
  if (mode != 7) {
    image.setVideoSegment(0xB800);
    image.setStatusPort(0x03DA);
  }
  if (!isTextMode(mode)) {
    viewer.console.printString(image.bytes(layout::wrongModeMessage, 41));
    return viewer.console.terminateProgram();
  }
  image.setTopLine(0);
  return runCycle(viewer, ReentryPoint::restart);
}

void applyLeadingColour(Viewer& viewer) {
  if (viewer.image.textLength() == 0 || viewer.image.byte(layout::text) != '~') return;
  layout::Address position = layout::text + 1;
  parseColour(viewer, position);
}

int runCycle(Viewer& viewer, ReentryPoint at) {
  while (true) {
    switch (at) {
      case ReentryPoint::restart:
        applyLeadingColour(viewer);
        at = ReentryPoint::redrawScreen;
        break;
      case ReentryPoint::redrawScreen:
        clearTextWindow(viewer);
        at = paintPage(viewer) == PaintOutcome::leave ? viewer.continuation
                                                      : ReentryPoint::updateStatus;
        break;
      case ReentryPoint::updateStatus:
        updateStatus(viewer);
        at = ReentryPoint::mainLoop;
        break;
      case ReentryPoint::mainLoop:
        at = mainLoop(viewer);
        break;
      case ReentryPoint::startSearch:
        at = startSearch(viewer);
        break;
      case ReentryPoint::quitViewer:
        return quitViewer(viewer);
    }
  }
}

ReentryPoint mainLoop(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  if (image.quitRequest() != 0) return ReentryPoint::quitViewer;
  if (const std::uint8_t label = image.pendingLabel(); label != 0) {
    image.setPendingLabel(0);
    image.setAutoScrollRequest(0);
    return jumpToLabel(viewer, label);
  }
  switch (image.autoScrollRequest()) {
    case scrollForwardRequest:
      return autoScroll(viewer, ScrollDirection::forward);
    case scrollBackwardRequest:
      return autoScroll(viewer, ScrollDirection::backward);
    case goToTopRequest:
      image.setAutoScrollRequest(0);
      return gotoTop(viewer);
    default:
      break;
  }
  while (true) {
    const CommandKey command = readCommandKey(viewer);
    dismissStatusMessage(viewer);
    if (command.index != lineUpCommand) image.setOutputHidden(0);
    if (image.keysRestricted() != 0 && command.index != labelCommand &&
        command.index != escapeCommand) {
      continue;
    }
    return commandHandlers[command.index](viewer, command.label);
  }
}

CommandKey readCommandKey(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  while (true) {
    const Key key = viewer.console.readKey();
    if (key.ascii == 'S' || key.ascii == 's') {
      image.setDirectVideo(image.directVideo() == 0 ? 1 : 0);
      continue;
    }
    for (int p = 0; p < layout::commandScanCodeCount; ++p) {
      if (image.byte(static_cast<layout::Address>(layout::commandScanCodes + p)) == key.scan) {
        viewer.guard.commandKeyRead();
        return CommandKey{p + 1, 0};
      }
    }
    if (key.scan >= scan::f1 && key.scan <= scan::f10) {
      const auto label = static_cast<std::uint8_t>(key.scan == scan::f10 ? '0' : key.scan - 0x0A);
      viewer.guard.commandKeyRead();
      return CommandKey{labelCommand, label};
    }
  }
}

int quitViewer(Viewer& viewer) {
  viewer.console.clearWindow(Window{statusRow, 0, statusRow, 79}, 0x17);
  videoCall(viewer, SetCursorRequest{23, 0});
  return viewer.console.exitProcess(0);
}

}  // namespace selfdoc
