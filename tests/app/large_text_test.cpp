// Texts of any size written to a pipe, and standard input as a filter: the
// text streams through as UTF-8, block by block, as it would whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_encoding.hpp"
#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::runProgram;
using test::ScratchFolder;

// Some 3 MiB of UTF-8 with CR LF line ends, so that block edges fall inside
// characters and between CR and LF.
std::string largeUtf8Text() {
  std::string text;
  for (int n = 1; text.size() < (3u << 20); ++n) {
    text += "Zeile " + std::to_string(n) + " \xC3\xA9t\xC3\xA9 \xE2\x94\x80" + std::string(n % 13, 'x') + "\r\n";
  }
  return text;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

TEST(LargeText, PipesAndFiltersGiveTheTextAsUtf8) {
  ScratchFolder scratch;
  const std::string big = largeUtf8Text();
  const std::string small = "caf\xE9 in code page 437\r\nsecond\x1A";
  test::writeBytes(scratch / "big.txt", big);
  test::writeBytes(scratch / "small.txt", small);
  const std::string selfdoc = quoted(SELFDOC_BINARY);
  struct Case {
    std::string command;
    const std::string& text;
  };
  const Case cases[] = {
      {selfdoc + " big.txt", big},     {"cat big.txt | " + selfdoc, big},     {"cat big.txt | " + selfdoc + " -", big},
      {selfdoc + " - < big.txt", big}, {"cat small.txt | " + selfdoc, small}, {selfdoc + " < small.txt", small},
  };
  for (const auto& c : cases) {
    const auto result =
        runProgram(scratch, "/bin/sh", {"-c", "cd " + quoted(scratch.path().string()) + " && " + c.command});
    EXPECT_EQ(result.status, 0) << c.command << ": " << result.err;
    const std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
    EXPECT_TRUE(result.out == textFileToUtf8(bytes)) << c.command << ": " << result.out.size() << " bytes";
  }
}

TEST(LargeText, APipeGetsTheFirstLinesAtOnce) {
  ScratchFolder scratch;
  std::string text;
  for (int n = 1; n <= 400000; ++n) text += "line " + std::to_string(n) + "\n";
  test::writeBytes(scratch / "big.txt", text);
  const auto result = runProgram(
      scratch, "/bin/sh",
      {"-c", "cd " + quoted(scratch.path().string()) + " && " + quoted(SELFDOC_BINARY) + " big.txt | head -2"});
  EXPECT_EQ(result.out, "line 1\nline 2\n");
}

}  // namespace
}  // namespace selfdoc
