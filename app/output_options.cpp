// Print commands and the document-command policy from the command line and
// the environment.
#include "app/output_options.hpp"

#include <cstdlib>
#include <string_view>

namespace selfdoc {

void applyOutputEnvironment(ViewOptions& options) {
  options.printers = defaultPrintCommands();
  const char* refuse = std::getenv("SELFDOC_NO_COMMANDS");
  if (refuse != nullptr && *refuse != '\0' && std::string_view(refuse) != "0") {
    options.viewer.commands = CommandPolicy::deny;
  }
}

OptionTaken takeOutputOption(const std::vector<std::string>& args, std::size_t& i,
                             ViewOptions& options) {
  const std::string& a = args[i];
  if (a == "--lpt1" || a == "--lpt2") {
    if (i + 1 >= args.size()) return OptionTaken::missingValue;
    (a == "--lpt1" ? options.printers.lpt1 : options.printers.lpt2) = args[++i];
    return OptionTaken::yes;
  }
  if (a == "--allow-commands") {
    // Refusing is the safer setting, and wins however the two are given.
    if (options.viewer.commands != CommandPolicy::deny) options.viewer.commands = CommandPolicy::allow;
    return OptionTaken::yes;
  }
  if (a == "--no-commands") {
    options.viewer.commands = CommandPolicy::deny;
    return OptionTaken::yes;
  }
  return OptionTaken::no;
}

}  // namespace selfdoc
