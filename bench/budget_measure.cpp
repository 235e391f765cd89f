// The speed and size budgets, selfdoc beside less, in one run: on a 214-line
// document and on the largest document an image holds, in an 80x25
// pseudo-terminal with TERM=xterm-256color, it prints the time to the first
// full screen, peak memory, the bytes written for the first screen, per Down,
// per PgDn and for 1,000 mixed moves, the instructions (callgrind) of a bare
// start and of a session of those moves, and the CPU share while idle and
// while scrolling by itself. Both programs get the same keys; each key is
// sent only once the program has read the one before and sleeps again.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "process_memory.hpp"
#include "image/image_builder.hpp"

namespace {

using namespace selfdoc;
using namespace selfdoc::e2e;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- documents

struct Document {
  std::string name;
  std::vector<std::string> lines;  // ASCII, so both programs show the same glyphs
};

// "Line 001 ...": lines of 9 to 58 characters.
Document numberedDocument() {
  Document d{"214-line document", {}};
  for (int n = 1; n <= 214; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", n);
    d.lines.push_back(std::string("Line ") + number + " " + std::string(static_cast<std::size_t>(n % 50), '.'));
  }
  return d;
}

// Lines of 79 characters, as many as fit beside their line table: a number,
// then letters that shift from line to line, so that no two rows match.
Document largestDocument() {
  const std::uint32_t count = (maxTextAndTable - 2) / (79 + 2 + 2);
  Document d{"largest document (" + std::to_string(count) + " lines of 79)", {}};
  for (std::uint32_t i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%04u ", i + 1);
    std::string line = number;
    for (int c = 0; static_cast<int>(line.size()) < 79; ++c) {
      line += static_cast<char>('A' + (i + static_cast<std::uint32_t>(c)) % 26);
    }
    d.lines.push_back(line);
  }
  return d;
}

std::vector<std::uint8_t> crlfText(const Document& d) {
  std::string text;
  for (const std::string& line : d.lines) text += line + "\r\n";
  return {text.begin(), text.end()};
}

// ---------------------------------------------------------------- processes

// The fields of /proc/PID/stat after the command name.
std::vector<std::string> statFields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream in(line.substr(close + 2));
  std::string field;
  while (in >> field) fields.push_back(field);
  return fields;  // fields[0] is the state, field 3 of the file
}

// Asleep in a call that waits for input: poll, select, read and their kin.
bool waitingForInput(pid_t pid) {
  const auto fields = statFields(pid);
  if (fields.empty() || fields[0] != "S") return false;
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(syscall >> number)) return true;  // not readable here: the state must do
  // x86-64: read, poll, select, pselect6, ppoll, epoll_wait, epoll_pwait.
  for (long waiting : {0L, 7L, 23L, 270L, 271L, 232L, 281L}) {
    if (number == waiting) return true;
  }
  return false;
}

// Reads the program's output until it has read all its input and sleeps
// waiting for more, twice in a row a little apart.
bool waitIdle(PtySession& pty, std::chrono::milliseconds timeout = 20s) {
  const auto end = Clock::now() + timeout;
  int quietLooks = 0;
  while (Clock::now() < end) {
    pty.settle(2ms, 50ms);
    if (pty.unreadInput() == 0 && waitingForInput(pty.pid())) {
      if (++quietLooks == 2) return true;
    } else {
      quietLooks = 0;
    }
  }
  return false;
}

// CPU time of a process so far, in nanoseconds.
double cpuNanoseconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double runNs = 0;
  if (schedstat >> runNs) return runNs;
  const auto fields = statFields(pid);
  if (fields.size() < 13) return 0;
  const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
  return ticks * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpuPercentOver(PtySession& pty, std::chrono::milliseconds span) {
  const double before = cpuNanoseconds(pty.pid());
  const auto start = Clock::now();
  while (Clock::now() - start < span) pty.settle(50ms, 100ms);
  const double used = cpuNanoseconds(pty.pid()) - before;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * used / (seconds * 1e9);
}

// ---------------------------------------------------------------- programs

struct Program {
  std::string name;
  std::string binary;
  std::vector<std::string> arguments;
  std::function<bool(const PtySession&)> fullScreen;  // the first screen is all there
  std::function<void(PtySession&)> quit;
};

