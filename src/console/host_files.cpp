// The DOS file services on POSIX files, and the printer devices as print
// commands run without a shell.
#include "console/host_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

// Gives each opened name a POSIX descriptor as its handle, be it a disk file or the write end of a
// pipe into a spawned print command. Opening tests for a printer name first and otherwise joins
// the name to the base folder. The job map, keyed by descriptor, is what tells the two kinds apart
// later: writing consults it to hold back SIGPIPE, closing to wait for the command. A print
// command's failure is therefore known only at the close, which must follow the last write.
extern char** environ;

namespace selfdoc {

namespace {

constexpr std::size_t reasonLimit = 60;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Retries a system call that a signal interrupted before it did anything.
template <typename Call>
auto retry(Call call) {
  while (true) {
    auto result = call();
    // Fits only calls that return a negative value and set errno on failure; errno is read before
    // anything else can change it.
    if (result >= 0 || errno != EINTR) return result;
  }
}

// The first line of what a failed print command said, as plain ASCII.
std::string firstLine(int fd) {
  // The descriptor shares its file offset with the command that wrote through it, so reading
  // starts at the end of the text unless it is rewound.
  if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return {};
  char buffer[512];
  const ssize_t n = retry([&] { return ::read(fd, buffer, sizeof buffer); });
  std::string line;
  for (ssize_t i = 0; i < n; ++i) {
    const char c = buffer[i];
    if (c == '\n') {
      // Leading blank lines are skipped, so "\n\nno paper\n" gives "no paper". A failed read
      // leaves n at -1 and the result empty.
      if (line.empty()) continue;
      break;
    }
    // Works byte by byte: a tab becomes one '?', a two-byte UTF-8 letter becomes two.
    line += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.size() > reasonLimit) line.resize(reasonLimit);
  return line;
}

// SIGPIPE is held back while writing to a print command, so that a command
// that stops reading gives an error instead of ending the viewer.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous_);
  }
  ~SigpipeHeld() {
    // If SIGPIPE was already blocked, a pending one may belong to the caller and is left alone.
    // Otherwise it has to be consumed before the old mask returns, since unblocking would deliver
    // it.
    if (sigismember(&previous_, SIGPIPE) == 0) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        // A zero timeout takes the pending signal without ever waiting for one.
        const timespec now{0, 0};
        sigtimedwait(&pipeOnly, nullptr, &now);
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

PrintCommands defaultPrintCommands() {
  const auto setting = [](const char* variable) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty stays empty, which later means no printer on that port;
    // only an unset one falls back to "lp".
    return value != nullptr ? std::string(value) : std::string("lp");
  };
  return PrintCommands{setting("SELFDOC_LPT1"), setting("SELFDOC_LPT2")};
}

// Returns 0 for anything but a printer, in either letter case and with one optional colon: "lpt2:"
// gives 2, while "LPT3" and "LPT1.TXT" give 0.
int printerPort(std::string_view name) {
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  if (name.size() != 4) return 0;
  if (upper(name[0]) != 'L' || upper(name[1]) != 'P' || upper(name[2]) != 'T') return 0;
  if (name[3] == '1') return 1;
  if (name[3] == '2') return 2;
  return 0;
}

std::vector<std::string> splitCommand(std::string_view command) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < command.size()) {
    if (command[i] == ' ') {
      ++i;
      continue;
    }
    // The last word has no space after it, so find returns npos and min cuts it to the size.
    // Quotes mean nothing here: "lp -o 'a b'" gives four words.
    const std::size_t end = std::min(command.find(' ', i), command.size());
    words.emplace_back(command.substr(i, end - i));
    i = end;
  }
  return words;
}

HostFiles::HostFiles(std::filesystem::path base, bool confined, PrintCommands printers)
    : base_(std::move(base)), confined_(confined), printers_(std::move(printers)) {}

HostFiles::~HostFiles() {
  // A print job still open gets the end of its input and is waited for.
  while (!jobs_.empty()) close(jobs_.begin()->first);
}

OpenResult HostFiles::openWith(std::string_view name, int flags) {
  if (const int port = printerPort(name); port != 0) return startPrintJob(port);
  if (name.empty()) return OpenResult{std::nullopt, "empty name"};
  const std::string typed(name);
  // Without a slash the name is a single component below the base, so only the two dot names need
  // their own test.
  if (confined_ && (typed.find('/') != std::string::npos || typed == "." || typed == "..")) {
    return OpenResult{std::nullopt, "outside the scratch folder"};
  }
  // An absolute typed name replaces the base in this join; a confined instance has already refused
  // it for its slash.
  const std::filesystem::path path = base_.empty() ? std::filesystem::path(typed) : base_ / typed;
  const int fd = retry([&] { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); });
  if (fd < 0) return OpenResult{std::nullopt, std::strerror(errno)};
  return OpenResult{fd, {}};
}

