// The Windows viewer of a packed document, run by Wine with its console on
// a pseudo-terminal (Wine's console then writes what the program puts in
// its console as terminal output, which libvterm decodes), against the host
// viewer showing the same file in a terminal of the same size: for a table
// of documents and keys the two screens agree cell by cell, characters and
// colours. Also: the file is a Windows program as Windows would load it, a
// write-out equals the host's, a declined command runs nothing, and Esc
// gives the console back as it was.
//
// One Wine prefix, made at the start in a scratch folder and removed at the
// end, serves every test (a prefix's first start takes seconds).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "support/test_tools.hpp"

namespace selfdoc::e2e {
namespace {

namespace fs = std::filesystem;

std::string wineProgram() { return SELFDOC_WINE; }

// The scratch folder, the Wine prefix in it, and the environment Wine runs in.
class WineWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    if (wineProgram().empty() || !SELFDOC_WINDOWS_VIEWER) return;
    std::string pattern = (fs::temp_directory_path() / "selfdoc-wine-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    prefix_ = (fs::path(folder_) / "prefix").string();
    const std::string command = environmentPrefix() + " '" + wineProgram() + "' wineboot -i >/dev/null 2>&1; " +
                                environmentPrefix() + " wineserver -w";
    ready_ = std::system(command.c_str()) == 0 && fs::exists(fs::path(prefix_) / "drive_c");
  }
  void TearDown() override {
    if (folder_.empty()) return;
    const std::string command = environmentPrefix() + " wineserver -k >/dev/null 2>&1";
    [[maybe_unused]] const int ignored = std::system(command.c_str());
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  bool ready() const { return ready_; }
  const std::string& folder() const { return folder_; }
  // For a PtySession: Wine's own console on the terminal, no window system.
  std::vector<std::string> environment() const {
    return {"WINEPREFIX=" + prefix_, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", "DISPLAY=",
            "WAYLAND_DISPLAY="};
  }

 private:
  std::string environmentPrefix() const {
    return "env WINEPREFIX='" + prefix_ + "' WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY= WAYLAND_DISPLAY=";
  }

  std::string folder_;
  std::string prefix_;
  bool ready_ = false;
};

WineWorld* world = nullptr;
const auto registered = ::testing::AddGlobalTestEnvironment(world = new WineWorld);

// Why the Wine tests cannot run here, if they cannot.
std::optional<std::string> wineMissing() {
  if (const auto why = test::missingTool("wine", wineProgram())) return why;
  if (!SELFDOC_WINDOWS_VIEWER) {
    std::string why = "this selfdoc was built without the Windows viewer (mingw-w64 is missing)";
    if (SELFDOC_REQUIRE_TEST_TOOLS) ADD_FAILURE() << why;
    return why;
  }
  if (!world->ready()) {
    ADD_FAILURE() << "the Wine prefix could not be made";
    return "no Wine prefix";
  }
  return std::nullopt;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A program run to its end outside a terminal: its exit status and output.
std::pair<int, std::string> run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  return {::pclose(pipe), output};
}

// `selfdoc pack SOURCE --windows -o NAME` in the scratch folder; the image's path.
fs::path packForWindows(const fs::path& source, const std::string& name, const std::string& more = "") {
  const fs::path out = fs::path(world->folder()) / name;
  const auto [status, output] =
      run("'" SELFDOC_BINARY "' pack '" + source.string() + "' --windows -o '" + out.string() + "' " + more);
  EXPECT_EQ(status, 0) << output;
  return out;
}

// A cell's colour as one of the PC's sixteen: a terminal's first sixteen
// palette entries in their ANSI order, anything else by its value.
int pcColour(const ScreenCell& cell, bool foreground) {
  const int index = foreground ? cell.foregroundIndex : cell.backgroundIndex;
  if (foreground ? cell.defaultForeground : cell.defaultBackground) return foreground ? 7 : 0;
  static constexpr int pcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (index >= 0 && index < 16) return pcOfAnsi[index & 7] | (index & 8);
  static constexpr std::uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const std::uint32_t rgb = foreground ? cell.foreground : cell.background;
  int best = 0;
  long bestDistance = -1;
  for (int c = 0; c < 16; ++c) {
    const auto part = [](std::uint32_t v, int shift) { return static_cast<long>(v >> shift & 0xFF); };
    long distance = 0;
    for (int shift : {0, 8, 16}) distance += (part(rgb, shift) - part(palette[c], shift)) * (part(rgb, shift) - part(palette[c], shift));
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = c;
    }
  }
  return best;
}

// A cell as the PC shows it: character, and attribute without blinking.
struct PcCell {
  char32_t character;
  int attribute;
  bool operator==(const PcCell&) const = default;
};

PcCell pcCell(const PtySession& pty, int row, int column) {
  const ScreenCell cell = pty.cell(row, column);
  const int foreground = pcColour(cell, true);
  const int background = pcColour(cell, false) & 7;
  // A blank cell shows its background alone, a full block its foreground
  // alone: a terminal writer may draw either with any colour for the other.
  const bool blank = cell.character == U' ' || cell.character == 0xA0;
  const bool full = cell.character == U'\u2588';
  return PcCell{blank ? U' ' : cell.character, (blank ? 0 : foreground) | (full ? 0 : background << 4)};
}

// Where two screens first differ, with both rows; nothing when they agree.
std::optional<std::string> difference(const PtySession& host, const PtySession& wine) {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const PcCell a = pcCell(host, row, column);
      const PcCell b = pcCell(wine, row, column);
      if (a == b) continue;
      std::ostringstream out;
      out << "row " << row << " column " << column << ": host U+" << std::hex << static_cast<unsigned>(a.character)
          << " attribute " << a.attribute << ", Windows viewer U+" << static_cast<unsigned>(b.character)
          << " attribute " << b.attribute << "\nhost:\n"
          << host.screenText() << "\nWindows viewer:\n"
          << wine.screenText();
      return out.str();
    }
  }
  return std::nullopt;
}

