// Whole-process measurement of auto-scroll on a pseudo-terminal (80x25,
// TERM=xterm-256color): the CPU that a run takes as a share of wall time,
// and when each step reaches the screen against the PC tick count that
// paces it. A run at the start period (8 ticks) lasts 10 s; one at the
// shortest period (1 tick) is measured beside it.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/terminal/tick_clock.hpp"
#include "e2e/pty_harness.hpp"
#include "image/image_builder.hpp"

namespace {

using namespace selfdoc;
using namespace selfdoc::e2e;
using Clock = std::chrono::steady_clock;

constexpr double microsPerTick = 65536.0 * 1e6 / 1193180.0;  // about 54925 µs

std::string lineText(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "Line %04d", n);
  return text;
}

std::vector<std::uint8_t> documentText(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += lineText(n) + "\r\n";
  return {text.begin(), text.end()};
}

// CPU time of a process so far in nanoseconds: the scheduler's own count
// when the kernel keeps it, otherwise user and system time in clock ticks.
double cpuNanoseconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double runNs = 0;
  if (schedstat >> runNs) return runNs;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);
  }
  return static_cast<double>(ticks) * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Step {
  std::chrono::microseconds timeOfDay;  // when the new top row showed
  std::string top;                      // what it showed
};

struct RunResult {
  double wallSeconds = 0;
  double cpuShare = 0;  // per cent of wall time
  std::vector<Step> steps;
};

// Starts a run with Ctrl+S (after `speedKeys` Ins presses), watches row 1
// for `span`, then stops it.
RunResult measureRun(const std::string& image, int insPresses, std::chrono::milliseconds span) {
  PtySession pty(SELFDOC_BINARY, {image});
  RunResult result;
  if (!pty.waitForRow(24, "Row=0001", 10s)) {
    std::fprintf(stderr, "no first screen:\n%s", pty.screenText().c_str());
    return result;
  }
  pty.settle(300ms);
  std::string top = pty.trimmedRow(1);
  const double cpuBefore = cpuNanoseconds(pty.pid());
  const auto start = Clock::now();
  pty.send("\x13");
  for (int i = 0; i < insPresses; ++i) pty.press(VTERM_KEY_INS);
  const auto end = start + span;
  while (Clock::now() < end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (!pty.waitUntil([&] { return pty.trimmedRow(1) != top; }, left)) break;
    top = pty.trimmedRow(1);
    result.steps.push_back(Step{localTimeOfDay(), top});
  }
  const double cpuAfter = cpuNanoseconds(pty.pid());
  result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.cpuShare = 100.0 * (cpuAfter - cpuBefore) / (result.wallSeconds * 1e9);
  pty.send("x");
  pty.press(VTERM_KEY_ESCAPE);
  pty.waitForExit(5s);
  return result;
}

void report(const char* name, const RunResult& run, int period) {
  const std::size_t n = run.steps.size();
  int onBoundary = 0;
  int oneLineEach = 0;
  double maxLagMs = 0;
  double lagSumMs = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double ticks = static_cast<double>(run.steps[i].timeOfDay.count()) / microsPerTick;
    const double lagMs = std::fmod(ticks, period) * microsPerTick / 1000.0;
    maxLagMs = std::max(maxLagMs, lagMs);
    lagSumMs += lagMs;
    // On its boundary: shown while the count still reads the multiple of p.
    if (ticksAt(run.steps[i].timeOfDay) % static_cast<std::uint32_t>(period) == 0) ++onBoundary;
    if (run.steps[i].top == lineText(static_cast<int>(i) + 2)) ++oneLineEach;
  }
  std::vector<double> intervals;
  for (std::size_t i = 1; i < n; ++i) {
    intervals.push_back(
        static_cast<double>((run.steps[i].timeOfDay - run.steps[i - 1].timeOfDay).count()) / 1000.0);
  }
  std::sort(intervals.begin(), intervals.end());
  double mean = 0;
  for (double v : intervals) mean += v;
  if (!intervals.empty()) mean /= static_cast<double>(intervals.size());

  std::printf("%s\n", name);
  std::printf("  %-44s %10.2f   target under 1.00\n", "CPU share of wall time (%)", run.cpuShare);
  std::printf("  %-44s %10.2f\n", "wall time watched (s)", run.wallSeconds);
  std::printf("  %-44s %10zu   expected %.0f\n", "steps seen",
              n, run.wallSeconds * 1e6 / (microsPerTick * period));
  std::printf("  %-44s %10d   of %zu\n", "steps of exactly one line", oneLineEach, n);
  std::printf("  %-44s %10.2f   period %.2f\n", "mean step interval (ms)", mean,
              period * microsPerTick / 1000.0);
  if (!intervals.empty()) {
    std::printf("  %-44s %10.2f .. %.2f\n", "step interval min .. max (ms)", intervals.front(),
                intervals.back());
  }
  std::printf("  %-44s %10d   of %zu\n", "steps shown within their boundary's tick", onBoundary, n);
  std::printf("  %-44s %10.2f   mean %.2f\n", "lag after the boundary, max (ms)", maxLagMs,
              n == 0 ? 0.0 : lagSumMs / static_cast<double>(n));
}

}  // namespace

int main() {
  auto image = buildImage(normaliseText(documentText(600)), PackOptions{"Auto-scroll", 0x1F, {}});
  if (!image) {
    std::fprintf(stderr, "cannot build the image: %s\n", image.error().c_str());
    return 1;
  }
  const TempFile file(image->fileBytes(), ".exe");
  std::printf("auto-scroll in a pseudo-terminal, 80x25, TERM=xterm-256color, 600-line text\n");
  report("start period, 8 ticks, 10 s", measureRun(file.path(), 0, 10s), 8);
  report("shortest period, 1 tick, 5 s", measureRun(file.path(), 3, 5s), 1);
  return 0;
}
