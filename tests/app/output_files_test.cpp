// The files and streams the sub-commands write: a target is replaced whole
// or not at all, never by its own source, and a failed write is reported.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::readString;
using test::RunResult;
using test::runSelfdoc;
using test::ScratchFolder;
using test::writeBytes;

// Runs selfdoc with standard output going to `out` and, when given, files
// limited to `fileLimit` bytes (a write beyond it fails with EFBIG).
RunResult runLimited(const ScratchFolder& scratch, const std::vector<std::string>& args, const std::string& out,
                     rlim_t fileLimit = RLIM_INFINITY) {
  const std::string errPath = (scratch / ".stderr").string();
  // The pointers in argv borrow from program and args, so both must stay alive and unchanged until
  // execv has run. The list is built before the fork, which leaves the child with little more than
  // system calls to make. The casts are there because execv takes pointers to non-const char and
  // does not write through them.
  std::vector<char*> argv;
  const std::string program = SELFDOC_BINARY;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  // Everything set up here touches the child alone, so the test runner keeps its own signals,
  // limits and streams. SIGXFSZ must be ignored, since its default action kills the process before
  // write can return EFBIG, and an ignored signal stays ignored across execv. If execv returns at
  // all, _exit ends the child with 127 without running the test runner's exit handlers.
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileLimit, fileLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int in = ::open("/dev/null", O_RDONLY);
    // Opening with O_TRUNC empties a regular file left from an earlier run. A device such as
    // /dev/full is opened as it is.
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0), ::dup2(o, 1), ::dup2(e, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // The wait comes before the read of errPath, so the child has written all its messages by then.
  int status = 0;
  ::waitpid(pid, &status, 0);
  RunResult result;
  // Death by a signal becomes 128 plus its number, as shells report it: SIGSEGV, 11, gives 139. A
  // crash can therefore not pass for the exit status 2 that the tests expect.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Only status and err are filled in; standard output went to the path the caller chose, and out
  // stays empty.
  result.err = readString(errPath);
  return result;
}

// The names in the folder that are not the test's own.
std::vector<std::string> folderNames(const ScratchFolder& scratch) {
  // Whatever else lies in the folder is listed, so a temporary file that a command left behind
  // makes the comparison with the expected names fail.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    const std::string name = entry.path().filename().string();
    if (name != ".stdout" && name != ".stderr") names.push_back(name);
  }
  // A directory iterator gives names in no set order; sorting lets callers compare with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// The mask keeps the permission, set-id and sticky bits and drops the file type. stat follows a
// symbolic link, so the mode is that of the file it leads to.
unsigned modeOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(OutputFiles, EveryOutputToAFullDiskSaysSoAndExitsTwo) {
  ScratchFolder scratch;
  writeBytes(scratch / "t.txt", "some text\n");
  const std::string text = (scratch / "t.txt").string();
  // Each of these writes its result to standard output, the short ones included. Output that small
  // may sit in a buffer until the very end, so an error seen only when flushing has to be reported
  // too.
  const std::vector<std::vector<std::string>> commands = {
      {"info"},          {"info", text},        {"--help"},          {"--version"},
      {text},            {"unpack", text},      {"render", text},    {"pack", text, "-o", "-"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    // /dev/full can be opened like any file but fails each write with ENOSPC, which gives the
    // message text compared below.
    const auto result = runLimited(scratch, args, "/dev/full");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "selfdoc: standard output: No space left on device\n");
  }
}

TEST(OutputFiles, OutputNamingTheSourceIsRefusedHoweverItIsNamed) {
  ScratchFolder scratch;
  const std::string original = "The only copy\n";
  writeBytes(scratch / "doc.txt", original);
  // The link's target is relative to the folder that holds the link, not to the working directory.
  std::filesystem::create_symlink("doc.txt", scratch / "link.txt");
  std::filesystem::create_hard_link(scratch / "doc.txt", scratch / "hard.txt");
  const std::string source = (scratch / "doc.txt").string();
  // Comparing path strings would catch only the first of these four names. The hard link is the
  // hardest case: it is no link to resolve, just a second name for the same file.
  const std::vector<std::string> sameFile = {
      source, scratch.path().string() + "/./doc.txt", (scratch / "link.txt").string(), (scratch / "hard.txt").string()};
  for (const std::string& output : sameFile) {
    for (const std::string command : {"pack", "unpack", "render"}) {
      SCOPED_TRACE(command + " -o " + output);
      const auto result = runSelfdoc(scratch, {command, source, "-o", output});
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, "selfdoc: " + output + ": is the file being read; name another output file\n");
      // Read back after each run, because opening the output for writing would already have
      // emptied the source.
      EXPECT_EQ(readString(scratch / "doc.txt"), original);
    }
  }
  EXPECT_EQ(folderNames(scratch), (std::vector<std::string>{"doc.txt", "hard.txt", "link.txt"}));
}

