// The selfdoc command in a terminal: a native document run as a program, a
// text file shown as plain text, and output that stays text on a terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"

namespace selfdoc::e2e {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// A program run to its end in a terminal; its exit status.
std::optional<int> runToEnd(const std::string& program, const std::vector<std::string>& args) {
  PtySession pty(program, args);
  return pty.waitForExit(10s);
}

class ScratchPath {
 public:
  explicit ScratchPath(const std::string& name)
      : path_((std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))).string()) {}
  ~ScratchPath() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(ProductEndToEnd, NativeDocumentShowsItselfWhenRun) {
  TempFile text(bytesOf("~1EA native document~1F\nits second line\n"), ".txt");
  ScratchPath native("selfdoc-native-e2e");
  ASSERT_EQ(runToEnd(SELFDOC_BINARY, {"pack", text.path(), "-o", native.path(), "--native", "--title", "Native"}), 0);
  struct stat status {};
  ASSERT_EQ(::stat(native.path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0755u);

  PtySession pty(native.path(), {});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  EXPECT_NE(pty.rowText(0).find("Native"), std::string::npos) << pty.rowText(0);
  EXPECT_EQ(pty.trimmedRow(1), "A native document");
  EXPECT_EQ(pty.trimmedRow(2), "its second line");
  EXPECT_EQ(pty.cell(1, 0).foregroundIndex, 227);  // FFFF55, yellow, from the colour code
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_FALSE(pty.alternateScreen());
  EXPECT_EQ(pty.errorText(), "");
}

// A native document carries the viewer alone: a short text makes a program
// of at most 600 KB (where the viewer is built for size, as it is but under
// the sanitizers), whose help is its own and which the packed text follows.
TEST(ProductEndToEnd, NativeDocumentOfAShortTextStaysSmall) {
  std::string line = "A line of a short note, packed as a program of its own.";
  std::string note;
  while (note.size() + line.size() + 1 <= 316) note += line + "\n";
  note.append(316 - note.size() - 1, '.');
  note += "\n";
  ASSERT_EQ(note.size(), 316u);
  TempFile text(bytesOf(note), ".txt");
  ScratchPath native("selfdoc-native-size");
  ASSERT_EQ(runToEnd(SELFDOC_BINARY, {"pack", text.path(), "-o", native.path(), "--native"}), 0);
  struct stat status {};
  ASSERT_EQ(::stat(native.path().c_str(), &status), 0);
  if (SELFDOC_NATIVE_FOR_SIZE) {
    EXPECT_LE(status.st_size, 600'000) << "the native document of a 316-byte text";
  }

  PtySession help(native.path(), {"--help"});
  EXPECT_EQ(help.waitForExit(), 0);
  const std::string shown = help.screenText();
  EXPECT_NE(shown.find("Usage: PROGRAM [--help] [--version]"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("selfdoc pack"), std::string::npos) << shown;
}

TEST(ProductEndToEnd, TextFileIsShownPlainWithItsNameAsTitle) {
  TempFile text(bytesOf("caf\xC3\xA9 ~/Q and ~1E stay text\n\tindented\n"), ".txt");
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", text.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  EXPECT_NE(pty.rowText(0).find(std::filesystem::path(text.path()).filename().string()), std::string::npos)
      << pty.rowText(0);
  EXPECT_EQ(pty.trimmedRow(1), "caf\xC3\xA9 ~/Q and ~1E stay text");
  EXPECT_EQ(pty.trimmedRow(2), "        indented");
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(ProductEndToEnd, UnmappedCharactersAreCountedOnTheStatusRowAndStandardError) {
  TempFile text(bytesOf("smile \xF0\x9F\x98\x80 and \xE4\xB8\xAD for \xE2\x82\xAC" "5 \xE2\x80\x94 ok\n"), ".txt");
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", text.path()});
  ASSERT_TRUE(pty.waitForRow(24, "2 characters could not be shown in code page 437 and appear as \"?\""))
      << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 1, "smile ?  and ?  for EUR5 - ok"));
  // Once: the next key brings the key help back.
  pty.press(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_EQ(pty.errorText(), "selfdoc: " + text.path() + ": warning: 2 characters with no code page 437 form shown as \"?\"\n");
}

TEST(ProductEndToEnd, TextFromAPipeIsShownWithKeysFromTheTerminal) {
  const std::string command = std::string("printf 'piped line one\\npiped line two\\n' | ") + SELFDOC_BINARY + " --pc-keys -";
  PtySession pty("/bin/sh", {"-c", command});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText() << pty.errorText();
  EXPECT_EQ(pty.trimmedRow(1), "piped line one");
  EXPECT_EQ(pty.trimmedRow(2), "piped line two");
  // Esc reaches the viewer from the terminal, not from the finished pipe.
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(ProductEndToEnd, UnpackToATerminalWritesGlyphsNotControlBytes) {
  TempFile text(bytesOf("\x1B[2J\x1B[31mred \xDB\n"), ".txt");
  ScratchPath image("selfdoc-unpack-e2e.exe");
  ASSERT_EQ(runToEnd(SELFDOC_BINARY, {"pack", text.path(), "-o", image.path(), "--cp437"}), 0);
  PtySession pty(SELFDOC_BINARY, {"unpack", image.path()});
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_NE(pty.screenText().find("\u2190[2J\u2190[31mred \u2588"), std::string::npos) << pty.screenText();
  EXPECT_EQ(pty.outputSince(0).find('\x1B'), std::string::npos);
}

}  // namespace
}  // namespace selfdoc::e2e
