// Whole-process measurement on a pseudo-terminal: selfdoc beside less on
// the same 214-line text at 80x25 with TERM=xterm-256color. Prints the time
// from start to the first full screen, the bytes sent to the terminal for
// one Down and one PgDn, and the CPU used while idle and while scrolling by
// itself.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "image/image_builder.hpp"

namespace {

using namespace selfdoc;
using namespace selfdoc::e2e;
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> documentText() {
  std::string text;
  for (int n = 1; n <= 214; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", n);
    text += std::string("Line ") + number + " " + std::string(static_cast<std::size_t>(n % 50), '.') + "\r\n";
  }
  return {text.begin(), text.end()};
}

// CPU time of a process so far, in clock ticks.
long cpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name, field 2, stands in parentheses and may itself hold spaces or a parenthesis,
  // so splitting starts after the last one. Skipping ") " leaves the state, field 3, as the first
  // field read.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  // The index follows the numbering of the proc manual page, hence the start at 3; fields 14 and
  // 15 are user and system time.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

double cpuPercentOver(PtySession& pty, std::chrono::milliseconds span) {
  const long before = cpuTicks(pty.pid());
  const auto start = Clock::now();
  while (Clock::now() - start < span) pty.settle(50ms, 100ms);
  const long used = cpuTicks(pty.pid()) - before;
  // Divides by the time really elapsed, since the last settle can run past the span. With 100
  // ticks a second, 6 ticks over 3 s give 2 %, and a single tick over 2 s already gives 0.5 %.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
}

// Only startMs gets a value from each run; the other fields come from the first run and stay 0 if
// it never shows a full screen.
struct Measures {
  std::vector<double> startMs;
  std::size_t startBytes = 0;
  std::size_t downBytes = 0;
  std::size_t pageDownBytes = 0;
  double idleCpu = 0;
};

// Bytes written for one key: from the press until the screen has changed
// and the program is quiet again.
std::size_t bytesFor(PtySession& pty, VTermKey key) {
  // Output still arriving from earlier must end before the mark is taken, or it would be counted
  // for this key.
  pty.settle(300ms);
  const std::string before = pty.screenText();
  const std::size_t mark = pty.bytesWritten();
  pty.press(key);
  pty.waitUntil([&] { return pty.screenText() != before; });
  pty.settle(300ms);
  // With SHOW_BYTES set, the counted output also goes to stderr, with ESC written as \e so that
  // the terminal does not act on it.
  if (std::getenv("SHOW_BYTES") != nullptr) {
    std::string shown;
    for (char c : pty.outputSince(mark)) {
      if (c == 0x1b) shown += "\\e"; else shown += c;
    }
    std::fprintf(stderr, "[%s]\n", shown.c_str());
  }
  return pty.bytesWritten() - mark;
}

// Runs the program afresh each time. A non-null quitBytes is sent to end it and quitKey is then
// ignored.
template <typename FullScreen>
Measures measure(const std::string& program, const std::vector<std::string>& arguments,
                 FullScreen fullScreen, VTermKey quitKey, const char* quitBytes, int runs) {
  Measures m;
  for (int run = 0; run < runs; ++run) {
    // Taken before the session is made, so that starting the process is part of the time.
    const auto start = Clock::now();
    PtyOptions options;
    // Keeps the user's own less options and input preprocessor out of the figures, and less from
    // writing a history file.
    options.environment = {"LESS=", "LESSOPEN=", "LESSHISTFILE=-"};
    PtySession pty(program, arguments, options);
    if (!pty.waitUntil([&] { return fullScreen(pty); }, 10s)) {
      std::fprintf(stderr, "%s: no full screen\n%s", program.c_str(), pty.screenText().c_str());
      // Gives up on the remaining runs but keeps the times gathered so far.
      return m;
    }
    m.startMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (run == 0) {
      pty.settle(300ms);
      m.startBytes = pty.bytesWritten();
      m.idleCpu = cpuPercentOver(pty, 2s);
      m.downBytes = bytesFor(pty, VTERM_KEY_DOWN);
      // PgDn is pressed after Down, so it starts from a page already moved by one line.
      m.pageDownBytes = bytesFor(pty, VTERM_KEY_PAGEDOWN);
    }
    if (quitBytes != nullptr) {
      pty.send(quitBytes);
    } else {
      pty.press(quitKey);
    }
    pty.waitForExit(5s);
  }
  return m;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // For 7 runs this is index 3, the middle one; an even count would give the upper of the two
  // middle values.
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const std::vector<std::uint8_t> text = documentText();
  PackOptions pack;
  pack.title = "A document of 214 lines";
  auto image = buildImage(normaliseText(text), pack);
  if (!image) {
    std::fprintf(stderr, "cannot build the image: %s\n", image.error().c_str());
    return 1;
  }
  const TempFile textFile(text, ".txt");
  const TempFile imageFile(image->fileBytes(), ".exe");
  constexpr int runs = 7;

  const Measures selfdocRun = measure(
      SELFDOC_BINARY, {imageFile.path()},
      [](const PtySession& pty) {
        return pty.rowText(24).find("Row=0001") != std::string::npos &&
               pty.rowText(23).find("Line 023") != std::string::npos;
      },
      VTERM_KEY_ESCAPE, nullptr, runs);
  const Measures lessRun = measure(
      LESS_BINARY, {textFile.path()},
      [](const PtySession& pty) {
        return pty.rowText(23).find("Line 024") != std::string::npos && !pty.trimmedRow(24).empty();
      },
      VTERM_KEY_NONE, "q", runs);

  // selfdoc scrolling by itself (Alt+S): one line every 8 ticks.
  double scrollCpu = 0;
  {
    PtySession pty(SELFDOC_BINARY, {imageFile.path()});
    pty.waitForRow(24, "Row=0001", 10s);
    pty.settle(300ms);
    // ESC and the letter go out in one send, because a lone ESC would be taken for the Esc key.
    pty.send("\x1bs");
    scrollCpu = cpuPercentOver(pty, 3s);
    pty.press(VTERM_KEY_ESCAPE);
    pty.press(VTERM_KEY_ESCAPE);
    pty.waitForExit(5s);
  }

  std::printf("80x25, TERM=xterm-256color, 214-line text; start time is the median of %d runs\n", runs);
  std::printf("%-34s %12s %12s\n", "", "selfdoc", "less");
  std::printf("%-34s %12.1f %12.1f\n", "start to first full screen (ms)", median(selfdocRun.startMs),
              median(lessRun.startMs));
  std::printf("%-34s %12zu %12zu\n", "bytes for the first screen", selfdocRun.startBytes,
              lessRun.startBytes);
  std::printf("%-34s %12zu %12zu\n", "bytes for one Down", selfdocRun.downBytes, lessRun.downBytes);
  std::printf("%-34s %12zu %12zu\n", "bytes for one PgDn", selfdocRun.pageDownBytes,
              lessRun.pageDownBytes);
  std::printf("%-34s %12.2f %12.2f\n", "CPU while idle, 2 s (%)", selfdocRun.idleCpu, lessRun.idleCpu);
  std::printf("%-34s %12.2f %12s\n", "CPU while auto-scrolling, 3 s (%)", scrollCpu, "-");
  return 0;
}
