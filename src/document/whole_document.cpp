// Painting every page of a document on the headless console, one page
// after another, and keeping the text window's rows of each.
#include "document/whole_document.hpp"

#include "console/headless/headless_console.hpp"
#include "render/frame.hpp"
#include "core/text_window.hpp"
#include "cycle/viewer.hpp"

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
// line of each brought into view by `showTop`; each page once for every 80
// of the columns.
template <typename ShowTop>
ScreenGrid paintPages(Viewer& viewer, PagingConsole& console, std::uint64_t lines, int columns, ShowTop showTop) {
  DocumentImage& image = viewer.image;
  ScreenGrid grid;
  grid.width = columns;
  grid.height = static_cast<int>(lines);
  grid.cells.resize(static_cast<std::size_t>(lines) * static_cast<std::size_t>(columns));
  applyLeadingColour(viewer);
  for (std::uint64_t top = 0; top < lines; top += pageLines) {
    for (int band = 0; band < columns; band += PcScreen::columns) {
      showTop(top);
      image.setColumnOffset(static_cast<std::int16_t>(band));
      // What a command key does before the next page: hidden text shows
      // again; and the picture goes on where the viewer would have ended.
      image.setOutputHidden(0);
      image.setQuitRequest(0);
      clearTextWindow(viewer);
      paintPage(viewer);
      const int width = std::min(PcScreen::columns, columns - band);
      for (std::uint64_t k = 0; k < pageLines && top + k < lines; ++k) {
        for (int c = 0; c < width; ++c) {
          grid.cells[static_cast<std::size_t>(top + k) * static_cast<std::size_t>(columns) +
                     static_cast<std::size_t>(band + c)] = console.screen().cell(textWindowTop + static_cast<int>(k), c);
        }
      }
    }
  }
  return grid;
}

ViewerOptions pagingOptions(int columns) {
  ViewerOptions options;
  options.commands = CommandPolicy::deny;
  options.shiftByCells = columns > PcScreen::columns;
  return options;
}

}  // namespace

ScreenGrid paintWholeDocument(DocumentImage image, int columns) {
  PagingConsole console;
  Viewer viewer(image, console, pagingOptions(columns));
  const int lines = std::max(image.lineCount() - 1, 0);
  return paintPages(viewer, console, static_cast<std::uint64_t>(lines), columns,
                    [&](std::uint64_t top) { image.setTopLine(static_cast<std::int16_t>(top)); });
}

ScreenGrid paintWholeDocument(DocumentImage image, TextWindow& window, int columns) {
  PagingConsole console;
  Viewer viewer(image, console, pagingOptions(columns));
  viewer.textWindow = &window;
  const std::uint64_t lines = window.lines().count();
  ScreenGrid grid =
      paintPages(viewer, console, lines, columns, [&](std::uint64_t top) { showTextLine(viewer, top); });
  // The window is left where the viewer will look first.
  showTextLine(viewer, 0);
  return grid;
}

}  // namespace selfdoc
