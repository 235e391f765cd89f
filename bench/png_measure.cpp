// PNG pictures side by side in one run: the selfdoc command (render
// --format png --whole) against the ansilove command on every corpus ANSI
// file (plain, --vga and --ice), and on a generated art of 5,000 rows; each
// a whole process, its wall time, CPU time and peak resident set. Then the
// steps of selfdoc's own work in process. The budgets: every corpus file in
// at most a quarter of the peer's time and at most the peer's bytes, the
// tall art in at most 0.3 of its time, a peak resident set below the
// peer's, and 24-bit TundraDraw art of the tall art's size in at most twice
// the time of the tall art's 16 colours. The pictures are written where TMPDIR
// points: selfdoc flushes a file to the disk before it renames it into
// place and the peer does not, so on a busy disk that flush is part of
// selfdoc's time; TMPDIR=/dev/shm measures the two without it.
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
#include <string>
#include <vector>

#include "document/open_document.hpp"
#include "document/png_picture.hpp"
#include "document/whole_document.hpp"

extern char** environ;

namespace {

using namespace selfdoc;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> artFiles = {"enigma-WELCOME1.ANS", "enigma-MATRIX.ANS", "enigma-ONELINER.ANS",
                                           "enigma-test.ans"};
constexpr int tallRows = 5000;

struct Timing {
  double medianMs = 0;
  double bestMs = 0;
  double cpuMs = 0;      // a run's user and system time, on average
  long peakKib = 0;      // the largest peak resident set of a run
  bool failed = false;   // the program did not end with status 0
};

Timing summarise(std::vector<double> wall, double cpuTotalMs) {
  std::sort(wall.begin(), wall.end());
  return {wall[wall.size() / 2], wall.front(), cpuTotalMs / static_cast<double>(wall.size())};
}

double cpuMsOf(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs the program `runs` times, its output to /dev/null.
Timing timeProgram(const std::vector<std::string>& command, int runs) {
  std::vector<double> wall;
  double cpu = 0;
  long peak = 0;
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
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    posix_spawn_file_actions_destroy(&actions);
    cpu += cpuMsOf(usage);
    peak = std::max(peak, usage.ru_maxrss);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      Timing failed;
      failed.failed = true;
      return failed;
    }
  }
  Timing t = summarise(wall, cpu);
  t.peakKib = peak;
  return t;
}

template <typename F>
Timing timeInProcess(F work, int runs) {
  std::vector<double> wall;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  return summarise(wall, cpuMsOf(after) - cpuMsOf(before));
}

void printRow(const std::string& what, const Timing& t) {
  if (t.failed) {
    std::printf("  %-40s failed\n", what.c_str());
  } else if (t.peakKib > 0) {
    std::printf("  %-40s %8.2f %8.2f %8.2f %8ld\n", what.c_str(), t.medianMs, t.bestMs, t.cpuMs, t.peakKib);
  } else {
    std::printf("  %-40s %8.2f %8.2f %8.2f\n", what.c_str(), t.medianMs, t.bestMs, t.cpuMs);
  }
}

int overBudget = 0;

// The ratio of the medians against its budget, and the peak resident sets.
void printVerdict(const Timing& ours, const Timing& peer, double budget) {
  if (ours.failed || peer.failed) {
    std::printf("  -> not compared\n");
    ++overBudget;
    return;
  }
  const double ratio = ours.medianMs / peer.medianMs;
  const bool fast = ratio <= budget;
  const bool small = ours.peakKib < peer.peakKib;
  std::printf("  -> time %.2f of the peer's (budget %.2f: %s), peak RSS %ld KiB against %ld (%s)\n", ratio, budget,
              fast ? "within" : "OVER", ours.peakKib, peer.peakKib, small ? "below" : "NOT below");
  if (!fast || !small) ++overBudget;
}

