// Whole-process measurement on a pseudo-terminal: how long selfdoc takes
// from SIGTERM to its end, wherever it is when the request comes (waiting
// for a command key, scrolling by itself, in a W pause, at the question
// before a document's command, while that command runs, whether or not the
// command ends when asked, and at the key wait after it). The budget is a
// tenth of a second in every place; the exit status says whether it held.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "image/image_builder.hpp"

namespace {

using namespace selfdoc;
using namespace selfdoc::e2e;
using Clock = std::chrono::steady_clock;

constexpr double budgetMs = 100;
constexpr int runs = 5;

std::unique_ptr<TempFile> imageOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  auto image = buildImage(std::vector<std::uint8_t>(text.begin(), text.end()), PackOptions{});
  if (!image) throw std::runtime_error(image.error());
  return std::make_unique<TempFile>(image->fileBytes(), ".exe");
}

std::vector<std::string> numbered(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("Line " + std::to_string(n));
  return lines;
}

struct Place {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> arguments;
  const char* typed;  // sent once the first screen is there
  std::function<bool(const PtySession&)> there;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main() {
  const std::vector<Place> places = {
      {"waiting for a command key", numbered(60), {}, "",
       [](const PtySession& p) { return p.rowText(24).find("Row=0001") != std::string::npos; }},
      {"scrolling by itself", numbered(214), {}, "\x13",
       [](const PtySession& p) { return p.trimmedRow(1) == "Line 2"; }},
      {"in a W pause", {"Line 1", "Wait ~/Wthere"}, {}, "",
       [](const PtySession& p) { return p.trimmedRow(2) == "Wait"; }},
      {"at the question before a command", {"Line 1", "~/X{true}"}, {}, "",
       [](const PtySession& p) { return p.screenText().find("Run it?") != std::string::npos; }},
      {"while the command runs", {"Line 1", "~/X{echo running; exec sleep 20}"}, {"--allow-commands"}, "",
       [](const PtySession& p) { return p.screenText().find("running") != std::string::npos; }},
      {"while a command that ignores it runs",
       {"Line 1", "~/X{trap '' TERM; echo running; while :; do sleep 1; done}"}, {"--allow-commands"}, "",
       [](const PtySession& p) { return p.screenText().find("running") != std::string::npos; }},
      {"at the key wait after a command", {"Line 1", "~/X{true}"}, {"--allow-commands"}, "",
       [](const PtySession& p) { return p.screenText().find("Press any key") != std::string::npos; }},
  };
  bool held = true;
  std::printf("SIGTERM to the end of selfdoc, 80x25, median of %d runs (budget %.0f ms)\n", runs, budgetMs);
  for (const Place& place : places) {
    const auto image = imageOf(place.lines);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      std::vector<std::string> arguments = place.arguments;
      arguments.push_back(image->path());
      PtySession pty(SELFDOC_BINARY, arguments);
      if (!pty.waitForRow(0, "", 5s)) continue;
      pty.settle(100ms);
      pty.send(place.typed);
      if (!pty.waitUntil([&] { return place.there(pty); }, 5s)) {
        std::fprintf(stderr, "%s: never got there\n%s", place.name, pty.screenText().c_str());
        held = false;
        break;
      }
      pty.settle(100ms);
      const auto start = Clock::now();
      pty.signal(SIGTERM);
      const auto status = pty.waitForExit(30s);
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (status != 128 + SIGTERM) held = false;
    }
    const double ms = median(times);
    if (ms > budgetMs) held = false;
    std::printf("  %-40s %8.1f ms\n", place.name, ms);
  }
  std::printf("%s\n", held ? "every end within the budget" : "OVER BUDGET or a wrong status");
  return held ? 0 : 1;
}