TEST(OutputFiles, TargetIsReplacedWholeKeepingItsModeAndLinks) {
  ScratchFolder scratch;
  writeBytes(scratch / "doc.txt", "New text\n");
  const std::string source = (scratch / "doc.txt").string();
  struct Case {
    std::string command;
    std::vector<std::string> options;
    unsigned before;
    unsigned after;
  };
  // With --native, 0640 lets owner and group read, so 0100 and 0010 are added and the result is
  // 0750; others could not read and gain nothing.
  const std::vector<Case> cases = {
      {"pack", {}, 0640, 0640},
      {"unpack", {}, 0600, 0600},
      {"render", {}, 0604, 0604},
      // A native program is made runnable by whoever may read it.
      {"pack", {"--native"}, 0640, 0750},
  };
  for (const auto& c : cases) {
    // The mode is shown in decimal here: 0640 appears as 416.
    SCOPED_TRACE(c.command + " " + std::to_string(c.before));
    writeBytes(scratch / "real.out", "old contents that are longer than any new ones would be, so the test sees a cut");
    ::chmod((scratch / "real.out").c_str(), c.before);
    // This removes the link itself, not real.out, and does nothing on the first pass. Without it
    // create_symlink would throw on the second.
    std::filesystem::remove(scratch / "out");
    std::filesystem::create_symlink("real.out", scratch / "out");
    std::vector<std::string> args = {c.command, source, "-o", (scratch / "out").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = runSelfdoc(scratch, args);
    ASSERT_EQ(result.status, 0) << result.err;
    // Renaming a new file onto the name given would have put a regular file in place of the link;
    // the replacement has to happen at the file the link leads to.
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / "out"));
    EXPECT_EQ(modeOf(scratch / "real.out"), c.after);
    EXPECT_EQ(readString(scratch / "real.out").find("old contents"), std::string::npos);
    EXPECT_EQ(folderNames(scratch), (std::vector<std::string>{"doc.txt", "out", "real.out"}));
  }
  // A device is written as it is, not replaced.
  EXPECT_EQ(runSelfdoc(scratch, {"pack", source, "-o", "/dev/null"}).status, 0);
  // Run with enough rights, a rename onto /dev/null would succeed and leave an ordinary file
  // there.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(OutputFiles, FailedWriteLeavesTheTargetAsItWas) {
  ScratchFolder scratch;
  // A text whose image, and whose unpacked text, are larger than the limit.
  std::string text;
  // Each line has 40 bytes besides its number, so the 400 lines come to 17090 bytes, about twice
  // the limit of 8192 used below.
  for (int i = 0; i < 400; ++i) text += "Line " + std::to_string(i) + " of a text too large for the limit\n";
  writeBytes(scratch / "doc.txt", text);
  const std::string source = (scratch / "doc.txt").string();
  const std::string old = "the old file";
  for (const std::string command : {"pack", "unpack"}) {
    SCOPED_TRACE(command);
    writeBytes(scratch / "out", old);
    const auto result =
        runLimited(scratch, {command, source, "-o", (scratch / "out").string()}, (scratch / ".stdout").string(), 8192);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "selfdoc: " + (scratch / "out").string() + ": File too large\n");
    // The limit strikes after some bytes were written, so the old contents survive only if those
    // bytes went somewhere other than the target.
    EXPECT_EQ(readString(scratch / "out"), old);
    EXPECT_EQ(folderNames(scratch), (std::vector<std::string>{"doc.txt", "out"}));
  }
  // Nor is a file left where there was none.
  std::filesystem::remove(scratch / "out");
  // The target does not exist this time, so the source must be the only name left: neither a
  // cut-off image nor a temporary file may stay.
  const auto result =
      runLimited(scratch, {"pack", source, "-o", (scratch / "out").string()}, (scratch / ".stdout").string(), 8192);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(folderNames(scratch), (std::vector<std::string>{"doc.txt"}));
}

}  // namespace
}  // namespace selfdoc