// The sizes of the pictures that the two commands write, against the budget
// that selfdoc's is at most the peer's.
void printSizes(const std::vector<std::string>& ours, const std::vector<std::string>& peer, const std::string& out) {
  timeProgram(ours, 1);
  const auto oursBytes = std::filesystem::file_size(out);
  timeProgram(peer, 1);
  const auto peerBytes = std::filesystem::file_size(out);
  const bool small = oursBytes <= peerBytes;
  std::printf("  -> %ju bytes against the peer's %ju (%s)\n", static_cast<std::uintmax_t>(oursBytes),
              static_cast<std::uintmax_t>(peerBytes), small ? "at most" : "LARGER");
  if (!small) ++overBudget;
}

// TundraDraw art of `rows` rows of 80 cells in 24-bit colours, a hundred
// in front and a hundred behind, as art uses a few colours many times.
std::string trueColourTundraDraw(int rows) {
  std::string art = "\x18TUNDRA24";
  const auto colour = [](std::uint32_t rgb) {
    return std::string{'\0', static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8 & 0xFF), static_cast<char>(rgb & 0xFF)};
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 80; ++c) {
      const auto n = static_cast<std::uint32_t>(r * 80 + c);
      art += std::string("\x06") + static_cast<char>(c % 3 != 0 ? 0xB0 + (r + c) % 4 : 0xDB) +
             colour((n % 97) * 2654435761u >> 8) + colour(static_cast<std::uint32_t>(r % 101) * 40503u * 977u & 0xFFFFFF);
    }
  }
  return art;
}

// An art of `rows` rows of 79 shaded and solid blocks in changing colours.
std::string tallArt(int rows) {
  std::string art;
  for (int r = 0; r < rows; ++r) {
    art += "\x1b[" + std::to_string(30 + r % 8) + ";" + std::to_string(40 + r / 8 % 8) + "m";
    for (int c = 0; c < 79; ++c) art += static_cast<char>(c % 3 != 0 ? 0xB0 + (r + c) % 4 : 0xDB);
    art += "\x1b[0m\r\n";
  }
  return art;
}

// The cells that art draws, for drawing in process.
std::vector<Cell> tallCells(int rows) {
  std::vector<Cell> cells;
  for (int r = 0; r < rows; ++r) {
    const auto attribute = static_cast<std::uint8_t>((r / 8 % 8) << 4 | (r % 8));
    for (int c = 0; c < 79; ++c) {
      cells.push_back(Cell{static_cast<std::uint8_t>(c % 3 != 0 ? 0xB0 + (r + c) % 4 : 0xDB), attribute});
    }
    cells.push_back(Cell{' ', 0x07});
  }
  return cells;
}

}  // namespace

