// Start-up, the viewer cycle, the command loop and the exit.
#include "viewer/viewer.hpp"

#include <algorithm>
#include <cstdint>

#include "image/command_tables.hpp"
#include "image/format.hpp"
#include "render/status_message.hpp"
#include "output/run_command.hpp"
#include "render/frame.hpp"
#include "render/markup.hpp"
#include "render/video_call.hpp"
#include "search/search.hpp"
#include "viewer/auto_scroll.hpp"
#include "viewer/command_table.hpp"
#include "viewer/key_help.hpp"
#include "render/line_scroll.hpp"
#include "viewer/core/navigation.hpp"
#include "viewer/core/text_window.hpp"

namespace selfdoc {

namespace {

// The quit clears the status row in this attribute.
constexpr std::uint8_t quitAttribute = 0x17;

}  // namespace

int startUp(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  const int mode = viewer.console.getVideoMode();
  // In the monochrome mode the image keeps the segment and port it came with.
  if (mode != format::monoTextMode) {
    image.setVideoSegment(format::colourVideoSegment);
    image.setStatusPort(format::colourStatusPort);
  }
  if (!format::isTextMode(mode)) {
    viewer.console.printString(image.bytes(layout::wrongModeMessage, layout::wrongModeMessageSize));
    return viewer.console.terminateProgram();
  }
  image.setTopLine(0);
  return runCycle(viewer, startView(viewer));
}

// Prepares the first view and names the point where runCycle enters. Only restart applies the
// leading colour, so the cases that enter later, at redrawScreen, apply it themselves first.
ReentryPoint startView(Viewer& viewer) {
  const StartView& start = viewer.options.start;
  DocumentImage& image = viewer.image;
  switch (start.at) {
    case StartView::At::top:
      return ReentryPoint::restart;
    case StartView::At::end:
      applyLeadingColour(viewer);
      return gotoEnd(viewer);
    case StartView::At::line:
      applyLeadingColour(viewer);
      if (start.line == 0) return ReentryPoint::redrawScreen;
      if (viewer.textWindow) {
        showTextLine(viewer, start.line - 1);
      } else if (image.isDocumentLine(static_cast<int>(std::min<std::uint64_t>(start.line - 1, INT16_MAX)))) {
        image.setTopLine(static_cast<std::int16_t>(start.line - 1));
      }
      return ReentryPoint::redrawScreen;
    case StartView::At::match:
      applyLeadingColour(viewer);
      showFirstMatch(viewer, start.string);
      return ReentryPoint::redrawScreen;
  }
  return ReentryPoint::restart;
}

void applyLeadingColour(Viewer& viewer) {
  // A text whose lines carry their own colours has no document colour.
  if (viewer.options.lineColours) return;
  // The length is tested first, so that an empty text is not read. A colour counts as leading only
  // when the tilde is the very first byte.
  if (viewer.image.textLength() == 0 || viewer.image.byte(layout::text) != format::tilde) return;
  layout::Address position = layout::text + 1;
  parseColour(viewer, position);
}

// A state machine: each case does its work and names the next point. Restart falls through
// redrawScreen and updateStatus to mainLoop, whose handler picks where to go on; a paint that is
// abandoned can pick another point too. Only quitViewer leaves the loop.
int runCycle(Viewer& viewer, ReentryPoint at) {
  while (true) {
    switch (at) {
      case ReentryPoint::restart:
        applyLeadingColour(viewer);
        at = ReentryPoint::redrawScreen;
        break;
      case ReentryPoint::redrawScreen:
        clearTextWindow(viewer);
        at = paintPage(viewer).destinationOr(ReentryPoint::updateStatus);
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
      case ReentryPoint::runCommand:
        runCommand(viewer, viewer.commandPosition);
        // The command may have been called from anywhere in the document; gotoTop returns restart,
        // so colour and page are set up afresh from the top.
        at = gotoTop(viewer);
        break;
      case ReentryPoint::quitViewer:
        return quitViewer(viewer);
    }
  }
}

// Requests held in the image go before the keyboard, in a fixed order: quit, then a pending label,
// then auto-scroll or the jump to the top. Keys are read only when none of them is set.
ReentryPoint mainLoop(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  if (image.quitRequest() != 0) return ReentryPoint::quitViewer;
  if (const std::uint8_t label = image.pendingLabel(); label != 0) {
    // Both fields are cleared before the jump: a label left set would jump again on the next pass,
    // and a scroll request would start once the jump is done.
    image.setPendingLabel(0);
    image.setAutoScrollRequest(0);
    return jumpToLabel(viewer, label);
  }
  switch (image.autoScrollRequest()) {
    case format::scrollForwardRequest:
      return autoScroll(viewer, ScrollDirection::forward);
    case format::scrollBackwardRequest:
      return autoScroll(viewer, ScrollDirection::backward);
    case format::goToTopRequest:
      // Cleared first, because gotoTop leads through restart back to this switch, and a request
      // still set would send the view to the top without end.
      image.setAutoScrollRequest(0);
      return gotoTop(viewer);
    default:
      break;
  }
  while (true) {
    const CommandKey command = readCommandKey(viewer);
    // Esc that takes a write-out's failure off the row does only that.
    if (dismissStatusMessage(viewer) && command.command() == KeyCommand::quit) continue;
    // Line up alone leaves hidden output hidden. This comes before the restriction test, so even a
    // key refused below ends the hiding.
    if (command.command() != KeyCommand::lineUp) image.setOutputHidden(0);
    if (image.keysRestricted() != 0 && command.command() != KeyCommand::jumpToLabel &&
        command.command() != KeyCommand::quit) {
      continue;
    }
    // The paging handlers do not do this themselves, so it has to happen before they work from the
    // top line.
    keepViewInWindow(viewer);
    return runKeyCommand(viewer, command.command(), command.label);
  }
}

// Tries a key in turn as the S switch, a scan code from the image's own table, a label key and a
// pager key; the first that fits wins. The guard is reset only for a key that becomes a command,
// not for S or the key help.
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
        // The table leaves out index 0, the labels, so position 0 is command 1 (Left) and position
        // 4 is command 5 (Esc).
        return CommandKey{p + 1, 0};
      }
    }
    if (const std::optional<std::uint8_t> label = labelOfKey(key.scan)) {
      viewer.guard.commandKeyRead();
      return CommandKey{static_cast<int>(KeyCommand::jumpToLabel), *label};
    }
    // What the PC leaves without a command: a pager key, unless the
    // document restricts the keys (then the PC's own keys alone count).
    const PagerKeyRow* pager = viewer.options.pagerKeys && image.keysRestricted() == 0
                                   ? findPagerKey(key.ascii)
                                   : nullptr;
    if (pager == nullptr) continue;
    // A row without a command stands for the key help, after which reading goes on.
    if (!pager->command) {
      showKeyHelp(viewer);
      continue;
    }
    viewer.guard.commandKeyRead();
    return CommandKey{static_cast<int>(*pager->command), 0};
  }
}

// The window is one row high, with statusRow as both top and bottom. The cursor goes to the start
// of the row textWindowBottom before the process ends with status 0.
int quitViewer(Viewer& viewer) {
  viewer.console.clearWindow(Window{statusRow, 0, statusRow, screenColumns - 1}, quitAttribute);
  videoCall(viewer, SetCursorRequest{textWindowBottom, 0});
  return viewer.console.exitProcess(0);
}

}  // namespace selfdoc
