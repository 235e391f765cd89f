// A pager's options on the command line: SELFDOC's words, letters run
// together, less's letters let through, and git's command found in its
// arguments.
#include "app/pager_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pager_environment.hpp"

namespace selfdoc {
namespace {

constexpr OptionRow table[] = {
    {.name = "--keep-screen", .shortName = "-X"},
    {.name = "--quit-if-one-screen", .shortName = "-F"},
    {.name = "--help", .shortName = "-h"},
    {.name = "--tabs", .valueNeeds = "a number"},
    {.name = "--output", .shortName = "-o", .valueNeeds = "a file name"},
};

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

TEST(PagerOptions, LettersAreTakenApartAndLessOnesLetThrough) {
  struct Case {
    std::string defaults;  // SELFDOC's value
    std::vector<std::string> args;
    std::string parsed;   // what the option parser is given
    std::string ignored;  // the letters let through
  };
  const Case cases[] = {
      {"", {"-RSX", "-i", "-y", "f.txt"}, "-X f.txt", "-y"},
      {"FRX", {}, "-F -X", ""},                                  // as LESS is written
      {"-X  --tabs 4", {"-F"}, "-X --tabs 4 -F", ""},            // white space, a value
      {"", {"-j4", "-x8R", "-5", "+G"}, "+G", "-j4 -x8R -5"},    // a value goes with its letter
      {"", {"-Xofile", "-Fo", "-x"}, "-X -o file -F -o -x", ""},  // a known letter's value: the word's rest or the next
      {"", {"--tabs", "-RS", "--frob", "-", "--", "-N"}, "--tabs -RS --frob - -- -N", ""},  // a value, long, after --
      {"--", {"-y"}, "", "-y"},                                  // "--" in SELFDOC ends nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaults + " | " + joined(c.args));
    const PagerArguments out = expandPagerOptions(
        defaultOptionWords(c.defaults), c.args, [](std::string_view spelling) { return findOption(spelling, {table}); });
    EXPECT_EQ(joined(out.args), c.parsed);
    EXPECT_EQ(joined(out.ignored), c.ignored);
  }
  EXPECT_EQ(ignoredOptionsNote({"-j4", "-y"}), "Not used here: -j4 -y (options of less)");
  EXPECT_EQ(ignoredOptionsNote({}), "");
}

TEST(PagerOptions, GitsCommandIsItsFirstWordAfterItsOwnOptions) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> command;
  };
  const Case cases[] = {
      {{"git", "log", "-p"}, "git log"},
      {{"/usr/bin/git", "-C", "repo", "--no-pager", "-c", "a=b", "show", "HEAD"}, "git show"},
      {{"git", "--git-dir", "x", "diff"}, "git diff"},
      {{"git"}, "git"},
      {{"sh", "-c", "git log"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    EXPECT_EQ(gitCommandOf(c.arguments), c.command);
  }
}

}  // namespace
}  // namespace selfdoc
