// Reading and writing whole files for the sub-commands, and the few facts
// about the process's standard streams they need.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/result.hpp"

namespace selfdoc {

// Files larger than this are refused before they are read: no image and no
// text that could become one comes near it.
inline constexpr std::size_t maxInputFile = 64u << 20;

// The whole file; "-" reads standard input. The message names the reason.
Result<std::vector<std::uint8_t>> readWholeFile(const std::string& path);

// Writes the bytes to the file; "-" writes standard output. A regular file
// is replaced whole: the bytes are written to a new file beside it, which
// is renamed over it once they are all there, so a failure leaves the old
// file (or none) and never half a file. The new file keeps the mode of the
// one it replaces (with `mode` executable, made runnable by whoever may read
// it); a file that did not exist gets `mode`, or 0666 less the umask. A
// device or a pipe is written as it is. Empty on success, else the reason.
std::optional<std::string> writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                                          std::optional<unsigned> mode = std::nullopt);

// What a file is written from: a function that writes it to a file
// descriptor (perhaps more than once, from the start each time); empty on
// success, else the reason.
using FileContent = std::function<std::optional<std::string>(int fd)>;

// Writes the file as writeWholeFile does, its bytes written by `content`
// as they are made.
std::optional<std::string> writeFileFrom(const std::string& path, const FileContent& content,
                                         std::optional<unsigned> mode = std::nullopt);

// Whether two names are the same existing file (same device and inode).
bool sameFile(const std::string& a, const std::string& b);

// Writes everything to a file descriptor, however many pieces it takes.
std::optional<std::string> writeAll(int fd, std::span<const std::uint8_t> bytes);

bool isTerminal(int fd);

// The last part of a path, as a document title.
std::string baseName(const std::string& path);

}  // namespace selfdoc
