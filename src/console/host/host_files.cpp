// The DOS file services on POSIX files, and the printer devices as print
// commands run without a shell.
#include "console/host/host_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "console/host/child_processes.hpp"
#include "console/host/end_request.hpp"

extern char** environ;

namespace selfdoc {

namespace {

constexpr std::size_t reasonLimit = 60;
// How long a cancelled print command has to end after SIGTERM before its
// process group gets SIGKILL.
constexpr auto terminateGrace = std::chrono::milliseconds(50);


// Retries a system call that a signal interrupted before it did anything.
template <typename Call>
auto retry(Call call) {
  while (true) {
    auto result = call();
    // Not again when a request to end interrupted it: that comes first.
    if (result >= 0 || errno != EINTR || requestedEnd() != 0) return result;
  }
}

// The first line of what a failed print command said, as plain ASCII.
std::string firstLine(int fd) {
  if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return {};
  char buffer[512];
  const ssize_t n = retry([&] { return ::read(fd, buffer, sizeof buffer); });
  std::string line;
  for (ssize_t i = 0; i < n; ++i) {
    const char c = buffer[i];
    if (c == '\n') {
      if (line.empty()) continue;
      break;
    }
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
    if (sigismember(&previous_, SIGPIPE) == 0) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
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

bool isNullDevice(const struct stat& status) {
  struct stat null {};
  return S_ISCHR(status.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         null.st_rdev == status.st_rdev;
}

// Why a file of this kind takes no document, or empty when it may: only
// what accepts bytes without anyone at a device's other end waiting.
std::string refusalFor(const struct stat& status) {
  if (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || isNullDevice(status)) return {};
  if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
  if (S_ISSOCK(status.st_mode)) return "it is a socket";
  return "it is a device";
}

void clearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

void setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Shuts what the handle refers to while keeping its number taken, so that
// nothing opened meanwhile gets the number a pending output is known by.
void shutKeepingNumber(int fd) {
  const int placeholder = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (placeholder < 0 || ::dup3(placeholder, fd, O_CLOEXEC) < 0) ::close(fd);
  if (placeholder >= 0) ::close(placeholder);
}

// Ends a print command and everything in its process group: SIGTERM, a
// short grace, SIGKILL. The command is reaped only after the group is
// killed, so that its number cannot name another group meanwhile.
void endProcessGroup(pid_t pid) {
  ::kill(-pid, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + terminateGrace;
  while (std::chrono::steady_clock::now() < until) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno != EINTR) break;
    if (info.si_pid == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(-pid, SIGKILL);
  int status = 0;
  retry([&] { return ::waitpid(pid, &status, 0); });
  forgetChild(pid);
}

// Paths are plain strings, taken apart at "/" as the system reads them.

// The folder part of a path: "" for a bare name, "/" for a name at the root.
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  std::size_t end = slash;
  while (end > 0 && path[end - 1] == '/') --end;
  return end == 0 ? std::string("/") : path.substr(0, end);
}

// The last part of a path: "" when it ends with "/".
std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name in a folder; an absolute name stands for itself.
std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || (!name.empty() && name.front() == '/')) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The parts of a path between its slashes, empty ones left out.
std::vector<std::string> partsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// The path with "." and "name/.." taken out and slashes single, without
// looking at the files: "a/./b/../c" is "a/c", "/.." is "/", and a path
// that comes to nothing is ".". One that ends in a folder ("a/b/..",
// "a/.") keeps a final slash.
std::string normalised(const std::string& path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == '/';
  std::vector<std::string> kept;
  bool endsInFolder = false;
  for (const std::string& part : partsOf(path)) {
    endsInFolder = true;
    if (part == ".") continue;
    if (part != "..") {
      kept.push_back(part);
      endsInFolder = false;
    } else if (!kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (!absolute) {
      kept.push_back(part);
    }
  }
  if (path.back() == '/') endsInFolder = true;
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) result += (i == 0 ? "" : "/") + kept[i];
  if (endsInFolder && !kept.empty() && kept.back() != "..") result += '/';
  return result.empty() ? std::string(".") : result;
}

// The path from the root: a relative one is taken from the current
// directory. Empty when there is none (an empty path, no current directory).
std::string absoluteOf(const std::string& path) {
  if (path.empty()) return {};
  if (path.front() == '/') return path;
  char* here = ::getcwd(nullptr, 0);
  if (here == nullptr) return {};
  const std::string whole = joined(here, path);
  std::free(here);
  return whole;
}

// An absolute path with the links and dots of its existing part resolved,
// and the rest (which need not exist) put after it as it stands.
std::string resolvedFrom(const std::string& absolute) {
  std::string head = absolute;
  std::string tail;
  while (!head.empty()) {
    if (char* real = ::realpath(head.c_str(), nullptr); real != nullptr) {
      const std::string resolved = real;
      std::free(real);
      return tail.empty() ? resolved : normalised(joined(resolved, tail));
    }
    if (head == "/") break;
    const std::string name = nameOf(head);
    if (!name.empty()) tail = tail.empty() ? name : name + "/" + tail;
    head = parentOf(head);
  }
  return normalised(absolute);
}

// Where a name leads when it is a symbolic link (links of links followed,
// at most as many as the system follows); the name itself when it is none.
// The file led to need not exist.
std::string followLinks(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    std::string to(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(at.c_str(), to.data(), to.size());
    if (length < 0 || static_cast<std::size_t>(length) >= to.size()) break;
    to.resize(static_cast<std::size_t>(length));
    at = normalised(to.front() == '/' ? to : joined(parentOf(at), to));
  }
  if (at == path) return path;
  const std::string folder = absoluteOf(parentOf(at));
  return folder.empty() ? at : joined(resolvedFrom(folder), nameOf(at));
}

// Whether a resolved path lies in the folder (or is the folder itself).
bool isInside(const std::string& folder, const std::string& path) {
  const std::string from = absoluteOf(folder);
  if (from.empty() || path.empty() || path.front() != '/') return false;
  const std::vector<std::string> base = partsOf(resolvedFrom(from));
  const std::vector<std::string> parts = partsOf(path);
  return parts.size() >= base.size() && std::equal(base.begin(), base.end(), parts.begin());
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Copies the bytes of `from` to the end of the file open on `fd`.
std::optional<std::string> copyBytes(int from, std::uint64_t offset, int fd) {
  char buffer[65536];
  while (true) {
    const ssize_t n = retry([&] { return ::pread(from, buffer, sizeof buffer, static_cast<off_t>(offset)); });
    if (n < 0) return std::string(std::strerror(errno));
    if (n == 0) return std::nullopt;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = retry([&] { return ::write(fd, buffer + done, static_cast<std::size_t>(n - done)); });
      if (w < 0) return std::string(std::strerror(errno));
      done += w;
    }
    offset += static_cast<std::uint64_t>(n);
  }
}

FileIdentity identityOf(const struct stat& status) {
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Why a write was not put in place: the name was changed by someone else
// after it was opened.
const char* const changedMeanwhile = "another program changed it meanwhile";

// A folder held by its descriptor, so that the names in it stay in it.
int openFolder(const std::string& folder) {
  return retry([&] { return ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
}

// A new file of a name of its own in the folder, for reading and writing.
int makeTemporary(int folder, const std::string& stem, std::string& name) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Seeded from the kernel's random bytes; a clock and the process stand in
  // where it gives none.
  std::uint32_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    seed = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<std::uint32_t>(::getpid());
  }
  std::mt19937 pick(seed);
  std::uniform_int_distribution<std::size_t> letter(0, sizeof letters - 2);
  for (int tries = 0; tries < 100; ++tries) {
    name = stem;
    for (int i = 0; i < 6; ++i) name += letters[letter(pick)];
    const int fd = retry([&] { return ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A file with no name in the temporary folder (or in memory), for a new
// text that cannot be made beside its target.
int makeUnnamed() {
  const char* folder = std::getenv("TMPDIR");
  const std::string where = folder != nullptr && *folder != 0 ? folder : "/tmp";
  const int fd = retry([&] { return ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
  return fd >= 0 ? fd : ::memfd_create("selfdoc-write-out", MFD_CLOEXEC);
}

// Writes the new file's bytes (all of `from`) over the target where it
// stands: for a file that may be written but not replaced. Room for every
// new byte is reserved before the first is written, so that a full disk
// refuses the write and leaves the old text whole; where nothing can be
// reserved, the new text is written only when it fits in the blocks the
// old file holds. `keepTail`: the old bytes past the new ones stay.
std::optional<std::string> writeOver(int folder, const std::string& target, const struct stat& old, int from,
                                     bool keepTail) {
  struct stat source {};
  if (::fstat(from, &source) != 0) return std::string(std::strerror(errno));
  const off_t size = source.st_size;
  const int fd = retry([&] { return ::openat(folder, target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return std::string(std::strerror(errno));
  std::optional<std::string> failure;
  struct stat now {};
  if (::fstat(fd, &now) != 0) {
    failure = std::strerror(errno);
  } else if (!S_ISREG(now.st_mode) || identityOf(now) != identityOf(old)) {
    failure = changedMeanwhile;
  } else if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
    const int error = errno;
    if (error != EOPNOTSUPP) {
      failure = std::strerror(error);
    } else if (static_cast<std::uint64_t>(now.st_blocks) * 512 < static_cast<std::uint64_t>(size)) {
      failure = "it cannot be replaced, and no room can be reserved to write it in place";
    }
  }
  if (!failure) failure = copyBytes(from, 0, fd);
  if (!failure && !keepTail && ::ftruncate(fd, size) != 0) failure = std::strerror(errno);
  if (!failure && ::fsync(fd) != 0) failure = std::strerror(errno);
  if (::close(fd) != 0 && !failure) failure = std::strerror(errno);
  return failure;
}

}  // namespace

PrintCommands defaultPrintCommands() {
  const auto setting = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? std::string(value) : std::string("lp");
  };
  return PrintCommands{setting("SELFDOC_LPT1"), setting("SELFDOC_LPT2")};
}

std::vector<std::string> splitCommand(std::string_view command) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < command.size()) {
    if (command[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(command.find(' ', i), command.size());
    words.emplace_back(command.substr(i, end - i));
    i = end;
  }
  return words;
}

HostFiles::HostFiles(std::string base, bool confined, PrintCommands printers)
    : base_(std::move(base)), confined_(confined), printers_(std::move(printers)) {}

HostFiles::~HostFiles() {
  // Whatever is still open here was abandoned: an output cut short by the
  // end of the program. Its print command is ended, not waited for.
  while (!outputs_.empty()) cancelOutput(outputs_.begin()->first);
  while (!jobs_.empty()) cancelOutput(jobs_.begin()->first);
  while (!replacements_.empty()) closeFileHandle(replacements_.begin()->first, false);
}

std::optional<std::string> HostFiles::pathOf(std::string_view name, std::string& refusal) const {
  if (name.empty()) {
    refusal = "empty name";
    return std::nullopt;
  }
  const std::string typed(name);
  if (confined_ && (typed.find('/') != std::string::npos || typed == "." || typed == "..")) {
    // Refused as a PC refuses a name it may not reach, so that a viewer on
    // a PC's file services says the same.
    refusal = std::strerror(EACCES);
    return std::nullopt;
  }
  return joined(base_, typed);
}

OpenResult HostFiles::openWith(std::string_view name, int flags, const FileFacts* seen) {
  if (const int port = printerPort(name); port != 0) return startPrintJob(port);
  std::string refusal;
  const auto path = pathOf(name, refusal);
  if (!path) return OpenResult{std::nullopt, refusal};
  const OpenResult changed{std::nullopt, "it changed after it was asked about", true};
  if (seen != nullptr && lookUp(name) != *seen) return changed;
  const std::string target = followLinks(*path);
  if (confined_ && target != *path && !isInside(base_, target)) {
    return OpenResult{std::nullopt, "outside the scratch folder"};
  }
  // A device is refused before it is opened: opening one can act on it.
  struct stat before {};
  const bool exists = ::stat(target.c_str(), &before) == 0;
  if (!exists && errno != ENOENT) return OpenResult{std::nullopt, std::strerror(errno)};
  if (exists) {
    if (std::string why = refusalFor(before); !why.empty()) return OpenResult{std::nullopt, why};
  }
  if (!exists && (flags & O_CREAT) == 0) return OpenResult{std::nullopt, std::strerror(ENOENT)};
  if (!exists || S_ISREG(before.st_mode)) return openReplacement(target, (flags & O_TRUNC) == 0, seen);
  // Opening does not wait: a pipe that nobody reads fails at once.
  const int fd = retry([&] { return ::open(path->c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666); });
  if (fd < 0) {
    const int error = errno;
    if (error == ENXIO && S_ISFIFO(before.st_mode)) return OpenResult{std::nullopt, "nothing reads from this pipe"};
    return OpenResult{std::nullopt, std::strerror(error)};
  }
  // The name may have changed between the look and the open.
  struct stat opened {};
  const std::string why = ::fstat(fd, &opened) == 0 ? refusalFor(opened) : std::strerror(errno);
  if (!why.empty()) {
    ::close(fd);
    return OpenResult{std::nullopt, why};
  }
  if (seen != nullptr && seen->identity != identityOf(opened)) {
    ::close(fd);
    return changed;
  }
  clearNonBlocking(fd);
  return OpenResult{fd, {}};
}

OpenResult HostFiles::openReplacement(const std::string& target, bool keepTail, const FileFacts* seen) {
  const int folder = openFolder(parentOf(target));
  if (folder < 0) return OpenResult{std::nullopt, std::strerror(errno)};
  const auto refuse = [&](OpenResult result) {
    ::close(folder);
    return result;
  };
  const std::string name = nameOf(target);
  // What the folder holds under the name now: from here on the folder is
  // the one held, and the file the one looked at.
  struct stat entry {};
  std::optional<struct stat> old;
  if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(entry.st_mode)) return refuse(OpenResult{std::nullopt, std::strerror(ELOOP)});
    old = entry;
  } else if (errno != ENOENT) {
    return refuse(OpenResult{std::nullopt, std::strerror(errno)});
  }
  if (seen != nullptr) {
    struct stat held {};
    const bool sameFolder = ::fstat(folder, &held) == 0 && seen->folder == identityOf(held);
    const std::optional<FileIdentity> now = old ? std::optional(identityOf(*old)) : std::nullopt;
    if (!sameFolder || now != seen->identity) {
      return refuse(OpenResult{std::nullopt, "it changed after it was asked about", true});
    }
  }
  // A file the user may not write is not replaced either.
  if (old && ::faccessat(folder, name.c_str(), W_OK, 0) != 0) return refuse(OpenResult{std::nullopt, std::strerror(errno)});
  // A short name of its own beside a name so long that a longer one would not do.
  std::string temporary;
  int fd = makeTemporary(folder, name.size() > 200 ? ".selfdoc-" : "." + name + ".", temporary);
  if (fd < 0) {
    const int error = errno;
    // A file the user may write in a folder they may not: the new text is
    // kept aside, and written over the file at the close.
    if (error != EACCES || !old) return refuse(OpenResult{std::nullopt, std::strerror(error)});
    fd = makeUnnamed();
    if (fd < 0) return refuse(OpenResult{std::nullopt, std::strerror(errno)});
    temporary.clear();
  }
  const int oldFile = old ? ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  replacements_[fd] = Replacement{folder, temporary, name, old, oldFile, keepTail, std::nullopt};
  return OpenResult{fd, {}};
}

void HostFiles::noteFailure(FileHandle handle, const FileStatus& status) {
  const auto found = replacements_.find(handle);
  if (!status.ok && found != replacements_.end() && !found->second.failure) found->second.failure = status.reason;
}

FileStatus HostFiles::closeFileHandle(FileHandle handle, bool commit) {
  const auto found = replacements_.find(handle);
  if (found == replacements_.end()) {
    if (::close(handle) != 0) return FileStatus{false, std::strerror(errno)};
    return FileStatus{};
  }
  const Replacement replacement = std::move(found->second);
  replacements_.erase(found);
  std::optional<std::string> failure = replacement.failure;
  if (!commit && !failure) failure = "abandoned";
  if (!failure && replacement.keepTail && replacement.old) {
    // The old bytes past the new ones stay, as a write over the start leaves them.
    const off_t written = ::lseek(handle, 0, SEEK_END);
    const int from =
        ::openat(replacement.folder, replacement.target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat now {};
    if (written < 0 || from < 0 || ::fstat(from, &now) != 0) {
      failure = std::strerror(errno);
    } else if (identityOf(now) != identityOf(*replacement.old)) {
      failure = changedMeanwhile;
    } else {
      failure = copyBytes(from, static_cast<std::uint64_t>(written), handle);
    }
    if (from >= 0) ::close(from);
  }
  if (!failure) failure = putInPlace(replacement, handle);
  if (::close(handle) != 0 && !failure) failure = std::strerror(errno);
  if (!replacement.temporary.empty()) ::unlinkat(replacement.folder, replacement.temporary.c_str(), 0);
  ::close(replacement.folder);
  if (replacement.oldFile >= 0) ::close(replacement.oldFile);
  if (failure) return FileStatus{false, *failure};
  return FileStatus{};
}

std::optional<std::string> HostFiles::putInPlace(const Replacement& replacement, int handle) {
  const int folder = replacement.folder;
  const char* target = replacement.target.c_str();
  if (replacement.temporary.empty()) {
    return writeOver(folder, replacement.target, *replacement.old, handle, replacement.keepTail);
  }
  const mode_t mode = replacement.old ? replacement.old->st_mode & 07777 : 0666 & ~currentUmask();
  if (::fchmod(handle, mode) != 0) return std::string(std::strerror(errno));
  // Another user's file keeps its owner where the system allows it.
  if (replacement.old) {
    [[maybe_unused]] const int kept = ::fchown(handle, replacement.old->st_uid, replacement.old->st_gid);
  }
  if (::fsync(handle) != 0) return std::string(std::strerror(errno));
  // The name is replaced only while it stands for the file it stood for
  // (or for none): a file or a link put in its place meanwhile stays.
  struct stat now {};
  const bool present = ::fstatat(folder, target, &now, AT_SYMLINK_NOFOLLOW) == 0;
  const auto sameFile = [&] { return S_ISREG(now.st_mode) && identityOf(now) == identityOf(*replacement.old); };
  if (present != replacement.old.has_value() || (present && !sameFile())) {
    return std::string(changedMeanwhile);
  }
  const char* temporary = replacement.temporary.c_str();
  int renamed = replacement.old ? ::renameat(folder, temporary, folder, target)
                                : ::renameat2(folder, temporary, folder, target, RENAME_NOREPLACE);
  // A file system that cannot promise not to replace gets the plain rename.
  if (renamed != 0 && errno == EINVAL && !replacement.old) renamed = ::renameat(folder, temporary, folder, target);
  if (renamed == 0) return std::nullopt;
  const int error = errno;
  if (error == EEXIST) return std::string(changedMeanwhile);
  // A file that may be written but not replaced: a mount point, another
  // user's file in a sticky folder.
  if (replacement.old && (error == EPERM || error == EACCES || error == EBUSY)) {
    return writeOver(folder, replacement.target, *replacement.old, handle, replacement.keepTail);
  }
  return std::string(std::strerror(error));
}

FileFacts HostFiles::lookUp(std::string_view name) const {
  if (printerPort(name) != 0) return FileFacts{FileFacts::Kind::other, std::nullopt, std::nullopt, std::nullopt};
  std::string refusal;
  const auto path = pathOf(name, refusal);
  if (!path) return FileFacts{};
  std::optional<std::string> linkTarget;
  const std::string target = followLinks(*path);
  if (target != *path) linkTarget = target;
  std::optional<FileIdentity> folder;
  struct stat status {};
  const std::string targetFolder = parentOf(target);
  if (::stat(targetFolder.empty() ? "." : targetFolder.c_str(), &status) == 0) folder = identityOf(status);
  if (::stat(path->c_str(), &status) != 0) return FileFacts{FileFacts::Kind::absent, std::nullopt, linkTarget, folder};
  const auto kind = S_ISREG(status.st_mode) ? FileFacts::Kind::regular : FileFacts::Kind::other;
  return FileFacts{kind, identityOf(status), linkTarget, folder};
}

OpenResult HostFiles::create(std::string_view name, const FileFacts* seen) {
  return openWith(name, O_WRONLY | O_CREAT | O_TRUNC, seen);
}

// Opened for writing only: the text goes over the start of the target, and
// nothing is ever read back (a pipe opened for reading too would never
// fail for want of a reader).
OpenResult HostFiles::open(std::string_view name, const FileFacts* seen) { return openWith(name, O_WRONLY, seen); }

OpenResult HostFiles::startPrintJob(int port) {
  const std::string device = port == 1 ? "LPT1" : "LPT2";
  const std::vector<std::string> words = splitCommand(port == 1 ? printers_.lpt1 : printers_.lpt2);
  if (words.empty()) return OpenResult{std::nullopt, "no printer on " + device};

  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return OpenResult{std::nullopt, std::strerror(errno)};
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // The command's complaints are kept to explain a failure; they must not
  // reach the terminal, which shows the viewer's screen.
  int errors = ::memfd_create("selfdoc-print-errors", MFD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  if (quiet >= 0) posix_spawn_file_actions_adddup2(&actions, quiet, 1);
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
  // A process group of its own, so that a cancel ends whatever it starts.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  if (quiet >= 0) ::close(quiet);
  if (failed != 0) {
    ::close(input[1]);
    if (errors >= 0) ::close(errors);
    return OpenResult{std::nullopt, "cannot run " + words[0] + ": " + std::strerror(failed)};
  }
  rememberChild(pid, true);
  jobs_[input[1]] = PrintJob{pid, errors, nameOf(words[0])};
  return OpenResult{input[1], {}};
}

FileStatus HostFiles::write(FileHandle handle, std::span<const std::uint8_t> bytes) {
  const bool printing = jobs_.contains(handle);
  const SigpipeHeld held;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR && requestedEnd() == 0) continue;
      const FileStatus failed = errno == EPIPE && printing ? FileStatus{false, "the print command stopped reading"}
                                                           : FileStatus{false, std::strerror(errno)};
      noteFailure(handle, failed);
      return failed;
    }
    if (n == 0) {
      noteFailure(handle, FileStatus{false, "no space left"});
      return FileStatus{false, "no space left"};
    }
    done += static_cast<std::size_t>(n);
  }
  return FileStatus{};
}

FileStatus HostFiles::close(FileHandle handle) {
  if (const auto job = jobs_.find(handle); job != jobs_.end()) {
    const PrintJob printing = job->second;
    jobs_.erase(job);
    return finishPrintJob(handle, printing);
  }
  return closeFileHandle(handle);
}

FileStatus HostFiles::finishPrintJob(FileHandle handle, PrintJob job) {
  // Closing the pipe ends the command's input; then it is waited for.
  ::close(handle);
  int status = 0;
  const pid_t waited = retry([&] { return ::waitpid(job.pid, &status, 0); });
  if (waited < 0 && requestedEnd() != 0) {
    // Interrupted by a request to end: the command ends with the program.
    endProcessGroup(job.pid);
    if (job.errors >= 0) ::close(job.errors);
    return FileStatus{false, std::strerror(EINTR)};
  }
  forgetChild(job.pid);
  if (waited < 0) {
    if (job.errors >= 0) ::close(job.errors);
    return FileStatus{false, std::strerror(errno)};
  }
  return printOutcome(job, status);
}

FileStatus HostFiles::printOutcome(const PrintJob& job, int status) {
  const std::string said = firstLine(job.errors);
  if (job.errors >= 0) ::close(job.errors);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return FileStatus{};
  if (!said.empty()) return FileStatus{false, said};
  if (WIFSIGNALED(status)) {
    return FileStatus{false, job.program + " ended by signal " + std::to_string(WTERMSIG(status))};
  }
  return FileStatus{false, job.program + " failed with status " + std::to_string(WEXITSTATUS(status))};
}

void HostFiles::beginOutput(FileHandle handle, std::span<const std::uint8_t> bytes, bool last) {
  setNonBlocking(handle);
  // A further piece keeps what the pieces before it gave.
  Output& output = outputs_[handle];
  output.bytes = bytes;
  output.done = 0;
  output.last = last;
}

bool HostFiles::writeWhatFits(FileHandle handle, Output& output) {
  const SigpipeHeld held;
  while (output.done < output.bytes.size()) {
    const ssize_t n = ::write(handle, output.bytes.data() + output.done, output.bytes.size() - output.done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
      const bool printing = jobs_.contains(handle);
      output.written = errno == EPIPE && printing ? FileStatus{false, "the print command stopped reading"}
                                                 : FileStatus{false, std::strerror(errno)};
      return true;
    }
    if (n == 0) {
      output.written = FileStatus{false, "no space left"};
      return true;
    }
    output.done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<FileStatus> HostFiles::stepOutput(FileHandle handle) {
  const auto found = outputs_.find(handle);
  if (found == outputs_.end()) return FileStatus{false, "no write-out on this handle"};
  Output& output = found->second;
  const auto job = jobs_.find(handle);
  if (!output.inputClosed) {
    if (!output.written.ok) output.done = output.bytes.size();  // nothing more after a failure
    if (!writeWhatFits(handle, output)) return std::nullopt;
    if (!output.last) return output.written;
    if (job == jobs_.end()) {
      const FileStatus written = output.written;
      outputs_.erase(found);
      noteFailure(handle, written);
      const FileStatus closed = closeFileHandle(handle);
      return written.ok ? closed : written;
    }
    // The end of its input; the print command goes on by itself.
    shutKeepingNumber(handle);
    output.inputClosed = true;
  }
  int status = 0;
  const pid_t waited = retry([&] { return ::waitpid(job->second.pid, &status, WNOHANG); });
  if (waited == 0) return std::nullopt;
  forgetChild(job->second.pid);
  const FileStatus written = output.written;
  const PrintJob printing = job->second;
  jobs_.erase(job);
  outputs_.erase(found);
  ::close(handle);
  if (waited < 0) {
    if (printing.errors >= 0) ::close(printing.errors);
    return FileStatus{false, std::strerror(errno)};
  }
  const FileStatus printed = printOutcome(printing, status);
  return printed.ok ? written : printed;
}

void HostFiles::cancelOutput(FileHandle handle) {
  outputs_.erase(handle);
  if (const auto job = jobs_.find(handle); job != jobs_.end()) {
    const PrintJob printing = job->second;
    jobs_.erase(job);
    ::close(handle);
    endProcessGroup(printing.pid);
    if (printing.errors >= 0) ::close(printing.errors);
    return;
  }
  closeFileHandle(handle, false);
}

}  // namespace selfdoc
