// The handlers of the command keys, bound to the key table's KeyCommand
// values (image/command_tables.hpp), and of the character keys' actions
// (cycle/character_keys.hpp).
#pragma once

#include <cstdint>

#include <optional>

#include "image/command_tables.hpp"
#include "core/viewer_core.hpp"
#include "cycle/character_keys.hpp"
#include "cycle/viewer.hpp"

namespace selfdoc {

// Runs the handler of a command; the label character counts for
// jumpToLabel only. Returns where the cycle goes on.
ReentryPoint runKeyCommand(Viewer& viewer, KeyCommand command, std::uint8_t label);

// Runs the action of a character key read: the command key it gives, or
// none when it acted by itself and the reading goes on.
std::optional<CommandKey> runCharacterKey(Viewer& viewer, const CharacterKeyRow& row);

}  // namespace selfdoc
