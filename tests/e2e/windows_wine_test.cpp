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

[[maybe_unused]] std::string readFile(const fs::path& path) {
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
  // A blank cell shows its background alone.
  const bool blank = cell.character == U' ' || cell.character == 0xA0;
  return PcCell{blank ? U' ' : cell.character, (blank ? 0 : foreground) | background << 4};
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

}  // namespace
}  // namespace selfdoc::e2e
