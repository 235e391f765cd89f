// Whole-process measurement on a pseudo-terminal: input that arrives while it
// is shown. How soon the first screen comes after the data of a pipe that
// stays open (`seq 5000`'s lines or one line, written once the program
// waits; and `(seq 5000; sleep 20) | selfdoc` from the shell's start),
// selfdoc beside less; how soon a key acts while input arrives (a line every few
// milliseconds, and `yes` as fast as it goes); how soon End, Esc (which
// stops the reading), q and the end signals act while `yes` is read. The
// budget is 50 ms for the first screen and a key, a tenth of a second for
// the ends; and how long `yes | selfdoc` takes to stop at the spool's own
// limit of 1 GiB. The exit status says whether every figure held.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_harness.hpp"

namespace {

using namespace selfdoc::e2e;
using Clock = std::chrono::steady_clock;

constexpr double keyBudgetMs = 50;
constexpr double endBudgetMs = 100;
constexpr int runs = 7;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

// The row number the status row shows (its places widen past 9999 lines);
// -1 while there is none.
long rowNumberShown(const PtySession& pty) {
  const std::string row = pty.rowText(24);
  const std::size_t at = row.find("Row=");
  if (at == std::string::npos) return -1;
  return std::strtol(row.c_str() + at + 4, nullptr, 10);
}

// A folder with a FIFO in it, removed at the end.
struct Fifo {
  Fifo() {
    char name[] = "/tmp/selfdoc-input-measure-XXXXXX";
    folder = ::mkdtemp(name);
    path = folder + "/input";
    ::mkfifo(path.c_str(), 0600);
  }
  ~Fifo() { std::filesystem::remove_all(folder); }
  std::string folder;
  std::string path;
};

std::string seqText(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += std::to_string(n) + "\n";
  return text;
}

// The program shown on the pipe's data, the data written once the program
// waits for it: the time from the write until the first screen is there.
double firstScreenMs(const std::string& program, const std::string& data, const std::string& firstRowText) {
  Fifo fifo;
  const int writer = ::open(fifo.path.c_str(), O_RDWR | O_CLOEXEC);
  PtySession pty("/bin/sh", {"-c", "exec " + program + " < " + shellQuoted(fifo.path)});
  // The program is up and waiting for its input.
  pty.settle(300ms, 2s);
  const auto start = Clock::now();
  if (::write(writer, data.data(), data.size()) != static_cast<ssize_t>(data.size())) return -1;
  const bool there = pty.waitUntil(
      [&] {
        for (int row = 0; row < 3; ++row) {
          if (pty.trimmedRow(row) == firstRowText) return true;
        }
        return false;
      },
      5s);
  const double ms = msSince(start);
  pty.signal(SIGTERM);
  pty.waitForExit(5s);
  ::close(writer);
  return there ? ms : -1;
}

// `(seq 5000; sleep 20) | PROGRAM` as typed (or another producer): the
// time from the start of the shell to the first screen (the data is there
// at once, so this is the program's start and its first screen).
double startedWithDataMs(const std::string& program, const std::string& producer = "(seq 5000; exec sleep 20)") {
  const auto start = Clock::now();
  PtySession pty("/bin/sh", {"-c", producer + " | exec " + program});
  const bool there = pty.waitUntil(
      [&] {
        for (int row = 0; row < 3; ++row) {
          if (pty.trimmedRow(row) == "1") return true;
        }
        return false;
      },
      5s);
  const double ms = msSince(start);
  pty.signal(SIGTERM);
  pty.waitForExit(5s);
  return there ? ms : -1;
}

// selfdoc on a pipe that `feed` writes into until it is asked to stop: the
// time from a key to its effect on the screen.
double keyWhileArrivingMs(const std::function<void(int, const std::atomic<bool>&)>& feed) {
  Fifo fifo;
  const int writer = ::open(fifo.path.c_str(), O_RDWR | O_CLOEXEC);
  std::atomic<bool> stop{false};
  std::thread writing([&] { feed(writer, stop); });
  PtySession pty("/bin/sh", {"-c", "exec " + shellQuoted(SELFDOC_BINARY) + " < " + shellQuoted(fifo.path)});
  double ms = -1;
  if (pty.waitUntil([&] { return rowNumberShown(pty) == 1; }, 5s)) {
    pty.settle(20ms, 300ms);
    const auto start = Clock::now();
    pty.send("j");
    if (pty.waitUntil([&] { return rowNumberShown(pty) == 2; }, 5s)) ms = msSince(start);
  }
  stop = true;
  pty.signal(SIGTERM);
  pty.waitForExit(5s);
  writing.join();
  ::close(writer);
  return ms;
}

// selfdoc on `yes`, at the end of what came so far: the time from the end
// request to the end of the process, and its status.
struct Ended {
  double ms = -1;
  int status = -1;
};
Ended endWhileYesIsRead(const std::function<void(PtySession&)>& ask) {
  Fifo fifo;
  PtySession pty("/bin/sh", {"-c", "yes > " + shellQuoted(fifo.path) + " & exec " + shellQuoted(SELFDOC_BINARY) + " < " +
                                       shellQuoted(fifo.path)});
  Ended ended;
  if (!pty.waitForRow(24, "Reading input:", 5s)) return ended;
  pty.press(VTERM_KEY_END);
  pty.settle(50ms, 300ms);
  const auto start = Clock::now();
  ask(pty);
  const auto status = pty.waitForExit(10s);
  ended.ms = msSince(start);
  ended.status = status.value_or(-1);
  return ended;
}

// The time Esc takes to stop the reading of `yes` (said on the status row).
double escapeStopsYesMs() {
  Fifo fifo;
  PtySession pty("/bin/sh", {"-c", "yes > " + shellQuoted(fifo.path) + " & exec " + shellQuoted(SELFDOC_BINARY) +
                                       " --pc-keys < " + shellQuoted(fifo.path)});
  if (!pty.waitForRow(24, "Reading input:", 5s)) return -1;
  pty.press(VTERM_KEY_END);
  pty.settle(50ms, 300ms);
  // The PC's Esc, which stops the input (a text's Esc begins an Esc-command).
  const auto start = Clock::now();
  pty.send("\x1b");
  const bool stopped = pty.waitForRow(24, "Input stopped at ", 5s);
  const double ms = msSince(start);
  pty.send("q");
  pty.waitForExit(5s);
  return stopped ? ms : -1;
}

// The time End takes to show the end so far while `yes` is read.
double endKeyWhileYesIsReadMs() {
  Fifo fifo;
  PtySession pty("/bin/sh", {"-c", "yes > " + shellQuoted(fifo.path) + " & exec " + shellQuoted(SELFDOC_BINARY) + " < " +
                                       shellQuoted(fifo.path)});
  if (!pty.waitUntil([&] { return rowNumberShown(pty) == 1; }, 5s)) return -1;
  pty.settle(20ms, 300ms);
  const auto start = Clock::now();
  pty.press(VTERM_KEY_END);
  const bool moved = pty.waitUntil([&] { return rowNumberShown(pty) > 1; }, 5s);
  const double ms = msSince(start);
  pty.signal(SIGTERM);
  pty.waitForExit(5s);
  return moved ? ms : -1;
}

// `yes | selfdoc` left alone: the time until the reading stops at the
// spool's own limit, and what the status row says then.
struct Stopped {
  double ms = -1;
  std::string said;
};
Stopped endlessInputStops() {
  Fifo fifo;
  PtySession pty("/bin/sh", {"-c", "yes > " + shellQuoted(fifo.path) + " & exec " + shellQuoted(SELFDOC_BINARY) + " < " +
                                       shellQuoted(fifo.path)});
  const auto start = Clock::now();
  Stopped stopped;
  if (pty.waitForRow(24, "Input stopped at ", 120s)) {
    stopped.ms = msSince(start);
    stopped.said = pty.rowText(24);
    while (!stopped.said.empty() && stopped.said.back() == ' ') stopped.said.pop_back();
  }
  pty.send("q");
  pty.waitForExit(5s);
  return stopped;
}

}  // namespace