PtyOptions quietLess() {
  PtyOptions options;
  options.environment = {"LESS=", "LESSOPEN=", "LESSCLOSE=", "LESSHISTFILE=-", "LESSKEYIN=",
                         "LESSKEY="};
  return options;
}

Program selfdocProgram(const Document& d, const std::string& image) {
  const std::string line23 = d.lines[22];
  return Program{
      "selfdoc", SELFDOC_BINARY, {image},
      [line23](const PtySession& pty) {
        return pty.rowText(24).find("Row=0001") != std::string::npos &&
               pty.trimmedRow(23) == line23;
      },
      [](PtySession& pty) { pty.press(VTERM_KEY_ESCAPE); }};
}

Program lessProgram(const Document& d, const std::string& text) {
  const std::string line24 = d.lines[23];
  return Program{"less", LESS_BINARY, {text},
                 [line24](const PtySession& pty) {
                   return pty.trimmedRow(23) == line24 && !pty.trimmedRow(24).empty();
                 },
                 [](PtySession& pty) { pty.send("q"); }};
}

PtyOptions optionsFor(const Program& p) { return p.name == "less" ? quietLess() : PtyOptions{}; }

// The fixed pseudo-random mix of moves: the same for both programs. A Right
// that would shift the view a second step is drawn again: less shifts by half
// a screen and keeps the shift over Home and End, so a free walk would leave
// it paging through blank columns while selfdoc shows text.
std::vector<VTermKey> mixedMoves(int count) {
  static constexpr VTermKey keys[] = {VTERM_KEY_DOWN,   VTERM_KEY_UP,   VTERM_KEY_PAGEDOWN,
                                      VTERM_KEY_PAGEUP, VTERM_KEY_END,  VTERM_KEY_HOME,
                                      VTERM_KEY_RIGHT,  VTERM_KEY_LEFT};
  std::vector<VTermKey> moves;
  std::uint32_t state = 20240611;
  bool shifted = false;
  while (static_cast<int>(moves.size()) < count) {
    state = state * 1664525u + 1013904223u;
    const VTermKey key = keys[(state >> 16) % 8];
    if (key == VTERM_KEY_RIGHT && shifted) continue;
    if (key == VTERM_KEY_RIGHT) shifted = true;
    if (key == VTERM_KEY_LEFT) shifted = false;
    moves.push_back(key);
  }
  return moves;
}

constexpr int moveCount = 1000;

// ---------------------------------------------------------------- figures

