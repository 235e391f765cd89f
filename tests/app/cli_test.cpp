// The selfdoc command without a terminal: text to pipes, errors and help.
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "tests/app/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::runSelfdoc;
using test::ScratchFolder;
using test::writeBytes;

TEST(CommandLine, TextFileToAPipeComesOutAsItsOwnText) {
  ScratchFolder scratch;
  struct Case {
    std::string file;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"plain\r\nlines\r\n", "plain\nlines\n"},
      {"caf\xC3\xA9 ~/Q\n\tx", "caf\xC3\xA9 ~/Q\n\tx\n"},  // UTF-8 kept, tildes as written, TAB kept
      {"a 6\x94 stack\n", "a 6\xC3\xB6 stack\n"},          // no UTF-8: code page 437, so 94h is ö
      {"\x1B[31mred\x1A", "\xE2\x86\x90[31mred\n"},           // no escape byte reaches the output
  };
  for (const auto& c : cases) {
    writeBytes(scratch / "t.txt", c.file);
    const auto result = runSelfdoc(scratch, {(scratch / "t.txt").string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

TEST(CommandLine, ImageToAPipeComesOutAsItsStoredTextWithMarkup) {
  ScratchFolder scratch;
  writeBytes(scratch / "t.txt", "~1EYellow \xC9\xCD\n~/H{Title}\n");
  ASSERT_EQ(runPack({(scratch / "t.txt").string(), "-o", (scratch / "t.exe").string(), "--cp437"}), 0);
  const auto result = runSelfdoc(scratch, {(scratch / "t.exe").string()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "~1EYellow \u2554\u2550\n~/H{Title}\n");
}

TEST(CommandLine, BuiltInGuideToAPipeIsItsText) {
  ScratchFolder scratch;
  const auto result = runSelfdoc(scratch, {});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("selfdoc"), std::string::npos);
  EXPECT_GT(test::lineCount(result.out), 23);
}

TEST(CommandLine, DamagedAndUnreadableFilesGiveOneLineAndExitTwo) {
  ScratchFolder scratch;
  writeBytes(scratch / "damaged.exe", "MZ this is no image");
  const std::vector<std::string> files = {(scratch / "damaged.exe").string(), (scratch / "missing").string(),
                                          scratch.path().string()};
  for (const auto& file : files) {
    const auto result = runSelfdoc(scratch, {file});
    EXPECT_EQ(result.status, 2) << file;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("selfdoc: " + file + ": ", 0), 0u) << result.err;
    EXPECT_EQ(test::lineCount(result.err), 1) << result.err;
  }
}

TEST(CommandLine, TooLargeTextIsRefusedWhenShown) {
  ScratchFolder scratch;
  const auto result = runSelfdoc(scratch, {std::string(SELFDOC_CORPUS_DIR) + "/msdos2-SYSCALL.DOC"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("at most 59544"), std::string::npos) << result.err;
}

TEST(CommandLine, HelpAndVersion) {
  ScratchFolder scratch;
  const auto help = runSelfdoc(scratch, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"pack", "unpack", "info", "render", "--native", "--markup", "--tabs", "--keys"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  const auto version = runSelfdoc(scratch, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("selfdoc ", 0), 0u);
  const auto unknown = runSelfdoc(scratch, {"--frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err.rfind("selfdoc: unknown option '--frobnicate'", 0), 0u) << unknown.err;
}

TEST(CommandLine, UsageErrorsNameTheFaultAndExitTwo) {
  ScratchFolder scratch;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--lpt1"}, "option '--lpt1' needs a command"},
      {{"--tabs", "x"}, "option '--tabs' needs a number from 0 to 80"},
      {{"--tabs"}, "option '--tabs' needs a number from 0 to 80"},
      {{"a", "b"}, "only one file can be shown at a time"},
      {{"--", "a", "b"}, "only one file can be shown at a time"},
      {{"pack"}, "pack needs a source file"},
      {{"pack", "s"}, "pack needs an output file (-o OUT)"},
      {{"pack", "s", "-o"}, "option '-o' needs a file name"},
      {{"pack", "s", "--output", ""}, "option '--output' needs a file name"},
      {{"pack", "--title"}, "option '--title' needs a title"},
      {{"pack", "--attribute", "1G"}, "option '--attribute' needs two hexadecimal digits, such as 1F"},
      {{"pack", "--attribute"}, "option '--attribute' needs two hexadecimal digits, such as 1F"},
      {{"pack", "--notice"}, "option '--notice' needs a text"},
      {{"pack", "a", "b"}, "pack takes one source file"},
      {{"pack", "--bogus"}, "unknown option '--bogus' for pack"},
      {{"pack", "-", "-"}, "pack takes one source file"},
      {{"pack", "s", "-o", "x", "--notice", "1\n2\n3\n4\n5\n6"}, "the notice holds at most five lines"},
      // Arguments are taken in order: the first fault is the one named.
      {{"pack", "a", "b", "--bogus"}, "pack takes one source file"},
      {{"pack", "--tabs", "x", "--bogus"}, "option '--tabs' needs a number from 0 to 80"},
      {{"pack", "--mono"}, "unknown option '--mono' for pack"},
      {{"unpack", "--utf"}, "unknown option '--utf' for unpack"},
      {{"unpack", "a", "b"}, "unpack takes one document"},
      {{"unpack", "-o"}, "option '-o' needs a file name"},
      {{"info", "-x"}, "unknown option '-x' for info"},
      {{"info", "a", "b"}, "info takes one document"},
      {{"render", "--keys"}, "option '--keys' needs a key script"},
      {{"render", "--format", "svg"}, "option '--format' needs text, ansi, ansi256 or html"},
      {{"render", "--format"}, "option '--format' needs text, ansi, ansi256 or html"},
      {{"render", "--size", "80"}, "option '--size' needs a size such as 80x25"},
      {{"render", "a", "b"}, "render takes one document"},
      {{"render", "--bogus"}, "unknown option '--bogus' for render"},
  };
  for (const auto& c : cases) {
    const auto result = runSelfdoc(scratch, c.args);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "selfdoc: " + c.message + "\nTry 'selfdoc --help' for more information.\n");
  }
}

TEST(CommandLine, HelpAndVersionEndTheCommandLine) {
  ScratchFolder scratch;
  const auto help = runSelfdoc(scratch, {"--mono", "-h", "--frobnicate"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: selfdoc"), std::string::npos);
  const auto version = runSelfdoc(scratch, {"--version", "a", "b"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("selfdoc ", 0), 0u);
  const auto late = runSelfdoc(scratch, {"--frobnicate", "--help"});
  EXPECT_EQ(late.status, 2);
}

}  // namespace
}  // namespace selfdoc
