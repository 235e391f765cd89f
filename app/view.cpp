// Running the viewer on the terminal console.
#include "app/view.hpp"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "console/terminal/signal_watch.hpp"
#include "console/terminal/terminal_console.hpp"
#include "text/outside_text.hpp"
#include "render/frame.hpp"
#include "render/status_message.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

int viewOnTerminal(DocumentImage& image, const ViewOptions& options) {
  // Standard input is the terminal by now when there is one (a pipe's reader
  // has taken /dev/tty in its place).
  if (::isatty(STDIN_FILENO) == 0) {
    std::fprintf(stderr, "selfdoc: a terminal is needed for the keys: standard input is none, and there is "
                         "no /dev/tty\n");
    return 1;
  }
  if (::isatty(STDOUT_FILENO) == 0) {
    std::fprintf(stderr, "selfdoc: a terminal is needed for the screen: standard output is none\n");
    return 1;
  }
  std::unique_ptr<TerminalConsole> console;
  try {
    TerminalOptions terminal;
    terminal.mono = options.mono;
    terminal.printers = options.printers;
    terminal.keepScreen = options.keepScreen;
    terminal.mouseWheel = options.mouseWheel;
    terminal.iceColours = options.iceColours;
    console = std::make_unique<TerminalConsole>(std::move(terminal));
  } catch (const TerminalUnusable& unusable) {
    std::fprintf(stderr, "selfdoc: %s\n", unusable.reason.c_str());  // its TERM is quoted
    return 1;
  }
  Viewer viewer(image, *console, options.viewer);
  viewer.source = options.source;
  showUnmappedCount(viewer, options.unmappedCharacters);
  showStartNote(viewer, options.optionsNote);
  if (!options.wideLinesNote.empty() && widestLineCells(viewer) > screenColumns) {
    showStartNote(viewer, options.wideLinesNote);
  }
  if (options.markupHint) showMarkupHint(viewer);
  viewer.textWindow = options.textWindow;
  viewer.following = options.follow;
  // Counting or searching a large text stops for a key pressed meanwhile,
  // and every scan of it for a request to end, for as long as this console
  // is there.
  struct Interruption {
    TextWindow* window;
    ~Interruption() {
      if (window != nullptr) {
        window->lines().setInterruption(nullptr);
        window->lines().setEndCheck(nullptr);
      }
    }
  } interruption{options.textWindow};
  if (options.textWindow != nullptr) {
    options.textWindow->lines().setInterruption([terminal = console.get()] { return terminal->workInterrupted(); });
    options.textWindow->lines().setEndCheck([terminal = console.get()] { terminal->checkEndRequest(); });
  }
  console->setInputFeed(options.feed);
  int status = 0;
  int endSignal = 0;
  try {
    status = startUp(viewer);
  } catch (const SessionEnd& end) {
    status = end.status;
    endSignal = end.signal;
  } catch (const std::exception& error) {
    console->restore();
    // Such a message may name a file.
    std::fprintf(stderr, "selfdoc: %s\n", quoteOutsideText(error.what()).c_str());
    return 1;
  } catch (...) {
    console->restore();
    std::fprintf(stderr, "selfdoc: an unexpected error ended the viewer\n");
    return 1;
  }
  console->restore();
  // Asked to end by a signal: the terminal is back; the program ends by it.
  if (endSignal != 0) SignalWatch::endBy(endSignal);
  return status;
}

}  // namespace selfdoc
