// Running the viewer headless through a key script: the screen a terminal
// of the given size would show at the script's end.
#include "document/render_document.hpp"

#include <string>

#include "document/key_script.hpp"
#include "render/status_message.hpp"
#include "cycle/viewer.hpp"

namespace selfdoc {

RenderResult renderDocument(DocumentImage& image, const RenderSettings& settings) {
  const bool fits = fitsTerminal(settings.height, settings.width);
  // A terminal smaller than the screen gives no text mode, as on the terminal.
  const int mode = !fits ? 4 : settings.mono ? 7 : 3;
  HeadlessConsole console(mode, {});
  pushScript(console, settings.keys);
  ViewerOptions options;
  options.commands = CommandPolicy::deny;
  options.pagerKeys = !settings.pcKeys;
  options.textKeys = settings.textKeys && !settings.pcKeys;
  options.typesBeyondAscii = true;
  options.marksEarlierText = true;
  options.rowNumbersInFull = true;
  options.shiftByCells = settings.shiftByCells;
  options.lineColours = settings.lineColours;
  Viewer viewer(image, console, options);
  showUnmappedCount(viewer, settings.unmappedCharacters);
  if (settings.markupHint) showMarkupHint(viewer);
  viewer.textWindow = settings.textWindow;
  RenderResult result;
  try {
    result.status = startUp(viewer);
  } catch (const SessionEnd&) {
    result.status = 0;
  }
  if (console.terminated()) {
    const std::string line = "selfdoc: the terminal is " + std::to_string(settings.width) + "x" +
                             std::to_string(settings.height) + "; selfdoc needs 80x24\r\n";
    for (char c : line) console.teletype(static_cast<std::uint8_t>(c));
    result.status = 1;
  }
  // What the terminal would show: a key help still on show, or the screen.
  result.grid = gridOf(console.overlay() ? *console.overlay() : console.screen(), settings.width, settings.height);
  return result;
}

}  // namespace selfdoc
