// Painting every page of a document on the headless console, one page
// after another, and keeping the text window's rows of each.
#include "document/whole_document.hpp"

#include "console/headless/headless_console.hpp"
#include "render/frame.hpp"
#include "viewer/viewer.hpp"

namespace selfdoc {

namespace {

// A headless console on which every wait for a key ends at once, as if
// the reader went on.
class PagingConsole : public HeadlessConsole {
 public:
  PagingConsole() : HeadlessConsole(3, {}) {}

 protected:
  Key waitForKey() override { return Key{' ', 0x39}; }
  std::optional<Key> lookForKey() override { return std::nullopt; }
  std::optional<Key> sleepForKey() override { return std::nullopt; }
};

}  // namespace

ScreenGrid paintWholeDocument(DocumentImage image) {
  PagingConsole console;
  ViewerOptions options;
  options.commands = CommandPolicy::deny;
  Viewer viewer(image, console, options);
  const int lines = std::max(image.lineCount() - 1, 0);

  ScreenGrid grid;
  grid.width = PcScreen::columns;
  grid.height = lines;
  grid.cells.reserve(static_cast<std::size_t>(lines) * PcScreen::columns);
  applyLeadingColour(viewer);
  for (int top = 0; top < lines; top += pageLines) {
    image.setTopLine(static_cast<std::int16_t>(top));
    image.setColumnOffset(0);
    // What a command key does before the next page: hidden text shows
    // again; and the picture goes on where the viewer would have ended.
    image.setOutputHidden(0);
    image.setQuitRequest(0);
    clearTextWindow(viewer);
    paintPage(viewer);
    for (int k = 0; k < pageLines && top + k < lines; ++k) {
      for (int c = 0; c < PcScreen::columns; ++c) grid.cells.push_back(console.screen().cell(textWindowTop + k, c));
    }
  }
  return grid;
}

}  // namespace selfdoc
