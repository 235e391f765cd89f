// RecordingConsole: a headless console that also counts what the viewer
// drew, notes when it read keys, and stops a viewer that runs away; and a
// Session that runs a viewer on one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/headless/headless_console.hpp"
#include "support/test_support.hpp"

namespace selfdoc::test {

// Thrown when the viewer redraws the text window more often than a test
// allows: it would otherwise go round for ever.
struct Runaway {};

class RecordingConsole : public HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;

  // Called before every key that the viewer takes with readKey.
  std::function<void()> beforeReadKey;
  // Clears of the text window (every full redraw makes one).
  int windowClears = 0;
  // Draws of the status row (each places the cursor at row 24, column 0).
  int statusDraws = 0;
  // The tick count at every readKey.
  std::vector<std::uint32_t> keyReadTicks;
  // More window clears than this throw Runaway.
  int clearLimit = 1000;

  void clearWindow(Window window, std::uint8_t attribute) override {
    if (window.top == 1 && window.bottom == 23 && ++windowClears > clearLimit) throw Runaway{};
    HeadlessConsole::clearWindow(window, attribute);
  }
  void setCursor(int row, int column) override {
    if (row == 24 && column == 0) ++statusDraws;
    HeadlessConsole::setCursor(row, column);
  }
  Key waitForKey() override {
    if (beforeReadKey) beforeReadKey();
    keyReadTicks.push_back(ticks());
    return HeadlessConsole::waitForKey();
  }
};

// A document of `count` lines "Line 1", "Line 2"..., some of them replaced
// by the given texts (keyed by 0-based line index).
inline DocumentImage documentWith(int count, const std::map<int, std::string>& lines,
                                  const PackOptions& options = {}) {
  std::vector<std::string> text;
  for (int i = 0; i < count; ++i) {
    const auto it = lines.find(i);
    text.push_back(it != lines.end() ? it->second : "Line " + std::to_string(i + 1));
  }
  return makeImage(text, options);
}

// An image, a recording console and a viewer over them.
struct Session {
  explicit Session(DocumentImage documentImage, ViewerOptions options = {})
      : image(std::move(documentImage)), viewer(image, console, options) {}
  // From start-up; -1 when the script ran out with the viewer waiting.
  int run() { return runViewer(viewer); }
  const PcScreen& screen() const { return console.screen(); }

  DocumentImage image;
  RecordingConsole console;
  Viewer viewer;
};

}  // namespace selfdoc::test
