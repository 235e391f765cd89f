// Print commands and the document-command policy from the command line and
// the environment.
#include "app/output_options.hpp"

#include <cstdlib>
#include <string_view>

namespace selfdoc {

void applyOutputEnvironment(ViewOptions& options) {
  options.printers = defaultPrintCommands();
  const char* refuse = std::getenv("SELFDOC_NO_COMMANDS");
  // Set at all is a refusal, the empty value included: only 0 says otherwise.
  if (refuse != nullptr && std::string_view(refuse) != "0") {
    options.viewer.commands = CommandPolicy::deny;
  }
}

namespace {

constexpr OptionRow outputOptionTable[] = {
    {.name = "--lpt1", .valueNeeds = "a command"},
    {.name = "--lpt2", .valueNeeds = "a command"},
    {.name = "--allow-commands"},
    {.name = "--no-commands"},
};

}  // namespace

const std::span<const OptionRow> outputOptions = outputOptionTable;

void applyOutputOption(const Argument& argument, ViewOptions& options) {
  if (argument.is("--lpt1")) {
    options.printers.lpt1 = argument.value;
  } else if (argument.is("--lpt2")) {
    options.printers.lpt2 = argument.value;
  } else if (argument.is("--allow-commands")) {
    // Refusing is the safer setting, and wins however the two are given.
    if (options.viewer.commands != CommandPolicy::deny) options.viewer.commands = CommandPolicy::allow;
  } else if (argument.is("--no-commands")) {
    options.viewer.commands = CommandPolicy::deny;
  }
}

}  // namespace selfdoc