struct Figures {
  double startMs = 0;            // median over the runs
  long peakRss = 0;              // KiB, the largest over the runs
  std::size_t startBytes = 0;    // the first screen
  double downBytes = 0;          // mean per Down
  std::size_t firstDownBytes = 0;
  double pageDownBytes = 0;      // mean per PgDn
  std::size_t firstPageDownBytes = 0;
  std::size_t movesBytes = 0;    // the 1,000 mixed moves
  double idleCpu = 0;            // per cent
  double scrollCpu = -1;         // per cent; selfdoc only
  long long startInstructions = 0;  // callgrind: start and quit at once
  long long movesInstructions = 0;  // callgrind: start, the moves, quit
  bool ok = true;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Bytes written for one key, once the program is idle again.
std::size_t bytesFor(PtySession& pty, VTermKey key) {
  const std::size_t mark = pty.bytesWritten();
  pty.press(key);
  waitIdle(pty);
  if (std::getenv("SHOW_BYTES") != nullptr) {
    std::string shown;
    for (char c : pty.outputSince(mark)) shown += c == 0x1b ? std::string("\\e") : std::string(1, c);
    std::fprintf(stderr, "[%s]\n", shown.c_str());
  }
  return pty.bytesWritten() - mark;
}

void measureScreens(const Program& p, Figures& f) {
  constexpr int runs = 9;
  std::vector<double> starts;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    PtySession pty(p.binary, p.arguments, optionsFor(p));
    if (!pty.waitUntil([&] { return p.fullScreen(pty); }, 10s)) {
      std::fprintf(stderr, "%s: no full screen\n%s", p.name.c_str(), pty.screenText().c_str());
      f.ok = false;
      return;
    }
    starts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    waitIdle(pty);
    f.peakRss = std::max(f.peakRss, selfdoc::bench::peakResidentKib(pty.pid()));
    if (run == 0) {
      f.startBytes = pty.bytesWritten();
      f.idleCpu = cpuPercentOver(pty, 2s);
      constexpr int downs = 20;
      constexpr int pageDowns = 5;
      std::size_t sum = 0;
      for (int i = 0; i < downs; ++i) {
        const std::size_t n = bytesFor(pty, VTERM_KEY_DOWN);
        if (i == 0) f.firstDownBytes = n;
        sum += n;
      }
      f.downBytes = static_cast<double>(sum) / downs;
      sum = 0;
      for (int i = 0; i < pageDowns; ++i) {
        const std::size_t n = bytesFor(pty, VTERM_KEY_PAGEDOWN);
        if (i == 0) f.firstPageDownBytes = n;
        sum += n;
      }
      f.pageDownBytes = static_cast<double>(sum) / pageDowns;
    }
    if (run == 1) {
      const std::size_t mark = pty.bytesWritten();
      std::map<int, std::pair<std::size_t, int>> byKey;  // bytes and presses by key
      for (VTermKey key : mixedMoves(moveCount)) {
        const std::size_t before = pty.bytesWritten();
        pty.press(key);
        waitIdle(pty);
        auto& [bytes, presses] = byKey[key];
        bytes += pty.bytesWritten() - before;
        ++presses;
      }
      f.movesBytes = pty.bytesWritten() - mark;
      if (std::getenv("BYTES_BY_KEY") != nullptr) {
        for (const auto& [key, sums] : byKey) {
          std::fprintf(stderr, "%s key %d: %d presses, %.1f bytes each\n", p.name.c_str(), key,
                       sums.second, static_cast<double>(sums.first) / sums.second);
        }
      }
      f.peakRss = std::max(f.peakRss, selfdoc::bench::peakResidentKib(pty.pid()));
    }
    p.quit(pty);
    pty.waitForExit(5s);
  }
  f.startMs = median(starts);
}