// Reads both until their screens agree, or the time is up.
::testing::AssertionResult screensAgree(PtySession& host, PtySession& wine, std::chrono::milliseconds timeout = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<std::string> last;
  while (true) {
    host.drain();
    wine.drain();
    last = difference(host, wine);
    if (!last) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= deadline) break;
    // Waits for more output from either, not for a time.
    host.waitUntil([&] { return !difference(host, wine); }, 50ms);
    wine.waitUntil([&] { return !difference(host, wine); }, 50ms);
  }
  return ::testing::AssertionFailure() << "the screens did not come to agree: " << *last;
}

// Wine's console takes the terminal's keys itself once it has turned the
// terminal's echo and line editing off; a key sent before would be echoed.
::testing::AssertionResult keysTaken(PtySession& wine) {
  return waitFor(wine, "Wine's console to take the keys", [&] {
    return (wine.modesNow().c_lflag & (ECHO | ICANON)) == 0;
  }, 30s);
}

// One step of a key script: a key, or text typed. A pause drops the keys
// typed before it, and a viewer may show the page a moment before it
// pauses there: the key that ends a pause is sent again until the screen
// moves on.
struct Step {
  std::optional<VTermKey> key;
  std::string text;
  bool endsPause = false;
};
Step key(VTermKey k) { return Step{k, ""}; }
Step typed(std::string text) { return Step{std::nullopt, std::move(text)}; }
Step endPause(std::string text) { return Step{std::nullopt, std::move(text), true}; }
Step function(int n) { return key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n))); }

void send(PtySession& pty, const Step& step) {
  if (step.key) pty.press(*step.key);
  else pty.send(step.text);
}

