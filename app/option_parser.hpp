// The command-line option parser that every sub-command and the main command
// share: a table of options, read in order, each handed to the command.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace selfdoc {

// One row of an option table.
struct OptionRow {
  std::string_view name = {};         // the long form, such as "--output"
  std::string_view shortName = {};    // such as "-o"; empty when there is none
  std::string_view valueNeeds = {};   // what its value is ("a file name"); empty: it takes none
  // Nothing after it is read (help, version).
  bool endsCommandLine = false;

  bool takesValue() const { return !valueNeeds.empty(); }
};

// One argument as the command line gave it: an option with its value, or an
// operand (a file name).
struct Argument {
  const OptionRow* option = nullptr;  // none for an operand
  std::string spelling;                // the option as typed, or the operand
  std::string value;                   // the option's value

  bool is(std::string_view name) const { return option != nullptr && option->name == name; }
  // Whether the option is a row of table.
  bool in(std::span<const OptionRow> table) const {
    return option != nullptr && option >= table.data() && option < table.data() + table.size();
  }
  // "option 'SPELLING' needs VALUE": for a value that is missing or wrong.
  std::string needsValue() const;
};

// The row of the tables whose long or short form is spelling, if any.
const OptionRow* findOption(std::string_view spelling, std::initializer_list<std::span<const OptionRow>> tables);

// What a command does with one argument: nothing, or the message that says
// why it is wrong.
using ArgumentHandler = std::function<std::optional<std::string>(const Argument&)>;

// Reads args in order, handing each option (found in one of the tables) and
// each operand to take, and stops at the first error. An option's value is
// the argument after it, whatever it looks like, or follows "=" in
// "--name=value"; "-" is an operand, and after "--" every argument is one.
// An unknown option is "unknown option 'X'" followed by unknownSuffix
// (" for pack").
std::optional<std::string> parseArguments(const std::vector<std::string>& args,
                                          std::initializer_list<std::span<const OptionRow>> tables,
                                          std::string_view unknownSuffix, const ArgumentHandler& take);

}  // namespace selfdoc
