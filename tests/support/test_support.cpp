// Helpers for headless tests.
#include "support/test_support.hpp"

#include <gtest/gtest.h>

namespace selfdoc::test {

// An empty string in the list still yields a blank line: {"ab", ""} becomes "ab\r\n\r\n" before
// packing.
DocumentImage makeImage(const std::vector<std::string>& lines, const PackOptions& options) {
  std::vector<std::uint8_t> text;
  for (const auto& line : lines) {
    text.insert(text.end(), line.begin(), line.end());
    text.push_back('\r');
    text.push_back('\n');
  }
  auto image = buildImage(text, options);
  if (!image) ADD_FAILURE() << image.error();
  return std::move(*image);
}

DocumentImage numberedImage(int lines, const PackOptions& options) {
  std::vector<std::string> text;
  for (int i = 1; i <= lines; ++i) text.push_back("Line " + std::to_string(i));
  return makeImage(text, options);
}

int runViewer(Viewer& viewer) {
  try {
    return startUp(viewer);
  } catch (const SessionEnd&) {
    return -1;
  }
}

std::string rowText(const PcScreen& screen, int row) {
  std::string text;
  for (int c = 0; c < PcScreen::columns; ++c) {
    const std::uint8_t ch = screen.cell(row, c).character;
    // One byte per cell keeps string index equal to screen column; bytes from 80h up stay
    // unconverted.
    text += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return text;
}

// Trailing NUL cells go too, since rowText has already made them spaces; leading blanks stay, so
// columns still match.
std::string trimmedRow(const PcScreen& screen, int row) {
  std::string text = rowText(screen, row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string rowAttributes(const PcScreen& screen, int row,
                          const std::map<std::uint8_t, char>& legend) {
  std::string text;
  for (int c = 0; c < PcScreen::columns; ++c) {
    // The whole attribute byte must match: with only 07h in the legend, 87h shows as '?'.
    const auto it = legend.find(screen.cell(row, c).attribute);
    text += it == legend.end() ? '?' : it->second;
  }
  return text;
}

std::string screenText(const PcScreen& screen) {
  std::string text;
  for (int r = 0; r < PcScreen::rows; ++r) text += rowText(screen, r) + "\n";
  return text;
}

}  // namespace selfdoc::test
