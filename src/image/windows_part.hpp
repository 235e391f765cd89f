// The Windows part of a document image: a Windows console program placed
// after the DOS load module, which DOS does not load, and found by Windows
// through the executable header's pointer at 3Ch to a new-style header
// (zero in an image without one). The DOS header, viewer, text and line
// table stay as they are, so that DOS runs the image and every reader
// reads it as before.
//
// The program is given as the linker wrote it, with its own DOS stub and
// headers. Its headers (the "PE" signature, the file header, the optional
// header and the section table) move to just after the DOS load module,
// and its sections follow them; each section keeps its address in memory
// and only its place in the file moves. For that its first section must
// lie in memory above the largest headers that can come of it: the
// Windows viewer is linked with its sections at 128 KiB and more.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/result.hpp"

namespace selfdoc {

namespace pe {
// Where the executable header keeps the offset of the new-style header.
inline constexpr std::size_t newHeaderPointer = 0x3C;
inline constexpr std::uint8_t signature[4] = {'P', 'E', 0, 0};
inline constexpr std::uint16_t machineAmd64 = 0x8664;
inline constexpr std::uint16_t optionalMagic64 = 0x20B;
inline constexpr std::uint16_t consoleSubsystem = 3;
}  // namespace pe

// What a file's Windows part is, as Windows would load it.
struct WindowsPart {
  std::size_t offset = 0;  // of its headers, as the pointer at 3Ch says
  std::size_t size = 0;    // from there to the end of its last section in the file
  std::uint16_t machine = 0;
  std::uint16_t subsystem = 0;
};

// The DOS image file followed by the program's headers and sections, with
// the pointer at 3Ch set to them. Refused when the program is not a 64-bit
// Windows program whose sections lie high enough in memory.
Result<std::vector<std::uint8_t>> withWindowsPart(std::span<const std::uint8_t> dosFile,
                                                  std::span<const std::uint8_t> program);

// The Windows part that the pointer at 3Ch names; none when the pointer is
// zero. An error when it points at something that is not whole.
Result<std::optional<WindowsPart>> findWindowsPart(std::span<const std::uint8_t> file);

// The checksum that Windows reads in the optional header, over a file
// whose checksum field (at `checksumOffset`) counts as zero.
std::uint32_t peChecksum(std::span<const std::uint8_t> file, std::size_t checksumOffset);

}  // namespace selfdoc
