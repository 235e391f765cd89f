// The two tables of the document format's commands: the presentation
// commands that "~/" brings into the text, and the command keys of the
// viewer with the scan codes that the image's commandScanCodes table holds.
// The painter, the static markup walk, `info`, the image builder and the
// key dispatch all read these rows; a new command or key is one new row
// (and, for a new kind of action, its handler where the action is bound).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "image/format.hpp"
#include "image/layout.hpp"

namespace selfdoc {

// When a presentation command acts.
enum class CommandKind {
  deferred,     // sets a state byte that mainLoop or auto-scroll reads after the paint
  duringPaint,  // acts at once and lets the paint go on
  immediate,    // abandons the paint; the cycle goes on at the command's continuation
};

// How a command's argument is written.
enum class ArgumentForm {
  none,        // the command takes none
  braced,      // "{" must follow the command character; the argument ends at "}" or CR
  selfOpened,  // the command character itself opens the argument
};

// What the painter does for a command; render/markup.cpp binds each to its
// handler, in this order.
enum class CommandAction : std::uint8_t {
  setStateByte,  // stateByte = value
  requestLabel,  // pendingLabel = the command character
  replaceTitle,  // the argument replaces TitleBuffer; the title row is drawn
  replaceFooter, // the argument replaces the first bytes of StatusTemplate
  waitForKey,    // drops waiting keys, then waits for one (Esc ends the program)
  scrollUp,      // scrollUpOne, then redrawScreen
  scrollDown,    // scrollDownOne, then redrawScreen
  goToTop,       // gotoTop, then restart
  runProgram,    // runCommand with the argument, then as goToTop
  search,        // the argument becomes the search string; topLine + 1, then startSearch
};
inline constexpr std::size_t commandActionCount = 10;  // the number of actions above

struct PresentationCommand {
  std::uint8_t first;  // the command character (first == last but for the label digits)
  std::uint8_t last;
  CommandKind kind;
  CommandAction action;
  ArgumentForm argument = ArgumentForm::none;
  int argumentLimit = 0;  // argument bytes kept; the rest are read and dropped
  layout::Address stateByte = 0;  // setStateByte: the byte it sets
  std::uint8_t value = 0;         // setStateByte: the value
  // The command's effect repaints the view it acts from, so without a key
  // it could act again on every repaint (core/repetition_guard.hpp).
  bool repeats = false;
  std::string_view description;  // one line, for info
  // For the commands that take an argument: the line when there is none
  // (no "{", or an empty search string).
  std::string_view withoutArgument = {};
};

inline constexpr std::array<PresentationCommand, 17> presentationCommands = {{
    {'S', 'S', CommandKind::deferred, CommandAction::setStateByte, ArgumentForm::none, 0,
     layout::autoScrollRequest, format::scrollForwardRequest, false, "starts scrolling forward"},
    {'B', 'B', CommandKind::deferred, CommandAction::setStateByte, ArgumentForm::none, 0,
     layout::autoScrollRequest, format::scrollBackwardRequest, false, "starts scrolling backward"},
    {'Z', 'Z', CommandKind::deferred, CommandAction::setStateByte, ArgumentForm::none, 0,
     layout::autoScrollRequest, format::goToTopRequest, true,
     "goes to the top after the page is painted"},
    {'Q', 'Q', CommandKind::deferred, CommandAction::setStateByte, ArgumentForm::none, 0,
     layout::quitRequest, format::requestSet, false, "ends the program"},
    {'O', 'O', CommandKind::deferred, CommandAction::setStateByte, ArgumentForm::none, 0,
     layout::outputHidden, format::requestSet, false, "hides the text that follows"},
    {'N', 'N', CommandKind::deferred, CommandAction::setStateByte, ArgumentForm::none, 0,
     layout::outputHidden, 0, false, "shows the text again"},
    {'P', 'P', CommandKind::deferred, CommandAction::setStateByte, ArgumentForm::none, 0,
     layout::keysRestricted, format::switchOn, false, "restricts the keys to F1 to F10 and Esc"},
    {'R', 'R', CommandKind::deferred, CommandAction::setStateByte, ArgumentForm::none, 0,
     layout::keysRestricted, 0, false, "releases the keys"},
    {'0', '9', CommandKind::deferred, CommandAction::requestLabel, ArgumentForm::none, 0,
     layout::pendingLabel, 0, true, "jumps to label"},
    {'H', 'H', CommandKind::duringPaint, CommandAction::replaceTitle, ArgumentForm::braced,
     format::titleLimit, 0, 0, false, "sets the title", "blanks the title (no \"{\")"},
    {'F', 'F', CommandKind::duringPaint, CommandAction::replaceFooter, ArgumentForm::braced,
     format::footerLimit, 0, 0, false, "sets the footer", "blanks the footer (no \"{\")"},
    {'W', 'W', CommandKind::duringPaint, CommandAction::waitForKey, ArgumentForm::none, 0, 0, 0,
     false, "waits for a key (Esc ends the program)"},
    {'U', 'U', CommandKind::immediate, CommandAction::scrollUp, ArgumentForm::none, 0, 0, 0, true,
     "scrolls up one line"},
    {'D', 'D', CommandKind::immediate, CommandAction::scrollDown, ArgumentForm::none, 0, 0, 0, true,
     "scrolls down one line"},
    {'T', 'T', CommandKind::immediate, CommandAction::goToTop, ArgumentForm::none, 0, 0, 0, true,
     "goes to the top"},
    {'X', 'X', CommandKind::immediate, CommandAction::runProgram, ArgumentForm::braced,
     format::commandLimit, 0, 0, true, "RUNS A PROGRAM, then goes to the top",
     "runs nothing (no \"{\") and goes to the top"},
    {'{', '{', CommandKind::immediate, CommandAction::search, ArgumentForm::selfOpened,
     format::searchLimit, 0, 0, true, "searches for the text", "moves down one line (empty search)"},
}};

// Every row's action is one that the painter binds.
constexpr bool actionsInRange() {
  for (const PresentationCommand& row : presentationCommands) {
    if (static_cast<std::size_t>(row.action) >= commandActionCount) return false;
  }
  return true;
}
static_assert(actionsInRange(), "commandActionCount counts every CommandAction");

// The row of a command character; none for a byte that is no command
// (after "~/" it is consumed and ignored). Lower-case letters are no commands.
constexpr const PresentationCommand* findPresentationCommand(std::uint8_t character) {
  for (const PresentationCommand& row : presentationCommands) {
    if (character >= row.first && character <= row.last) return &row;
  }
  return nullptr;
}

// What a command key does; cycle/command_table.cpp binds each to its
// handler, in this order. The values are the viewer's command indices:
// jumpToLabel (F1 to F10) is 0, and the key at position p of
// commandScanCodes selects p + 1.
enum class KeyCommand : std::uint8_t {
  jumpToLabel, shiftLeft, shiftRight, gotoTop, gotoEnd, quit, pageUp, pageDown,
  lineDown, lineUp, writeDocument, findText, findNext, gotoLine, scrollForward, scrollBackward,
};
inline constexpr std::size_t keyCommandCount = 16;  // the number of commands above

struct CommandKeyRow {
  std::uint8_t scan;       // the PC keyboard's scan code of the key
  KeyCommand command;
  std::string_view key;    // the key's name
  std::string_view help;   // what it does, in one line
};

// The keys of commandScanCodes, in the image's order.
inline constexpr std::array<CommandKeyRow, layout::commandScanCodeCount> commandKeys = {{
    {0x4B, KeyCommand::shiftLeft, "Left", "shifts the view 20 columns left"},
    {0x4D, KeyCommand::shiftRight, "Right", "shifts the view 20 columns right"},
    {0x47, KeyCommand::gotoTop, "Home", "goes to the top of the document"},
    {0x4F, KeyCommand::gotoEnd, "End", "goes to the last page"},
    {0x01, KeyCommand::quit, "Esc", "ends the program"},
    {0x49, KeyCommand::pageUp, "PgUp", "shows the page before"},
    {0x51, KeyCommand::pageDown, "PgDn", "shows the next page"},
    {0x50, KeyCommand::lineDown, "Down", "scrolls down one line"},
    {0x48, KeyCommand::lineUp, "Up", "scrolls up one line"},
    {0x14, KeyCommand::writeDocument, "T", "writes the text to a file or a printer"},
    {0x21, KeyCommand::findText, "F", "finds a string"},
    {0x2E, KeyCommand::findNext, "C", "finds the string again"},
    {0x31, KeyCommand::gotoLine, "N", "goes to a line number"},
    {0x1F, KeyCommand::scrollForward, "Ctrl+S", "scrolls forward by itself"},
    {0x16, KeyCommand::scrollBackward, "U", "scrolls backward by itself"},
}};

// The command-key row of a command (none for jumpToLabel).
constexpr const CommandKeyRow* findCommandKey(KeyCommand command) {
  for (const CommandKeyRow& row : commandKeys) {
    if (row.command == command) return &row;
  }
  return nullptr;
}

// F1 to F10 jump to the labels "1" to "9" and "0".
inline constexpr std::uint8_t labelKeyFirstScan = 0x3B;  // F1
inline constexpr std::uint8_t labelKeyLastScan = 0x44;   // F10
constexpr std::optional<std::uint8_t> labelOfKey(std::uint8_t scan) {
  if (scan < labelKeyFirstScan || scan > labelKeyLastScan) return std::nullopt;
  if (scan == labelKeyLastScan) return std::uint8_t{'0'};
  return static_cast<std::uint8_t>('1' + (scan - labelKeyFirstScan));
}

// The rows are in command-index order: position p holds index p + 1.
constexpr bool commandKeysInIndexOrder() {
  for (std::size_t p = 0; p < commandKeys.size(); ++p) {
    if (static_cast<std::size_t>(commandKeys[p].command) != p + 1) return false;
  }
  return commandKeys.size() + 1 == keyCommandCount;
}
static_assert(commandKeysInIndexOrder());

}  // namespace selfdoc
