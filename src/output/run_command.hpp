// Running a document's command through the command interpreter, after the
// reader has seen the command and agreed to it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/layout.hpp"
#include "core/viewer_core.hpp"

namespace selfdoc {

// The segment the viewer's segment words name: the program segment prefix
// that a DOS loader would give the viewer, loaded low (the host has none).
inline constexpr std::uint16_t viewerSegment = 0x1000;

// Whole ticks the question must have been in view before a key answers it:
// ten, a little over half a second. A key pressed sooner was meant for what
// the reader saw before it, and is dropped.
inline constexpr std::uint32_t questionSeenTicks = 10;

// The question before a document's command runs: the header, the
// interpreter's name and ":", the command from the next row, and the
// question on the status row, all in askAttribute.
inline constexpr std::uint8_t askAttribute = 0x70;
inline constexpr std::string_view askHeader = "This document wants to run a command with ";
// What follows the interpreter's name in the question's first rows.
inline constexpr std::string_view askHeaderEnd = ":";
inline constexpr std::string_view askQuestion = "Run it? Press Y to run it, any other key to go on without it. ";
// Where commands cannot run (a web page): what is shown instead of the question.
inline constexpr std::string_view refusedHeader = "This document wants to run a command:";
inline constexpr std::string_view refusedNotice = "Commands do not run in a web page. Press a key to go on. ";
// A command holding control characters: shown with them as escapes, with this.
inline constexpr std::string_view controlCharactersNotice =
    "The command contains control characters and was not run. Press any key. ";
// The environment variable that names the command interpreter.
inline constexpr std::string_view comspec = "COMSPEC";

// The position stands directly after the X of "~/X"; the braced command is
// read from there. Returns after the reader has pressed a key, or at once
// when there is nothing to run or the command is declined. A command with
// a control character (C0, DEL, C1 as the host's interpreter reads it) is
// shown with them as escapes and not run. A byte other than "{" is left unread.
void runCommand(Viewer& viewer, layout::Address& position);

// The environment as DOS keeps it: each "name=value" string with a NUL, and
// one more NUL at the end.
std::vector<std::uint8_t> environmentBlock(const std::vector<std::string>& environment);

// The environment in the order the PC's command interpreter keeps it: a
// COMSPEC that is set comes first, so that the search below finds it
// however long the rest is. The others keep their order.
std::vector<std::string> comspecFirst(std::vector<std::string> environment);

// The interpreter that COMSPEC names: the string after the first "=" within
// the first 255 bytes of the block that has the seven bytes "COMSPEC"
// directly before it. Empty when there is none.
std::optional<std::string> findInterpreter(std::span<const std::uint8_t> block);

}  // namespace selfdoc