OpenResult HostFiles::create(std::string_view name) {
  return openWith(name, O_WRONLY | O_CREAT | O_TRUNC);
}

// Without O_CREAT a missing file is refused, and without O_TRUNC the old bytes past those written
// remain.
OpenResult HostFiles::open(std::string_view name) { return openWith(name, O_RDWR); }

OpenResult HostFiles::startPrintJob(int port) {
  const std::string device = port == 1 ? "LPT1" : "LPT2";
  const std::vector<std::string> words = splitCommand(port == 1 ? printers_.lpt1 : printers_.lpt2);
  if (words.empty()) return OpenResult{std::nullopt, "no printer on " + device};

  int input[2];
  // Close-on-exec keeps the write end out of spawned commands. A command holding a copy of it
  // would never see the end of its own input. The dup2 actions below clear the flag on the copies
  // it does need.
  if (::pipe2(input, O_CLOEXEC) != 0) return OpenResult{std::nullopt, std::strerror(errno)};
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // The command's complaints are kept to explain a failure; they must not
  // reach the terminal, which shows the viewer's screen.
  int errors = ::memfd_create("selfdoc-print-errors", MFD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  if (quiet >= 0) posix_spawn_file_actions_adddup2(&actions, quiet, 1);
  // Without the memory file the complaints are discarded, and a failure is then explained by exit
  // status or signal alone.
  if (errors >= 0) posix_spawn_file_actions_adddup2(&actions, errors, 2);
  else if (quiet >= 0) posix_spawn_file_actions_adddup2(&actions, quiet, 2);

  // The command starts with the signals as a program expects them, whatever
  // the viewer blocks or ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU}) {
    sigaddset(&defaults, s);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The mask and the default set take effect only when these flags name them.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // The pointers refer into words, which must stay unchanged until the spawn returns.
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The program is looked up in PATH. Failure comes back as the returned error number, not through
  // errno.
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  // The read end is closed next, whether or not the spawn worked: while this process held it,
  // writing to a command that had gone would fill the pipe and block instead of failing with
  // EPIPE.
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  if (quiet >= 0) ::close(quiet);
  if (failed != 0) {
    ::close(input[1]);
    if (errors >= 0) ::close(errors);
    return OpenResult{std::nullopt, "cannot run " + words[0] + ": " + std::strerror(failed)};
  }
  // Only the file name is kept for messages: "/usr/bin/lp" is reported as "lp".
  jobs_[input[1]] = PrintJob{pid, errors, std::filesystem::path(words[0]).filename().string()};
  return OpenResult{input[1], {}};
}

FileStatus HostFiles::write(FileHandle handle, std::span<const std::uint8_t> bytes) {
  const bool printing = jobs_.contains(handle);
  std::optional<SigpipeHeld> held;
  if (printing) held.emplace();
  std::size_t done = 0;
  while (done < bytes.size()) {
    // The system may take fewer bytes than offered: if 4 of 10 go out, the next call offers the 6
    // from offset 4. An empty span succeeds without any call.
    const ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE && printing) return FileStatus{false, "the print command stopped reading"};
      return FileStatus{false, std::strerror(errno)};
    }
    if (n == 0) return FileStatus{false, "no space left"};
    done += static_cast<std::size_t>(n);
  }
  return FileStatus{};
}

FileStatus HostFiles::close(FileHandle handle) {
  if (const auto job = jobs_.find(handle); job != jobs_.end()) {
    // Copied because the erase destroys the entry. The entry goes before the descriptor is closed,
    // as the system may give the same number to the next file, which must not be taken for a
    // printer.
    const PrintJob printing = job->second;
    jobs_.erase(job);
    return finishPrintJob(handle, printing);
  }
  if (::close(handle) != 0) return FileStatus{false, std::strerror(errno)};
  return FileStatus{};
}

FileStatus HostFiles::finishPrintJob(FileHandle handle, PrintJob job) {
  // Closing the pipe ends the command's input; then it is waited for.
  ::close(handle);
  int status = 0;
  // Blocks until the command ends, however long it prints. The complaints are read only
  // afterwards, when the command itself can add no more.
  const pid_t waited = retry([&] { return ::waitpid(job.pid, &status, 0); });
  const std::string said = firstLine(job.errors);
  if (job.errors >= 0) ::close(job.errors);
  if (waited < 0) return FileStatus{false, std::strerror(errno)};
  // Success depends on the exit status alone; warnings from a command that exits with 0 are
  // dropped.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return FileStatus{};
  // The command's own words are preferred to a bare number; a silent lp that exits with 1 gives
  // "lp failed with status 1".
  if (!said.empty()) return FileStatus{false, said};
  if (WIFSIGNALED(status)) {
    return FileStatus{false, job.program + " ended by signal " + std::to_string(WTERMSIG(status))};
  }
  return FileStatus{false, job.program + " failed with status " + std::to_string(WEXITSTATUS(status))};
}

}  // namespace selfdoc
