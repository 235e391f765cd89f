// HostFiles: files used as typed, writes that complete, and the printer
// devices as print commands.
#include "console/host_files.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "support/scratch_folder.hpp"

namespace selfdoc {
namespace {

namespace fs = std::filesystem;

using Scratch = test::ScratchFolder;

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Writes the whole text to a handle and closes it; the first failure wins.
FileStatus writeAll(HostFiles& files, FileHandle handle, const std::string& text) {
  const FileStatus written = files.write(handle, bytesOf(text));
  const FileStatus closed = files.close(handle);
  return written.ok ? closed : written;
}

TEST(HostFiles, PrinterNames) {
  const struct {
    const char* name;
    int port;
  } cases[] = {
      {"LPT1", 1}, {"lpt1", 1}, {"Lpt2", 2}, {"LPT2:", 2}, {"lPt1:", 1},
      {"LPT1::", 0}, {"LPT3", 0}, {"LPT", 0}, {"LPT1.TXT", 0}, {"xLPT1", 0},
      {" LPT1", 0}, {"LPT1 ", 0}, {"PRN", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(printerPort(c.name), c.port) << '"' << c.name << '"';
}

TEST(HostFiles, CommandsSplitOnSpaces) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(splitCommand("lp"), Words{"lp"});
  EXPECT_EQ(splitCommand("lp -d office"), (Words{"lp", "-d", "office"}));
  EXPECT_EQ(splitCommand("  lpr   -P  x  "), (Words{"lpr", "-P", "x"}));
  // No shell: quotes and operators are ordinary characters.
  EXPECT_EQ(splitCommand("cat 'a b' >x;y"), (Words{"cat", "'a", "b'", ">x;y"}));
  EXPECT_EQ(splitCommand(""), Words{});
  EXPECT_EQ(splitCommand("   "), Words{});
}

TEST(HostFiles, CreateEmptiesTheTargetAndOpenWritesOverItsStart) {
  Scratch scratch;
  HostFiles files(scratch.path);
  scratch.put("created", "a much longer old content");
  scratch.put("opened", "a much longer old content");

  const OpenResult created = files.create("created");
  ASSERT_TRUE(created.handle) << created.reason;
  EXPECT_TRUE(writeAll(files, *created.handle, "new\r\n").ok);
  EXPECT_EQ(scratch.get("created"), "new\r\n");

  const OpenResult opened = files.open("opened");
  ASSERT_TRUE(opened.handle) << opened.reason;
  EXPECT_TRUE(writeAll(files, *opened.handle, "new\r\n").ok);
  EXPECT_EQ(scratch.get("opened"), "new\r\nh longer old content");

  const OpenResult fresh = files.create("fresh");
  ASSERT_TRUE(fresh.handle);
  EXPECT_TRUE(writeAll(files, *fresh.handle, "x").ok);
  EXPECT_EQ(scratch.get("fresh"), "x");
}

TEST(HostFiles, NamesThatCannotBeWrittenSayWhy) {
  Scratch scratch;
  fs::create_directory(scratch.path / "folder");
  HostFiles files(scratch.path);
  HostFiles confined(scratch.path, true);
  const struct {
    HostFiles* files;
    const char* name;
    const char* reason;
  } cases[] = {
      {&files, "", "empty name"},
      {&files, "folder", "Is a directory"},
      {&files, "missing/file", "No such file or directory"},
      {&confined, "../escape", "outside the scratch folder"},
      {&confined, "..", "outside the scratch folder"},
  };
  for (const auto& c : cases) {
    for (const OpenResult& r : {c.files->create(c.name), c.files->open(c.name)}) {
      EXPECT_FALSE(r.handle) << c.name;
      EXPECT_EQ(r.reason, c.reason) << c.name;
    }
  }
  EXPECT_FALSE(fs::exists(scratch.path.parent_path() / "escape"));
}

std::atomic<int> alarms{0};
void countAlarm(int) { alarms.fetch_add(1); }

// A write that the system takes in pieces (here: a slow reader and a timer
// signal that interrupts the blocked write) still delivers every byte.
TEST(HostFiles, WriteCompletesWhenTheSystemTakesItInPieces) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  std::string text(1 << 20, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 % 251);

  std::string received;
  std::thread reader([&] {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    char buffer[4096];
    while (true) {
      const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
      if (received.size() % (64 * 4096) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  struct sigaction action {};
  action.sa_handler = countAlarm;  // no SA_RESTART: the blocked write returns early
  struct sigaction previous {};
  sigaction(SIGALRM, &action, &previous);
  const itimerval every{{0, 500}, {0, 500}};
  setitimer(ITIMER_REAL, &every, nullptr);

  HostFiles files;
  const FileStatus status = files.write(pipeEnds[1], bytesOf(text));

  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  ::close(pipeEnds[1]);
  reader.join();
  ::close(pipeEnds[0]);

  EXPECT_TRUE(status.ok) << status.reason;
  EXPECT_GT(alarms.load(), 0);
  EXPECT_TRUE(received == text) << received.size() << " of " << text.size() << " bytes";
}

TEST(HostFiles, PrinterPortsFeedTheirCommands) {
  Scratch scratch;
  const std::string copy = scratch.script("copy.sh", "cat > \"$1\"");
  HostFiles files(scratch.path, true,
                  PrintCommands{copy + " " + (scratch.path / "one").string(),
                                copy + "   " + (scratch.path / "two").string()});
  const std::string text = "first\r\n~/Xmarkup\r\n\x01\xB0\xFF\r\n";
  for (const char* name : {"LPT1", "lpt2:"}) {
    const OpenResult printer = files.create(name);
    ASSERT_TRUE(printer.handle) << printer.reason;
    EXPECT_TRUE(writeAll(files, *printer.handle, text + name).ok);
  }
  const OpenResult opened = files.open("Lpt1");
  ASSERT_TRUE(opened.handle) << opened.reason;
  EXPECT_TRUE(writeAll(files, *opened.handle, "again").ok);

  EXPECT_EQ(scratch.get("two"), text + "lpt2:");
  EXPECT_EQ(scratch.get("one"), "again");
  // The device never becomes a file of that name.
  EXPECT_FALSE(fs::exists(scratch.path / "LPT1"));
  EXPECT_FALSE(fs::exists(scratch.path / "lpt2:"));
}

TEST(HostFiles, PrintCommandFailuresAreReported) {
  Scratch scratch;
  const std::string fails = scratch.script("fails.sh", "cat >/dev/null\necho 'printer on fire' >&2\nexit 3");
  const std::string silent = scratch.script("silent.sh", "cat >/dev/null\nexit 4");
  const std::string killed = scratch.script("killed.sh", "cat >/dev/null\nkill -9 $$");
  HostFiles files(scratch.path, false, PrintCommands{fails, silent});
  const std::string text = "text\r\n";

  const OpenResult first = files.create("LPT1");
  ASSERT_TRUE(first.handle) << first.reason;
  EXPECT_EQ(writeAll(files, *first.handle, text).reason, "printer on fire");

  const OpenResult second = files.create("LPT2");
  ASSERT_TRUE(second.handle) << second.reason;
  EXPECT_EQ(writeAll(files, *second.handle, text).reason, "silent.sh failed with status 4");

  files.setPrintCommands(PrintCommands{killed, ""});
  const OpenResult third = files.create("LPT1");
  ASSERT_TRUE(third.handle) << third.reason;
  EXPECT_EQ(writeAll(files, *third.handle, text).reason, "killed.sh ended by signal 9");

  EXPECT_EQ(files.create("LPT2").reason, "no printer on LPT2");
  files.setPrintCommands(PrintCommands{"selfdoc-no-such-print-command -x", ""});
  EXPECT_EQ(files.create("LPT1").reason,
            "cannot run selfdoc-no-such-print-command: No such file or directory");
}

// A command that exits without reading its input makes the write fail; the
// broken pipe does not end the program.
TEST(HostFiles, PrintCommandThatStopsReadingFailsTheWrite) {
  HostFiles files({}, false, PrintCommands{"true", ""});
  const OpenResult printer = files.create("LPT1");
  ASSERT_TRUE(printer.handle) << printer.reason;
  const std::string text(1 << 20, 'x');
  const FileStatus written = files.write(*printer.handle, bytesOf(text));
  EXPECT_FALSE(written.ok);
  EXPECT_EQ(written.reason, "the print command stopped reading");
  EXPECT_TRUE(files.close(*printer.handle).ok);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

}  // namespace
}  // namespace selfdoc