int main() {
  bool held = true;
  const auto report = [&](const char* what, double ms, double budget, const char* beside = "") {
    const bool ok = ms >= 0 && ms <= budget;
    held = held && ok;
    std::printf("  %-60s %8.1f ms%s%s\n", what, ms, ok ? "" : "  OVER", beside);
  };
  std::printf("Input as it arrives, 80x25, median of %d runs (budget %.0f ms for screens and keys, %.0f ms for ends)\n",
              runs, keyBudgetMs, endBudgetMs);

  // The first screen after the data of a pipe that stays open.
  struct FirstScreen {
    const char* what;
    std::string data;
    std::string firstRow;
  };
  const FirstScreen screens[] = {
      {"first screen after `seq 5000` (pipe open)", seqText(5000), "1"},
      {"first screen after one line (pipe open)", "hi\n", "hi"},
  };
  for (const FirstScreen& s : screens) {
    std::vector<double> selfdoc;
    std::vector<double> less;
    for (int run = 0; run < runs; ++run) {
      selfdoc.push_back(firstScreenMs(shellQuoted(SELFDOC_BINARY), s.data, s.firstRow));
      less.push_back(firstScreenMs(std::string(LESS_BINARY), s.data, s.firstRow));
    }
    char beside[64];
    std::snprintf(beside, sizeof beside, "   (less %.1f ms)", median(less));
    report(s.what, median(selfdoc), keyBudgetMs, beside);
  }

  {
    std::vector<double> selfdoc;
    std::vector<double> less;
    for (int run = 0; run < runs; ++run) {
      selfdoc.push_back(startedWithDataMs(shellQuoted(SELFDOC_BINARY)));
      less.push_back(startedWithDataMs(std::string(LESS_BINARY)));
    }
    char beside[64];
    std::snprintf(beside, sizeof beside, "   (less %.1f ms)", median(less));
    report("`(seq 5000; sleep 20) | selfdoc`: start to first screen", median(selfdoc), keyBudgetMs, beside);
  }
  {
    // A pipe that writes ten million lines as fast as it can: the first
    // screen no later than less's.
    std::vector<double> selfdoc;
    std::vector<double> less;
    for (int run = 0; run < runs; ++run) {
      selfdoc.push_back(startedWithDataMs(shellQuoted(SELFDOC_BINARY), "seq 10000000"));
      less.push_back(startedWithDataMs(std::string(LESS_BINARY), "seq 10000000"));
    }
    char beside[64];
    std::snprintf(beside, sizeof beside, "   (less %.1f ms, budget: no later)", median(less));
    report("`seq 10000000 | selfdoc`: start to first screen", median(selfdoc), median(less), beside);
  }

  // A key while input arrives.
  const auto trickle = [](int fd, const std::atomic<bool>& stop) {
    // A page and more at once, so that the view at the top is not at the end.
    const std::string first = seqText(100);
    if (::write(fd, first.data(), first.size()) < 0) return;
    for (int n = 101; !stop; ++n) {
      const std::string line = "line " + std::to_string(n) + "\n";
      if (::write(fd, line.data(), line.size()) < 0) return;
      std::this_thread::sleep_for(5ms);
    }
  };
  const auto flood = [](int fd, const std::atomic<bool>& stop) {
    const std::string block(1 << 16, 'y');
    std::string lines;
    for (std::size_t i = 0; i < block.size() / 2; ++i) lines += "y\n";
    // Non-blocking, so that the writer sees the stop however full the pipe is.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (!stop) {
      if (::write(fd, lines.data(), lines.size()) < 0) std::this_thread::sleep_for(100us);
    }
  };
  std::vector<double> trickled;
  std::vector<double> flooded;
  std::vector<double> ended;
  std::vector<double> escaped;
  for (int run = 0; run < runs; ++run) {
    trickled.push_back(keyWhileArrivingMs(trickle));
    flooded.push_back(keyWhileArrivingMs(flood));
    ended.push_back(endKeyWhileYesIsReadMs());
    escaped.push_back(escapeStopsYesMs());
  }
  report("j while a line arrives every 5 ms", median(trickled), keyBudgetMs);
  report("j while the pipe floods (yes-like writer)", median(flooded), keyBudgetMs);
  report("End while `yes` is read: the end so far shown", median(ended), keyBudgetMs);
  report("Esc while `yes` is read: the reading stopped (lone Esc: 50 ms)", median(escaped), endBudgetMs);

  // The ends while `yes` is read, at the end so far.
  struct End {
    const char* what;
    std::function<void(PtySession&)> ask;
    int status;
  };
  const End ends[] = {
      {"q while `yes` is read, to the process's end", [](PtySession& p) { p.send("q"); }, 0},
      {"SIGTERM while `yes` is read", [](PtySession& p) { p.signal(SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP while `yes` is read", [](PtySession& p) { p.signal(SIGHUP); }, 128 + SIGHUP},
      {"SIGINT while `yes` is read", [](PtySession& p) { p.signal(SIGINT); }, 128 + SIGINT},
  };
  for (const End& e : ends) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      const Ended result = endWhileYesIsRead(e.ask);
      if (result.status != e.status) held = false;
      times.push_back(result.ms);
    }
    report(e.what, median(times), endBudgetMs);
  }
  // Endless input stops at 1 GiB, not when the temporary folder is nearly full.
  {
    const Stopped stopped = endlessInputStops();
    const bool atLimit = stopped.said.find("Input stopped at 1.0 GiB: the limit of 1.0 GiB") != std::string::npos;
    held = held && atLimit;
    std::printf("  %-60s %8.1f ms  (%s)%s\n", "`yes | selfdoc` alone: the reading stopped", stopped.ms,
                stopped.said.c_str(), atLimit ? "" : "  NOT AT 1 GiB");
  }
  std::printf("%s\n", held ? "every figure within its budget" : "OVER BUDGET, or a wrong status");
  return held ? 0 : 1;
}
