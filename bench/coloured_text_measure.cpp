// A coloured text of 100 MB as `git log -p --color` writes it, selfdoc beside
// less -R in one run, in an 80x25 pseudo-terminal: the time to the first
// full screen (median of seven), to the last page after End, a find of a
// word in the last line, and each program's peak memory; `wc -l` and
// `grep -c WORD` on the same file for scale. The file is made at run time in TMPDIR (or /tmp) and
// removed at the end. Budgets: first screen no slower than less -R, End at
// most twice `wc -l`, find at most twice `grep -c`, peak RSS under 64 MiB.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "process_memory.hpp"

namespace {

using namespace selfdoc::e2e;
using Clock = std::chrono::steady_clock;

constexpr const char* word = "zebraquartz";

// One commit of the log, its lines as git colours them.
std::vector<std::string> commitLines(unsigned long long n) {
  char hash[48];
  std::snprintf(hash, sizeof hash, "%040llu", n);
  const std::string file = "src/file" + std::to_string(n % 977) + ".c";
  return {
      "\x1B[33mcommit " + std::string(hash) + "\x1B[m",
      "Author: A U Thor <author@example.org>",
      "Date:   Sat Jan 2 18:00:00 2027 +0000",
      "",
      "    change number " + std::to_string(n),
      "",
      "\x1B[1mdiff --git a/" + file + " b/" + file + "\x1B[m",
      "\x1B[1mindex 1234567..89abcde 100644\x1B[m",
      "\x1B[1m--- a/" + file + "\x1B[m",
      "\x1B[1m+++ b/" + file + "\x1B[m",
      "\x1B[36m@@ -10,7 +10,7 @@\x1B[m int main(void)",
      " \tint count = 0;\x1B[m",
      "\x1B[31m-\tcount += " + std::to_string(n) + ";\x1B[m",
      "\x1B[32m+\x1B[m\x1B[32m\tcount += " + std::to_string(n + 1) + ";\x1B[m",
      " \treturn count;\x1B[m",
  };
}

// A line as the reader sees it: escape sequences out, tabs to 8 columns.
std::string shown(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1B') {
      while (i < line.size() && line[i] != 'm') ++i;
    } else if (line[i] == '\t') {
      out += std::string(8 - out.size() % 8, ' ');
    } else {
      out += line[i];
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct Generated {
  std::string path;
  unsigned long long lines = 0;
  std::vector<std::string> first;  // the first 24 lines as shown
  std::string last;
};

Generated generate(const std::string& folder, unsigned long long bytes) {
  Generated g{folder + "/selfdoc-coloured-100mb.txt", 0, {}, {}};
  std::FILE* out = std::fopen(g.path.c_str(), "wb");
  std::string block;
  unsigned long long written = 0;
  for (unsigned long long n = 1; written < bytes; ++n) {
    block.clear();
    while (block.size() < (1u << 20)) {
      for (const std::string& line : commitLines(n++)) {
        if (g.first.size() < 24) g.first.push_back(shown(line));
        block += line + "\n";
        ++g.lines;
      }
    }
    std::fwrite(block.data(), 1, block.size(), out);
    written += block.size();
  }
  const std::string last = "\x1B[32m+\x1B[m\x1B[32mthe last line " + std::string(word) + "\x1B[m";
  g.last = shown(last);
  std::fprintf(out, "%s\n", last.c_str());
  ++g.lines;
  std::fclose(out);
  return g;
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

PtyOptions optionsFor(bool selfdoc) {
  PtyOptions options;
  if (!selfdoc) options.environment = {"LESS=", "LESSOPEN=", "LESSCLOSE=", "LESSHISTFILE=-", "LESSKEYIN=", "LESSKEY="};
  return options;
}

std::vector<std::string> argumentsFor(bool selfdoc, const Generated& g) {
  if (selfdoc) return {g.path};
  return {"-R", g.path};
}

// A text is left with q in either.
void quit(bool, PtySession& pty) {
  pty.send("q");
  pty.waitForExit(10s);
}

// The screen's row 23 shows line 23 of the text (selfdoc: rows 1 to 23 are
// the text) or line 24 (less: rows 0 to 23).
bool firstScreenShown(bool selfdoc, const PtySession& pty, const Generated& g) {
  return pty.trimmedRow(23) == g.first[selfdoc ? 22 : 23];
}

struct Figures {
  double firstScreenMs = -1;
  double endMs = -1;
  double findMs = -1;
  long peakRssKib = 0;
};

Figures measure(bool selfdoc, const Generated& g) {
  Figures f;
  const std::string binary = selfdoc ? SELFDOC_BINARY : LESS_BINARY;
  {
    PtySession pty(binary, argumentsFor(selfdoc, g), optionsFor(selfdoc));
    if (!pty.waitUntil([&] { return firstScreenShown(selfdoc, pty, g); }, 60s)) return f;
    pty.settle(100ms);
    const auto start = Clock::now();
    pty.press(VTERM_KEY_END);
    if (!pty.waitUntil([&] { return pty.trimmedRow(23) == g.last; }, 120s)) return f;
    f.endMs = msSince(start);
    f.peakRssKib = selfdoc::bench::peakResidentKib(pty.pid());
    quit(selfdoc, pty);
  }
  {
    PtySession pty(binary, argumentsFor(selfdoc, g), optionsFor(selfdoc));
    if (!pty.waitUntil([&] { return firstScreenShown(selfdoc, pty, g); }, 60s)) return f;
    pty.settle(100ms);
    pty.send("/");
    pty.settle(50ms);
    pty.send(word);
    pty.settle(50ms);
    const auto start = Clock::now();
    pty.send("\r");
    const auto found = [&] {
      for (int r = 0; r < 24; ++r) {
        // The prompt is gone: selfdoc's row no longer asks, less's shows no "/".
        const std::string prompt = pty.trimmedRow(24);
        const bool asked = selfdoc ? prompt.rfind("Enter string:", 0) == 0 : prompt.find('/') != std::string::npos;
        if (pty.trimmedRow(r) == g.last && !asked) return true;
      }
      return false;
    };
    if (!pty.waitUntil(found, 120s)) return f;
    f.findMs = msSince(start);
    f.peakRssKib = std::max(f.peakRssKib, selfdoc::bench::peakResidentKib(pty.pid()));
    quit(selfdoc, pty);
  }
  return f;
}

double firstScreenMs(bool selfdoc, const Generated& g) {
  std::vector<double> times;
  for (int run = 0; run < 7; ++run) {
    const auto start = Clock::now();
    PtySession pty(selfdoc ? SELFDOC_BINARY : LESS_BINARY, argumentsFor(selfdoc, g), optionsFor(selfdoc));
    if (!pty.waitUntil([&] { return firstScreenShown(selfdoc, pty, g); }, 60s)) return -1;
    times.push_back(msSince(start));
    pty.settle(50ms);
    quit(selfdoc, pty);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// `grep -c WORD` on the file, the scale of a find's scan of the whole text.
double grepMs(const std::string& path) {
  const auto start = Clock::now();
  const std::string command = std::string("grep -c '") + word + "' '" + path + "' > /dev/null";
  if (std::system(command.c_str()) != 0) return -1;
  return msSince(start);
}

double wcMs(const std::string& path) {
  const auto start = Clock::now();
  const std::string command = "wc -l '" + path + "' > /dev/null";
  if (std::system(command.c_str()) != 0) return -1;
  return msSince(start);
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  const Generated g = generate(folder, 100'000'000);
  // Warm the page cache for both programs alike.
  const double wc = (wcMs(g.path), wcMs(g.path));
  const double grep = grepMs(g.path);
  Figures s = measure(true, g);
  Figures l = measure(false, g);
  s.firstScreenMs = firstScreenMs(true, g);
  l.firstScreenMs = firstScreenMs(false, g);
  std::remove(g.path.c_str());
  std::printf("\ncoloured 100 MB text (git log -p --color): %llu lines\n", g.lines);
  std::printf("  %-30s %12s %12s   %s\n", "", "selfdoc", "less -R", "budget");
  std::printf("  %-30s %12.1f %12.1f   %s\n", "first full screen (ms, median)", s.firstScreenMs, l.firstScreenMs,
              s.firstScreenMs >= 0 && s.firstScreenMs <= l.firstScreenMs ? "ok: no slower than less -R" : "OVER");
  std::printf("  %-30s %12.1f %12.1f   %s (wc -l %.1f ms)\n", "End (ms)", s.endMs, l.endMs,
              s.endMs >= 0 && s.endMs <= 2 * wc ? "ok: at most twice wc -l" : "OVER", wc);
  std::printf("  %-30s %12.1f %12.1f   %s (grep -c %.1f ms)\n", "find in the last line (ms)", s.findMs, l.findMs,
              s.findMs >= 0 && s.findMs <= 2 * grep ? "ok: at most twice grep -c" : "OVER", grep);
  std::printf("  %-30s %12ld %12ld   %s\n", "peak RSS (KiB)", s.peakRssKib, l.peakRssKib,
              s.peakRssKib > 0 && s.peakRssKib < 64 * 1024 ? "ok: under 64 MiB" : "OVER");
  return 0;
}
