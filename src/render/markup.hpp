// The tilde markup: escapes met while a line is painted, and the
// presentation commands that they carry.
#pragma once

#include <cstdint>

#include "image/layout.hpp"
#include "viewer/viewer.hpp"

namespace selfdoc {

enum class EscapeOutcome {
  paintTilde,      // the current cell shows "~"
  nothingToPaint,  // the next byte is read for the same cell
  leave,           // an immediate command abandoned the paint
};

// Called with the position after a tilde; advances past what the escape uses.
EscapeOutcome interpretEscape(Viewer& viewer, layout::Address& position);

// Two hexadecimal digits at the position become textAttribute and are
// consumed; otherwise nothing is consumed. True when they were.
bool parseColour(Viewer& viewer, layout::Address& position);

// The position stands at the command character after "~/".
EscapeOutcome runPresentationCommand(Viewer& viewer, layout::Address& position);

// Reads argument bytes up to "}" or CR, consumes the terminator, stores at
// most limit of them from buffer on, and returns how many it stored.
int readArgument(Viewer& viewer, layout::Address& position, layout::Address buffer, int limit);

}  // namespace selfdoc
