// Texts of any size, selfdoc beside less in one run: on a generated text of
// 100 MB and one of 1 GiB, in an 80x25 pseudo-terminal, the time to the first
// full screen, to the last page after End, to a find of a word that stands
// only in the last line (as a string, and as a regular expression), and to a line in the middle of the text (selfdoc's
// N NNN Enter, less's NNNg; on a fresh view and after the end was reached),
// with each program's peak memory; `wc -l` and `grep -c WORD` on
// the same file for scale. The 1 GiB text is measured again with CR LF line
// ends. The files are made at run time in TMPDIR (or /tmp) and removed at
// the end. Budgets: first screen no slower than less, End no slower than
// `wc -l`, find at most twice less's time and no slower than `grep -c`
// (a regular expression's no slower than `grep -E -c`),
// peak RSS under 64 MiB, go to a line no slower than less; with CR LF, End
// and find at the speed of the same text with LF (within a tenth).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "process_memory.hpp"

namespace {

using namespace selfdoc::e2e;
using Clock = std::chrono::steady_clock;

constexpr const char* word = "zebraquartz";
// A regular expression that finds the same word (and is no plain string).
constexpr const char* wordPattern = "zebraq[a-z]+tz";

// Line n of the generated text: 56 bytes with its LF (57 with CR LF).
std::string lineText(std::uint64_t n) {
  char line[80];
  std::snprintf(line, sizeof line, "%010llu the quick brown fox jumps over the lazy dog",
                static_cast<unsigned long long>(n));
  return line;
}

struct Generated {
  std::string path;
  std::uint64_t lines = 0;
  std::string last;
};

Generated generate(const std::string& folder, std::uint64_t bytes, const std::string& name, bool crlf = false) {
  const std::string end = crlf ? "\r\n" : "\n";
  Generated g{folder + "/" + name, 0, ""};
  std::FILE* out = std::fopen(g.path.c_str(), "wb");
  std::string block;
  std::uint64_t written = 0;
  while (written < bytes) {
    block.clear();
    while (block.size() < (1u << 20) && written + block.size() < bytes) block += lineText(++g.lines) + end;
    std::fwrite(block.data(), 1, block.size(), out);
    written += block.size();
  }
  g.last = lineText(++g.lines) + " " + word;
  std::fprintf(out, "%s%s", g.last.c_str(), end.c_str());
  std::fclose(out);
  return g;
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  double firstScreenMs = -1;
  double endMs = -1;
  double findMs = -1;
  double patternFindMs = -1;
  long peakRssKib = 0;
};

bool anyRowHolds(const PtySession& pty, const std::string& text) {
  for (int r = 0; r < 25; ++r) {
    if (pty.rowText(r).find(text) != std::string::npos) return true;
  }
  return false;
}

// One program: a session for the first screen and End, a fresh one for the find.
Figures measure(bool selfdoc, const Generated& g) {
  Figures f;
  PtyOptions options;
  if (!selfdoc) {
    options.environment = {"LESS=", "LESSOPEN=", "LESSCLOSE=", "LESSHISTFILE=-", "LESSKEYIN=", "LESSKEY="};
  }
  const std::string binary = selfdoc ? SELFDOC_BINARY : LESS_BINARY;
  const std::string line23 = lineText(selfdoc ? 23 : 24);
  const auto firstScreen = [&](const PtySession& pty) { return pty.trimmedRow(23) == line23; };
  {
    const auto start = Clock::now();
    PtySession pty(binary, {g.path}, options);
    if (!pty.waitUntil([&] { return firstScreen(pty); }, 60s)) return f;
    f.firstScreenMs = msSince(start);
    pty.settle(100ms);
    const auto end = Clock::now();
    pty.press(VTERM_KEY_END);
    if (!pty.waitUntil([&] { return pty.trimmedRow(23) == g.last; }, 120s)) return f;
    f.endMs = msSince(end);
    f.peakRssKib = selfdoc::bench::peakResidentKib(pty.pid());
    pty.send("q");
    pty.waitForExit(10s);
  }
  // A fresh session for each find: the word, then the regular expression.
  for (const bool pattern : {false, true}) {
    PtySession pty(binary, {g.path}, options);
    if (!pty.waitUntil([&] { return firstScreen(pty); }, 60s)) return f;
    pty.settle(100ms);
    // A text's find is / in either.
    pty.send("/");
    if (selfdoc && !pty.waitForRow(24, "Enter string:")) return f;
    pty.settle(50ms);
    pty.send(pattern ? wordPattern : word);
    pty.settle(50ms);
    const auto start = Clock::now();
    pty.send("\r");
    if (!pty.waitUntil(
            [&] {
              return pty.trimmedRow(1) == g.last ||
                     (!selfdoc && anyRowHolds(pty, word) && pty.trimmedRow(24).find('/') == std::string::npos);
            },
            120s))
      return f;
    (pattern ? f.patternFindMs : f.findMs) = msSince(start);
    f.peakRssKib = std::max(f.peakRssKib, selfdoc::bench::peakResidentKib(pty.pid()));
    pty.send("q");
    pty.waitForExit(10s);
  }
  return f;
}

// Go to the middle line: on a fresh view, or after the end was reached once
// (the line index then holds the whole text).
double gotoMiddleMs(bool selfdoc, const Generated& g, bool afterEnd) {
  PtyOptions options;
  if (!selfdoc) {
    options.environment = {"LESS=", "LESSOPEN=", "LESSCLOSE=", "LESSHISTFILE=-", "LESSKEYIN=", "LESSKEY="};
  }
  const std::string binary = selfdoc ? SELFDOC_BINARY : LESS_BINARY;
  const std::string line23 = lineText(selfdoc ? 23 : 24);
  PtySession pty(binary, {g.path}, options);
  if (!pty.waitUntil([&] { return pty.trimmedRow(23) == line23; }, 60s)) return -1;
  pty.settle(100ms);
  if (afterEnd) {
    pty.press(VTERM_KEY_END);
    if (!pty.waitUntil([&] { return pty.trimmedRow(23) == g.last; }, 120s)) return -1;
    pty.settle(100ms);
  }
  const std::uint64_t middle = g.lines / 2;
  const std::string digits = std::to_string(middle);
  const std::string wanted = lineText(middle);
  const int topRow = selfdoc ? 1 : 0;
  if (selfdoc) {
    pty.send("L");
    if (!pty.waitForRow(24, "Enter line number:")) return -1;
    pty.settle(50ms);
  }
  pty.send(digits);
  pty.settle(50ms);
  const auto start = Clock::now();
  pty.send(selfdoc ? "\r" : "g");
  if (!pty.waitUntil([&] { return pty.trimmedRow(topRow) == wanted; }, 120s)) return -1;
  const double ms = msSince(start);
  pty.send("q");
  pty.waitForExit(10s);
  return ms;
}

double wcMs(const std::string& path) {
  const auto start = Clock::now();
  const std::string command = "wc -l '" + path + "' > /dev/null";
  if (std::system(command.c_str()) != 0) return -1;
  return msSince(start);
}

// `grep -c WORD` on the file: a scan of the whole text for the word, as find's is.
double grepMs(const std::string& path, bool pattern = false) {
  const auto start = Clock::now();
  const std::string command = pattern ? std::string("grep -E -c '") + wordPattern + "' '" + path + "' > /dev/null"
                                      : std::string("grep -c ") + word + " '" + path + "' > /dev/null";
  if (std::system(command.c_str()) != 0) return -1;
  return msSince(start);
}

// The median time to the first full screen over a few runs.
double firstScreenMs(bool selfdoc, const Generated& g) {
  std::vector<double> times;
  for (int run = 0; run < 7; ++run) {
    PtyOptions options;
    if (!selfdoc)
      options.environment = {"LESS=", "LESSOPEN=", "LESSCLOSE=", "LESSHISTFILE=-", "LESSKEYIN=", "LESSKEY="};
    const std::string line23 = lineText(selfdoc ? 23 : 24);
    const auto start = Clock::now();
    PtySession pty(selfdoc ? SELFDOC_BINARY : LESS_BINARY, {g.path}, options);
    if (!pty.waitUntil([&] { return pty.trimmedRow(23) == line23; }, 60s)) return -1;
    times.push_back(msSince(start));
    pty.settle(50ms);
    pty.send("q");
    pty.waitForExit(10s);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

Figures report(const std::string& title, const Generated& g) {
  // Warm the page cache for both programs alike.
  const double wc = (wcMs(g.path), wcMs(g.path));
  const double grep = grepMs(g.path);
  const double grepPattern = grepMs(g.path, true);
  Figures s = measure(true, g);
  Figures l = measure(false, g);
  s.firstScreenMs = firstScreenMs(true, g);
  l.firstScreenMs = firstScreenMs(false, g);
  std::printf("\n%s: %llu lines\n", title.c_str(), static_cast<unsigned long long>(g.lines));
  std::printf("  %-28s %12s %12s   %s\n", "", "selfdoc", "less", "budget");
  std::printf("  %-28s %12.1f %12.1f   %s\n", "first full screen (ms, median)", s.firstScreenMs, l.firstScreenMs,
              s.firstScreenMs >= 0 && s.firstScreenMs <= l.firstScreenMs ? "ok: no slower than less" : "OVER");
  std::printf("  %-28s %12.1f %12.1f   %s (wc -l %.1f ms)\n", "End (ms)", s.endMs, l.endMs,
              s.endMs >= 0 && s.endMs <= wc ? "ok: no slower than wc -l" : "OVER", wc);
  std::printf("  %-28s %12.1f %12.1f   %s (grep -c %.1f ms: %s)\n", "find in the last line (ms)", s.findMs,
              l.findMs, s.findMs >= 0 && s.findMs <= 2 * l.findMs ? "ok: at most twice less" : "OVER", grep,
              s.findMs >= 0 && s.findMs <= grep ? "ok: no slower" : "OVER");
  std::printf("  %-28s %12.1f %12.1f   %s (grep -E -c %.1f ms)\n", "  by a regular expression", s.patternFindMs,
              l.patternFindMs, s.patternFindMs >= 0 && s.patternFindMs <= grepPattern ? "ok: no slower than grep -E -c" : "OVER",
              grepPattern);
  const double gotoFresh = gotoMiddleMs(true, g, false);
  const double lessFresh = gotoMiddleMs(false, g, false);
  const double gotoIndexed = gotoMiddleMs(true, g, true);
  const double lessIndexed = gotoMiddleMs(false, g, true);
  std::printf("  %-28s %12.1f %12.1f   %s\n", "go to the middle line (ms)", gotoFresh, lessFresh,
              gotoFresh >= 0 && gotoFresh <= lessFresh ? "ok: no slower than less" : "OVER");
  std::printf("  %-28s %12.1f %12.1f   %s\n", "  the same after End (ms)", gotoIndexed, lessIndexed,
              gotoIndexed >= 0 && gotoIndexed <= lessIndexed ? "ok: no slower than less" : "OVER");
  std::printf("  %-28s %12ld %12ld   %s\n", "peak RSS (KiB)", s.peakRssKib, l.peakRssKib,
              s.peakRssKib > 0 && s.peakRssKib < 64 * 1024 ? "ok: under 64 MiB" : "OVER");
  return s;
}

// The same text with CR LF line ends: selfdoc's End and find beside its
// figures for the LF text, with `wc -l` and `grep -c` on this file.
void reportCrLf(const Generated& g, const Figures& lf) {
  const double wc = (wcMs(g.path), wcMs(g.path));
  const double grep = grepMs(g.path);
  const Figures s = measure(true, g);
  const auto within = [](double ms, double lfMs) { return ms >= 0 && ms <= lfMs * 1.1; };
  std::printf("\n1 GiB text with CR LF: %llu lines\n", static_cast<unsigned long long>(g.lines));
  std::printf("  %-28s %12s %12s   %s\n", "", "CR LF", "LF", "budget");
  std::printf("  %-28s %12.1f %12.1f   %s (wc -l %.1f ms)\n", "End (ms)", s.endMs, lf.endMs,
              within(s.endMs, lf.endMs) ? "ok: at the LF speed" : "OVER", wc);
  std::printf("  %-28s %12.1f %12.1f   %s (grep -c %.1f ms)\n", "find in the last line (ms)", s.findMs, lf.findMs,
              within(s.findMs, lf.findMs) ? "ok: at the LF speed" : "OVER", grep);
  std::printf("  %-28s %12ld %12ld   %s\n", "peak RSS (KiB)", s.peakRssKib, lf.peakRssKib,
              s.peakRssKib > 0 && s.peakRssKib < 64 * 1024 ? "ok: under 64 MiB" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  const bool small = argc > 1 && std::string(argv[1]) == "--100mb-only";
  // For scale: the same programs on a text of a hundred lines.
  const Generated tiny = generate(folder, 5000, "selfdoc-large-tiny.txt");
  std::printf("a 100-line text, first full screen (ms, median): selfdoc %.1f, less %.1f\n", firstScreenMs(true, tiny),
              firstScreenMs(false, tiny));
  std::remove(tiny.path.c_str());
  const Generated hundred = generate(folder, 100'000'000, "selfdoc-large-100mb.txt");
  report("100 MB text", hundred);
  std::remove(hundred.path.c_str());
  if (!small) {
    const Generated gib = generate(folder, 1ull << 30, "selfdoc-large-1gib.txt");
    const Figures lf = report("1 GiB text", gib);
    std::remove(gib.path.c_str());
    const Generated crlf = generate(folder, 1ull << 30, "selfdoc-large-1gib-crlf.txt", true);
    reportCrLf(crlf, lf);
    std::remove(crlf.path.c_str());
  }
  return 0;
}
