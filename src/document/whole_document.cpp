// Painting every page of a document on the headless console, one page
// after another, and keeping the text window's rows of each.
#include "document/whole_document.hpp"

#include "console/headless/headless_console.hpp"
#include "render/frame.hpp"
#include "viewer/core/text_window.hpp"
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

// Paints the pages from the top, each after the page before it, the first
// line of each brought into view by `showTop`.
template <typename ShowTop>
ScreenGrid paintPages(Viewer& viewer, PagingConsole& console, std::uint64_t lines, ShowTop showTop) {
  DocumentImage& image = viewer.image;
  ScreenGrid grid;
  grid.width = PcScreen::columns;
  grid.height = static_cast<int>(lines);
  grid.cells.reserve(static_cast<std::size_t>(lines) * PcScreen::columns);
  applyLeadingColour(viewer);
  for (std::uint64_t top = 0; top < lines; top += pageLines) {
    showTop(top);
    image.setColumnOffset(0);
    // What a command key does before the next page: hidden text shows
    // again; and the picture goes on where the viewer would have ended.
    image.setOutputHidden(0);
    image.setQuitRequest(0);
    clearTextWindow(viewer);
    paintPage(viewer);
    for (std::uint64_t k = 0; k < pageLines && top + k < lines; ++k) {
      for (int c = 0; c < PcScreen::columns; ++c) {
        grid.cells.push_back(console.screen().cell(textWindowTop + static_cast<int>(k), c));
      }
    }
  }
  return grid;
}

ViewerOptions pagingOptions() {
  ViewerOptions options;
  options.commands = CommandPolicy::deny;
  return options;
}

}  // namespace

ScreenGrid paintWholeDocument(DocumentImage image) {
  PagingConsole console;
  Viewer viewer(image, console, pagingOptions());
  const int lines = std::max(image.lineCount() - 1, 0);
  return paintPages(viewer, console, static_cast<std::uint64_t>(lines),
                    [&](std::uint64_t top) { image.setTopLine(static_cast<std::int16_t>(top)); });
}

ScreenGrid paintWholeDocument(DocumentImage image, TextWindow& window) {
  PagingConsole console;
  Viewer viewer(image, console, pagingOptions());
  viewer.textWindow = &window;
  const std::uint64_t lines = window.lines().count();
  ScreenGrid grid = paintPages(viewer, console, lines, [&](std::uint64_t top) { showTextLine(viewer, top); });
  // The window is left where the viewer will look first.
  showTextLine(viewer, 0);
  return grid;
}

}  // namespace selfdoc
