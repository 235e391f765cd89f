// HostFiles: files used as typed, writes that complete, and the printer
// devices as print commands.
#include "console/host/host_files.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <functional>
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
      // Outside the scratch folder, refused as a PC refuses a name.
      {&confined, "../escape", "Permission denied"},
      {&confined, "..", "Permission denied"},
  };
  for (const auto& c : cases) {
    for (const OpenResult& r : {c.files->create(c.name), c.files->open(c.name)}) {
      EXPECT_FALSE(r.handle) << c.name;
      EXPECT_EQ(r.reason, c.reason) << c.name;
    }
  }
  EXPECT_FALSE(fs::exists(scratch.path.parent_path() / "escape"));
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using test::SmallDisk;

TEST(HostFiles, AFullDiskLeavesTheOldFileAndNoPartOfANewOne) {
  SmallDisk disk;
  if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string precious(45 * 1024, 'p');
  for (std::size_t i = 0; i < precious.size(); i += 71) precious[i] = '\n';
  disk.put("precious.txt", precious);
  const std::string text(100 * 1024, 'n');
  HostFiles files(disk.path);
  for (const bool create : {true, false}) {
    SCOPED_TRACE(create ? "create" : "open");
    const OpenResult target = create ? files.create("precious.txt") : files.open("precious.txt");
    ASSERT_TRUE(target.handle) << target.reason;
    const FileStatus status = writeAll(files, *target.handle, text);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.reason, "No space left on device");
    EXPECT_EQ(disk.get("precious.txt"), precious);
    EXPECT_EQ(namesIn(disk.path), std::vector<std::string>{"precious.txt"});
  }
  // A new name leaves no file at all.
  const OpenResult fresh = files.create("new.txt");
  ASSERT_TRUE(fresh.handle) << fresh.reason;
  EXPECT_FALSE(writeAll(files, *fresh.handle, text).ok);
  EXPECT_EQ(namesIn(disk.path), std::vector<std::string>{"precious.txt"});
  // And one that fits replaces the file whole.
  const OpenResult small = files.create("precious.txt");
  ASSERT_TRUE(small.handle);
  EXPECT_TRUE(writeAll(files, *small.handle, "small").ok);
  EXPECT_EQ(disk.get("precious.txt"), "small");
  EXPECT_EQ(namesIn(disk.path), std::vector<std::string>{"precious.txt"});
}

