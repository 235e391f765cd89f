// Native files: the trailer, and the program the running selfdoc came from.
#include "document/native_image.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "document/file_io.hpp"
#include "image/layout.hpp"

namespace selfdoc {

namespace {

// Joins a program, an image and a trailer into one file, and finds the image again from the file's
// end. makeNativeFile writes the three in that order, and parseTrailer accepts a trailer only when
// their lengths add up to the file size. When the magic is absent, elfExtent helps tell a plain
// program from one whose trailer is lost. ownProgram and ownImage apply this to the running
// process: the first keeps what lies before the image, the second reads the image itself.
constexpr const char* ownPath = "/proc/self/exe";

// Enough of a program's start for its ELF header and program headers.
constexpr std::size_t elfHeadRead = 16384;

// Starts at the highest byte and shifts down to the lowest, so the result does not depend on the
// machine's byte order.
std::uint64_t readLittle64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void appendLittle64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Does no bounds check: callers first make sure that at + bytes lies within b.
std::uint64_t readLittle(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

void writeLittle(std::vector<std::uint8_t>& b, std::size_t at, int bytes, std::uint64_t v) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An image is a header and at most one segment of loaded bytes.
constexpr std::uint64_t maxImageFile = layout::headerSize + layout::segmentSize;

// A program followed by more than its own headers account for, without the
// magic at the end: a native document whose trailer was cut off or damaged.
Result<std::optional<NativeImage>> withoutTrailer(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  const auto extent = elfExtent(head);
  // With an extent of 1000 and a file of 1300 bytes, 300 bytes are unaccounted for. A file that is
  // no readable ELF program has no extent and simply counts as carrying no image.
  if (extent && fileSize > *extent) {
    return Error{"damaged native document: the program carries " + std::to_string(fileSize - *extent) +
                 " bytes more but no trailer (the file is cut or damaged)"};
  }
  return std::optional<NativeImage>{};
}

// trailer must point at the file's last 24 bytes; head is used only when the magic is absent.
Result<std::optional<NativeImage>> parseTrailer(const std::uint8_t* trailer, std::uint64_t fileSize,
                                                std::span<const std::uint8_t> head) {
  if (std::memcmp(trailer + 16, nativeMagic, 8) != 0) return withoutTrailer(head, fileSize);
  const std::uint64_t offset = readLittle64(trailer);
  const std::uint64_t size = readLittle64(trailer + 8);
  // size and offset are bounded before they are added, so that huge values cannot wrap round to a
  // matching sum. A program of 1000 bytes with an image of 200 needs offset 1000, size 200 and a
  // file of 1224.
  if (size == 0 || size > maxImageFile || offset > fileSize ||
      offset + size + nativeTrailerSize != fileSize) {
    return Error{"damaged native document: its trailer does not match the file size"};
  }
  return std::optional<NativeImage>{NativeImage{static_cast<std::size_t>(offset), static_cast<std::size_t>(size)}};
}

}  // namespace

std::optional<std::uint64_t> elfExtent(std::span<const std::uint8_t> head) {
  constexpr std::size_t elfHeader = 64;
  if (head.size() < elfHeader || head[0] != 0x7F || head[1] != 'E' || head[2] != 'L' || head[3] != 'F' ||
      head[4] != 2 /* 64-bit */ || head[5] != 1 /* little-endian */) {
    return std::nullopt;
  }
  const std::uint64_t phoff = readLittle(head, 0x20, 8);
  const std::uint64_t shoff = readLittle(head, 0x28, 8);
  const std::uint64_t phentsize = readLittle(head, 0x36, 2);
  const std::uint64_t phnum = readLittle(head, 0x38, 2);
  const std::uint64_t shentsize = readLittle(head, 0x3A, 2);
  const std::uint64_t shnum = readLittle(head, 0x3C, 2);
  // phoff is compared first, so the subtraction cannot go below zero. Once this passes, each
  // header read in the loop lies within head.
  if (phentsize < 0x38 || phoff > head.size() || phnum * phentsize > head.size() - phoff) return std::nullopt;
  // Offsets and sizes beyond any real file are no program's: no sum may wrap.
  constexpr std::uint64_t farBeyond = std::uint64_t{1} << 48;
  if (shoff > farBeyond) return std::nullopt;
  std::uint64_t end = std::max<std::uint64_t>(elfHeader, phoff + phnum * phentsize);
  // The section header table often lies after all loaded bytes. Left out, a plain program that
  // still has its table would seem to carry extra bytes and be reported as damaged.
  if (shnum > 0) end = std::max(end, shoff + shnum * shentsize);
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::size_t header = static_cast<std::size_t>(phoff + i * phentsize);
    const std::uint64_t offset = readLittle(head, header + 0x08, 8);
    // This is the segment's size in the file, not in memory, since zero-filled data takes no room
    // in the file.
    const std::uint64_t size = readLittle(head, header + 0x20, 8);
    if (offset > farBeyond || size > farBeyond) return std::nullopt;
    end = std::max(end, offset + size);
  }
  return end;
}

std::vector<std::uint8_t> withoutSectionData(std::vector<std::uint8_t> program) {
  constexpr std::size_t elfHeader = 64;
  if (program.size() < elfHeader || program[0] != 0x7F || program[1] != 'E' || program[2] != 'L' ||
      program[3] != 'F' || program[4] != 2 /* 64-bit */ || program[5] != 1 /* little-endian */) {
    return program;
  }
  const std::uint64_t phoff = readLittle(program, 0x20, 8);
  const std::uint64_t phentsize = readLittle(program, 0x36, 2);
  const std::uint64_t phnum = readLittle(program, 0x38, 2);
  // With no program headers, end would cover little more than the ELF header and the cut would
  // take everything else, so such a file is left whole.
  if (phnum == 0 || phentsize < 0x38 || phoff > program.size() || phnum * phentsize > program.size() - phoff) {
    return program;
  }
  std::uint64_t end = std::max<std::uint64_t>(elfHeader, phoff + phnum * phentsize);
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::size_t header = static_cast<std::size_t>(phoff + i * phentsize);
    const std::uint64_t offset = readLittle(program, header + 0x08, 8);
    const std::uint64_t size = readLittle(program, header + 0x20, 8);
    // A segment that reaches past the file leaves the program uncut. Comparing with what remains
    // after offset avoids a sum that could wrap.
    if (offset > program.size() || size > program.size() - offset) return program;
    end = std::max(end, offset + size);
  }
  if (end >= program.size()) return program;
  program.resize(static_cast<std::size_t>(end));
  // These fields would otherwise describe a table that has been cut away. elfExtent would also
  // count it, and would put the program's end further out than it now is.
  writeLittle(program, 0x28, 8, 0);  // e_shoff: no section header table
  writeLittle(program, 0x3C, 2, 0);  // e_shnum
  writeLittle(program, 0x3E, 2, 0);  // e_shstrndx
  return program;
}

