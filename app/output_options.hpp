// The command-line options and environment settings of write-out and of
// document commands: the print commands behind LPT1 and LPT2, and whether a
// document may run commands.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/view.hpp"

namespace selfdoc {

// The settings from the environment: SELFDOC_LPT1, SELFDOC_LPT2 (lp when
// unset) and SELFDOC_NO_COMMANDS (set and not 0: commands are refused).
void applyOutputEnvironment(ViewOptions& options);

enum class OptionTaken { no, yes, missingValue };

// Takes args[i] when it is one of these options, and the value that follows
// it; i is left on the last argument taken.
OptionTaken takeOutputOption(const std::vector<std::string>& args, std::size_t& i,
                             ViewOptions& options);

}  // namespace selfdoc
