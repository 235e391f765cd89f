// A text's keys in the real program, side by side with less on the same
// text and the same keys: after each script, the first text row and what
// = says (the lines shown, the bytes and the percent) are the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

#include "e2e/pty_harness.hpp"

namespace selfdoc::e2e {
namespace {

constexpr const char* lessBinary = "/usr/bin/less";

std::vector<std::uint8_t> rowsText(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "row " + std::to_string(n) + "\n";
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Rows in both cases: every seventh "ROW N", and one that holds a regular
// expression's characters.
std::vector<std::uint8_t> mixedCaseText(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) {
    text += n == 300 ? "cost 1.5 (net)\n" : (n % 7 == 0 ? "ROW " : "row ") + std::to_string(n) + "\n";
  }
  return {text.begin(), text.end()};
}

// What = says, up to the percent sign (or "(END)").
std::string whereSaid(const std::string& row) {
  const std::size_t lines = row.find(" lines ");
  const std::size_t percent = row.find('%');
  const std::size_t end = row.find("(END)");
  if (lines == std::string::npos) return row;
  if (end != std::string::npos) return row.substr(0, end + 5);
  return percent == std::string::npos ? row : row.substr(0, percent + 1);
}

// Down and Up in a script.
constexpr char down = '\x01';
constexpr char up = '\x02';

struct View {
  std::string top;    // the first text row
  std::string where;  // what = says
};

// Runs `keys` and then = in the program; `textRow` and `promptRow` are
// where its first text row and its prompt are.
View runKeys(PtySession& pty, int textRow, int promptRow, const std::string& keys) {
  // The arrows as the terminal sends them, in the mode the program set.
  for (const char c : keys) {
    if (c == down || c == up) {
      pty.press(c == down ? VTERM_KEY_DOWN : VTERM_KEY_UP);
    } else {
      pty.send(std::string(1, c));
    }
  }
  pty.send("=");
  EXPECT_TRUE(pty.waitUntil([&] { return pty.rowText(promptRow).find(" lines ") != std::string::npos; }))
      << keys << "\n" << pty.screenText();
  return View{pty.trimmedRow(textRow), whereSaid(pty.trimmedRow(promptRow))};
}

TEST(TextKeysEndToEnd, TheKeysLeaveTheViewAsLessLeavesIt) {
  if (::access(lessBinary, X_OK) != 0) GTEST_SKIP() << "no less to compare with";
  const TempFile small(rowsText(500), ".txt");
  // Larger than one image: shown through a window, found in the whole text.
  const TempFile large(rowsText(30000), ".txt");
  const TempFile mixed(mixedCaseText(500), ".txt");
  struct Script {
    const TempFile& file;
    std::string keys;
    std::string options = {};  // given to both programs
  };
  std::vector<Script> scripts;
  for (const char* keys : {"/^row 2999.$\r", "/^row 2999.$\rnN", "G?^row 3$\r", "20000g?row 1999[0-9]\rn",
                                 "/row 123\rn", "15000g?row 12\r", "50%", "20000gdu"}) {
    scripts.push_back({large, keys});
  }
  for (const char* keys : {
      "50g",           "50G",          "d",           "dd",        "100gu",      "5dd",
      "10j",           "100g3k",       "7 ",          "100gb",       "fz",        "100g\x15",   "50%",
      "25p",           "/row 45\r",   "/row 45\rn",  "/row 45\rnN",
      "100g?row 2\r",  "100g?row 2\rn", "100g?row 2\rnN", "/row 4\rn\x1bun",
      "/^row 7.$\r",   "/^row 7.$\rn", "/row (12|33)9\r", "300g?^row 2[0-9]$\r", "/row [0-9]+5$\rnnN",
      "ma100g'a",    "100g200g''",  "100g200g''''", "5\x01",  "100g4\x02",
      "\x1b ",         "100g\x1bv",
      // & shows the matching lines only; the moves pass over the others.
      "&^row 4\rj",   "&^row 4\r\x01\x01", "&^row 4\rG",  "&^row 4\r200g", "&row 3.5\r&\rj",
  }) {
    scripts.push_back({small, keys});
  }
  // The case of a find (-i, -I, neither) and Ctrl+R's plain string.
  for (const auto& [options, keys] : std::vector<std::pair<std::string, std::string>>{
           {"", "/ROW 1\r"}, {"", "/row 14\r"}, {"", "/^ROW 2.$\rn"}, {"-i", "/row 14\r"}, {"-i", "/ROW 1\rn"},
           {"-i", "/^row 2.$\rn"}, {"-I", "/ROW 2\r"}, {"-I", "/^ROW 3.$\rnn"}, {"", "/\x12" "1.5 (\r"},
           {"-i", "/\x12" "COST 1.5\r"}, {"-I", "G?\x12(NET)\r"}}) {
    scripts.push_back({mixed, keys, options});
  }
  for (const auto& [file, keys, options] : scripts) {
    SCOPED_TRACE(file.path() + ": " + options + " " + keys);
    PtyOptions lessTerminal;
    lessTerminal.rows = 24;
    lessTerminal.environment = {"LESS=", "LESSOPEN=", "LESSHISTFILE=-"};
    // Started in a folder of their own on a one-letter name of the file, so
    // that what = says fits one row of either.
    std::string folder = (std::filesystem::temp_directory_path() / "selfdoc-less-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    std::filesystem::create_symlink(file.path(), std::filesystem::path(folder) / "t");
    const auto startIn = [&](const std::string& program) {
      return std::vector<std::string>{"-c", "cd '" + folder + "' && exec '" + program + "' " + options + " t"};
    };
    PtySession less("/bin/sh", startIn(lessBinary), lessTerminal);
    PtySession selfdoc("/bin/sh", startIn(SELFDOC_BINARY));
    ASSERT_TRUE(less.waitForRow(0, "row 1")) << less.screenText();
    ASSERT_TRUE(selfdoc.waitForRow(24, ",Col=001")) << selfdoc.screenText() << selfdoc.errorText();
    const View fromLess = runKeys(less, 0, 23, keys);
    const View fromSelfdoc = runKeys(selfdoc, 1, 24, keys);
    EXPECT_EQ(fromSelfdoc.top, fromLess.top);
    EXPECT_EQ(fromSelfdoc.where, fromLess.where);
    less.send("q");
    selfdoc.send("q");
    EXPECT_EQ(less.waitForExit(), 0);
    EXPECT_EQ(selfdoc.waitForExit(), 0);
    std::filesystem::remove_all(folder);
  }
}

// With -K Ctrl+C quits, as less's -K has it; without it Ctrl+C is no way out.
TEST(TextKeysEndToEnd, CtrlCQuitsOnlyWithK) {
  const TempFile file(rowsText(100), ".txt");
  PtySession asked(SELFDOC_BINARY, {"-K", file.path()});
  ASSERT_TRUE(asked.waitForRow(24, "q=Quit")) << asked.screenText() << asked.errorText();
  asked.send("\x03");
  EXPECT_EQ(asked.waitForExit(), 0);
  PtySession plain(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(plain.waitForRow(24, "q=Quit")) << plain.screenText();
  plain.send("\x03j=");
  ASSERT_TRUE(plain.waitUntil([&] { return plain.rowText(24).find(" lines ") != std::string::npos; }))
      << plain.screenText();
  EXPECT_EQ(plain.trimmedRow(1), "row 2");
  plain.send("q");
  EXPECT_EQ(plain.waitForExit(), 0);
}

// v: the file in $EDITOR (here a script that records its arguments and
// adds a first line), the text shown again from the same line afterwards.
TEST(TextKeysEndToEnd, VEditsTheFileAndShowsItAgain) {
  const TempFile file(rowsText(100), ".txt");
  const TempFile record({}, ".args");
  const TempFile editor(bytesOf("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.path() +
                                "'\nprintf 'new\\n' | cat - \"$2\" > \"$2.x\" && mv \"$2.x\" \"$2\"\n"),
                        ".sh");
  std::filesystem::permissions(editor.path(), std::filesystem::perms::owner_all);
  PtyOptions options;
  options.environment = {"EDITOR=" + editor.path(), "VISUAL="};
  PtySession pty(SELFDOC_BINARY, {file.path()}, options);
  ASSERT_TRUE(pty.waitForRow(24, "q=Quit")) << pty.screenText() << pty.errorText();
  pty.send("30gv");
  ASSERT_TRUE(pty.waitForRow(1, "row 29")) << pty.screenText();
  pty.send("g");
  ASSERT_TRUE(pty.waitForRow(1, "new")) << pty.screenText();
  std::ifstream in(record.path());
  const std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(recorded, "+30\n" + file.path() + "\n");
  pty.send("q");
  EXPECT_EQ(pty.waitForExit(), 0);
}

// The ways out of a text, each as less takes it; Esc alone is no way out.
TEST(TextKeysEndToEnd, ATextIsLeftWithQOrColonQOrZZAndNotWithEsc) {
  const TempFile file(rowsText(100), ".txt");
  for (const std::string keys : {"q", "Q", ":q", "ZZ"}) {
    SCOPED_TRACE(keys);
    PtySession pty(SELFDOC_BINARY, {file.path()});
    ASSERT_TRUE(pty.waitForRow(24, "q=Quit,/=Find,n=Next,h=Help,")) << pty.screenText() << pty.errorText();
    pty.send(keys);
    EXPECT_EQ(pty.waitForExit(), 0);
  }
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "q=Quit")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(pty.waitForRow(24, "Esc-u marks no more")) << pty.screenText();
  EXPECT_NE(pty.rowText(24).find("q quits"), std::string::npos);
  // The key after Esc is used up by it, as less takes Esc and a key that is
  // no Esc-command: of "jj" one j moves.
  pty.send("jj=");
  ASSERT_TRUE(pty.waitUntil([&] { return pty.rowText(24).find(" lines ") != std::string::npos; })) << pty.screenText();
  EXPECT_EQ(pty.trimmedRow(1), "row 2");
  pty.send("q");
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace selfdoc::e2e
