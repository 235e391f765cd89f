// Whole-process measurement of a write-out to a slow print command on a
// pseudo-terminal: how soon Esc gives the page back, and how soon an end
// request (SIGTERM) ends the viewer, the print command with it. The print
// command would run for 30 s; one kind ends on SIGTERM, the other ignores it
// and has to be killed with its process group. Target: the end request acts
// within 0.1 s. Esc has no target of its own: a lone Esc byte is a key only
// once the key decoder's escape timeout (50 ms) has passed without more.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "image/image_builder.hpp"

namespace {

using namespace selfdoc;
using namespace selfdoc::e2e;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int runs = 15;

struct Printer {
  const char* what;
  const char* body;
};

constexpr Printer printers[] = {
    {"print command that ends on SIGTERM", "exec sleep 30"},
    {"print command that ignores SIGTERM", "trap '' TERM\nsleep 30 &\nwait\nsleep 30"},
};

enum class Ending { escape, endRequest };

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One write-out to LPT1, ended by Esc or by SIGTERM; the milliseconds from
// the key or signal to the page back (Esc) or the process ended (SIGTERM),
// negative when it did not happen within 5 s.
double measureOnce(const std::string& image, const std::string& printer, Ending ending) {
  PtySession pty(SELFDOC_BINARY, {"--lpt1", printer, image});
  if (!pty.waitForRow(1, "First line", 10s)) return -1;
  pty.send("t");
  if (!pty.waitForRow(5, "  ENTER:")) return -1;
  pty.send("LPT1\r");
  if (!pty.waitForRow(24, "Printing on LPT1...")) return -1;
  pty.settle(100ms);
  const Clock::time_point start = Clock::now();
  if (ending == Ending::escape) {
    pty.press(VTERM_KEY_ESCAPE);
    if (!pty.waitForRow(24, "Esc=Quit", 5s)) return -1;
    const double elapsed = millisecondsSince(start);
    pty.press(VTERM_KEY_ESCAPE);
    pty.waitForExit();
    return elapsed;
  }
  pty.signal(SIGTERM);
  if (!pty.waitForExit(5s)) return -1;
  return millisecondsSince(start);
}

void report(const char* name, std::vector<double> times, const char* target) {
  const bool failed = std::any_of(times.begin(), times.end(), [](double t) { return t < 0; });
  std::sort(times.begin(), times.end());
  if (failed || times.empty()) {
    std::printf("  %-32s   did not end within 5 s\n", name);
    return;
  }
  std::printf("  %-32s %8.1f median %8.1f max   %s\n", name, times[times.size() / 2], times.back(), target);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/selfdoc-print-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  const std::string text = "First line\r\nsecond line\r\n";
  const auto image = buildImage(std::vector<std::uint8_t>(text.begin(), text.end()), PackOptions{});
  if (!image) return 1;
  const fs::path imagePath = folder / "doc.exe";
  const std::vector<std::uint8_t> bytes = image->fileBytes();
  std::ofstream(imagePath, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  std::printf("Write-out to a slow print command, %d runs each (ms)\n", runs);
  for (const Printer& printer : printers) {
    const fs::path script = folder / "print.sh";
    std::ofstream(script) << "#!/bin/sh\n" << printer.body << "\n";
    ::chmod(script.c_str(), 0700);
    std::printf("%s\n", printer.what);
    for (const Ending ending : {Ending::escape, Ending::endRequest}) {
      std::vector<double> times;
      for (int i = 0; i < runs; ++i) times.push_back(measureOnce(imagePath.string(), script.string(), ending));
      if (ending == Ending::escape) {
        report("Esc to the page back", times, "includes the 50 ms escape timeout");
      } else {
        report("SIGTERM to the process ended", times, "target under 100");
      }
    }
  }
  fs::remove_all(folder);
  return 0;
}