// A file mounted on its own name cannot be replaced (the rename meets
// EBUSY): it is written where it stands, and only once room for all of the
// new text is reserved, so that a full disk leaves the old text whole.
TEST(HostFiles, AFileThatCannotBeReplacedIsWrittenInPlaceOnlyWithRoomForAll) {
  SmallDisk disk;
  if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string old;
  for (int i = 0; old.size() < 24 * 1024; ++i) old += "old line " + std::to_string(i) + "\n";
  old.resize(24 * 1024);
  disk.put("mounted.txt", old);
  const std::string mounted = (disk.path / "mounted.txt").string();
  if (std::system(("mount --bind '" + mounted + "' '" + mounted + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no file can be bind-mounted here";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { [[maybe_unused]] const int status = std::system(("umount '" + path + "'").c_str()); }
  } unmount{mounted};
  HostFiles files(disk.path);
  // The new text fits beside the old (24 + 36 of 64 KiB), but written in
  // place it needs 12 KiB more than the disk has left while it is held.
  const std::string large(36 * 1024, 'n');
  for (const bool create : {true, false}) {
    SCOPED_TRACE(create ? "create" : "open");
    const OpenResult target = create ? files.create("mounted.txt") : files.open("mounted.txt");
    ASSERT_TRUE(target.handle) << target.reason;
    const FileStatus status = writeAll(files, *target.handle, large);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.reason, "No space left on device");
    EXPECT_EQ(disk.get("mounted.txt"), old);
    EXPECT_EQ(namesIn(disk.path), std::vector<std::string>{"mounted.txt"});
  }
  // With room, the new text takes its place: shorter, and over its start.
  const struct {
    bool create;
    std::string text;
    std::string after;
  } fits[] = {
      {false, "short", "short" + old.substr(5)},
      {true, "short", "short"},
      {true, std::string(30 * 1024, 'm'), std::string(30 * 1024, 'm')},
  };
  for (const auto& k : fits) {
    const OpenResult target = k.create ? files.create("mounted.txt") : files.open("mounted.txt");
    ASSERT_TRUE(target.handle) << target.reason;
    EXPECT_TRUE(writeAll(files, *target.handle, k.text).ok);
    EXPECT_EQ(disk.get("mounted.txt"), k.after);
  }
  EXPECT_EQ(namesIn(disk.path), std::vector<std::string>{"mounted.txt"});
}

TEST(HostFiles, AnAbandonedOrFailedFileLeavesTheTargetAsItWas) {
  Scratch scratch;
  scratch.put("old", "old content");
  {
    HostFiles files(scratch.path);
    // Cancelled while it is written, and left open at the end: neither replaces.
    const OpenResult cancelled = files.create("old");
    ASSERT_TRUE(cancelled.handle);
    EXPECT_TRUE(files.write(*cancelled.handle, bytesOf("new")).ok);
    files.cancelOutput(*cancelled.handle);
    EXPECT_EQ(scratch.get("old"), "old content");
    const OpenResult left = files.create("old");
    ASSERT_TRUE(left.handle);
    EXPECT_TRUE(files.write(*left.handle, bytesOf("new")).ok);
    EXPECT_EQ(scratch.get("old"), "old content");
  }
  EXPECT_EQ(scratch.get("old"), "old content");
  EXPECT_EQ(namesIn(scratch.path), std::vector<std::string>{"old"});
}

TEST(HostFiles, AReplacedFileKeepsItsModeAndANewOneGetsTheUsual) {
  Scratch scratch;
  HostFiles files(scratch.path);
  scratch.put("private", "old");
  fs::permissions(scratch.path / "private", fs::perms::owner_read | fs::perms::owner_write);
  scratch.put("script", "old");
  fs::permissions(scratch.path / "script", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  for (const char* name : {"private", "script", "fresh"}) {
    const OpenResult target = files.create(name);
    ASSERT_TRUE(target.handle) << name;
    EXPECT_TRUE(writeAll(files, *target.handle, "new").ok) << name;
    EXPECT_EQ(scratch.get(name), "new");
  }
  const auto modeOf = [&](const char* name) { return fs::status(scratch.path / name).permissions(); };
  EXPECT_EQ(modeOf("private"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(modeOf("script"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<mode_t>(modeOf("fresh")), 0666 & ~mask);
}

TEST(HostFiles, ALinkIsFollowedAndStaysALink) {
  Scratch scratch;
  fs::create_directory(scratch.path / "real");
  scratch.put("real/target.txt", "old");
  fs::create_symlink("real/target.txt", scratch.path / "link.txt");
  fs::create_symlink("real/missing.txt", scratch.path / "dangling.txt");
  fs::create_symlink("link.txt", scratch.path / "link-of-link.txt");
  HostFiles files(scratch.path);

  const FileFacts linked = files.lookUp("link-of-link.txt");
  EXPECT_EQ(linked.kind, FileFacts::Kind::regular);
  EXPECT_EQ(linked.linkTarget, (fs::canonical(scratch.path) / "real/target.txt").string());
  const FileFacts dangling = files.lookUp("dangling.txt");
  EXPECT_EQ(dangling.kind, FileFacts::Kind::absent);
  EXPECT_EQ(dangling.linkTarget, (fs::canonical(scratch.path) / "real/missing.txt").string());
  EXPECT_FALSE(files.lookUp("real/target.txt").linkTarget);

  for (const char* name : {"link-of-link.txt", "dangling.txt"}) {
    const OpenResult target = files.create(name);
    ASSERT_TRUE(target.handle) << name;
    EXPECT_TRUE(writeAll(files, *target.handle, name).ok);
  }
  EXPECT_TRUE(fs::is_symlink(scratch.path / "link.txt"));
  EXPECT_TRUE(fs::is_symlink(scratch.path / "link-of-link.txt"));
  EXPECT_TRUE(fs::is_symlink(scratch.path / "dangling.txt"));
  EXPECT_EQ(scratch.get("real/target.txt"), "link-of-link.txt");
  EXPECT_EQ(scratch.get("real/missing.txt"), "dangling.txt");
  EXPECT_EQ(namesIn(scratch.path / "real"), (std::vector<std::string>{"missing.txt", "target.txt"}));

  // Confined to a folder, a link that leads out of it is refused.
  fs::create_directory(scratch.path / "inner");
  fs::create_symlink("../real/target.txt", scratch.path / "inner/out.txt");
  HostFiles confined(scratch.path / "inner", true);
  EXPECT_EQ(confined.create("out.txt").reason, "outside the scratch folder");
  EXPECT_EQ(scratch.get("real/target.txt"), "link-of-link.txt");
}

// However a link's text spells its way (dots, doubled slashes, through a
// linked folder, to a folder that is not there), the file it leads to is
// named from the root with the links of its existing folders resolved.
TEST(HostFiles, ALinkLeadsWhereverItsTextSpells) {
  Scratch scratch;
  fs::create_directories(scratch.path / "real");
  fs::create_directories(scratch.path / "deep/a");
  scratch.put("real/target.txt", "old");
  fs::create_directory_symlink("real", scratch.path / "alias");
  const fs::path real = fs::canonical(scratch.path / "real");
  struct Case {
    const char* link;
    std::string text;
    FileFacts::Kind kind;
    fs::path leadsTo;
  };
  const std::vector<Case> cases = {
      {"up", "../../real/target.txt", FileFacts::Kind::regular, real / "target.txt"},
      {"dots", ".//..//../alias/./target.txt", FileFacts::Kind::regular, real / "target.txt"},
      {"missing", "../../alias/new.txt", FileFacts::Kind::absent, real / "new.txt"},
      {"no-folder", (scratch.path / "alias/none/../none/new.txt").string(), FileFacts::Kind::absent,
       real / "none/new.txt"},
      {"of-link", "up", FileFacts::Kind::regular, real / "target.txt"},
  };
  for (const Case& c : cases) fs::create_symlink(c.text, scratch.path / "deep/a" / c.link);
  HostFiles files(scratch.path / "deep/a");
  for (const Case& c : cases) {
    const FileFacts facts = files.lookUp(c.link);
    EXPECT_EQ(facts.kind, c.kind) << c.link;
    EXPECT_EQ(facts.linkTarget, c.leadsTo.string()) << c.link;
  }
  const OpenResult made = files.create("missing");
  ASSERT_TRUE(made.handle);
  ASSERT_TRUE(writeAll(files, *made.handle, "new").ok);
  EXPECT_EQ(scratch.get("real/new.txt"), "new");
  EXPECT_TRUE(fs::is_symlink(scratch.path / "deep/a/missing"));
  EXPECT_FALSE(files.create("no-folder").handle);

  // Confined (the folder named with a final slash), a link that goes out
  // and back in stays inside; one through a linked folder outside does not.
  fs::create_symlink("a/../a/inside.txt", scratch.path / "deep/in.txt");
  fs::create_symlink("../alias/target.txt", scratch.path / "deep/out.txt");
  HostFiles confined((scratch.path / "deep").string() + "/", true);
  const OpenResult inside = confined.create("in.txt");
  ASSERT_TRUE(inside.handle) << inside.reason;
  ASSERT_TRUE(writeAll(confined, *inside.handle, "in").ok);
  EXPECT_EQ(scratch.get("deep/a/inside.txt"), "in");
  EXPECT_EQ(confined.create("out.txt").reason, "outside the scratch folder");
  EXPECT_EQ(scratch.get("real/target.txt"), "old");
}

// Another program changes the name after it was looked up: only what was
// looked at is written, and a file outside the folder is never reached.
TEST(HostFiles, ANameChangedSinceItWasLookedUpIsNotTaken) {
  Scratch scratch;
  const fs::path work = scratch.path / "work";
  fs::create_directories(work);
  fs::create_directories(scratch.path / "outside");
  const auto linkTo = [&](const char* target) {
    fs::remove(work / "t.txt");
    fs::create_symlink(target, work / "t.txt");
  };
  const struct {
    const char* name;
    std::function<void()> before;
    std::function<void()> swap;
    // Changed after the open: what was asked about is written all the same.
    bool askedAboutStays = false;
  } cases[] = {
      {"a file replaced by a link", [&] { std::ofstream(work / "t.txt") << "old"; },
       [&] { linkTo("../outside/victim"); }},
      {"a link re-pointed", [&] { linkTo("a.txt"); }, [&] { linkTo("../outside/victim"); }, true},
      {"a link made in place of nothing", [] {}, [&] { linkTo("../outside/victim"); }},
      {"a file made in place of nothing", [] {}, [&] { std::ofstream(work / "t.txt") << "made"; }},
      {"a file replaced by another", [&] { std::ofstream(work / "t.txt") << "old"; },
       [&] {
         std::ofstream(work / "other") << "other";
         fs::rename(work / "other", work / "t.txt");
       }},
  };
  HostFiles files(work);
  for (const auto& k : cases) {
    for (const bool create : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + (create ? ", create" : ", open"));
      fs::remove(work / "t.txt");
      std::ofstream(work / "a.txt") << "a";
      std::ofstream(scratch.path / "outside/victim") << "victim";
      k.before();
      const FileFacts seen = files.lookUp("t.txt");
      k.swap();
      const OpenResult opened = create ? files.create("t.txt", &seen) : files.open("t.txt", &seen);
      EXPECT_FALSE(opened.handle);
      EXPECT_TRUE(opened.changed);
      EXPECT_EQ(scratch.get("outside/victim"), "victim");
      EXPECT_EQ(scratch.get("work/a.txt"), "a");
      // Looked up again, the name is taken as it stands now.
      const FileFacts now = files.lookUp("t.txt");
      const OpenResult again = files.create("t.txt", &now);
      ASSERT_TRUE(again.handle) << again.reason;
      EXPECT_FALSE(again.changed);
      files.cancelOutput(*again.handle);
    }
  }
  // Changed after the open, before the close: the close replaces nothing.
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.name) + ", before the close");
    fs::remove(work / "t.txt");
    std::ofstream(work / "a.txt") << "a";
    std::ofstream(scratch.path / "outside/victim") << "victim";
    k.before();
    const FileFacts seen = files.lookUp("t.txt");
    const OpenResult opened = files.create("t.txt", &seen);
    ASSERT_TRUE(opened.handle) << opened.reason;
    k.swap();
    const FileStatus status = writeAll(files, *opened.handle, "new");
    EXPECT_EQ(status.ok, k.askedAboutStays);
    EXPECT_EQ(status.reason, k.askedAboutStays ? "" : "another program changed it meanwhile");
    EXPECT_EQ(scratch.get("outside/victim"), "victim");
    EXPECT_EQ(scratch.get("work/a.txt"), k.askedAboutStays ? "new" : "a");
    if (!k.askedAboutStays) {
      EXPECT_NE(scratch.get("work/t.txt"), "new");
    }
    EXPECT_EQ(namesIn(scratch.path / "outside"), std::vector<std::string>{"victim"});
  }
  // Unchanged, it is written as before.
  std::ofstream(work / "t.txt") << "old";
  const FileFacts seen = files.lookUp("t.txt");
  const OpenResult opened = files.open("t.txt", &seen);
  ASSERT_TRUE(opened.handle);
  EXPECT_TRUE(writeAll(files, *opened.handle, "n").ok);
  EXPECT_EQ(scratch.get("work/t.txt"), "nld");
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

// A Unix socket bound at the path; closed with the object.
struct BoundSocket {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  explicit BoundSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  }
  ~BoundSocket() { ::close(fd); }
};

// Whatever would block or takes no text is refused at once, for create and
// open alike; nothing is left behind and no handle stays open.
TEST(HostFiles, TargetsThatWouldBlockOrTakeNoTextAreRefused) {
  Scratch scratch;
  ASSERT_EQ(::mkfifo((scratch.path / "pipe").c_str(), 0600), 0);
  fs::create_directory(scratch.path / "folder");
  const BoundSocket socket((scratch.path / "socket").string());
  HostFiles files;
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {
      {(scratch.path / "pipe").string(), "nothing reads from this pipe"},
      {(scratch.path / "folder").string(), "Is a directory"},
      {(scratch.path / "socket").string(), "it is a socket"},
      {"/dev/zero", "it is a device"},
      {"/dev/full", "it is a device"},
  };
  for (const auto& c : cases) {
    for (const OpenResult& r : {files.create(c.name), files.open(c.name)}) {
      EXPECT_FALSE(r.handle) << c.name;
      EXPECT_EQ(r.reason, c.reason) << c.name;
    }
  }
  EXPECT_TRUE(fs::is_fifo(scratch.path / "pipe"));
}

TEST(HostFiles, APipeWithAReaderAndTheNullDeviceTakeTheText) {
  Scratch scratch;
  const fs::path pipe = scratch.path / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = ::open(pipe.c_str(), O_RDONLY);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
  });
  // More than a pipe holds: the write has to wait for the reader, which a
  // descriptor left without blocking would not.
  const std::string text(300000, 'p');
  HostFiles files;
  OpenResult opened;
  for (int tries = 0; tries < 2000 && !opened.handle; ++tries) {
    opened = files.create(pipe.string());  // until the reader has opened its end
    if (!opened.handle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(opened.handle) << opened.reason;
  EXPECT_TRUE(writeAll(files, *opened.handle, text).ok);
  reader.join();
  EXPECT_TRUE(received == text) << received.size();

  for (const OpenResult& r : {files.create("/dev/null"), files.open("/dev/null")}) {
    ASSERT_TRUE(r.handle) << r.reason;
    EXPECT_TRUE(writeAll(files, *r.handle, text).ok);
  }
}

TEST(HostFiles, LookUpTellsFilesFromEverythingElse) {
  Scratch scratch;
  scratch.put("file", "x");
  fs::create_hard_link(scratch.path / "file", scratch.path / "link");
  fs::create_directory(scratch.path / "folder");
  ASSERT_EQ(::mkfifo((scratch.path / "pipe").c_str(), 0600), 0);
  HostFiles files(scratch.path, true);
  using Kind = FileFacts::Kind;
  EXPECT_EQ(files.lookUp("file").kind, Kind::regular);
  EXPECT_EQ(files.lookUp("file").identity, files.lookUp("link").identity);
  EXPECT_TRUE(files.lookUp("file").identity);
  for (const char* name : {"folder", "pipe", "LPT1", "lpt2:"}) EXPECT_EQ(files.lookUp(name).kind, Kind::other) << name;
  for (const char* name : {"absent", "", "../file"}) {
    EXPECT_EQ(files.lookUp(name).kind, Kind::absent) << name;
    EXPECT_FALSE(files.lookUp(name).identity) << name;
  }
}

// Steps an output until it ends; the number of steps that found it still
// under way goes to `pending`.
FileStatus stepToTheEnd(HostFiles& files, FileHandle handle, int& pending) {
  while (true) {
    if (const auto outcome = files.stepOutput(handle)) return *outcome;
    ++pending;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(HostFiles, SteppedOutputNeverWaitsForASlowPrintCommand) {
  Scratch scratch;
  const std::string slow = scratch.script("slow.sh", "sleep 0.3; cat > \"$1\"");
  const std::string fails = scratch.script("fails.sh", "echo 'out of paper' >&2; exit 2");
  HostFiles files(scratch.path, false, PrintCommands{slow + " " + (scratch.path / "printed").string(), fails});
  // Larger than the pipe holds, so that the first steps find it full.
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";

  const OpenResult printer = files.create("LPT1");
  ASSERT_TRUE(printer.handle) << printer.reason;
  files.beginOutput(*printer.handle, bytesOf(text));
  int pending = 0;
  const FileStatus printed = stepToTheEnd(files, *printer.handle, pending);
  EXPECT_TRUE(printed.ok) << printed.reason;
  EXPECT_GT(pending, 0);
  EXPECT_TRUE(scratch.get("printed") == text);

  // A command that fails without reading: its own reason, not the broken pipe.
  const OpenResult second = files.create("LPT2");
  ASSERT_TRUE(second.handle) << second.reason;
  files.beginOutput(*second.handle, bytesOf(text));
  EXPECT_EQ(stepToTheEnd(files, *second.handle, pending).reason, "out of paper");

  // A file ends in the first step.
  const OpenResult file = files.create("file");
  ASSERT_TRUE(file.handle);
  files.beginOutput(*file.handle, bytesOf(text));
  const auto outcome = files.stepOutput(*file.handle);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->ok) << outcome->reason;
  EXPECT_TRUE(scratch.get("file") == text);
}

// Whether the process is gone (or only a zombie nobody waits for).
bool processEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(HostFiles, CancelEndsThePrintCommandAndWhatItStarted) {
  Scratch scratch;
  // It ignores SIGTERM, and leaves a child of its own in its process group.
  const std::string stubborn = scratch.script(
      "stubborn.sh", "trap '' TERM\nsleep 30 &\necho $! > \"$1\"\nwhile :; do sleep 1; done");
  HostFiles files(scratch.path, false, PrintCommands{stubborn + " " + (scratch.path / "child").string(), ""});
  const OpenResult printer = files.create("LPT1");
  ASSERT_TRUE(printer.handle) << printer.reason;
  const std::string text = "text\r\n";
  files.beginOutput(*printer.handle, bytesOf(text));
  for (int i = 0; i < 2000 && scratch.get("child").empty(); ++i) {
    EXPECT_FALSE(files.stepOutput(*printer.handle));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const pid_t child = std::stoi(scratch.get("child"));
  files.cancelOutput(*printer.handle);
  for (int i = 0; i < 1000 && !processEnded(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(processEnded(child));
  // Nothing is left to wait for: the command was reaped.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

// The end of the program while a print runs: the command does not outlive it.
TEST(HostFiles, AnAbandonedPrintIsEndedWithTheFiles) {
  Scratch scratch;
  const std::string waits = scratch.script("waits.sh", "echo $$ > \"$1\"\nexec sleep 30");
  pid_t command = 0;
  const std::string text = "x";  // outlives the output, as the caller's bytes must
  {
    HostFiles files(scratch.path, false, PrintCommands{waits + " " + (scratch.path / "pid").string(), ""});
    const OpenResult printer = files.create("LPT1");
    ASSERT_TRUE(printer.handle) << printer.reason;
    files.beginOutput(*printer.handle, bytesOf(text));
    for (int i = 0; i < 2000 && scratch.get("pid").empty(); ++i) {
      files.stepOutput(*printer.handle);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    command = std::stoi(scratch.get("pid"));
  }
  EXPECT_TRUE(processEnded(command));
}

// A pipe whose reader stops reading: the steps go on without blocking and
// a cancel lets go of it.
TEST(HostFiles, APipeThatStopsReadingCanBeLeft) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  HostFiles files;
  const std::string text(1 << 20, 'x');
  files.beginOutput(ends[1], bytesOf(text));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(files.stepOutput(ends[1]));
  files.cancelOutput(ends[1]);
  EXPECT_EQ(::fcntl(ends[1], F_GETFD), -1);  // closed
  ::close(ends[0]);
}

}  // namespace
}  // namespace selfdoc
