// Whole-file input and output with the system's own error messages.
#include "app/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace selfdoc {

namespace {

// Whole files are moved through the POSIX calls, with "-" standing for a standard stream that is
// left open. Failures come back as the system's text, which must be fetched before another call
// can change errno. Files and standard output share one write loop, and writing to a named file
// adds opening, mode and closing around it.
std::string reason() { return std::strerror(errno); }

}  // namespace

Result<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{reason()};
  struct stat status {};
  // A directory can be opened for reading, so it is turned away here.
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
      // Saved first, because close may overwrite errno.
      const std::string why = reason();
      if (!standardInput) ::close(fd);
      return Error{why};
    }
    if (n == 0) break;
    // Counted as the bytes arrive, so a pipe is bounded too; exactly 64 MiB still passes.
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
    // A write may take only part: after 4 of 10 bytes, the next starts at offset 4 with 6 left.
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::optional<std::string> writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                                          std::optional<unsigned> mode) {
  if (path == "-") return writeAll(STDOUT_FILENO, bytes);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode.value_or(0666));
  if (fd < 0) return reason();
  std::optional<std::string> failure = writeAll(fd, bytes);
  // open applies the umask and ignores the mode of an existing file, so the exact mode is set
  // here.
  if (!failure && mode && ::fchmod(fd, static_cast<mode_t>(*mode)) != 0) failure = reason();
  // close can report a late write error; an earlier failure keeps precedence.
  if (::close(fd) != 0 && !failure) failure = reason();
  return failure;
}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

std::string baseName(const std::string& path) {
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const auto slash = name.find_last_of('/');
  // "a/b/" gives "b", while "/" is returned whole instead of as an empty name.
  return slash == std::string::npos || name.size() == 1 ? name : name.substr(slash + 1);
}

}  // namespace selfdoc
