// The print-command and document-command settings of the command line and
// the environment.
#include "app/output_options.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace selfdoc {
namespace {

// Sets or clears one environment variable for the length of a test.
struct EnvironmentVariable {
  std::string name;
  // A null value clears the variable, while "" sets it to an empty string; the tests below rely on
  // the two being different.
  EnvironmentVariable(std::string variable, const char* value) : name(std::move(variable)) {
    if (value != nullptr) ::setenv(name.c_str(), value, 1);
    else ::unsetenv(name.c_str());
  }
  // The variable ends up unset whatever it held before, so no setting leaks into the next case.
  ~EnvironmentVariable() { ::unsetenv(name.c_str()); }
};

struct Parsed {
  ViewOptions options;
  bool ok = true;
};

// The environment is applied first and the options after it, so an option can replace a print
// command taken from a variable. A refusal of commands has to survive that second step.
Parsed parse(std::vector<std::string> args) {
  Parsed p;
  applyOutputEnvironment(p.options);
  // The callback itself reports no error, so ok turns false only when the parser rejects the
  // arguments, as with a missing value.
  const auto error = parseArguments(args, {outputOptions}, "", [&](const Argument& a) -> std::optional<std::string> {
    if (!a.option) ADD_FAILURE() << "not taken: " << a.spelling;
    else applyOutputOption(a, p.options);
    return std::nullopt;
  });
  if (error) p.ok = false;
  return p;
}

TEST(OutputOptions, PrintCommandsFromOptionsThenEnvironmentThenLp) {
  {
    EnvironmentVariable one("SELFDOC_LPT1", nullptr), two("SELFDOC_LPT2", nullptr);
    const Parsed p = parse({});
    EXPECT_EQ(p.options.printers.lpt1, "lp");
    EXPECT_EQ(p.options.printers.lpt2, "lp");
  }
  {
    EnvironmentVariable one("SELFDOC_LPT1", "lpr -P hall"), two("SELFDOC_LPT2", "");
    const Parsed env = parse({});
    EXPECT_EQ(env.options.printers.lpt1, "lpr -P hall");
    EXPECT_EQ(env.options.printers.lpt2, "");  // set but empty: no printer
    const Parsed given = parse({"--lpt2", "lp -d office", "--lpt1", "cat"});
    EXPECT_EQ(given.options.printers.lpt1, "cat");
    EXPECT_EQ(given.options.printers.lpt2, "lp -d office");
  }
  // The option is the last argument, so there is no next one to take as its value.
  EXPECT_FALSE(parse({"--lpt1"}).ok);
}

// The order of the two options makes no difference, and a refusal from the environment cannot be
// lifted by --allow-commands. Only the exact text "0" counts as no refusal: "00", " 0" and the
// empty string all deny.
TEST(OutputOptions, RefusingCommandsWinsOverAllowingThem) {
  const struct {
    const char* environment;
    std::vector<std::string> args;
    CommandPolicy policy;
  } cases[] = {
      {nullptr, {}, CommandPolicy::ask},
      {nullptr, {"--allow-commands"}, CommandPolicy::allow},
      {nullptr, {"--no-commands"}, CommandPolicy::deny},
      {nullptr, {"--allow-commands", "--no-commands"}, CommandPolicy::deny},
      {nullptr, {"--no-commands", "--allow-commands"}, CommandPolicy::deny},
      {"1", {}, CommandPolicy::deny},
      {"1", {"--allow-commands"}, CommandPolicy::deny},
      {"yes", {}, CommandPolicy::deny},
      {"0", {}, CommandPolicy::ask},
      {"", {}, CommandPolicy::deny},  // set, though empty
      {"", {"--allow-commands"}, CommandPolicy::deny},
      {"00", {}, CommandPolicy::deny},
      {" 0", {}, CommandPolicy::deny},
  };
  for (const auto& c : cases) {
    // Made anew for each row and cleared at the end of it, so a row with a null value really runs
    // with the variable unset.
    EnvironmentVariable refuse("SELFDOC_NO_COMMANDS", c.environment);
    EXPECT_EQ(parse(c.args).options.viewer.commands, c.policy)
        << (c.environment ? c.environment : "unset") << " " << c.args.size();
  }
}

}  // namespace
}  // namespace selfdoc
