// The key help page, from the command-key and character-key tables.
#include "cycle/key_help.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/command_tables.hpp"
#include "cycle/character_keys.hpp"

namespace selfdoc {

namespace {

constexpr std::uint8_t pageAttribute = 0x1F;  // white on blue, as the guide
constexpr std::uint8_t headingAttribute = 0x1E;  // yellow on blue
constexpr int keyColumn = 2;                  // the PC's keys
constexpr int keyHelpColumn = keyColumn + 9;
constexpr int pagerColumn = 52;               // the pager keys
constexpr int pagerHelpColumn = pagerColumn + 7;
constexpr int firstKeyRow = 4;

void put(PcScreen& page, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (const char c : text) {
    if (column >= PcScreen::columns) return;
    page.setCursor(row, column++);
    page.writeCells(static_cast<std::uint8_t>(c), attribute, 1);
  }
}

void putCentred(PcScreen& page, int row, std::string_view text, std::uint8_t attribute) {
  put(page, row, (PcScreen::columns - static_cast<int>(text.size())) / 2, text, attribute);
}

// What a character key does: a PC command in the PC key's terms.
std::string characterKeyHelp(const CharacterKeyRow& row) {
  if (row.action != CharacterAction::command || !row.help.empty()) return std::string(row.help);
  const CommandKeyRow* pc = findCommandKey(row.command);
  return pc == nullptr ? std::string() : "as " + std::string(pc->key);
}

// The characters a PC key's name stands for: a letter in either case, Esc,
// Ctrl with a letter; none for a key that types no character (the arrows,
// the page keys).
std::string charactersOfKey(std::string_view name) {
  if (name.size() == 1) return {static_cast<char>(std::tolower(name[0])), name[0]};
  if (name == "Esc") return "\x1b";
  if (name.size() == 6 && name.starts_with("Ctrl+")) return std::string(1, static_cast<char>(name[5] & 0x1F));
  return {};
}

// The PC key as a text has it: its name, or the characters of it that no
// text key takes; none when the text's keys take all of them.
std::optional<std::string> pcKeyLeftToText(const CommandKeyRow& key) {
  const std::string characters = charactersOfKey(key.key);
  if (characters.empty()) return std::string(key.key);
  std::string left;
  for (const char c : characters) {
    const auto ascii = static_cast<std::uint8_t>(c);
    if (findCharacterKey(ascii, CharacterReach::text) == nullptr) left += c;
  }
  if (left == characters) return std::string(key.key);
  if (left.empty() || left[0] < ' ') return std::nullopt;
  return left;
}

constexpr int textKeyWidth = 10;
constexpr int textColumns[2] = {2, 42};

// A character key's name as a text has it: the characters of it that no
// text key takes (all of them: its own name); none when they take all.
std::optional<std::string> keyLeftToText(const CharacterKeyRow& key) {
  if (key.reach != CharacterReach::pager) return std::string(key.key);
  std::string left;
  for (const char c : key.characters) {
    if (findCharacterKey(static_cast<std::uint8_t>(c), CharacterReach::text) != nullptr) continue;
    left += std::string(left.empty() ? "" : " ") + (c == ' ' ? "Space" : std::string(1, c));
  }
  if (left.empty()) return std::nullopt;
  return left.size() == key.characters.size() * 2 - 1 || left == "Space" ? std::string(key.key) : left;
}

// What a character key does in a text: a PC command whose own key a text's
// key takes is said in the PC key's words.
std::string textKeyHelp(const CharacterKeyRow& key) {
  if (key.action == CharacterAction::command && key.help.empty()) {
    const CommandKeyRow* pc = findCommandKey(key.command);
    if (pc != nullptr && !pcKeyLeftToText(*pc)) return std::string(pc->help);
  }
  return characterKeyHelp(key);
}

// The page of a text read as a pager reads it: the text's keys, the pager
// keys they leave and the Esc-commands in two columns, then the PC's keys
// they leave.
PcScreen textKeyHelpPage() {
  PcScreen page;
  page.clearWindow(textWindow, pageAttribute);
  page.clearWindow(Window{titleRow, 0, titleRow, screenColumns - 1}, frameAttribute);
  page.clearWindow(Window{statusRow, 0, statusRow, screenColumns - 1}, frameAttribute);
  putCentred(page, titleRow, "selfdoc  \xFA  keys of a text", frameAttribute);
  put(page, textWindowTop + 1, textColumns[0], "A text's keys (N: a count typed first)", headingAttribute);
  std::vector<std::pair<std::string, std::string>> lines;
  for (const CharacterReach reach : {CharacterReach::text, CharacterReach::pager, CharacterReach::afterEscape}) {
    for (const CharacterKeyRow& key : characterKeys) {
      if (key.reach != reach) continue;
      if (const std::optional<std::string> name = keyLeftToText(key)) lines.emplace_back(*name, textKeyHelp(key));
    }
  }
  const std::size_t perColumn = (lines.size() + 1) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int column = textColumns[i / perColumn];
    const int row = firstKeyRow + static_cast<int>(i % perColumn);
    put(page, row, column, lines[i].first, pageAttribute);
    put(page, row, column + textKeyWidth, lines[i].second, pageAttribute);
  }
  // The PC's keys that the text's keys leave, by name.
  int row = firstKeyRow + static_cast<int>(perColumn) + 1;
  put(page, row++, textColumns[0], "The PC's keys as well", headingAttribute);
  std::string names;
  for (const CommandKeyRow& key : commandKeys) {
    if (const std::optional<std::string> name = pcKeyLeftToText(key)) names += *name + " ";
  }
  names += "F1-F10 S";
  put(page, row++, textColumns[0], names, pageAttribute);
  put(page, row + 1, textColumns[0], "While the text scrolls by itself: Ins faster, Del slower, Space pauses.",
      pageAttribute);
  put(page, statusRow, 1, "Any key goes back to the text; --pc-keys gives it the PC's keys", frameAttribute);
  page.setCursor(statusRow, screenColumns);
  return page;
}

}  // namespace

