// The help texts of the sub-commands, shown by "selfdoc CMD --help" and
// "selfdoc help CMD".
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "app/option_parser.hpp"

namespace selfdoc {

// The names of the sub-commands that have a help text, in the order the
// main help lists them.
std::span<const std::string_view> helpTopics();

// The help of a sub-command; none for a name that is no sub-command.
std::optional<std::string_view> commandHelp(std::string_view command);

// Writes a help text to standard output; returns the exit status (0, or
// 2 when standard output cannot take it).
int printHelp(std::string_view text);

// -h and --help, which every sub-command takes: they end the command line.
extern const std::span<const OptionRow> helpOptions;

}  // namespace selfdoc
