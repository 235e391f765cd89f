// Reading a command line against option tables.
#include "app/option_parser.hpp"

#include "text/outside_text.hpp"

namespace selfdoc {

// Matches arguments against option tables and hands them one at a time to the caller's handler,
// which may stop the reading by returning a message. Tables are searched in the order given and
// the first match wins; the row pointer returned points into the caller's table, which must
// outlive its use.
const OptionRow* findOption(std::string_view spelling,
                            std::initializer_list<std::span<const OptionRow>> tables) {
  for (const auto table : tables) {
    for (const OptionRow& row : table) {
      if (spelling == row.name || (!row.shortName.empty() && spelling == row.shortName)) return &row;
    }
  }
  return nullptr;
}

namespace {

// The length test makes a lone "-" and an empty argument operands.
bool looksLikeOption(std::string_view a) { return a.size() > 1 && a[0] == '-'; }

}  // namespace

// Reads the option's row, so it must not be called on an operand.
std::string Argument::needsValue() const {
  return "option " + quoteOutsideText(spelling, QuoteStyle::always) + " needs " + std::string(option->valueNeeds);
}

std::optional<std::string> parseArguments(const std::vector<std::string>& args,
                                          std::initializer_list<std::span<const OptionRow>> tables,
                                          std::string_view unknownSuffix, const ArgumentHandler& take) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded || !looksLikeOption(a)) {
      if (auto error = take(Argument{nullptr, a, {}})) return error;
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    Argument argument{findOption(a, tables), a, {}};
    // Kept apart from the value itself, so that "--title=" counts as given and does not take the
    // next argument.
    bool valueGiven = false;
    if (const std::size_t equals = a.find('=');
        argument.option == nullptr && a.starts_with("--") && equals != std::string::npos) {
      // --name=value
      const std::string name = a.substr(0, equals);
      // Only the first "=" splits: "--title=a=b" has the value "a=b". An unmatched name falls
      // through to the unknown-option error with the full argument.
      if (const OptionRow* row = findOption(name, tables)) {
        if (!row->takesValue()) return "option " + quoteOutsideText(name, QuoteStyle::always) + " takes no value";
        argument = Argument{row, name, a.substr(equals + 1)};
        valueGiven = true;
      }
    }
    if (argument.option == nullptr) {
      return "unknown option " + quoteOutsideText(a, QuoteStyle::always) + std::string(unknownSuffix);
    }
    if (argument.option->takesValue() && !valueGiven) {
      if (i + 1 >= args.size()) return argument.needsValue();
      // Advancing i keeps the value from being read again as an argument, even when it is "--".
      argument.value = args[++i];
    }
    if (auto error = take(argument)) return error;
    if (argument.option->endsCommandLine) break;
  }
  return std::nullopt;
}

}  // namespace selfdoc
