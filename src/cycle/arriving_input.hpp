// Input that arrives while it is shown (a pipe still being read, a file
// followed as it grows): the view kept at the end while it stands there,
// and what the status row says about it.
#pragma once

#include <optional>
#include <string>

#include "core/viewer_core.hpp"

namespace selfdoc {

// Takes in the lines that have arrived. A view at the end of the text (its
// last full page, or following it) moves on to the new end; any other view
// stays where it is, a page still filling included.
// A cut of the input is said once on the status row.
ReentryPoint showArrivedInput(Viewer& viewer);

// Stops input that is still arriving (Esc meanwhile): what came stays, the
// status row says where it stopped. False when no input was arriving.
bool stopArrivingInput(Viewer& viewer);

}  // namespace selfdoc