// Sends the step; one that ends a pause again while the screen stays as it was.
void take(PtySession& pty, const Step& step) {
  const std::string before = pty.screenText();
  send(pty, step);
  if (!step.endsPause) return;
  for (int sent = 1; sent < 20; ++sent) {
    if (pty.waitUntil([&] { return pty.screenText() != before; }, 500ms)) return;
    send(pty, step);
  }
}

// Esc until the viewer has ended (an Esc that meets a pause's start is
// dropped with the keys typed before it); its exit status.
std::optional<int> leave(PtySession& pty, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    pty.press(VTERM_KEY_ESCAPE);
    if (const auto status = pty.waitForExit(500ms)) return status;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
  }
}

struct Case {
  const char* name;
  std::string source;  // the text packed, or a file's path when it starts with "@"
  std::vector<Step> steps;
};

std::vector<Case> cases() {
  const std::string guide = std::string("@") + SELFDOC_GUIDE_SOURCE;
  return {
      {"the guide", guide,
       {function(6), key(VTERM_KEY_PAGEDOWN), endPause("x"), key(VTERM_KEY_DOWN), key(VTERM_KEY_END),
        key(VTERM_KEY_HOME), function(10), function(3)}},
      {"colours and labels",
       "~1EYellow on blue~1F and ~4Fwhite on red~1F\n~#1 Label one\n~70black on grey~1F\n" + std::string(40, '\n') +
           "~#2 Label two, far down\n~2Agreen~1F end\n",
       {function(2), function(1), key(VTERM_KEY_DOWN), key(VTERM_KEY_PAGEDOWN), key(VTERM_KEY_PAGEUP)}},
      {"a long line shifted sideways", "start " + std::string(150, 'x') + " end\nsecond\n",
       {key(VTERM_KEY_RIGHT), key(VTERM_KEY_RIGHT), key(VTERM_KEY_LEFT)}},
      {"find and go to line",
       [] {
         std::string text;
         for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + (i == 47 ? " needle" : "") + "\n";
         return text;
       }(),
       {typed("f"), typed("needle"), key(VTERM_KEY_ENTER), typed("g"), typed("12"), key(VTERM_KEY_ENTER)}},
      {"auto-scroll to the end", "~/S\n" + [] {
         std::string text;
         for (int i = 1; i <= 40; ++i) text += "scrolling " + std::to_string(i) + "\n";
         return text;
       }(),
       {}},
      {"a pause for a key", "~/Wbefore the pause\n~1Eafter it~1F\n", {endPause("x"), key(VTERM_KEY_DOWN)}},
      {"art", std::string("@") + SELFDOC_TEST_DATA_DIR + "/corpus/enigma-WELCOME1.ANS", {key(VTERM_KEY_PAGEDOWN)}},
  };
}

fs::path sourceFile(const Case& c, int number) {
  if (c.source.starts_with("@")) return c.source.substr(1);
  const fs::path path = fs::path(world->folder()) / ("case" + std::to_string(number) + ".txt");
  writeFile(path, c.source);
  return path;
}

TEST(WindowsViewer, ScreensEqualTheHostViewersForEachDocumentAndKey) {
  if (const auto why = wineMissing()) GTEST_SKIP() << *why;
  int number = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const fs::path source = sourceFile(c, ++number);
    if (!fs::exists(source)) {
      ADD_FAILURE() << source << " is missing";
      continue;
    }
    const fs::path document = packForWindows(source, "CASE" + std::to_string(number) + ".EXE");
    PtyOptions hostOptions;
    PtySession host(SELFDOC_BINARY, {document.string()}, hostOptions);
    PtyOptions wineOptions;
    wineOptions.environment = world->environment();
    PtySession wine(wineProgram(), {document.string()}, wineOptions);
    ASSERT_TRUE(waitFor(host, "the host viewer's title row", [&] { return !host.trimmedRow(0).empty(); }, 10s));
    ASSERT_TRUE(keysTaken(wine));
    ASSERT_TRUE(screensAgree(host, wine)) << "at the start";
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      take(host, c.steps[i]);
      take(wine, c.steps[i]);
      ASSERT_TRUE(screensAgree(host, wine)) << "after key " << i + 1;
    }
    EXPECT_EQ(leave(host, 10s), 0);
    EXPECT_EQ(leave(wine, 30s), 0) << wine.screenText();
  }
}

