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
};
inline constexpr std::size_t characterActionCount = 4;  // the number of actions above

// Where a character key is read.
enum class CharacterReach : std::uint8_t {
  // Before the image's scan-code table, in every document and with any
  // setting, as the PC viewer reads S.
  always,
  // After the PC's keys and the labels, only with the pager keys on and
  // where the document does not restrict the keys (host only: the PC viewer
  // has none of them).
  pager,
};

struct CharacterKeyRow {
  std::string_view characters;  // the characters that select the row (g and G share a scan code)
  CharacterAction action;
  CharacterReach reach;
  KeyCommand command = KeyCommand::jumpToLabel;  // CharacterAction::command: the PC command it gives
  std::string_view key;   // the keys' names, for the key help
  std::string_view help;  // what the row does, where it is not a PC command
};

inline constexpr std::array<CharacterKeyRow, 11> characterKeys = {{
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