long long callgrindTotal(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  long long total = 0;
  while (std::getline(in, line)) {
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
      total = std::stoll(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

// Instructions of a whole session under callgrind, with `moves` keys.
long long instructions(const Program& p, int moves) {
  const std::string out = "/tmp/selfdoc-budget-callgrind." + std::to_string(::getpid());
  std::vector<std::string> arguments = {"--tool=callgrind", "--callgrind-out-file=" + out,
                                        "--dump-instr=no", "--compress-strings=no", p.binary};
  arguments.insert(arguments.end(), p.arguments.begin(), p.arguments.end());
  {
    PtySession pty("/usr/bin/valgrind", arguments, optionsFor(p));
    if (!pty.waitUntil([&] { return p.fullScreen(pty); }, 60s)) {
      std::fprintf(stderr, "%s under callgrind: no full screen\n%s%s", p.name.c_str(),
                   pty.screenText().c_str(), pty.errorText().c_str());
      return 0;
    }
    waitIdle(pty, 60s);
    for (VTermKey key : mixedMoves(moves)) {
      pty.press(key);
      waitIdle(pty, 60s);
    }
    p.quit(pty);
    pty.waitForExit(60s);
  }
  const long long total = callgrindTotal(out);
  ::unlink(out.c_str());
  return total;
}

void measureInstructions(const Program& p, Figures& f) {
  struct stat info{};
  if (::stat("/usr/bin/valgrind", &info) != 0) return;
  f.startInstructions = instructions(p, 0);
  f.movesInstructions = instructions(p, moveCount);
}

double scrollCpu(const std::string& image) {
  PtySession pty(SELFDOC_BINARY, {image});
  if (!pty.waitForRow(24, "Row=0001", 10s)) return -1;
  waitIdle(pty);
  pty.send("\x13");  // Ctrl+S: scroll by itself, one line every 8 ticks
  const double share = cpuPercentOver(pty, 3s);
  pty.send("x");
  pty.press(VTERM_KEY_ESCAPE);
  pty.waitForExit(5s);
  return share;
}

// ---------------------------------------------------------------- the table

void row(const char* label, const std::string& a, const std::string& b, const char* verdict) {
  std::printf("  %-40s %14s %14s  %s\n", label, a.c_str(), b.c_str(), verdict);
}

std::string number(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string count(long long v) {
  std::string digits = std::to_string(v);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

template <typename T>
const char* within(T ours, T theirs) {
  return ours <= theirs ? "ok" : "OVER";
}

void report(const std::string& title, const Figures& s, const Figures& l) {
  std::printf("\n%s\n", title.c_str());
  row("", "selfdoc", "less", "");
  row("start to first full screen (ms, median)", number(s.startMs, 2), number(l.startMs, 2),
      within(s.startMs, l.startMs));
  row("peak memory, max RSS (KiB)", count(s.peakRss), count(l.peakRss), within(s.peakRss, l.peakRss));
  row("bytes for the first screen", count(static_cast<long long>(s.startBytes)),
      count(static_cast<long long>(l.startBytes)), "");
  row("bytes for the first Down", count(static_cast<long long>(s.firstDownBytes)),
      count(static_cast<long long>(l.firstDownBytes)), within(s.firstDownBytes, l.firstDownBytes));
  row("bytes per Down (mean of 20)", number(s.downBytes, 1), number(l.downBytes, 1),
      within(s.downBytes, l.downBytes));
  row("bytes for the first PgDn", count(static_cast<long long>(s.firstPageDownBytes)),
      count(static_cast<long long>(l.firstPageDownBytes)),
      within(s.firstPageDownBytes, l.firstPageDownBytes));
  row("bytes per PgDn (mean of 5)", number(s.pageDownBytes, 1), number(l.pageDownBytes, 1),
      within(s.pageDownBytes, l.pageDownBytes));
  row("bytes for 1,000 mixed moves", count(static_cast<long long>(s.movesBytes)),
      count(static_cast<long long>(l.movesBytes)), within(s.movesBytes, l.movesBytes));
  if (s.startInstructions > 0 && l.startInstructions > 0) {
    row("instructions, start and quit", count(s.startInstructions), count(l.startInstructions),
        within(s.startInstructions, l.startInstructions));
    row("instructions, 1,000 mixed moves session", count(s.movesInstructions),
        count(l.movesInstructions),
        within(s.movesInstructions, l.movesInstructions));
    row("instructions per move (difference / 1,000)",
        count((s.movesInstructions - s.startInstructions) / moveCount),
        count((l.movesInstructions - l.startInstructions) / moveCount), "");
  }
  row("CPU while idle, 2 s (%)", number(s.idleCpu, 2), number(l.idleCpu, 2),
      s.idleCpu < 1.0 ? "ok (< 1)" : "OVER");
  if (s.scrollCpu >= 0) {
    row("CPU while auto-scrolling, 3 s (%)", number(s.scrollCpu, 2), "-",
        s.scrollCpu < 1.0 ? "ok (< 1)" : "OVER");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool withCallgrind = !(argc > 1 && std::string(argv[1]) == "--no-callgrind");
  std::printf("selfdoc beside less: 80x25 pseudo-terminal, TERM=xterm-256color, %s\n", LESS_BINARY);
  for (const Document& d : {numberedDocument(), largestDocument()}) {
    const std::vector<std::uint8_t> text = crlfText(d);
    PackOptions pack;
    pack.title = d.name;
    auto image = buildImage(normaliseText(text), pack);
    if (!image) {
      std::fprintf(stderr, "cannot build the image of the %s: %s\n", d.name.c_str(), image.error().c_str());
      return 1;
    }
    const TempFile textFile(text, ".txt");
    const TempFile imageFile(image->fileBytes(), ".exe");
    const Program ours = selfdocProgram(d, imageFile.path());
    const Program theirs = lessProgram(d, textFile.path());
    Figures s, l;
    measureScreens(ours, s);
    measureScreens(theirs, l);
    s.scrollCpu = scrollCpu(imageFile.path());
    if (withCallgrind) {
      measureInstructions(ours, s);
      measureInstructions(theirs, l);
    }
    report(d.name, s, l);
    std::fflush(stdout);
  }
  return 0;
}
