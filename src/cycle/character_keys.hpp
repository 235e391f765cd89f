// The keys that the viewer tells apart by the character typed rather than
// by the image's scan-code table: S, which switches direct video as the PC
// viewer does, and the keys a pager's reader reaches for, given to the keys
// that the scan-code table leaves without a command. A row names its
// characters, its action kind and where it is read; cycle/command_table.cpp
// binds each kind to its handler. A new key is one new row, a new kind of
// action one new kind with its handler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/command_tables.hpp"

namespace selfdoc {

// What a character key does; cycle/command_table.cpp binds each to its
// handler, in this order.
enum class CharacterAction : std::uint8_t {
  command,      // gives the row's PC command, as its PC key would
  directVideo,  // switches direct video; the reading goes on
  keyHelp,      // shows the key help page until the next key; the reading goes on
  follow,       // goes to the end and follows it as the text grows (as tail -f does) until the next key
  // The keys of a text read as a pager reads it (CharacterReach::text); a
  // count typed before a key counts where the row says.
  linesDown,         // count lines down; without one, as Down
  linesUp,           // count lines up; without one, as Up
  pageForward,       // count lines down; without one, as PgDn
  pageBackward,      // count lines up; without one, as PgUp
  halfPageDown,      // half a page down; a count sets the half page
  halfPageUp,        // half a page up; a count sets the half page
  goToLine,          // line count at the top; without one, as Home
  goToEnd,           // line count at the top; without one, as End
  goToPercent,       // count percent into the text
  countDigit,        // one more digit of the count; the reading goes on
  findBackward,      // the find prompt, searching backward
  findAgain,         // the last search again, in its direction
  findAgainReverse,  // the last search again, the other way
  setMark,           // the next key, a letter, marks the top line
  goToMark,          // the next key, a letter, goes to its mark (' to where the last jump started)
  fileInfo,          // the lines shown, the bytes and the percent, on the status row
  escapePrefix,      // the next key is an Esc-command (CharacterReach::afterEscape)
  colonCommand,      // :q quits, :NUMBER Enter goes to that line
  quitOnSecondZ,     // ZZ quits
  stopFindMarking,   // the terminal marks no more what the last find found
  interrupt,         // Ctrl+C: quits with ViewerOptions::quitOnInterrupt; else, as any key, it only stops long work
  editFile,          // the text's file in the reader's editor at the top line, shown again afterwards
  filterLines,       // only the lines that match a pattern are shown (all again with none)
};
inline constexpr std::size_t characterActionCount = 27;  // the number of actions above

// Where a character key is read.
enum class CharacterReach : std::uint8_t {
  // Before the image's scan-code table, in every document and with any
  // setting, as the PC viewer reads S.
  always,
  // After the PC's keys and the labels, only with the pager keys on and
  // where the document does not restrict the keys (host only: the PC viewer
  // has none of them).
  pager,
  // Where a text is read as a pager reads it (ViewerOptions::textKeys):
  // before the image's scan-code table, so that these keys win where they
  // and the PC's collide, where the keys are not restricted.
  text,
  // The key after Esc in a text (or Alt with it, as a terminal sends Esc
  // and a key typed together).
  afterEscape,
};

struct CharacterKeyRow {
  std::string_view characters;  // the characters that select the row (g and G share a scan code)
  CharacterAction action;
  CharacterReach reach;
  KeyCommand command = KeyCommand::jumpToLabel;  // CharacterAction::command: the PC command it gives
  std::string_view key;   // the keys' names, for the key help
  std::string_view help;  // what the row does (for a PC command, when "as" its PC key would not say it)
};

inline constexpr std::array<CharacterKeyRow, 38> characterKeys = {{
    {"Ss", CharacterAction::directVideo, CharacterReach::always, {}, "S", "switches direct video (looks the same)"},
    {"qQ", CharacterAction::command, CharacterReach::pager, KeyCommand::quit, "q Q", {}},
    {" ", CharacterAction::command, CharacterReach::pager, KeyCommand::pageDown, "Space", {}},
    {"b", CharacterAction::command, CharacterReach::pager, KeyCommand::pageUp, "b", {}},
    {"j", CharacterAction::command, CharacterReach::pager, KeyCommand::lineDown, "j", {}},
    {"k", CharacterAction::command, CharacterReach::pager, KeyCommand::lineUp, "k", {}},
    {"g<", CharacterAction::command, CharacterReach::pager, KeyCommand::gotoTop, "g <", {}},
    {"G>", CharacterAction::command, CharacterReach::pager, KeyCommand::gotoEnd, "G >", {}},
    {"/", CharacterAction::command, CharacterReach::pager, KeyCommand::findText, "/", {}},
    {"?h", CharacterAction::keyHelp, CharacterReach::pager, {}, "? h", "shows this page"},
    {"wW", CharacterAction::follow, CharacterReach::pager, {}, "w W", "follows the end"},
    {"0123456789", CharacterAction::countDigit, CharacterReach::text, {}, "0-9", "a count for the next key"},
    {"j\re\x05\x0e", CharacterAction::linesDown, CharacterReach::text, {}, "j Enter e", "one line down (N lines)"},
    {"ky\x19\x10\x0b", CharacterAction::linesUp, CharacterReach::text, {}, "k y", "one line up (N lines)"},
    {" fz\x06\x16", CharacterAction::pageForward, CharacterReach::text, {}, "Space f z", "a page down (N lines)"},
    {"b\x02", CharacterAction::pageBackward, CharacterReach::text, {}, "b", "a page up (N lines)"},
    {"d\x04", CharacterAction::halfPageDown, CharacterReach::text, {}, "d", "half a page down"},
    {"u\x15", CharacterAction::halfPageUp, CharacterReach::text, {}, "u", "half a page up"},
    {"g<", CharacterAction::goToLine, CharacterReach::text, {}, "g <", "the top (line N)"},
    {"G>", CharacterAction::goToEnd, CharacterReach::text, {}, "G >", "the end (line N)"},
    {"%p", CharacterAction::goToPercent, CharacterReach::text, {}, "% p", "N percent into the text"},
    {"?", CharacterAction::findBackward, CharacterReach::text, {}, "?", "finds backward"},
    {"n", CharacterAction::findAgain, CharacterReach::text, {}, "n", "finds again"},
    {"N", CharacterAction::findAgainReverse, CharacterReach::text, {}, "N", "finds again the other way"},
    {"m", CharacterAction::setMark, CharacterReach::text, {}, "m", "marks the top line (m a-z)"},
    {"'", CharacterAction::goToMark, CharacterReach::text, {}, "'", "goes to a mark ('' back)"},
    {"=\x07", CharacterAction::fileInfo, CharacterReach::text, {}, "=", "says where the view is"},
    {"\x1b", CharacterAction::escapePrefix, CharacterReach::text, {}, "Esc", "begins Esc-u Esc-Space Esc-v"},
    {":", CharacterAction::colonCommand, CharacterReach::text, {}, ":", ":q quits, :N Enter a line"},
    {"Z", CharacterAction::quitOnSecondZ, CharacterReach::text, {}, "ZZ", "quits"},
    {"F", CharacterAction::follow, CharacterReach::text, {}, "F", "follows the end"},
    {"L", CharacterAction::command, CharacterReach::text, KeyCommand::gotoLine, "L", "goes to a line number"},
    {"v", CharacterAction::editFile, CharacterReach::text, {}, "v", "edits the file in $EDITOR"},
    {"&", CharacterAction::filterLines, CharacterReach::text, {}, "&", "shows only matching lines (& all)"},
    {"\x03", CharacterAction::interrupt, CharacterReach::text, {}, "Ctrl+C", "quits with -K"},
    {"u", CharacterAction::stopFindMarking, CharacterReach::afterEscape, {}, "Esc-u", "marks the found text no more"},
    {" ", CharacterAction::pageForward, CharacterReach::afterEscape, {}, "Esc-Space", "a page down"},
    {"v", CharacterAction::pageBackward, CharacterReach::afterEscape, {}, "Esc-v", "a page up"},
}};

// The row of a typed character among the rows read at `reach`; none for a
// character no such row names (NUL, which function and Alt keys give, included).
constexpr const CharacterKeyRow* findCharacterKey(std::uint8_t ascii, CharacterReach reach) {
  if (ascii == 0) return nullptr;
  for (const CharacterKeyRow& row : characterKeys) {
    if (row.reach == reach && row.characters.find(static_cast<char>(ascii)) != std::string_view::npos) return &row;
  }
  return nullptr;
}

// Every row's action is one that the dispatch binds, and a command row names a command.
constexpr bool characterRowsBound() {
  for (const CharacterKeyRow& row : characterKeys) {
    if (static_cast<std::size_t>(row.action) >= characterActionCount) return false;
    if ((row.action == CharacterAction::command) != (row.command != KeyCommand::jumpToLabel)) return false;
  }
  return true;
}
static_assert(characterRowsBound(), "characterActionCount counts every CharacterAction; command rows name one");

}  // namespace selfdoc
