// The tilde markup: escapes met while a line is painted, and the
// presentation commands that they carry.
#pragma once

#include <cstdint>

#include "image/layout.hpp"
#include "core/viewer_core.hpp"

namespace selfdoc {

// What an escape leaves the painter to do. Only an immediate command leaves
// the paint, and it always says where the cycle goes on.
class EscapeOutcome {
 public:
  enum class Kind {
    paintTilde,      // the current cell shows "~"
    nothingToPaint,  // the next byte is read for the same cell
    leave,           // an immediate command abandoned the paint
  };

  static constexpr EscapeOutcome paintTilde() { return EscapeOutcome{Kind::paintTilde, {}}; }
  static constexpr EscapeOutcome nothingToPaint() { return EscapeOutcome{Kind::nothingToPaint, {}}; }
  static constexpr EscapeOutcome leave(ReentryPoint to) { return EscapeOutcome{Kind::leave, to}; }

  constexpr Kind kind() const { return kind_; }
  // The paint as it ends here: left with the command's destination, or not left.
  constexpr PaintOutcome paint() const {
    return kind_ == Kind::leave ? PaintOutcome::leave(destination_) : PaintOutcome::finished();
  }

 private:
  constexpr EscapeOutcome(Kind kind, ReentryPoint to) : kind_(kind), destination_(to) {}

  Kind kind_;
  ReentryPoint destination_;  // meaningful for leave only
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
