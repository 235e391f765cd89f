// Every message of the selfdoc command that shows outside text (a file
// name, an argument, a key script, an exception's text) shows its control
// bytes as escapes: none reaches the terminal raw.
#include <gtest/gtest.h>

#include "text/outside_text.hpp"
#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::runSelfdoc;
using test::ScratchFolder;
using test::writeBytes;

// ESC, BEL and the C1 CSI: a title change and a screen clear if sent raw.
const std::string hostile = "nonexist\x1B]0;PWN\x07\x9B" "2J";
const std::string shownHostile = "nonexist\\e]0;PWN\\a\\x9b2J";

// A control byte other than the LF that ends each line, or C1 in UTF-8.
bool holdsRawControl(const std::string& text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\n') || c == 0x7F || c == 0x9B) return true;
  }
  return text.find("\xC2\x9B") != std::string::npos;
}

TEST(OutsideTextMessages, EveryMessagePathQuotesControlBytes) {
  ScratchFolder scratch;
  const std::string folder = scratch.path().string() + "/";
  const std::string named = folder + hostile;  // each case makes its own file of that name, or none
  const std::string missingFolder = folder + hostile + "/out";
  std::string dosProgram(600, '\x90');
  dosProgram.replace(0, 0x1C, std::string("MZ\x58\x02\x02\x00\x00\x00\x20\x00\x00\x00\xFF\xFF\x00\x00"
                                          "\xB8\x00\x00\x00\x00\x00\x00\x00\x1C\x00\x00\x00", 0x1C));
  const struct {
    const char* path;               // the message path
    std::optional<std::string> file;  // what `named` holds; empty: no such file
    std::vector<std::string> arguments;
    std::string expected;           // a part of standard error (or output) as shown
    bool onStandardOutput = false;
    int status = 2;
  } cases[] = {
      {"a file that is not there", std::nullopt, {named}, "$'" + folder + shownHostile + "': No such file"},
      {"a damaged image", "MZ this is no image", {named}, "$'" + folder + shownHostile + "': "},
      {"binary data", std::string("\x7F" "ELF\x02\x01\x01\x00\x00\x00", 10), {named},
       "$'" + folder + shownHostile + "' looks like binary data"},
      {"another DOS program", dosProgram, {named}, "$'" + folder + shownHostile + "': a DOS program"},
      {"an unknown option", std::nullopt, {"--" + hostile}, "unknown option $'--" + shownHostile + "'"},
      {"an unknown option of a command", std::nullopt, {"info", "-" + hostile}, "unknown option $'-" + shownHostile + "'"},
      {"help on no command", std::nullopt, {"help", hostile}, "no command $'" + shownHostile + "'"},
      {"info's File: line", "A text\n", {"info", named}, "File:       $'" + folder + shownHostile + "': text file",
       true, 0},
      {"info on no file", std::nullopt, {"info", named}, "$'" + folder + shownHostile + "': No such file"},
      {"pack from no file", std::nullopt, {"pack", named, "-o", folder + "out.exe"},
       "$'" + folder + shownHostile + "': "},
      {"pack into no folder", "A text\n", {"pack", named, "-o", missingFolder},
       "$'" + folder + shownHostile + "/out': "},
      {"pack's warnings", "A text with \xE4\xB8\xAD in it\n", {"pack", named, "-o", folder + "out.exe"},
       "$'" + folder + shownHostile + "':1:13: warning: ", false, 0},
      {"unpack from a damaged image", "MZ this is no image", {"unpack", named}, "$'" + folder + shownHostile + "': "},
      {"unpack into no folder", "A text\n", {"unpack", named, "-o", missingFolder},
       "$'" + folder + shownHostile + "/out': "},
      {"render's key script", "A text\n", {"render", named, "--keys", "Down," + hostile},
       "unknown key $'" + shownHostile + "' in the key script"},
      {"render's key script pause", "A text\n", {"render", named, "--keys", "wait:\x1B"},
       "$'wait:\\e' needs a number of ticks"},
      {"render into no folder", "A text\n", {"render", named, "-o", missingFolder},
       "$'" + folder + shownHostile + "/out': "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::filesystem::remove_all(named);
    if (c.file) writeBytes(named, *c.file);
    const auto result = runSelfdoc(scratch, c.arguments);
    EXPECT_FALSE(holdsRawControl(result.err)) << result.err;
    EXPECT_FALSE(holdsRawControl(result.out)) << result.out;
    const std::string& shown = c.onStandardOutput ? result.out : result.err;
    EXPECT_NE(shown.find(c.expected), std::string::npos) << shown;
    EXPECT_EQ(result.status, c.status) << result.err;
  }
}

// Names without control bytes read as before: a name begins a message as it
// is, and an argument inside a sentence stands in single quotes.
TEST(OutsideTextMessages, PlainNamesAreShownAsTheyAre) {
  ScratchFolder scratch;
  const std::string missing = (scratch / "missing file.txt").string();
  const auto absent = runSelfdoc(scratch, {missing});
  EXPECT_EQ(absent.err, "selfdoc: " + missing + ": No such file or directory\n");
  const auto unknown = runSelfdoc(scratch, {"--colour"});
  EXPECT_EQ(unknown.err.rfind("selfdoc: unknown option '--colour'\n", 0), 0u) << unknown.err;
}

}  // namespace
}  // namespace selfdoc
