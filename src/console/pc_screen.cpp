// The BIOS video services over the emulated text screen.
#include "console/pc_screen.hpp"

#include <algorithm>
#include <cassert>

namespace selfdoc {

namespace {

// Limits each corner but does not swap them: a window whose top lies below its bottom can stay so,
// and callers must allow for it.
Window clamped(Window w) {
  w.top = std::clamp(w.top, 0, PcScreen::rows - 1);
  w.bottom = std::clamp(w.bottom, 0, PcScreen::rows - 1);
  w.left = std::clamp(w.left, 0, PcScreen::columns - 1);
  w.right = std::clamp(w.right, 0, PcScreen::columns - 1);
  return w;
}

}  // namespace

PcScreen::PcScreen() { cells_.fill(Cell{}); }

void PcScreen::setCursor(int row, int column) {
  cursor_ = Position{std::clamp(row, 0, rows - 1), std::clamp(column, 0, columns)};
  hardwareCursor_ = cursor_;
  ++changes_;
}

void PcScreen::writeCells(std::uint8_t character, std::uint8_t attribute, int count) {
  // Column 80 of a row is the same cell as column 0 of the next; from row 24, column 80, this is
  // 2000 and nothing is written.
  int at = cursor_.row * columns + cursor_.column;
  for (int i = 0; i < count && at < rows * columns; ++i, ++at) {
    cells_[at] = Cell{character, attribute};
  }
  ++changes_;
}

void PcScreen::blankRow(Window w, int row, std::uint8_t attribute) {
  for (int c = w.left; c <= w.right; ++c) cells_[index(row, c)] = Cell{' ', attribute};
}

void PcScreen::scrollWindowUp(Window window, std::uint8_t attribute) {
  const Window w = clamped(window);
  if (w.top > w.bottom || w.left > w.right) return;
  // Top to bottom, so that each row is copied before it is overwritten; a window of one row skips
  // the loop and is only blanked.
  for (int r = w.top; r < w.bottom; ++r) {
    std::copy_n(&cells_[index(r + 1, w.left)], w.right - w.left + 1, &cells_[index(r, w.left)]);
  }
  blankRow(w, w.bottom, attribute);
  noteScroll(w, 1);
  ++changes_;
}

void PcScreen::scrollWindowDown(Window window, std::uint8_t attribute) {
  const Window w = clamped(window);
  if (w.top > w.bottom || w.left > w.right) return;
  // Bottom to top, because the other order would spread the top row over the window.
  for (int r = w.bottom; r > w.top; --r) {
    std::copy_n(&cells_[index(r - 1, w.left)], w.right - w.left + 1, &cells_[index(r, w.left)]);
  }
  blankRow(w, w.top, attribute);
  noteScroll(w, -1);
  ++changes_;
}

void PcScreen::noteWindow(const Window& window) {
  if (window.bottom > window.top && window != Window{0, 0, rows - 1, columns - 1}) workingWindow_ = window;
}

void PcScreen::noteScroll(const Window& window, int lines) {
  noteWindow(window);
  // Equal windows add up: three scrolls up and one down leave 2. A scroll of another window
  // replaces the hint and drops the earlier count.
  if (scrollHint_ && scrollHint_->window == window) {
    scrollHint_->lines += lines;
  } else {
    scrollHint_ = ScrollHint{window, lines};
  }
}

std::optional<ScrollHint> PcScreen::takeScrollHint() {
  std::optional<ScrollHint> hint = scrollHint_;
  scrollHint_.reset();
  return hint;
}

void PcScreen::clearWindow(Window window, std::uint8_t attribute) {
  const Window w = clamped(window);
  for (int r = w.top; r <= w.bottom; ++r) blankRow(w, r, attribute);
  noteWindow(w);
  ++changes_;
}

void PcScreen::teletype(std::uint8_t character) {
  // The move is worked out on a copy, because a scroll below still needs the old column to pick
  // its attribute.
  Position p = cursor_;
  switch (character) {
    case 0x07:  // BEL
      ++bells_;
      break;
    case 0x08:  // BS
      if (p.column > 0) --p.column;
      break;
    case 0x0D:  // CR
      p.column = 0;
      break;
    case 0x0A:  // LF
      ++p.row;
      break;
    default: {
      // setCursor allows column 80, which has no cell in the row, so the character goes to column
      // 79. The cursor then wraps at once, so filling the last cell of row 24 scrolls the screen.
      const int column = std::min(p.column, columns - 1);
      cells_[index(p.row, column)].character = character;
      p.column = column + 1;
      if (p.column >= columns) {
        p.column = 0;
        ++p.row;
      }
    }
  }
  if (p.row >= rows) {
    // The screen scrolls up; the new row takes the attribute under the cursor.
    const std::uint8_t attribute = cells_[index(rows - 1, std::min(cursor_.column, columns - 1))].attribute;
    scrollWindowUp(Window{0, 0, rows - 1, columns - 1}, attribute);
    p.row = rows - 1;
  }
  cursor_ = p;
  hardwareCursor_ = p;
  ++changes_;
}

void PcScreen::storeByte(std::uint16_t offset, std::uint8_t value) {
  if (offset >= pageBytes) return;
  Cell& cell = cells_[offset / 2];
  // Even offsets hold characters, odd ones attributes: offset 162 is the character of cell 81, at
  // row 1, column 1.
  if (offset % 2 == 0) {
    cell.character = value;
  } else {
    cell.attribute = value;
  }
  ++changes_;
}

void PcScreen::storeWord(std::uint16_t offset, std::uint16_t value) {
  // Low byte first, as the PC stores words: 0741h at offset 0 puts 41h in the character and 07h in
  // the attribute.
  storeByte(offset, static_cast<std::uint8_t>(value & 0xFF));
  storeByte(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}

std::vector<Position> foundOnScreen(const PcScreen& screen, std::span<const std::uint8_t> text) {
  std::vector<Position> cells;
  if (text.empty()) return cells;
  // Only the screen's side is folded, so text must come in capitals; a small letter in it matches
  // nothing.
  const auto folded = [](std::uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - 0x20) : b; };
  const int length = static_cast<int>(text.size());
  for (int row = 1; row < PcScreen::rows - 1; ++row) {
    // A match must end within its row; text longer than 80 finds nothing.
    for (int column = 0; column + length <= PcScreen::columns;) {
      int i = 0;
      while (i < length && folded(screen.cell(row, column + i).character) == text[static_cast<std::size_t>(i)]) ++i;
      if (i < length) {
        ++column;
        continue;
      }
      for (int k = 0; k < length; ++k) cells.push_back(Position{row, column + k});
      // Jumping past the match keeps occurrences from overlapping: AA in AAA is found once.
      column += length;
    }
  }
  return cells;
}

}  // namespace selfdoc
