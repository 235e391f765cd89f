// The handlers of the command keys, bound to the key table's KeyCommand
// values (image/command_tables.hpp).
#pragma once

#include <cstdint>

#include "image/command_tables.hpp"
#include "core/viewer_core.hpp"

namespace selfdoc {

// Runs the handler of a command; the label character counts for
// jumpToLabel only. Returns where the cycle goes on.
ReentryPoint runKeyCommand(Viewer& viewer, KeyCommand command, std::uint8_t label);

}  // namespace selfdoc
