// The command-line options and environment settings of write-out and of
// document commands: the print commands behind LPT1 and LPT2, and whether a
// document may run commands.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "app/option_parser.hpp"
#include "app/view.hpp"

namespace selfdoc {

// The settings from the environment: SELFDOC_LPT1, SELFDOC_LPT2 (lp when
// unset) and SELFDOC_NO_COMMANDS (set to anything but 0, empty included: commands
// are refused).
void applyOutputEnvironment(ViewOptions& options);

// --lpt1 CMD, --lpt2 CMD, --allow-commands and --no-commands.
extern const std::span<const OptionRow> outputOptions;

// Applies one of outputOptions.
void applyOutputOption(const Argument& argument, ViewOptions& options);

}  // namespace selfdoc
