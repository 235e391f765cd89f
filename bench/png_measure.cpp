// PNG pictures of every corpus ANSI file, side by side in one run: the
// selfdoc command (render --format png --whole) against the ansilove
// command, each a whole process, then the steps of selfdoc's own work in
// process. Prints the median and best wall time and the CPU time of each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/open_document.hpp"
#include "document/png_picture.hpp"
#include "document/whole_document.hpp"

extern char** environ;

namespace {

using namespace selfdoc;
using Clock = std::chrono::steady_clock;

constexpr int runs = 40;
const std::vector<std::string> artFiles = {"enigma-WELCOME1.ANS", "enigma-MATRIX.ANS", "enigma-ONELINER.ANS",
                                           "enigma-test.ans"};

struct Timing {
  double medianMs = 0;
  double bestMs = 0;
  double cpuMs = 0;  // a run's user and system time, on average
};

Timing summarise(std::vector<double> wall, double cpuTotalMs) {
  std::sort(wall.begin(), wall.end());
  return {wall[wall.size() / 2], wall.front(), cpuTotalMs / static_cast<double>(wall.size())};
}

double childCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

// Runs the program `runs` times, its output to /dev/null.
Timing timeProgram(const std::vector<std::string>& command) {
  std::vector<double> wall;
  const double cpuBefore = childCpuMs();
  for (int i = 0; i < runs; ++i) {
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      std::fprintf(stderr, "cannot start %s\n", argv[0]);
      std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s failed\n", command[0].c_str());
      std::exit(1);
    }
  }
  return summarise(wall, childCpuMs() - cpuBefore);
}

template <typename F>
Timing timeInProcess(F work) {
  std::vector<double> wall;
  const auto cpu = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  };
  const double before = cpu();
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return summarise(wall, cpu() - before);
}

void printRow(const std::string& what, const Timing& t) {
  std::printf("  %-34s %8.2f %8.2f %8.2f\n", what.c_str(), t.medianMs, t.bestMs, t.cpuMs);
}

}  // namespace

int main() {
  const std::string out = (std::filesystem::temp_directory_path() / "selfdoc-png-measure.png").string();
  std::printf("PNG of each corpus ANSI file, %d runs each (ms)\n", runs);
  std::printf("  %-34s %8s %8s %8s\n", "", "median", "best", "cpu");
  double oursTotal = 0, peerTotal = 0;
  for (const auto& name : artFiles) {
    const std::string path = std::string(SELFDOC_CORPUS_DIR) + "/" + name;
    std::printf("%s\n", name.c_str());
    // Warm the page cache and the loader's caches for both.
    timeProgram({SELFDOC_BINARY, "render", path, "--format", "png", "--whole", "-o", out});
    timeProgram({SELFDOC_ANSILOVE, "-S", "-q", "-o", out, path});
    const Timing ours = timeProgram({SELFDOC_BINARY, "render", path, "--format", "png", "--whole", "-o", out});
    const Timing peer = timeProgram({SELFDOC_ANSILOVE, "-S", "-q", "-o", out, path});
    printRow("selfdoc render --format png --whole", ours);
    printRow("ansilove -S", peer);
    oursTotal += ours.medianMs;
    peerTotal += peer.medianMs;

    // selfdoc's steps in process: the art made a document, the document
    // painted page by page, the cells drawn as PNG.
    const Timing open = timeInProcess([&] { (void)openDocument(path, TextSettings{}); });
    auto document = openDocument(path, TextSettings{});
    const Timing paint = timeInProcess([&] { (void)paintWholeDocument(document->image); });
    const ScreenGrid grid = paintWholeDocument(document->image);
    const Timing draw = timeInProcess([&] { (void)drawCellsAsPng(grid.cells, grid.width, PngOptions{}); });
    printRow("  in process: open as a document", open);
    printRow("  in process: paint every page", paint);
    printRow("  in process: draw the PNG", draw);
  }
  std::printf("sum of medians: selfdoc %.2f ms, ansilove %.2f ms (selfdoc/ansilove %.2f)\n", oursTotal, peerTotal,
              oursTotal / peerTotal);
  std::filesystem::remove(out);
  return 0;
}
