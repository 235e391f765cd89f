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
#include "render/line_scroll.hpp"
#include "core/navigation.hpp"

namespace selfdoc {

namespace {

// The command key a character key gives, with the flags of `how`.
std::optional<CommandKey> givesCommand(Viewer& viewer, KeyCommand command, CommandKey how) {
  viewer.guard.commandKeyRead();
  how.index = static_cast<int>(command);
  return how;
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
    [](Viewer& v, const CharacterKeyRow& r) { return givesCommand(v, r.command, {.fromPager = true}); },   // command
    [](Viewer& v, const CharacterKeyRow&) { return switchDirectVideo(v); },                               // directVideo
    [](Viewer& v, const CharacterKeyRow&) { return showKeyHelpAndGoOn(v); },                               // keyHelp
    [](Viewer& v, const CharacterKeyRow&) { return givesCommand(v, KeyCommand::gotoEnd, {.follows = true}); }, // follow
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
  return commandHandlers[static_cast<std::size_t>(command)](viewer, label);
}

}  // namespace selfdoc