Result<std::optional<NativeImage>> findNativeImage(std::span<const std::uint8_t> file) {
  // Too short to hold a trailer, so it carries no image.
  if (file.size() < nativeTrailerSize) return std::optional<NativeImage>{};
  return parseTrailer(file.data() + file.size() - nativeTrailerSize, file.size(), file);
}

Result<std::optional<NativeImage>> findNativeImageInFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{std::strerror(errno)};
  const off_t size = ::lseek(fd, 0, SEEK_END);
  std::uint8_t trailer[nativeTrailerSize];
  // The program's headers, to tell a plain program from one whose trailer is gone.
  std::vector<std::uint8_t> head(elfHeadRead);
  const ssize_t headRead = ::pread(fd, head.data(), head.size(), 0);
  // Keeps only the bytes really read, as elfExtent takes the size of head as the limit of what it
  // may look at. A failed read leaves it empty.
  head.resize(headRead > 0 ? static_cast<std::size_t>(headRead) : 0);
  Result<std::optional<NativeImage>> result = std::optional<NativeImage>{};
  if (size >= static_cast<off_t>(nativeTrailerSize) &&
      ::pread(fd, trailer, nativeTrailerSize, size - static_cast<off_t>(nativeTrailerSize)) ==
          static_cast<ssize_t>(nativeTrailerSize)) {
    result = parseTrailer(trailer, static_cast<std::uint64_t>(size), head);
  }
  ::close(fd);
  return result;
}

std::vector<std::uint8_t> makeNativeFile(std::span<const std::uint8_t> program,
                                         std::span<const std::uint8_t> image) {
  std::vector<std::uint8_t> file;
  file.reserve(program.size() + image.size() + nativeTrailerSize);
  file.insert(file.end(), program.begin(), program.end());
  file.insert(file.end(), image.begin(), image.end());
  // The image starts right where the program ends, so the program's size is also the image's
  // offset.
  appendLittle64(file, program.size());
  appendLittle64(file, image.size());
  // Copies eight bytes of the nine-element array, leaving out the terminating null.
  file.insert(file.end(), nativeMagic, nativeMagic + 8);
  return file;
}

Result<std::vector<std::uint8_t>> ownProgram() {
  auto file = readWholeFile(ownPath);
  if (!file) return Error{"cannot read the selfdoc program: " + file.error()};
  const auto native = findNativeImage(*file);
  if (!native) return Error{"the selfdoc program is " + native.error()};
  // A native document packing another one: copy only the program part.
  if (*native) file->resize((*native)->offset);
  // The image has already been cut off by its offset, so it is gone even when withoutSectionData
  // returns its input unchanged.
  return withoutSectionData(std::move(*file));
}

Result<std::optional<std::vector<std::uint8_t>>> ownImage() {
  using Found = std::optional<std::vector<std::uint8_t>>;
  const auto native = findNativeImageInFile(ownPath);
  if (!native) return Error{native.error()};
  // No image is a normal result, distinct from an error.
  if (!*native) return Found{};
  const int fd = ::open(ownPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{std::strerror(errno)};
  // parseTrailer has limited the size to maxImageFile and checked it against the file, which
  // bounds this allocation.
  std::vector<std::uint8_t> image((*native)->size);
  const ssize_t n = ::pread(fd, image.data(), image.size(), static_cast<off_t>((*native)->offset));
  ::close(fd);
  // A short read counts as a failure just as -1 does, so a partly filled image is never returned.
  if (n != static_cast<ssize_t>(image.size())) return Error{"cannot read the appended document"};
  return Found{std::move(image)};
}

}  // namespace selfdoc
