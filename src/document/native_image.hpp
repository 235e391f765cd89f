// Native files: a copy of the selfdoc program with a document image and a
// small trailer appended, so that the file shows its document when run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/result.hpp"

namespace selfdoc {

// The trailer ends the file: the image's offset and size as little-endian
// 64-bit numbers, then the eight magic bytes.
inline constexpr std::size_t nativeTrailerSize = 24;
inline constexpr char nativeMagic[9] = "SDOCIMG1";

struct NativeImage {
  std::size_t offset = 0;  // where the image starts in the file
  std::size_t size = 0;    // its length; the trailer follows it
};

// Finds the trailer at the end of a file. Empty when the file carries none;
// an error when the magic is there but the offset and size do not fit, and
// when a program carries bytes beyond its own without the magic at the end
// (a native file cut short or damaged at its end).
Result<std::optional<NativeImage>> findNativeImage(std::span<const std::uint8_t> file);

// The same, reading only the trailer of the file at a path.
Result<std::optional<NativeImage>> findNativeImageInFile(const std::string& path);

// The program followed by the image and its trailer.
std::vector<std::uint8_t> makeNativeFile(std::span<const std::uint8_t> program,
                                         std::span<const std::uint8_t> image);

// How far into the file a 64-bit little-endian ELF program's own headers
// reach: what its program headers load, and its header tables. Empty for
// anything else, or when the program headers lie beyond the bytes given.
std::optional<std::uint64_t> elfExtent(std::span<const std::uint8_t> head);

// An ELF program cut after the last byte that its program headers load:
// the section headers, symbols and debugging data go, as a strip of the
// section table would take them; the program runs the same. Anything that
// is not a 64-bit little-endian ELF file comes back unchanged.
std::vector<std::uint8_t> withoutSectionData(std::vector<std::uint8_t> program);

// The running program without any image appended to it (/proc/self/exe),
// cut as withoutSectionData does.
Result<std::vector<std::uint8_t>> ownProgram();

// The image appended to the running program, if it carries one.
Result<std::optional<std::vector<std::uint8_t>>> ownImage();

}  // namespace selfdoc