// A path of the scratch folder as the Windows viewer names it under Wine
// (drive Z: is the root).
std::string windowsPath(const fs::path& path) {
  std::string name = "Z:" + path.string();
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

PtySession startWine(const std::vector<std::string>& arguments) {
  PtyOptions options;
  options.environment = world->environment();
  return PtySession(wineProgram(), arguments, options);
}

TEST(WindowsViewer, WriteOutEqualsTheHostsAndLeavesNoTemporaryFile) {
  if (const auto why = wineMissing()) GTEST_SKIP() << *why;
  const fs::path source = fs::path(world->folder()) / "written.txt";
  writeFile(source, "caf\xC3\xA9 ~1Ecoloured~1F line\n\xE2\x96\x91\xE2\x96\x92 shades\n\tand a tab\n");
  const fs::path document = packForWindows(source, "WRITTEN.EXE");
  const fs::path hostOut = fs::path(world->folder()) / "host-out.txt";
  const fs::path wineOut = fs::path(world->folder()) / "wine-out.txt";

  PtySession host(SELFDOC_BINARY, {document.string()});
  PtySession wine = startWine({document.string()});
  ASSERT_TRUE(keysTaken(wine));
  for (auto [pty, name] : {std::pair<PtySession*, std::string>{&host, hostOut.string()}, {&wine, windowsPath(wineOut)}}) {
    ASSERT_TRUE(waitForRow(*pty, 24, "Row=", 30s));
    pty->send("t");
    ASSERT_TRUE(waitForText(*pty, "ENTER:", 30s));
    pty->send(name);
    pty->press(VTERM_KEY_ENTER);
  }
  ASSERT_TRUE(waitFor(host, "the host's file", [&] { return fs::exists(hostOut); }, 10s));
  ASSERT_TRUE(waitFor(wine, "the Windows viewer's file", [&] { return fs::exists(wineOut); }, 30s));
  ASSERT_TRUE(screensAgree(host, wine));
  EXPECT_EQ(readFile(wineOut), readFile(hostOut));
  EXPECT_FALSE(readFile(hostOut).empty());
  // Written whole through a file beside it, which is gone.
  for (const auto& entry : fs::directory_iterator(world->folder())) {
    EXPECT_EQ(entry.path().extension(), entry.path().extension() == ".tmp" ? ".none" : entry.path().extension())
        << entry.path();
  }
  EXPECT_EQ(leave(host, 10s), 0);
  EXPECT_EQ(leave(wine, 30s), 0);
}

// Answers the command question with the key, again until it is gone (it
// takes no key in its first half second).
void answer(PtySession& pty, const std::string& key) {
  ASSERT_TRUE(waitForText(pty, "This document wants to run a command", 30s));
  for (int sent = 0; sent < 40 && pty.screenText().find("Run it?") != std::string::npos; ++sent) {
    pty.send(key);
    pty.waitUntil([&] { return pty.screenText().find("Run it?") == std::string::npos; }, 250ms);
  }
  ASSERT_EQ(pty.screenText().find("Run it?"), std::string::npos) << pty.screenText();
}

TEST(WindowsViewer, CommandRunsThroughTheInterpreterOnlyWhenTheReaderAgrees) {
  if (const auto why = wineMissing()) GTEST_SKIP() << *why;
  const fs::path ran = fs::path(world->folder()) / "ran.txt";
  const fs::path source = fs::path(world->folder()) / "command.txt";
  writeFile(source, "~/X{echo ran> " + windowsPath(ran) + "}the document\n");
  const fs::path document = packForWindows(source, "COMMAND.EXE");
  {
    PtySession wine = startWine({document.string()});
    ASSERT_TRUE(keysTaken(wine));
    answer(wine, "x");
    ASSERT_TRUE(waitForText(wine, "the document", 30s));
    EXPECT_TRUE(waitForRow(wine, 24, "declined"));
    EXPECT_FALSE(fs::exists(ran)) << "a declined command ran";
    EXPECT_EQ(leave(wine, 30s), 0);
  }
  {
    PtySession wine = startWine({document.string()});
    ASSERT_TRUE(keysTaken(wine));
    answer(wine, "y");
    // The interpreter has had the console and given it back: the viewer's
    // message after the command, then the document again after a key.
    ASSERT_TRUE(waitForText(wine, "Press any key to continue", 30s));
    EXPECT_TRUE(fs::exists(ran));
    EXPECT_EQ(readFile(ran).substr(0, 3), "ran");
    wine.send(" ");
    ASSERT_TRUE(waitForRow(wine, 24, "Row=", 30s));
    EXPECT_EQ(leave(wine, 30s), 0);
  }
}

TEST(WindowsViewer, CtrlCEndsTheViewerAndGivesTheConsoleBack) {
  if (const auto why = wineMissing()) GTEST_SKIP() << *why;
  const fs::path source = fs::path(world->folder()) / "interrupted.txt";
  writeFile(source, "~4EInterrupted~1F\n");
  const fs::path document = packForWindows(source, "INTERRUPTED.EXE");
  // Started by itself: under the interpreter, Wine's interpreter sets its
  // own console modes again while its child runs, and Ctrl+C is then a
  // character of the terminal's line.
  PtySession wine = startWine({document.string()});
  ASSERT_TRUE(keysTaken(wine));
  ASSERT_TRUE(waitForText(wine, "Interrupted", 30s));
  wine.send("\x03");
  ASSERT_TRUE(waitFor(wine, "the viewer's screen to go", [&] {
    return wine.screenText().find("Interrupted") == std::string::npos;
  }, 30s));
  EXPECT_TRUE(wine.waitForExit(30s));
  EXPECT_TRUE(wine.cursorVisible());
  EXPECT_NE(wine.modesNow().c_lflag & ECHO, 0u);
}

TEST(WindowsViewer, EscGivesTheConsoleBackAsItWas) {
  if (const auto why = wineMissing()) GTEST_SKIP() << *why;
  const fs::path source = fs::path(world->folder()) / "back.txt";
  writeFile(source, "~4EYellow on red~1F\n");
  const fs::path document = packForWindows(source, "BACK.EXE");
  // Started from an existing console: the interpreter's, with its own text in it.
  PtySession wine = startWine({"cmd", "/c", "echo before&" + windowsPath(document) + "&echo after"});
  ASSERT_TRUE(keysTaken(wine));
  ASSERT_TRUE(waitForText(wine, "Yellow on red", 30s));
  wine.press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(waitForText(wine, "after", 30s));
  EXPECT_EQ(wine.waitForExit(30s), 0);
  int before = -1;
  int after = -1;
  for (int row = 0; row < 25; ++row) {
    if (wine.trimmedRow(row) == "before") before = row;
    if (wine.trimmedRow(row) == "after") after = row;
  }
  EXPECT_GE(before, 0) << wine.screenText();
  EXPECT_GT(after, before) << wine.screenText();
  EXPECT_EQ(wine.screenText().find("Yellow on red"), std::string::npos) << wine.screenText();
  // (Its colours are not checked here: Wine's console, drawing on a
  // terminal, keeps sending the colour it sent last when the shown buffer
  // changes.)
  EXPECT_TRUE(wine.cursorVisible());
}

TEST(WindowsViewer, PackedFileIsAWindowsProgramAndStillTheSameImage) {
  if (const auto why = test::missingTool("x86_64-w64-mingw32-objdump", SELFDOC_OBJDUMP)) GTEST_SKIP() << *why;
  if (!SELFDOC_WINDOWS_VIEWER) GTEST_SKIP() << "this selfdoc was built without the Windows viewer";
  const fs::path source = fs::path(world->folder()) / "both.txt";
  writeFile(source, "~1EBoth~1F ways\n~/X{dir}\n");
  const fs::path windows = packForWindows(source, "BOTH.EXE", "--title Both");
  const fs::path plain = fs::path(world->folder()) / "PLAIN.EXE";
  ASSERT_EQ(run("'" SELFDOC_BINARY "' pack '" + source.string() + "' --title Both -o '" + plain.string() + "'").first, 0);

  // As Windows loads it: a 64-bit console program whose imports are Windows' own.
  const auto [status, headers] = run("'" SELFDOC_OBJDUMP "' -p '" + windows.string() + "'");
  ASSERT_EQ(status, 0) << headers;
  EXPECT_NE(headers.find("file format pei-x86-64"), std::string::npos) << headers;
  EXPECT_NE(headers.find("(PE32+)"), std::string::npos);
  EXPECT_NE(headers.find("(Windows CUI)"), std::string::npos);
  std::istringstream lines(headers);
  std::vector<std::string> imports;
  for (std::string line; std::getline(lines, line);) {
    if (const auto at = line.find("DLL Name: "); at != std::string::npos) imports.push_back(line.substr(at + 10));
  }
  EXPECT_FALSE(imports.empty());
  for (const std::string& dll : imports) {
    EXPECT_TRUE(dll == "KERNEL32.dll" || dll == "msvcrt.dll" || dll == "USER32.dll") << dll;
  }
  // The DOS part is the plain image byte for byte, the pointer at 3Ch aside.
  std::string a = readFile(windows);
  const std::string b = readFile(plain);
  ASSERT_GT(a.size(), b.size() + 100'000);
  EXPECT_NE(a.substr(0x3C, 4), std::string(4, '\0'));
  a.replace(0x3C, 4, std::string(4, '\0'));
  EXPECT_EQ(a.substr(0, b.size()), b);

  // Every reader takes it as the image it carries.
  for (const std::string command : {"unpack", "unpack --utf8", "render", "render --format ansi --keys End"}) {
    const auto [s1, o1] = run("'" SELFDOC_BINARY "' " + command + " '" + windows.string() + "'");
    const auto [s2, o2] = run("'" SELFDOC_BINARY "' " + command + " '" + plain.string() + "'");
    EXPECT_EQ(s1, 0) << command << ": " << o1;
    EXPECT_EQ(o1, o2) << command;
  }
  const auto [infoStatus, info] = run("'" SELFDOC_BINARY "' info '" + windows.string() + "'");
  EXPECT_EQ(infoStatus, 0) << info;
  EXPECT_NE(info.find("DOS viewer: selfdoc's"), std::string::npos) << info;
  EXPECT_NE(info.find("Windows:    selfdoc's Windows viewer, a console program for x86-64, "), std::string::npos)
      << info;
  const auto [plainStatus, plainInfo] = run("'" SELFDOC_BINARY "' info '" + plain.string() + "'");
  EXPECT_EQ(plainInfo.find("Windows:"), std::string::npos) << plainInfo;
  // Packed again from its text, it is the same file.
  const fs::path again = fs::path(world->folder()) / "again.txt";
  ASSERT_EQ(run("'" SELFDOC_BINARY "' unpack '" + windows.string() + "' -o '" + again.string() + "'").first, 0);
  const fs::path repacked = packForWindows(again, "AGAIN.EXE", "--title Both");
  EXPECT_EQ(readFile(repacked), readFile(windows));
}

}  // namespace
}  // namespace selfdoc::e2e
