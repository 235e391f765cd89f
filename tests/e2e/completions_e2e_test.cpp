// The zsh completion in a real interactive zsh on a terminal: the options
// of a sub-command and the values of an option, also on the second and
// later completions (after zsh has loaded the function once).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "support/test_tools.hpp"

namespace selfdoc::e2e {
namespace {

TEST(CompletionsEndToEnd, ZshCompletesOptionsAndValuesEveryTime) {
  if (const auto why = test::missingTool("zsh", "/usr/bin/zsh")) GTEST_SKIP() << *why;
  const std::string bin = std::filesystem::path(SELFDOC_BINARY).parent_path().string();
  PtyOptions options;
  options.rows = 40;
  options.environment = {"PATH=" + bin + ":/usr/bin:/bin", "HOME=/nonexistent", "PS1=%% "};
  PtySession zsh("/usr/bin/zsh", {"-f", "-i"}, options);
  zsh.send(std::string("fpath=(") + SELFDOC_COMPLETIONS_DIR + " $fpath); autoload -U compinit; compinit -u\r");
  ASSERT_TRUE(zsh.waitForText("%")) << zsh.screenText();
  const auto cleared = [&] { return zsh.trimmedRow(0) == "%" && zsh.trimmedRow(1).empty(); };
  const char* const listedOptions[] = {"--help", "--output", "--title", "--plain", "--tabs", "--native"};
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    zsh.send("clear\r");
    ASSERT_TRUE(waitFor(zsh, "the cleared screen", cleared));
    zsh.send("selfdoc pack -\t");
    ASSERT_TRUE(zsh.waitForText("--attribute")) << zsh.screenText();
    EXPECT_TRUE(waitFor(zsh, "the whole list of options", [&] {
      for (const char* option : listedOptions) {
        if (zsh.screenText().find(option) == std::string::npos) return false;
      }
      return true;
    }));
    const std::string listed = zsh.screenText();
    for (const char* option : listedOptions) {
      EXPECT_NE(listed.find(option), std::string::npos) << option << "\n" << listed;
    }
    EXPECT_EQ(listed.find("--text"), std::string::npos) << listed;  // pack takes any source as text anyway
    EXPECT_EQ(listed.find("invalid"), std::string::npos) << listed;
    zsh.send("\x15");  // Ctrl+U: the line goes
    zsh.send("clear\r");
    ASSERT_TRUE(waitFor(zsh, "the cleared screen", cleared));
    zsh.send("selfdoc render --format=\t");
    ASSERT_TRUE(zsh.waitForText("ansi256")) << zsh.screenText();
    zsh.send("\x15");
  }
  zsh.send("exit\r");
  EXPECT_TRUE(zsh.waitForExit());
}

}  // namespace
}  // namespace selfdoc::e2e
