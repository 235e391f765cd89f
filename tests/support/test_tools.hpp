// Programs from outside that some tests check against (ansilove, chromium,
// DOSBox, the shells of the completions). A test whose program is missing
// is skipped, saying why; where the build requires every test tool
// (SELFDOC_REQUIRE_TEST_TOOLS, which tools/test turns on under CI) a
// missing one fails the test instead, so that nothing is skipped there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#ifndef SELFDOC_REQUIRE_TEST_TOOLS
#define SELFDOC_REQUIRE_TEST_TOOLS 0
#endif

namespace selfdoc::test {

// Why a test cannot run here: no program `name` at `program` (empty when
// the build found none). Used as
//   if (const auto why = missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
inline std::optional<std::string> missingTool(const std::string& name, const std::filesystem::path& program) {
  if (!program.empty() && ::access(program.c_str(), X_OK) == 0) return std::nullopt;
  std::string why = name + " is not installed (tools/deps.sh installs it)";
  if (SELFDOC_REQUIRE_TEST_TOOLS) ADD_FAILURE() << why << "; this build requires every test tool";
  return why;
}

}  // namespace selfdoc::test
