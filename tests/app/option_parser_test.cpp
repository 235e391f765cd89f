// The option parser that every command shares: values after the option or
// after "=", operands, "--", options that end the command line, and errors.
#include "app/option_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace selfdoc {
namespace {

constexpr OptionRow table[] = {
    {.name = "--output", .shortName = "-o", .valueNeeds = "a file name"},
    {.name = "--flag"},
    {.name = "--help", .shortName = "-h", .endsCommandLine = true},
};

// Each argument the command is handed, as "name=value" or "operand", or
// the error.
std::string parse(const std::vector<std::string>& args) {
  std::string seen;
  const auto error = parseArguments(args, {table}, " for test", [&](const Argument& a) -> std::optional<std::string> {
    seen += a.option ? std::string(a.option->name) + "=" + a.value + " " : "[" + a.spelling + "] ";
    return std::nullopt;
  });
  return error ? "error: " + *error : seen;
}

TEST(OptionParser, ReadsOptionsValuesAndOperandsInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string seen;
  };
  const std::vector<Case> cases = {
      {{"a", "--flag", "-o", "x", "b"}, "[a] --flag= --output=x [b] "},
      {{"--output", "--flag"}, "--output=--flag "},  // a value is the next argument, whatever it is
      {{"--output=x=y", "--output="}, "--output=x=y --output= "},
      {{"-"}, "[-] "},
      {{"--", "--flag", "-o", "--"}, "[--flag] [-o] [--] "},
      {{"--flag", "-h", "--bogus", "a"}, "--flag= --help= "},  // help ends the command line
      {{"--bogus"}, "error: unknown option '--bogus' for test"},
      {{"-x"}, "error: unknown option '-x' for test"},
      {{"--bogus=1"}, "error: unknown option '--bogus=1' for test"},
      {{"-o"}, "error: option '-o' needs a file name"},
      {{"--flag=1"}, "error: option '--flag' takes no value"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.args), c.seen) << c.seen;
}

TEST(OptionParser, StopsAtTheFirstErrorTheCommandGives) {
  std::vector<std::string> seen;
  const auto error = parseArguments({"a", "b", "c"}, {table}, "", [&](const Argument& a) -> std::optional<std::string> {
    seen.push_back(a.spelling);
    if (seen.size() == 2) return "takes one";
    return std::nullopt;
  });
  EXPECT_EQ(error, "takes one");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace selfdoc
