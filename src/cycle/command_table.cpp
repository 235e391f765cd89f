// The dispatch tables: one line per KeyCommand, one per CharacterAction.
#include "cycle/command_table.hpp"

#include <algorithm>
#include <array>

#include "console/key.hpp"
#include "output/write_document.hpp"
#include "search/goto_line.hpp"
#include "search/search.hpp"
#include "cycle/auto_scroll.hpp"
#include "cycle/key_help.hpp"
#include "cycle/text_keys.hpp"
#include "render/line_scroll.hpp"
#include "render/status_message.hpp"
#include "render/frame.hpp"
#include "core/navigation.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

namespace {

// The command key a character key gives, with the flags of `how`.
std::optional<CommandKey> givesCommand(Viewer& viewer, KeyCommand command, CommandKey how) {
  viewer.guard.commandKeyRead();
  how.index = static_cast<int>(command);
  return how;
}

// A text key that acted by itself: the cycle goes on at `next`.
std::optional<CommandKey> acted(ReentryPoint next) { return CommandKey{.acted = next}; }

// A PC command that a text's key gives; a jump (the top, the end, a find)
// is where '' goes back from.
std::optional<CommandKey> givesTextCommand(Viewer& viewer, KeyCommand command) {
  if (viewer.options.textKeys && (command == KeyCommand::gotoTop || command == KeyCommand::gotoEnd ||
                                  command == KeyCommand::findText || command == KeyCommand::findNext ||
                                  command == KeyCommand::gotoLine)) {
    viewer.pagerKeys.jumpedFrom = topTextLine(viewer);
  }
  return givesCommand(viewer, command, {.fromPager = true});
}

// A move of `count` lines when a count was typed, else the PC command.
std::optional<CommandKey> countedMove(Viewer& viewer, KeyCommand command, bool up) {
  if (const std::optional<std::uint64_t> count = takeCount(viewer)) return acted(moveTextLines(viewer, *count, up));
  return givesCommand(viewer, command, {.fromPager = true});
}

std::optional<CommandKey> halfPage(Viewer& viewer, bool up) {
  if (const std::optional<std::uint64_t> count = takeCount(viewer); count && *count > 0) {
    viewer.pagerKeys.halfPage = *count;
  }
  return acted(moveTextLines(viewer, viewer.pagerKeys.halfPage, up));
}

// Line count at the top when one was typed, else the PC command.
std::optional<CommandKey> countedJump(Viewer& viewer, KeyCommand command) {
  if (const std::optional<std::uint64_t> count = takeCount(viewer)) {
    return acted(jumpToTextLine(viewer, *count == 0 ? 0 : *count - 1));
  }
  return givesTextCommand(viewer, command);
}

std::optional<CommandKey> percentJump(Viewer& viewer) {
  const std::uint64_t percent = std::min<std::uint64_t>(takeCount(viewer).value_or(0), 100);
  return acted(jumpToTextLine(viewer, lineAtPercent(viewer, percent)));
}

// A search of a text; where it started is where '' goes back to.
std::optional<CommandKey> textSearch(Viewer& viewer, ReentryPoint (*search)(Viewer&)) {
  viewer.guard.commandKeyRead();
  viewer.pagerKeys.jumpedFrom = topTextLine(viewer);
  return acted(search(viewer));
}

// `&`: a text held whole in the image is filtered; a larger one says what
// it needs. The top moves to the first shown line from it.
ReentryPoint filterLines(Viewer& viewer) {
  if (viewer.textWindow != nullptr) {
    showStatusMessage(viewer, "& needs a text that fits one view: this one is read through a window");
    updateStatus(viewer);
    return ReentryPoint::mainLoop;
  }
  const ReentryPoint next = filterTextLines(viewer);
  if (viewer.lineFilter) moveTextLines(viewer, 0, false);
  return next;
}

std::optional<CommandKey> escapeCommand(Viewer& viewer) {
  const std::optional<const CharacterKeyRow*> row = readEscapeCommand(viewer);
  if (!row) return acted(ReentryPoint::mainLoop);
  return runCharacterKey(viewer, **row);
}

std::optional<CommandKey> stopFindMarking(Viewer& viewer) {
  viewer.console.markFound({}, true);
  return acted(ReentryPoint::redrawScreen);
}

std::optional<CommandKey> switchDirectVideo(Viewer& viewer) {
  viewer.image.setDirectVideo(viewer.image.directVideo() == 0 ? 1 : 0);
  return std::nullopt;
}

std::optional<CommandKey> showKeyHelpAndGoOn(Viewer& viewer) {
  showKeyHelp(viewer);
  return std::nullopt;
}

// A handler takes the label character (jumpToLabel only) and returns where
// the cycle goes on.
using CommandHandler = ReentryPoint (*)(Viewer& viewer, std::uint8_t label);

// In KeyCommand order.
constexpr std::array<CommandHandler, keyCommandCount> commandHandlers = {
    [](Viewer& v, std::uint8_t c) { return jumpToLabel(v, c); },                      // jumpToLabel
    [](Viewer& v, std::uint8_t) { return shiftLeft(v); },                             // shiftLeft
    [](Viewer& v, std::uint8_t) { return shiftRight(v); },                            // shiftRight
    [](Viewer& v, std::uint8_t) { return gotoTop(v); },                               // gotoTop
    [](Viewer& v, std::uint8_t) { return gotoEnd(v); },                               // gotoEnd
    [](Viewer&, std::uint8_t) { return ReentryPoint::quitViewer; },                   // quit
    [](Viewer& v, std::uint8_t) { return pageUp(v); },                                // pageUp
    [](Viewer& v, std::uint8_t) { return pageDown(v); },                              // pageDown
    [](Viewer& v, std::uint8_t) { return lineDown(v); },                              // lineDown
    [](Viewer& v, std::uint8_t) { return lineUp(v); },                                // lineUp
    [](Viewer& v, std::uint8_t) { return writeDocument(v); },                         // writeDocument
    [](Viewer& v, std::uint8_t) { return findText(v); },                              // findText
    [](Viewer& v, std::uint8_t) { return findNext(v); },                              // findNext
    [](Viewer& v, std::uint8_t) { return gotoLine(v); },                              // gotoLine
    [](Viewer& v, std::uint8_t) { return autoScroll(v, ScrollDirection::forward); },  // scrollForward
    [](Viewer& v, std::uint8_t) { return autoScroll(v, ScrollDirection::backward); }, // scrollBackward
};
static_assert(std::none_of(commandHandlers.begin(), commandHandlers.end(), [](CommandHandler h) { return h == nullptr; }),
              "one handler for every KeyCommand");

// A character key's handler returns the command key it gives, or none when
// the reading goes on.
using CharacterHandler = std::optional<CommandKey> (*)(Viewer& viewer, const CharacterKeyRow& row);

// In CharacterAction order.
constexpr std::array<CharacterHandler, characterActionCount> characterHandlers = {
    [](Viewer& v, const CharacterKeyRow& r) { return givesTextCommand(v, r.command); },                   // command
    [](Viewer& v, const CharacterKeyRow&) { return switchDirectVideo(v); },                               // directVideo
    [](Viewer& v, const CharacterKeyRow&) { return showKeyHelpAndGoOn(v); },                               // keyHelp
    [](Viewer& v, const CharacterKeyRow&) { return givesCommand(v, KeyCommand::gotoEnd, {.follows = true}); }, // follow
    [](Viewer& v, const CharacterKeyRow&) { return countedMove(v, KeyCommand::lineDown, false); },      // linesDown
    [](Viewer& v, const CharacterKeyRow&) { return countedMove(v, KeyCommand::lineUp, true); },         // linesUp
    [](Viewer& v, const CharacterKeyRow&) { return countedMove(v, KeyCommand::pageDown, false); },      // pageForward
    [](Viewer& v, const CharacterKeyRow&) { return countedMove(v, KeyCommand::pageUp, true); },         // pageBackward
    [](Viewer& v, const CharacterKeyRow&) { return halfPage(v, false); },                               // halfPageDown
    [](Viewer& v, const CharacterKeyRow&) { return halfPage(v, true); },                                // halfPageUp
    [](Viewer& v, const CharacterKeyRow&) { return countedJump(v, KeyCommand::gotoTop); },              // goToLine
    [](Viewer& v, const CharacterKeyRow&) { return countedJump(v, KeyCommand::gotoEnd); },              // goToEnd
    [](Viewer& v, const CharacterKeyRow&) { return percentJump(v); },                                   // goToPercent
    [](Viewer&, const CharacterKeyRow&) { return std::optional<CommandKey>(); },                        // countDigit
    [](Viewer& v, const CharacterKeyRow&) { return textSearch(v, [](Viewer& w) { return findTextTowards(w, SearchDirection::backward); }); },  // findBackward
    [](Viewer& v, const CharacterKeyRow&) { return textSearch(v, [](Viewer& w) { return findAgain(w, false); }); },  // findAgain
    [](Viewer& v, const CharacterKeyRow&) { return textSearch(v, [](Viewer& w) { return findAgain(w, true); }); },   // findAgainReverse
    [](Viewer& v, const CharacterKeyRow&) { return acted(setMark(v)); },                                // setMark
    [](Viewer& v, const CharacterKeyRow&) { return acted(goToMark(v)); },                               // goToMark
    [](Viewer& v, const CharacterKeyRow&) { return acted(showFileInfo(v)); },                           // fileInfo
    [](Viewer& v, const CharacterKeyRow&) { return escapeCommand(v); },                                 // escapePrefix
    [](Viewer& v, const CharacterKeyRow&) { return acted(readColonCommand(v)); },                       // colonCommand
    [](Viewer& v, const CharacterKeyRow&) { return acted(readSecondZ(v)); },                            // quitOnSecondZ
    [](Viewer& v, const CharacterKeyRow&) { return stopFindMarking(v); },                               // stopFindMarking
    [](Viewer& v, const CharacterKeyRow&) {
      return v.options.quitOnInterrupt ? acted(ReentryPoint::quitViewer) : std::optional<CommandKey>();
    },  // interrupt
    [](Viewer& v, const CharacterKeyRow&) { return acted(editTextFile(v)); },                           // editFile
    [](Viewer& v, const CharacterKeyRow&) {
      v.guard.commandKeyRead();
      return acted(filterLines(v));
    },  // filterLines
};
static_assert(std::none_of(characterHandlers.begin(), characterHandlers.end(),
                           [](CharacterHandler h) { return h == nullptr; }),
              "one handler for every CharacterAction");

// The key table's scan codes are the keyboard's (console/key.hpp).
constexpr std::uint8_t scanOf(KeyCommand command) {
  for (const CommandKeyRow& row : commandKeys) {
    if (row.command == command) return row.scan;
  }
  return 0;
}
static_assert(scanOf(KeyCommand::shiftLeft) == scan::left && scanOf(KeyCommand::shiftRight) == scan::right &&
              scanOf(KeyCommand::gotoTop) == scan::home && scanOf(KeyCommand::gotoEnd) == scan::end &&
              scanOf(KeyCommand::quit) == scan::escape && scanOf(KeyCommand::pageUp) == scan::pageUp &&
              scanOf(KeyCommand::pageDown) == scan::pageDown && scanOf(KeyCommand::lineDown) == scan::down &&
              scanOf(KeyCommand::lineUp) == scan::up);
static_assert(labelKeyFirstScan == scan::f1 && labelKeyLastScan == scan::f10);

}  // namespace

std::optional<CommandKey> runCharacterKey(Viewer& viewer, const CharacterKeyRow& row) {
  return characterHandlers[static_cast<std::size_t>(row.action)](viewer, row);
}

ReentryPoint runKeyCommand(Viewer& viewer, KeyCommand command, std::uint8_t label) {
  if (const std::optional<ReentryPoint> moved = filteredMove(viewer, command)) return *moved;
  return commandHandlers[static_cast<std::size_t>(command)](viewer, label);
}

}  // namespace selfdoc
