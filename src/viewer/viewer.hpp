// The viewer: the state it runs with, the re-entry points of its cycle, and
// start-up, the cycle, the command loop and the exit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/console.hpp"
#include "image/document_image.hpp"
#include "viewer/repetition_guard.hpp"

namespace selfdoc {

// Where the viewer cycle goes on after a handler or an abandoned paint. The
// first four are the cycle's own points, in chain order; startSearch and
// quitViewer are the two continuations outside the chain.
enum class ReentryPoint { restart, redrawScreen, updateStatus, mainLoop, startSearch, quitViewer };

// A paint ends normally, or with leave: an immediate document command has
// abandoned it, and Viewer::continuation says where control goes on.
enum class PaintOutcome { normal, leave };

// What a document's "~/X" command may do on this host.
enum class CommandPolicy {
  ask,    // show the command and run it only after the reader types y
  allow,  // run without asking
  deny,   // never run, never ask
};

struct ViewerOptions {
  CommandPolicy commands = CommandPolicy::ask;
};

struct Viewer {
  Viewer(DocumentImage& documentImage, Console& pcConsole, ViewerOptions viewerOptions = {})
      : image(documentImage), console(pcConsole), options(viewerOptions) {}

  DocumentImage& image;  // the document and every field of the state record
  Console& console;      // the PC services
  ViewerOptions options;
  // Set by the immediate command that abandons a paint: where control goes on.
  ReentryPoint continuation = ReentryPoint::redrawScreen;
  // Keeps document commands from repeating their effect without a key.
  RepetitionGuard guard;
  // Shown on the status row in place of its template until the next command
  // key (output/status_message.hpp): a write-out that failed says why.
  std::optional<std::array<std::uint8_t, 80>> statusMessage;
};

// The result of readCommandKey: an index into commandHandlers, and for
// index 0 (F1 to F10) the label character.
struct CommandKey {
  int index = 0;
  std::uint8_t label = 0;
};

// The main routine: checks the video mode, then runs the cycle from restart
// until the program ends. Returns the exit status of the process.
int startUp(Viewer& viewer);

// Runs the cycle from the given point until the program ends.
int runCycle(Viewer& viewer, ReentryPoint at);

// The request checks, one command key, one handler.
ReentryPoint mainLoop(Viewer& viewer);

// Reads keys until one selects a command; S and s switch direct video.
CommandKey readCommandKey(Viewer& viewer);

// Clears the status row, places the cursor and ends the program.
int quitViewer(Viewer& viewer);

// The leading colour code of the text, applied at every restart.
void applyLeadingColour(Viewer& viewer);

}  // namespace selfdoc
