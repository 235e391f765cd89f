// PcScreen: the emulated 80x25 PC text screen (video memory page 0, the BIOS
// cursor and the hardware cursor) and the BIOS video services over it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace selfdoc {

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Position {
  int row = 0;
  int column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// A rectangle of rows and columns, corners included.
struct Window {
  int top = 0;
  int left = 0;
  int bottom = 24;
  int right = 79;
  friend bool operator==(const Window&, const Window&) = default;
};

// The scrolls of one window, as a mirror of the screen can replay them on a
// terminal before it draws the cells that still differ.
struct ScrollHint {
  Window window;
  int lines = 0;  // up when positive, down when negative
};

class PcScreen {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;
  static constexpr int pageBytes = rows * columns * 2;

  PcScreen();

  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }

  // The BIOS cursor (where cell writes and teletype output go) and the
  // hardware cursor that the display shows; the BIOS placement moves both.
  Position cursor() const { return cursor_; }
  Position hardwareCursor() const { return hardwareCursor_; }

  // Places the cursor; a column of 80 stands one past the end of the row.
  void setCursor(int row, int column);
  // Writes count copies of the cell from the cursor on, row after row as
  // video memory runs; the cursor does not move.
  void writeCells(std::uint8_t character, std::uint8_t attribute, int count);
  // Moves the window's rows up one; the bottom row is blanked with attribute.
  void scrollWindowUp(Window window, std::uint8_t attribute);
  // Moves the window's rows down one; the top row is blanked with attribute.
  void scrollWindowDown(Window window, std::uint8_t attribute);
  // Blanks the whole window with attribute.
  void clearWindow(Window window, std::uint8_t attribute);
  // Teletype output: writes at the cursor keeping the cell's attribute and
  // advances; CR, LF, BS and BEL act as controls; the screen scrolls at the end.
  void teletype(std::uint8_t character);

  // A byte store into video memory page 0 (direct video); offsets beyond the
  // visible 4000 bytes land in memory that is not shown.
  void storeByte(std::uint16_t offset, std::uint8_t value);
  void storeWord(std::uint16_t offset, std::uint16_t value);

  // How many times BEL was output; the terminal rings for each new one.
  unsigned bells() const { return bells_; }
  // Rises on every change of cells or cursor, so a mirror knows when to look.
  std::uint64_t changes() const { return changes_; }
  // The net scroll of the window that scrolled last, since the hint was
  // last taken; none when no window scrolled. Only a hint: the cells are
  // the truth.
  std::optional<ScrollHint> takeScrollHint();
  // The last window of more than one row, other than the whole screen, that
  // was cleared or scrolled: where a mirror can keep a terminal's scroll
  // region ready for the next scroll.
  std::optional<Window> workingWindow() const { return workingWindow_; }

 private:
  static int index(int row, int column) { return row * columns + column; }
  void blankRow(Window window, int row, std::uint8_t attribute);
  void noteScroll(const Window& window, int lines);
  void noteWindow(const Window& window);

  std::array<Cell, rows * columns> cells_{};
  Position cursor_{};
  Position hardwareCursor_{};
  unsigned bells_ = 0;
  std::uint64_t changes_ = 0;
  std::optional<ScrollHint> scrollHint_;
  std::optional<Window> workingWindow_;
};

// How a terminal of rows x columns shows the screen. It needs 80 columns
// and 24 rows; with 24 the title row is not a row of it (it becomes the
// window title) and rows 1 to 24 fill it.
inline constexpr int fewestTerminalRows = PcScreen::rows - 1;
constexpr bool fitsTerminal(int rows, int columns) {
  return rows >= fewestTerminalRows && columns >= PcScreen::columns;
}
// The screen row on the terminal's top row.
constexpr int firstShownRow(int terminalRows) { return terminalRows < PcScreen::rows ? 1 : 0; }

// The cells of the text window (rows 1 to 23) where text stands, each
// occurrence apart, "a" to "z" on the screen taken as capitals as the
// search compares them: where a console marks what a find found.
std::vector<Position> foundOnScreen(const PcScreen& screen, std::span<const std::uint8_t> text);

}  // namespace selfdoc
