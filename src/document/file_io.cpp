// Whole-file input and output with the system's own error messages.
#include "document/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace selfdoc {

namespace {

std::string reason() { return std::strerror(errno); }

}  // namespace

Result<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{reason()};
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    if (!standardInput) ::close(fd);
    return Error{std::strerror(EISDIR)};
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string why = reason();
      if (!standardInput) ::close(fd);
      return Error{why};
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > maxInputFile) {
      if (!standardInput) ::close(fd);
      return Error{"file too large (more than " + std::to_string(maxInputFile >> 20) + " MiB)"};
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  if (!standardInput) ::close(fd);
  return bytes;
}

std::optional<std::string> writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return reason();
    }
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

namespace {

// Where a file named by the user really is: a symbolic link is followed, so
// that replacing the file keeps the link.
std::string resolvedTarget(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The mode of the file that replaces the target: an existing target's own
// (a program also made runnable by whoever may read it); else the one asked
// for; else what a new file gets.
mode_t replacementMode(const struct stat* existing, std::optional<unsigned> mode) {
  if (existing != nullptr) {
    mode_t kept = existing->st_mode & 07777;
    if (mode && (*mode & 0111) != 0) kept |= (kept & 0444) >> 2;
    return kept;
  }
  if (mode) return static_cast<mode_t>(*mode);
  return 0666 & ~currentUmask();
}

std::optional<std::string> writeInPlace(const std::string& path, const FileContent& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return reason();
  std::optional<std::string> failure = content(fd);
  if (::close(fd) != 0 && !failure) failure = reason();
  return failure;
}

}  // namespace

std::optional<std::string> writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                                          std::optional<unsigned> mode) {
  return writeFileFrom(path, [bytes](int fd) { return writeAll(fd, bytes); }, mode);
}

std::optional<std::string> writeFileFrom(const std::string& path, const FileContent& content,
                                         std::optional<unsigned> mode) {
  if (path == "-") return content(STDOUT_FILENO);
  const std::string target = resolvedTarget(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return std::string(std::strerror(EISDIR));
  // A device or a pipe is written to as it is: there is no file to replace.
  if (exists && !S_ISREG(existing.st_mode)) return writeInPlace(target, content);
  // A file the user may not write is not replaced either.
  if (exists && ::access(target.c_str(), W_OK) != 0) return reason();

  // The bytes go to a new file beside the target, which replaces it only
  // when all of them are written: a failure leaves the target as it was.
  const auto slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + "." + name + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  // A file the user may write in a folder they may not: written in place.
  if (fd < 0 && errno == EACCES && exists) return writeInPlace(target, content);
  if (fd < 0) return reason();
  std::optional<std::string> failure = content(fd);
  if (!failure && ::fchmod(fd, replacementMode(exists ? &existing : nullptr, mode)) != 0) failure = reason();
  if (!failure && ::fsync(fd) != 0) failure = reason();
  if (::close(fd) != 0 && !failure) failure = reason();
  if (!failure && ::rename(temporary.c_str(), target.c_str()) != 0) {
    const int renameError = errno;
    ::unlink(temporary.c_str());
    // A file that may be written but not replaced (another user's file in a
    // sticky folder such as /tmp, a file mounted on its own): in place.
    if (exists && (renameError == EPERM || renameError == EACCES || renameError == EBUSY)) {
      return writeInPlace(target, content);
    }
    return std::string(std::strerror(renameError));
  }
  if (failure) ::unlink(temporary.c_str());
  return failure;
}

bool sameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return false;
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

std::string baseName(const std::string& path) {
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const auto slash = name.find_last_of('/');
  return slash == std::string::npos || name.size() == 1 ? name : name.substr(slash + 1);
}

}  // namespace selfdoc
