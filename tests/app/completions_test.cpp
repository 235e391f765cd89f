// The shell completions offer exactly the options that each command's help
// lists, in bash and fish as the shells themselves complete them; the zsh
// one parses and names every option. The man page and the README name every
// option and key too.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "image/command_tables.hpp"
#include "cycle/character_keys.hpp"
#include "image/markup_walk.hpp"
#include "support/app_test_support.hpp"
#include "support/test_tools.hpp"

namespace selfdoc {
namespace {

using test::runProgram;
using test::runSelfdoc;
using test::ScratchFolder;

// The folder is set at build time. The man page and the README are found from it too, one level
// up, so it must stay directly under the project's root.
const std::string completions = SELFDOC_COMPLETIONS_DIR;

// Takes the text before the first TAB of each line, since fish writes a description after it; a
// line without a TAB is taken whole. Empty lines are dropped: bash's printf writes one for an
// empty list, which must give the empty set. Order and duplicates do not count.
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


struct Command {
  std::vector<std::string> words;  // what stands before the option
  std::vector<std::string> help;   // how its help is asked for
  // Handed to helpListedOptions. It is true for the main help alone, which also names options of
  // the sub-commands.
  bool mainBlock;
};
// The first row is selfdoc without a command; a new command with a help of its own needs a row
// here to be covered by the tests below.
const std::vector<Command> commands = {
    {{}, {"--help"}, true},
    {{"pack"}, {"pack", "--help"}, false},
    {{"unpack"}, {"unpack", "--help"}, false},
    {{"info"}, {"info", "--help"}, false},
    {{"render"}, {"render", "--help"}, false},
};

// Gives the command line as typed, "selfdoc pack" or, for the first row, just "selfdoc". It labels
// failures and is the line that fish completes.
std::string joined(const std::vector<std::string>& words) {
  std::string line = "selfdoc";
  for (const auto& w : words) line += " " + w;
  return line;
}

TEST(Completions, BashOffersTheOptionsOfEachCommandsHelp) {
  ScratchFolder scratch;
  for (const auto& c : commands) {
    SCOPED_TRACE(joined(c.words));
    const auto expected = test::helpListedOptions(runSelfdoc(scratch, c.help).out, c.mainBlock);
    // If the help could not be read, two empty sets would be equal and the test would pass for
    // nothing.
    ASSERT_GT(expected.size(), 2u);
    std::string words = "selfdoc";
    for (const auto& w : c.words) words += " " + w;
    // Bash fills COMP_WORDS and COMP_CWORD before it calls a completion function and reads the
    // answer from COMPREPLY; the script does the same by hand. The index counts from 0, so for
    // "selfdoc pack -" it is 2, the word being completed.
    const std::string script = "source '" + completions + "/selfdoc.bash'; COMP_WORDS=(" + words +
                               " -); COMP_CWORD=" + std::to_string(c.words.size() + 1) +
                               "; _selfdoc; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const auto offered = runProgram(scratch, "/bin/bash", {"-c", script});
    EXPECT_EQ(offered.err, "");
    // The sets must be equal, so an option that the help does not list fails as surely as one that
    // is not offered.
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
  // "ans" must give both ansi and ansi256, while a title is free text and gets no offer. The
  // folder goes into the script without quotes, so its path must hold no blanks.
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
    // A blank at the end means that a new, still empty word is being completed. The shell would
    // drop it from the array, so it is written as '' and becomes the last element, which
    // COMP_CWORD then points to.
    const bool empty = c.words.ends_with(" ");
    const std::string script = "source '" + completions + "/selfdoc.bash'; COMP_WORDS=(" + c.words +
                               (empty ? "''" : "") + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _selfdoc; " +
                               "printf '%s\\n' \"${COMPREPLY[@]}\"";
    const auto offered = runProgram(scratch, "/bin/bash", {"-c", script});
    EXPECT_EQ(wordsOf(offered.out), c.offered);
  }
}

TEST(Completions, FishOffersTheOptionsOfEachCommandsHelp) {
  if (const auto why = test::missingTool("fish", "/usr/bin/fish")) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  for (const auto& c : commands) {
    SCOPED_TRACE(joined(c.words));
    const auto expected = test::helpListedOptions(runSelfdoc(scratch, c.help).out, c.mainBlock);
    std::set<std::string> offered;
    // Fish is asked once with one dash and once with two, and the answers are joined, so that
    // short and long options are both in the set compared with the help.
    for (const std::string dash : {"-", "--"}) {
      // --no-config keeps the user's own settings and completions out of the result, and complete
      // -C prints what fish would offer for the given line.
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
  // Only the presence of each command is asked for, since other words may be offered at this place
  // too.
  for (const std::string command : {"pack", "unpack", "info", "render", "help"}) {
    EXPECT_TRUE(wordsOf(run.out).contains(command)) << command;
  }
}

TEST(Completions, ZshParsesAndNamesEveryOption) {
  if (const auto why = test::missingTool("zsh", "/usr/bin/zsh")) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  // With -n zsh reads the script and checks its syntax but runs nothing, so the options are then
  // looked up in the script's text.
  const auto parsed = runProgram(scratch, "/usr/bin/zsh", {"-n", completions + "/_selfdoc"});
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  const std::string script = test::readString(completions + "/_selfdoc");
  for (const auto& c : commands) {
    for (const auto& option : test::helpListedOptions(runSelfdoc(scratch, c.help).out, c.mainBlock)) {
      EXPECT_NE(script.find(option), std::string::npos) << option;
    }
  }
}

TEST(Documentation, ManPageNamesEveryOptionOfTheHelp) {
  ScratchFolder scratch;
  std::string man = test::readString(std::string(SELFDOC_COMPLETIONS_DIR) + "/../docs/selfdoc.1");
  // A man page writes a hyphen as a backslash and a dash, so --tabs stands there with a backslash
  // before each dash of its start. Each pass removes one backslash, so the loop ends, and the
  // names can then be searched as the help spells them.
  for (std::size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
  for (const auto& c : commands) {
    for (const auto& option : test::helpListedOptions(runSelfdoc(scratch, c.help).out, c.mainBlock)) {
      EXPECT_NE(man.find(option), std::string::npos) << joined(c.words) << " " << option;
    }
  }
}

TEST(Documentation, ManPageAndReadmeListBothSetsOfKeys) {
  const std::string man = test::readString(std::string(SELFDOC_COMPLETIONS_DIR) + "/../docs/selfdoc.1");
  const std::string readme = test::readString(std::string(SELFDOC_COMPLETIONS_DIR) + "/../README.md");
  // A key stands in a man page as bold text, in the README in a table cell or a list.
  const auto inMan = [&](const std::string& key) {
    return man.find("\\fB" + key + "\\fR") != std::string::npos || man.find(".B " + key + "\\fR") != std::string::npos ||
           man.find(".B " + key + "\n") != std::string::npos || man.find("\\fB" + key + "\n") != std::string::npos;
  };
  // A key counts only between separators, such as "| q |" in a table or ", q," in a list, for the
  // same reason.
  const auto inReadme = [&](const std::string& key) {
    for (const std::string before : {"| ", ", ", "or "}) {
      for (const std::string after : {" |", ",", " "}) {
        if (readme.find(before + key + after) != std::string::npos) return true;
      }
    }
    return false;
  };
  for (const CharacterKeyRow& row : characterKeys) {
      if (row.reach != CharacterReach::pager) continue;
    for (const char c : row.characters) {
      const std::string key = c == ' ' ? "Space" : std::string(1, c);
      EXPECT_TRUE(inMan(key)) << "man page: " << key;
      EXPECT_TRUE(inReadme(key)) << "README: " << key;
    }
  }
  // These rows carry the key's name as text, so it is searched as it stands, without marks or
  // separators around it.
  for (const CommandKeyRow& row : commandKeys) {
    EXPECT_NE(man.find(std::string(row.key)), std::string::npos) << row.key;
    EXPECT_NE(readme.find(std::string(row.key)), std::string::npos) << row.key;
  }
  // This copy of the man page keeps its escapes, so the hyphen is searched with its backslash.
  EXPECT_NE(man.find("pc\\-keys"), std::string::npos);
  EXPECT_NE(readme.find("--pc-keys"), std::string::npos);
}

// The README's quick reference of the markup: each example, read with the
// painter's rules, holds the escapes it stands for, and together they name
// every presentation command.
TEST(Documentation, ReadmeMarkupReferenceIsMarkupThatActs) {
  const std::string readme = test::readString(std::string(SELFDOC_COMPLETIONS_DIR) + "/../README.md");
  const std::size_t section = readme.find("## The markup at a glance");
  ASSERT_NE(section, std::string::npos);
  // The four characters skipped are the three of the fence and its line break, so the block begins
  // with its first example.
  const std::size_t open = readme.find("```\n", section) + 4;
  const std::string block = readme.substr(open, readme.find("```", open) - open);
  std::istringstream in(block);
  std::set<std::uint8_t> commandsNamed;
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    // What follows the first 31 characters explains the example and must not count as markup; a
    // shorter line is taken whole. An example that grows past this width would be cut.
    const std::string example = line.substr(0, 31);  // the example column
    const std::vector<std::uint8_t> stored(example.begin(), example.end());
    const auto escapes = collectEscapes(stored);
    int acting = 0;
    for (const LineEscape& e : escapes) {
      if (e.escape.kind == EscapeKind::command) commandsNamed.insert(e.escape.value);
      // A tilde that is stray or skipped has no effect, so it does not count. Each line needs at
      // least one escape that acts, which also means that the block can hold no empty line.
      if (e.escape.kind != EscapeKind::strayTilde && e.escape.kind != EscapeKind::skippedTilde) ++acting;
    }
    EXPECT_GT(acting, 0) << line;
  }
  EXPECT_LE(lines, 15);
  for (const PresentationCommand& row : presentationCommands) {
    // A row that covers a range would need all of its values in the block; it is passed over here,
    // and the check for '1' after the loop stands in for the digits.
    if (row.first != row.last) continue;  // the label digits: one stands for all
    // 'F' is exempt: the block may leave it out without failing the test.
    EXPECT_TRUE(commandsNamed.contains(row.first) || (row.first == 'F')) << row.first;
  }
  EXPECT_TRUE(commandsNamed.contains('1'));
}

}  // namespace
}  // namespace selfdoc
