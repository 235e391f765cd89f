// The shell completions offer exactly the options that each command's help
// lists, in bash and fish as the shells themselves complete them; the zsh
// one parses and names every option.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::runProgram;
using test::runSelfdoc;
using test::ScratchFolder;

const std::string completions = SELFDOC_COMPLETIONS_DIR;

// The options a help text lists in its option blocks ("-o, --output OUT"
// gives -o and --output). The main help's own block is the first one.
std::set<std::string> helpOptions(const std::string& help, bool firstBlockOnly) {
  std::set<std::string> options;
  std::istringstream lines(help);
  std::string line;
  bool inBlock = false;
  int blocks = 0;
  static const std::regex option(R"(^  (-[a-z]), (--[a-z0-9-]+)|^  (--[a-z0-9-]+))");
  while (std::getline(lines, line)) {
    if (line.starts_with("Options")) {
      inBlock = !firstBlockOnly || blocks == 0;
      ++blocks;
      continue;
    }
    if (line.empty()) inBlock = false;
    std::smatch m;
    if (!inBlock || !std::regex_search(line, m, option)) continue;
    for (int i = 1; i <= 3; ++i) {
      if (m[i].matched) options.insert(m[i]);
    }
  }
  return options;
}

std::set<std::string> wordsOf(const std::string& text) {
  std::set<std::string> words;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string word = line.substr(0, line.find('\t'));
    if (!word.empty()) words.insert(word);
  }
  return words;
}

bool haveShell(const char* shell) { return std::filesystem::exists(std::string("/usr/bin/") + shell); }

struct Command {
  std::vector<std::string> words;  // what stands before the option
  std::vector<std::string> help;   // how its help is asked for
  bool mainBlock;
};
const std::vector<Command> commands = {
    {{}, {"--help"}, true},
    {{"pack"}, {"pack", "--help"}, false},
    {{"unpack"}, {"unpack", "--help"}, false},
    {{"info"}, {"info", "--help"}, false},
    {{"render"}, {"render", "--help"}, false},
};

std::string joined(const std::vector<std::string>& words) {
  std::string line = "selfdoc";
  for (const auto& w : words) line += " " + w;
  return line;
}

TEST(Completions, BashOffersTheOptionsOfEachCommandsHelp) {
  ScratchFolder scratch;
  for (const auto& c : commands) {
    SCOPED_TRACE(joined(c.words));
    const auto expected = helpOptions(runSelfdoc(scratch, c.help).out, c.mainBlock);
    ASSERT_GT(expected.size(), 2u);
    std::string words = "selfdoc";
    for (const auto& w : c.words) words += " " + w;
    const std::string script = "source '" + completions + "/selfdoc.bash'; COMP_WORDS=(" + words +
                               " -); COMP_CWORD=" + std::to_string(c.words.size() + 1) +
                               "; _selfdoc; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const auto offered = runProgram(scratch, "/bin/bash", {"-c", script});
    EXPECT_EQ(offered.err, "");
    EXPECT_EQ(wordsOf(offered.out), expected);
  }
}

TEST(Completions, BashOffersCommandsValuesAndFiles) {
  ScratchFolder scratch;
  test::writeBytes(scratch / "notes.txt", "x");
  struct Case {
    std::string words;  // the command line, the word to complete last
    std::set<std::string> offered;
  };
  const std::string dir = scratch.path().string();
  const std::vector<Case> cases = {
      {"selfdoc un", {"unpack"}},
      {"selfdoc help re", {"render"}},
      {"selfdoc render --format ans", {"ansi", "ansi256"}},
      {"selfdoc pack -o " + dir + "/no", {dir + "/notes.txt"}},
      {"selfdoc " + dir + "/no", {dir + "/notes.txt"}},
      {"selfdoc pack --title ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    const bool empty = c.words.ends_with(" ");
    const std::string script = "source '" + completions + "/selfdoc.bash'; COMP_WORDS=(" + c.words +
                               (empty ? "''" : "") + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _selfdoc; " +
                               "printf '%s\\n' \"${COMPREPLY[@]}\"";
    const auto offered = runProgram(scratch, "/bin/bash", {"-c", script});
    EXPECT_EQ(wordsOf(offered.out), c.offered);
  }
}

TEST(Completions, FishOffersTheOptionsOfEachCommandsHelp) {
  if (!haveShell("fish")) GTEST_SKIP() << "fish is not installed";
  ScratchFolder scratch;
  for (const auto& c : commands) {
    SCOPED_TRACE(joined(c.words));
    const auto expected = helpOptions(runSelfdoc(scratch, c.help).out, c.mainBlock);
    std::set<std::string> offered;
    for (const std::string dash : {"-", "--"}) {
      const auto run = runProgram(scratch, "/usr/bin/fish",
                                  {"--no-config", "-c", "source '" + completions + "/selfdoc.fish'; complete -C '" +
                                                            joined(c.words) + " " + dash + "'"});
      EXPECT_EQ(run.err, "");
      for (const auto& w : wordsOf(run.out)) offered.insert(w);
    }
    EXPECT_EQ(offered, expected);
  }
  const auto run = runProgram(scratch, "/usr/bin/fish",
                              {"--no-config", "-c", "source '" + completions + "/selfdoc.fish'; complete -C 'selfdoc '"});
  for (const std::string command : {"pack", "unpack", "info", "render", "help"}) {
    EXPECT_TRUE(wordsOf(run.out).contains(command)) << command;
  }
}

TEST(Completions, ZshParsesAndNamesEveryOption) {
  if (!haveShell("zsh")) GTEST_SKIP() << "zsh is not installed";
  ScratchFolder scratch;
  const auto parsed = runProgram(scratch, "/usr/bin/zsh", {"-n", completions + "/_selfdoc"});
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  const std::string script = test::readString(completions + "/_selfdoc");
  for (const auto& c : commands) {
    for (const auto& option : helpOptions(runSelfdoc(scratch, c.help).out, c.mainBlock)) {
      EXPECT_NE(script.find(option), std::string::npos) << option;
    }
  }
}

}  // namespace
}  // namespace selfdoc