PcScreen keyHelpPage(bool textKeys) {
  if (textKeys) return textKeyHelpPage();
  PcScreen page;
  page.clearWindow(textWindow, pageAttribute);
  page.clearWindow(Window{titleRow, 0, titleRow, screenColumns - 1}, frameAttribute);
  page.clearWindow(Window{statusRow, 0, statusRow, screenColumns - 1}, frameAttribute);
  putCentred(page, titleRow, "selfdoc  \xFA  keys", frameAttribute);
  put(page, textWindowTop + 1, keyColumn, "The PC's keys", headingAttribute);
  put(page, textWindowTop + 1, pagerColumn, "Pager keys", headingAttribute);

  int row = firstKeyRow;
  for (const CommandKeyRow& key : commandKeys) {
    put(page, row, keyColumn, key.key, pageAttribute);
    put(page, row++, keyHelpColumn, key.help, pageAttribute);
  }
  put(page, row, keyColumn, "F1-F10", pageAttribute);
  put(page, row++, keyHelpColumn, "jumps to the labels 1 to 9 and 0", pageAttribute);
  for (const CharacterKeyRow& key : characterKeys) {
    if (key.reach != CharacterReach::always) continue;
    put(page, row, keyColumn, key.key, pageAttribute);
    put(page, row++, keyHelpColumn, characterKeyHelp(key), pageAttribute);
  }
  put(page, row + 1, keyColumn, "While the text scrolls by itself: Ins faster, Del slower, Space pauses.",
      pageAttribute);

  row = firstKeyRow;
  for (const CharacterKeyRow& key : characterKeys) {
    if (key.reach != CharacterReach::pager) continue;
    put(page, row, pagerColumn, key.key, pageAttribute);
    put(page, row++, pagerHelpColumn, characterKeyHelp(key), pageAttribute);
  }
  put(page, row + 1, pagerColumn, "--pc-keys turns them off", pageAttribute);
  put(page, statusRow, 1, "Any key goes back to the document", frameAttribute);
  // No cursor on the page: one past the last row's end is not shown.
  page.setCursor(statusRow, screenColumns);
  return page;
}

void showKeyHelp(Viewer& viewer) {
  viewer.console.showOverlay(keyHelpPage(viewer.options.textKeys));
  viewer.console.readKey();
  viewer.console.removeOverlay();
}

}  // namespace selfdoc
