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

}  // namespace
}  // namespace selfdoc
