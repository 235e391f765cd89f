// Whole-process measurement on a pseudo-terminal of the texts whose reading
// once grew without bound: a line of one SGR sequence of a million bytes
// (its first screen, and Esc), and a text of 1 TiB of one line, a sparse
// file made at run time in TMPDIR (or /tmp) (its first screen, SIGTERM and
// Esc while End counts it, and each end request after a text shown at its
// end grew to that size). Budgets: a first screen within a second, an end
// request acted on within a tenth of a second, a key within 150 ms (a lone
// Esc waits for the rest of a sequence first); the exit status says whether
// they held.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"

namespace {

using namespace selfdoc::e2e;
using Clock = std::chrono::steady_clock;

constexpr double screenBudgetMs = 1000;
constexpr double endBudgetMs = 100;
constexpr double keyBudgetMs = 150;
constexpr std::uintmax_t tebibyte = std::uintmax_t{1} << 40;

double since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

std::filesystem::path scratchFile(const char* name) {
  const char* folder = std::getenv("TMPDIR");
  return std::filesystem::path(folder != nullptr && *folder != '\0' ? folder : "/tmp") / name;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + path.string());
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

bool held = true;

void report(const char* what, double ms, double budget, bool statusRight) {
  if (ms > budget || !statusRight) held = false;
  std::printf("  %-52s %8.1f ms%s\n", what, ms, statusRight ? "" : "  (wrong exit status)");
}

}  // namespace

int main() {
  std::printf("Long scans, 80x25 (budgets: first screen %.0f ms, an end request %.0f ms, a key %.0f ms)\n",
              screenBudgetMs, endBudgetMs, keyBudgetMs);
  {
    std::string text = "\x1B[";
    while (text.size() < 1000000) text += "38;5;1;";
    text += "mX\n";
    const TempFile file({text.begin(), text.end()}, ".txt");
    const auto start = Clock::now();
    PtySession pty(SELFDOC_BINARY, {file.path()});
    const bool shown = pty.waitForRow(24, "Row=0001", 60s);
    report("one SGR sequence of 1 MB: first screen", since(start), screenBudgetMs, shown);
    const auto quit = Clock::now();
    pty.press(VTERM_KEY_ESCAPE);
    report("  Esc to the end", since(quit), keyBudgetMs, pty.waitForExit(60s) == 0);
  }
  const std::filesystem::path sparse = scratchFile("selfdoc-long-scan.txt");
  writeFile(sparse, "");
  for (const bool bySignal : {true, false}) {
    std::filesystem::resize_file(sparse, 0);
    std::filesystem::resize_file(sparse, tebibyte);
    const auto start = Clock::now();
    PtySession pty(SELFDOC_BINARY, {"--text", sparse.string()});
    const bool shown = pty.waitForRow(24, "Row=0001", 60s);
    if (bySignal) report("1 TiB of one line: first screen", since(start), screenBudgetMs, shown);
    pty.press(VTERM_KEY_END);
    pty.settle(200ms);
    const auto asked = Clock::now();
    if (bySignal) {
      pty.signal(SIGTERM);
      report("  SIGTERM while End counts", since(asked), endBudgetMs, pty.waitForExit(60s) == 128 + SIGTERM);
    } else {
      pty.press(VTERM_KEY_ESCAPE);
      const bool stopped = pty.waitForText("Counting stopped", 60s);
      report("  Esc while End counts, to its message", since(asked), keyBudgetMs, stopped);
      pty.press(VTERM_KEY_ESCAPE);
      pty.waitForExit(60s);
    }
  }
  std::string lines;
  for (int n = 1; n <= 30000; ++n) lines += "Line " + std::to_string(n) + " of a text shown at its end\n";
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    writeFile(sparse, lines);
    PtySession pty(SELFDOC_BINARY, {sparse.string()});
    pty.waitForRow(24, "Row=0001", 60s);
    pty.press(VTERM_KEY_END);
    pty.waitForText("Line 30000", 60s);
    std::filesystem::resize_file(sparse, tebibyte);
    pty.press(VTERM_KEY_UP);
    pty.waitForText("The file changed", 60s);
    const auto asked = Clock::now();
    pty.signal(number);
    const std::string what = std::string("  grown to 1 TiB at its end: ") + sigabbrev_np(number);
    report(what.c_str(), since(asked), endBudgetMs, pty.waitForExit(60s) == 128 + number);
  }
  std::filesystem::remove(sparse);
  std::printf("%s\n", held ? "every figure within its budget" : "OVER BUDGET or a wrong status");
  return held ? 0 : 1;
}