int main() {
  const auto scratch = std::filesystem::temp_directory_path() / ("selfdoc-png-measure-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  const std::string out = (scratch / "picture.png").string();
  constexpr int runs = 40;
  std::printf("PNG of each corpus ANSI file, %d runs each (ms; peak resident set in KiB)\n", runs);
  std::printf("  %-40s %8s %8s %8s %8s\n", "", "median", "best", "cpu", "peak");
  struct Mode {
    const char* name;
    std::vector<std::string> ours;  // beyond render FILE --format png --whole -o OUT
    std::vector<std::string> peer;  // beyond -q -o OUT FILE
  };
  const std::vector<Mode> modes = {
      {"", {}, {"-S"}}, {" --vga", {"--vga"}, {"-S", "-b", "9"}}, {" --ice", {"--ice"}, {"-S", "-i"}}};
  double oursTotal = 0, peerTotal = 0;
  for (const auto& name : artFiles) {
    const std::string path = std::string(SELFDOC_CORPUS_DIR) + "/" + name;
    std::printf("%s\n", name.c_str());
    for (const Mode& mode : modes) {
      std::vector<std::string> ours = {SELFDOC_BINARY, "render", path, "--format", "png", "--whole", "-o", out};
      ours.insert(ours.end(), mode.ours.begin(), mode.ours.end());
      std::vector<std::string> peer = {SELFDOC_ANSILOVE};
      peer.insert(peer.end(), mode.peer.begin(), mode.peer.end());
      peer.insert(peer.end(), {"-q", "-o", out, path});
      // Warm the page cache and the loader's caches for both.
      timeProgram(ours, 2);
      timeProgram(peer, 2);
      const Timing a = timeProgram(ours, runs);
      const Timing b = timeProgram(peer, runs);
      printRow(std::string("selfdoc render --format png --whole") + mode.name, a);
      printRow("ansilove " + [&] {
        std::string joined;
        for (const auto& p : mode.peer) joined += (joined.empty() ? "" : " ") + p;
        return joined;
      }(), b);
      printVerdict(a, b, 0.25);
      printSizes(ours, peer, out);
      oursTotal += a.medianMs;
      peerTotal += b.medianMs;
    }

    // selfdoc's steps in process: the art made a document, the document
    // painted page by page, the cells drawn as PNG.
    const Timing open = timeInProcess([&] { (void)openDocument(path, TextSettings{}); }, runs);
    auto document = openDocument(path, TextSettings{});
    const Timing paint = timeInProcess([&] { (void)paintWholeDocument(document->image); }, runs);
    const ScreenGrid grid = paintWholeDocument(document->image);
    const Timing draw = timeInProcess([&] { (void)drawCellsAsPng(grid.cells, grid.width, PngOptions{}); }, runs);
    printRow("  in process: open as a document", open);
    printRow("  in process: paint every page", paint);
    printRow("  in process: draw the PNG", draw);
  }
  std::printf("sum of medians: selfdoc %.2f ms, ansilove %.2f ms (selfdoc/ansilove %.2f)\n", oursTotal, peerTotal,
              oursTotal / peerTotal);

  constexpr int tallRuns = 5;
  const auto tall = scratch / "tall.ans";
  std::ofstream(tall, std::ios::binary) << tallArt(tallRows);
  std::printf("A generated art of %d rows, %d runs (ms; KiB)\n", tallRows, tallRuns);
  const std::vector<std::string> ours = {SELFDOC_BINARY, "render", tall.string(), "--format", "png", "--whole",
                                         "-o", out};
  const std::vector<std::string> peer = {SELFDOC_ANSILOVE, "-q", "-o", out, tall.string()};
  timeProgram(ours, 1);
  timeProgram(peer, 1);
  const Timing a = timeProgram(ours, tallRuns);
  const Timing b = timeProgram(peer, tallRuns);
  printRow("selfdoc render --format png --whole", a);
  printRow("ansilove", b);
  printVerdict(a, b, 0.3);
  const std::vector<Cell> cells = tallCells(tallRows);
  const Timing draw = timeInProcess([&] { (void)drawCellsAsPng(cells, 80, PngOptions{}); }, tallRuns);
  const Timing drawNine =
      timeInProcess([&] { (void)drawCellsAsPng(cells, 80, PngOptions{.nineColumns = true}); }, tallRuns);
  printRow("  in process: draw the PNG of its cells", draw);
  printRow("  in process: the same in 9-pixel columns", drawNine);
  std::printf("the peer takes %.2f ms: drawing the cells alone is %.2f of it\n", b.medianMs,
              draw.medianMs / b.medianMs);

  // 24-bit colours beside the PC's 16: TundraDraw art of the tall art's
  // size, each cell in colours of its own, against the tall art.
  const auto tundra = scratch / "colours.tnd";
  std::ofstream(tundra, std::ios::binary) << trueColourTundraDraw(tallRows);
  const std::vector<std::string> colours = {SELFDOC_BINARY, "render", tundra.string(), "--format", "png", "--whole",
                                            "-o", out};
  timeProgram(colours, 1);
  const Timing c = timeProgram(colours, tallRuns);
  printRow("selfdoc: 24-bit TundraDraw of as many cells", c);
  const double ratio = c.medianMs / a.medianMs;
  std::printf("  -> %.2f times the 16-colour picture's time (budget 2.00: %s)\n", ratio, ratio <= 2.0 ? "within" : "OVER");
  if (ratio > 2.0) ++overBudget;

  std::filesystem::remove_all(scratch);
  std::printf("%s\n", overBudget == 0 ? "every budget holds" : "some budget does not hold");
  return 0;
}
