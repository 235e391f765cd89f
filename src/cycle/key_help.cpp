// The key help page, from the command-key and character-key tables.
#include "cycle/key_help.hpp"

#include <string>
#include <string_view>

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
  if (row.action != CharacterAction::command) return std::string(row.help);
  const CommandKeyRow* pc = findCommandKey(row.command);
  return pc == nullptr ? std::string() : "as " + std::string(pc->key);
}

}  // namespace

PcScreen keyHelpPage() {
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
  viewer.console.showOverlay(keyHelpPage());
  viewer.console.readKey();
  viewer.console.removeOverlay();
}

}  // namespace selfdoc
