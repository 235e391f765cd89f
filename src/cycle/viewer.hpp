// The viewer's own operations: start-up, the cycle, the command loop and
// the exit (the types they share live in core/viewer_core.hpp).
#pragma once

#include <cstdint>
#include <optional>

#include "image/command_tables.hpp"
#include "core/viewer_core.hpp"

namespace selfdoc {

// The result of readCommandKey: the command index (KeyCommand's value), and
// for index 0 (F1 to F10) the label character.
struct CommandKey {
  int index = 0;
  std::uint8_t label = 0;
  // Not a key: input arrived that the view may show (host only).
  bool inputArrived = false;
  // The follow key: the end, followed from now on (host only).
  bool follows = false;
  // A pager key gave the command (q is Esc's command, and more than Esc
  // while input arrives: it always quits).
  bool fromPager = false;
  // A key that moves the view forward (towards the text's end).
  bool forward = false;
  // A key of a text acted by itself (cycle/text_keys.hpp): the cycle goes on here.
  std::optional<ReentryPoint> acted = std::nullopt;
  KeyCommand command() const { return static_cast<KeyCommand>(index); }
};

// The main routine: checks the video mode, then runs the cycle from restart
// until the program ends. Returns the exit status of the process.
int startUp(Viewer& viewer);

// Where the cycle first goes on: restart, or with a start view other than
// the top (a host's pager command), the view moved there and redrawScreen.
ReentryPoint startView(Viewer& viewer);

// Runs the cycle from the given point until the program ends.
int runCycle(Viewer& viewer, ReentryPoint at);

// The request checks, one command key, one handler.
ReentryPoint mainLoop(Viewer& viewer);

// Reads keys until one selects a command; S and s switch direct video. With
// the pager keys on, a key the PC leaves without a command may select one
// too, or show the key help, after which the reading goes on.
CommandKey readCommandKey(Viewer& viewer);

// Clears the status row, places the cursor and ends the program.
int quitViewer(Viewer& viewer);

// The leading colour code of the text, applied at every restart.
void applyLeadingColour(Viewer& viewer);

}  // namespace selfdoc
