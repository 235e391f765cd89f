// The texts that the DOS viewer takes from the C++ headers come out of the
// generated include byte for byte, whatever bytes they hold: nasm assembles
// the operands written for them back into the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/app_test_support.hpp"
#include "tools/nasm_text.hpp"

namespace selfdoc {
namespace {

using test::ScratchFolder;

TEST(NasmText, AssemblesBackIntoTheSameBytes) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"plain text with its trailing space", "Cannot write "},
      {"a double quote inside and at both ends", "\"say \"\"so\"\"\""},
      {"the other quotes and a backslash, which nasm reads as they stand", "it's `a\\b` 'c'"},
      {"control bytes, NUL and CR LF", std::string("a\0b\r\n\x1b", 6)},
      {"code page 437 bytes beyond ASCII", "\x80\xb0\xdb\xff|\x7f"},
      {"one byte", "\""},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string operands = tools::nasmBytes(c.bytes);
    test::writeBytes(scratch / "text.asm", "db " + operands + "\n");
    const auto run = test::runProgram(scratch, SELFDOC_NASM_PROGRAM,
                                      {"-f", "bin", "-w+error", "-o", (scratch / "text.bin").string(),
                                       (scratch / "text.asm").string()});
    ASSERT_EQ(run.status, 0) << operands << "\n" << run.err;
    EXPECT_EQ(test::readString(scratch / "text.bin"), c.bytes) << operands;
  }
}

}  // namespace
}  // namespace selfdoc
