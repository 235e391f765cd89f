// Start-up, the viewer cycle, the command loop and the exit.
#include "cycle/viewer.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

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
#include "cycle/character_keys.hpp"
#include "cycle/text_keys.hpp"
#include "console/pc_keyboard.hpp"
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

// Whether the last line of a text that has ended is in view.
bool textViewAtEnd(const Viewer& viewer) {
  if (!viewer.options.textKeys || viewer.options.quitAtEnd == ViewerOptions::QuitAtEnd::never) return false;
  if (viewer.textWindow != nullptr && !viewer.textWindow->reachesEnd()) return false;
  return viewer.image.topLine() >= lastTopLine(viewer.image);
}

// A forward key that reached the text's end, or was pressed there, ends
// the viewer as the setting asks; otherwise the cycle goes on at `next`.
ReentryPoint quitAtEndOr(const Viewer& viewer, const CommandKey& command, bool wasAtEnd, ReentryPoint next) {
  if (!command.forward || next == ReentryPoint::quitViewer || !textViewAtEnd(viewer)) return next;
  const bool first = viewer.options.quitAtEnd == ViewerOptions::QuitAtEnd::first;
  return first || wasAtEnd ? ReentryPoint::quitViewer : next;
}

bool movesForward(CharacterAction action) {
  return action == CharacterAction::linesDown || action == CharacterAction::pageForward ||
         action == CharacterAction::halfPageDown;
}

bool isCountDigit(Key key) {
  const CharacterKeyRow* row = findCharacterKey(key.ascii, CharacterReach::text);
  return row != nullptr && row->action == CharacterAction::countDigit;
}

// A key of a text: a digit adds to the count; a row's action runs and the
// count is used up; an arrow after a count moves that many lines; Alt with
// a key is Esc and the key. None when the key is for the PC's tables.
std::optional<CommandKey> readTextKey(Viewer& viewer, Key key) {
  if (std::exchange(viewer.pagerKeys.escapeLeaves, false) && key == keys::escape) {
    return CommandKey{.index = static_cast<int>(KeyCommand::quit), .fromPager = true};
  }
  const CharacterKeyRow* row = findCharacterKey(key.ascii, CharacterReach::text);
  if (row != nullptr && row->action == CharacterAction::countDigit) {
    addCountDigit(viewer, key.ascii);
    return std::nullopt;
  }
  if (row == nullptr && key.ascii == 0) {
    for (const CharacterKeyRow& escaped : characterKeys) {
      if (escaped.reach != CharacterReach::afterEscape) continue;
      if (altKeyFor(static_cast<std::uint8_t>(escaped.characters[0])) == key) row = &escaped;
    }
  }
  // The arrows give 00h, or E0h from the grey keys.
  if (row == nullptr && viewer.pagerKeys.count && (key.scan == scan::down || key.scan == scan::up) &&
      (key.ascii == 0 || key.ascii == 0xE0)) {
    const std::uint64_t count = *std::exchange(viewer.pagerKeys.count, std::nullopt);
    viewer.guard.commandKeyRead();
    return CommandKey{.forward = key.scan == scan::down, .acted = moveTextLines(viewer, count, key.scan == scan::up)};
  }
  if (row == nullptr) {
    viewer.pagerKeys.count.reset();
    return std::nullopt;
  }
  if (row->action != CharacterAction::escapePrefix) dismissStatusMessage(viewer);
  std::optional<CommandKey> command = runCharacterKey(viewer, *row);
  viewer.pagerKeys.count.reset();
  if (command && movesForward(row->action)) command->forward = true;
  // A row that did nothing a command does still used up the key.
  return command ? command : CommandKey{.acted = ReentryPoint::mainLoop};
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
    const bool wasAtEnd = viewer.pagerKeys.atEndBeforeKey;
    if (command.acted) return quitAtEndOr(viewer, command, wasAtEnd, *command.acted);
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
    const ReentryPoint next = quitAtEndOr(viewer, command, wasAtEnd,
                                          runKeyCommand(viewer, command.command(), command.label));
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
      if (key.scan == scan::escape && stopArrivingInput(viewer)) {
        // The row says Esc again leaves: so it does, in a text read with a pager's keys too.
        viewer.pagerKeys.escapeLeaves = true;
        return CommandKey{.inputArrived = true};
      }
      updateStatus(viewer);
      continue;
    }
    viewer.pagerKeys.atEndBeforeKey = textViewAtEnd(viewer);
    if (const CharacterKeyRow* row = findCharacterKey(key.ascii, CharacterReach::always)) {
      if (const std::optional<CommandKey> command = runCharacterKey(viewer, *row)) return *command;
      continue;
    }
    // A text read as a pager reads it: its keys come before the PC's.
    if (viewer.options.textKeys && viewer.options.pagerKeys && image.keysRestricted() == 0) {
      if (const std::optional<CommandKey> command = readTextKey(viewer, key)) return *command;
      if (viewer.pagerKeys.count || isCountDigit(key)) continue;
    }
    viewer.pagerKeys.count.reset();
    for (int p = 0; p < layout::commandScanCodeCount; ++p) {
      if (image.byte(static_cast<layout::Address>(layout::commandScanCodes + p)) == key.scan) {
        viewer.guard.commandKeyRead();
        const auto command = static_cast<KeyCommand>(p + 1);
        return CommandKey{.index = p + 1, .forward = command == KeyCommand::lineDown || command == KeyCommand::pageDown};
      }
    }
    if (const std::optional<std::uint8_t> label = labelOfKey(key.scan)) {
      viewer.guard.commandKeyRead();
      return CommandKey{static_cast<int>(KeyCommand::jumpToLabel), *label};
    }
    // What the PC leaves without a command: a pager key, unless the
    // document restricts the keys (then the PC's own keys alone count).
    if (!viewer.options.pagerKeys || image.keysRestricted() != 0) continue;
    if (const CharacterKeyRow* row = findCharacterKey(key.ascii, CharacterReach::pager)) {
      if (const std::optional<CommandKey> command = runCharacterKey(viewer, *row)) return *command;
    }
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
