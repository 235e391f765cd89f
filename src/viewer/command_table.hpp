// commandHandlers: the sixteen command handlers by command index.
#pragma once

#include <array>
#include <cstdint>

#include "viewer/viewer.hpp"

namespace selfdoc {

// A handler takes the label character (index 0 only) and returns where the
// cycle goes on.
using CommandHandler = ReentryPoint (*)(Viewer& viewer, std::uint8_t label);

inline constexpr int commandCount = 16;
inline constexpr int labelCommand = 0;
inline constexpr int escapeCommand = 5;
inline constexpr int lineUpCommand = 9;

extern const std::array<CommandHandler, commandCount> commandHandlers;

}  // namespace selfdoc
