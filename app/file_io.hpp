// Reading and writing whole files for the sub-commands, and the few facts
// about the process's standard streams they need.
#pragma once

#include <cstdint>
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

// Writes the bytes to the file, created or truncated; "-" writes standard
// output. With `mode` the file gets exactly that mode. Empty on success.
std::optional<std::string> writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                                          std::optional<unsigned> mode = std::nullopt);

// Writes everything to a file descriptor, however many pieces it takes.
std::optional<std::string> writeAll(int fd, std::span<const std::uint8_t> bytes);

bool isTerminal(int fd);

// The last part of a path, as a document title.
std::string baseName(const std::string& path);

}  // namespace selfdoc
