// Start-up, the viewer cycle, the command loop and the exit.
#include "cycle/viewer.hpp"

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
#include "cycle/arriving_input.hpp"
#include "cycle/auto_scroll.hpp"
#include "cycle/command_table.hpp"
#include "cycle/key_help.hpp"
#include "render/line_scroll.hpp"
#include "core/navigation.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

namespace {

// A text larger than one image whose file changed while it is shown: read
// again as it is now, and said on the status row. True when there was a change.
bool noticeChangedText(Viewer& viewer) {
  switch (reloadChangedText(viewer)) {
    case TextSource::Change::written:
      showStatusMessage(viewer, "The file changed; it is shown as it is now");
      return true;
    case TextSource::Change::replaced:
      showStatusMessage(viewer, "The file was replaced or deleted; it is shown as it was opened");
      return true;
    case TextSource::Change::none:
      break;
  }
  return false;
}

}  // namespace

int startUp(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  const int mode = viewer.console.getVideoMode();
  if (mode != format::monoTextMode) {
    image.setVideoSegment(format::colourVideoSegment);
    image.setStatusPort(format::colourStatusPort);
  }
  if (!format::isTextMode(mode)) {
    viewer.console.printString(image.bytes(layout::wrongModeMessage, layout::wrongModeMessageSize));
    return viewer.console.terminateProgram();
  }
  // Bright backgrounds for the run, when the document asks for them.
  if (image.asksBrightBackgrounds()) viewer.console.setBlinking(false);
  image.setTopLine(0);
  return runCycle(viewer, startView(viewer));
}

ReentryPoint startView(Viewer& viewer) {
  const StartView& start = viewer.options.start;
  DocumentImage& image = viewer.image;
  // --follow: the text's end from the first screen on.
  if (viewer.following) {
    applyLeadingColour(viewer);
    return gotoEnd(viewer);
  }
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
  if (viewer.image.textLength() == 0 || viewer.image.byte(layout::text) != format::tilde) return;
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
        at = gotoTop(viewer);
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
    case format::scrollForwardRequest:
      return autoScroll(viewer, ScrollDirection::forward);
    case format::scrollBackwardRequest:
      return autoScroll(viewer, ScrollDirection::backward);
    case format::goToTopRequest:
      image.setAutoScrollRequest(0);
      return gotoTop(viewer);
    default:
      break;
  }
  while (true) {
    const CommandKey command = readCommandKey(viewer);
    if (command.inputArrived) return showArrivedInput(viewer);
    if (command.follows) viewer.following = true;
    // Esc that takes a write-out's failure off the row does only that.
    if (dismissStatusMessage(viewer) && command.command() == KeyCommand::quit) continue;
    // Esc while input still arrives stops it where it is; the view stays.
    if (command.command() == KeyCommand::quit && !command.fromPager && stopArrivingInput(viewer)) {
      return showArrivedInput(viewer);
    }
    if (command.command() != KeyCommand::lineUp) image.setOutputHidden(0);
    if (image.keysRestricted() != 0 && command.command() != KeyCommand::jumpToLabel &&
        command.command() != KeyCommand::quit) {
      continue;
    }
    // A change since the last key is read in and shown first, so that the
    // command acts on the text as it is, over its page; a change while it
    // ran shows at once.
    if (noticeChangedText(viewer)) {
      clearTextWindow(viewer);
      if (const PaintOutcome painted = paintPage(viewer); painted.left()) {
        return painted.destinationOr(ReentryPoint::redrawScreen);
      }
      updateStatus(viewer);
    }
    keepViewInWindow(viewer);
    const ReentryPoint next = runKeyCommand(viewer, command.command(), command.label);
    if (next == ReentryPoint::quitViewer) return next;
    if (noticeChangedText(viewer) && (next == ReentryPoint::mainLoop || next == ReentryPoint::updateStatus)) {
      return ReentryPoint::redrawScreen;
    }
    return next;
  }
}

CommandKey readCommandKey(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  while (true) {
    markCutLines(viewer);
    const std::optional<Key> read = viewer.console.readKeyOrInput();
    if (!read) return CommandKey{.inputArrived = true};
    const Key key = *read;
    if (viewer.following) {
      // Any key ends following the end, and does only that; Esc stops the
      // input arriving too.
      viewer.following = false;
      if (key.scan == scan::escape && stopArrivingInput(viewer)) return CommandKey{.inputArrived = true};
      updateStatus(viewer);
      continue;
    }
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
    if (pager->follows) {
      viewer.guard.commandKeyRead();
      return CommandKey{.index = static_cast<int>(KeyCommand::gotoEnd), .follows = true};
    }
    if (!pager->command) {
      showKeyHelp(viewer);
      continue;
    }
    viewer.guard.commandKeyRead();
    return CommandKey{.index = static_cast<int>(*pager->command), .fromPager = true};
  }
}

int quitViewer(Viewer& viewer) {
  viewer.console.clearWindow(Window{statusRow, 0, statusRow, screenColumns - 1}, quitAttribute);
  videoCall(viewer, SetCursorRequest{textWindowBottom, 0});
  // Blinking given back as the PC had it.
  if (viewer.image.asksBrightBackgrounds()) viewer.console.setBlinking(true);
  return viewer.console.exitProcess(0);
}

}  // namespace selfdoc
