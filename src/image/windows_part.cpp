// Placing a Windows program after the DOS load module, and finding it again.
#include "image/windows_part.hpp"

#include <algorithm>
#include <string>

#include "image/format.hpp"

namespace selfdoc {

namespace {

// Offsets in the file header, after the signature.
constexpr std::size_t machineField = 4;
// These offsets count from the signature, so each includes its four bytes.
constexpr std::size_t sectionCountField = 6;
constexpr std::size_t symbolTableField = 12;
constexpr std::size_t symbolCountField = 16;
constexpr std::size_t optionalSizeField = 20;
// Four bytes of signature and twenty of file header.
constexpr std::size_t optionalHeader = 24;
// Offsets in the 64-bit optional header.
constexpr std::size_t sectionAlignmentField = 32;
// Offsets of this group count from the start of the optional header, not from the signature.
constexpr std::size_t fileAlignmentField = 36;
constexpr std::size_t headersSizeField = 60;
constexpr std::size_t checksumField = 64;
constexpr std::size_t subsystemField = 68;
constexpr std::size_t directoryCountField = 108;
constexpr std::size_t directories = 112;
// An index, not an offset: entries take 8 bytes, an address and then a size, so this one's size
// stands at 112 + 8 * 4 + 4 = 148.
constexpr std::size_t securityDirectory = 4;  // the one directory given as a file offset
constexpr std::size_t debugDirectory = 6;     // its entries name file offsets too
// A section header and its fields.
constexpr std::size_t sectionHeaderSize = 40;
constexpr std::size_t virtualAddressField = 12;
constexpr std::size_t rawSizeField = 16;
constexpr std::size_t rawPointerField = 20;

// Little-endian, the low byte first. Both bytes must lie inside the span.
std::uint32_t read16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | std::uint32_t{bytes[at + 1]} << 8;
}
std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return read16(bytes, at) | read16(bytes, at + 2) << 16;
}
void write32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}
// Rounds up to a multiple: 1000 with 512 gives 1511 / 512 * 512 = 1024. A value that is already a
// multiple stays as it is.
std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}
// Zero needs its own test, because 0 & (0 - 1) is 0 as well.
bool powerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The headers of a program as the pointer at 3Ch finds them.
struct Headers {
  std::size_t offset = 0;    // of the signature
  std::size_t size = 0;      // signature, file header, optional header and section table
  std::size_t sections = 0;  // of the section table
  std::uint32_t sectionCount = 0;
};

Result<Headers> headersOf(std::span<const std::uint8_t> file, std::size_t offset) {
  // The size is tested first, so the comparison and the field reads below stay inside the file.
  if (offset + optionalHeader > file.size() || !std::equal(pe::signature, pe::signature + 4, file.begin() + static_cast<std::ptrdiff_t>(offset))) {
    return Error{"the pointer at 3Ch does not lead to a \"PE\" header"};
  }
  Headers headers;
  headers.offset = offset;
  headers.sectionCount = read16(file, offset + sectionCountField);
  headers.sections = offset + optionalHeader + read16(file, offset + optionalSizeField);
  // With an optional header of 240 bytes and 3 sections this is 24 + 240 + 3 * 40 = 384.
  headers.size = headers.sections + sectionHeaderSize * headers.sectionCount - offset;
  if (offset + headers.size > file.size()) return Error{"the Windows part ends inside its headers"};
  return headers;
}

}  // namespace

// Adds the file's 16-bit words, folding each carry back into the low 16 bits, and then the file's
// length. FFFFh + 2 = 10001h folds to 2.
std::uint32_t peChecksum(std::span<const std::uint8_t> file, std::size_t checksumOffset) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < file.size(); i += 2) {
    // The field cannot count towards its own value. Words start at even offsets, so checksumOffset
    // must be even for this to match.
    if (i == checksumOffset || i == checksumOffset + 2) continue;
    // In a file of odd length the last byte counts as a word with a high byte of zero.
    const std::uint32_t word = i + 1 < file.size() ? read16(file, i) : file[i];
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + file.size());
}

// The result is the DOS file, padding to 8 bytes, the program's headers, padding to its file
// alignment, and its sections' bytes as one block. The program's own DOS stub is left out.
// Addresses in memory stay as they were; only file positions are rewritten.
Result<std::vector<std::uint8_t>> withWindowsPart(std::span<const std::uint8_t> dosFile,
                                                  std::span<const std::uint8_t> program) {
  if (dosFile.size() < layout::headerSize || !format::mz::hasSignature(dosFile)) {
    return Error{"the DOS part is not an executable"};
  }
  if (!format::mz::hasSignature(program) || program.size() < layout::headerSize) {
    return Error{"the Windows viewer is not a Windows program"};
  }
  auto found = headersOf(program, read32(program, pe::newHeaderPointer));
  if (!found) return Error{"the Windows viewer: " + found.error()};
  const Headers old = *found;
  const std::size_t optional = old.offset + optionalHeader;
  if (read16(program, old.offset + machineField) != pe::machineAmd64 ||
      read16(program, optional) != pe::optionalMagic64) {
    return Error{"the Windows viewer is not a 64-bit x86 program"};
  }
  const std::uint32_t sectionAlignment = read32(program, optional + sectionAlignmentField);
  const std::uint32_t fileAlignment = read32(program, optional + fileAlignmentField);
  if (!powerOfTwo(sectionAlignment) || !powerOfTwo(fileAlignment) || fileAlignment < 512) {
    return Error{"the Windows viewer's alignments are not powers of two"};
  }
  const std::uint32_t directoryCount = read32(program, optional + directoryCountField);
  for (const std::size_t directory : {securityDirectory, debugDirectory}) {
    // A directory counts as present when its index is below the count and its size is not zero.
    if (directory < directoryCount && read32(program, optional + directories + 8 * directory + 4) != 0) {
      return Error{"the Windows viewer carries a signature or debugging data, which name file offsets"};
    }
  }

  // Where the sections' bytes start and end in the program's file, and the
  // lowest section in memory.
  std::uint64_t firstRaw = program.size();
  std::uint64_t endRaw = 0;
  std::uint64_t lowestAddress = UINT64_MAX;
  for (std::uint32_t s = 0; s < old.sectionCount; ++s) {
    const std::size_t header = old.sections + sectionHeaderSize * s;
    const std::uint32_t rawSize = read32(program, header + rawSizeField);
    const std::uint32_t rawPointer = read32(program, header + rawPointerField);
    // Taken before the empty sections are skipped, since a section without bytes in the file still
    // has a place in memory.
    lowestAddress = std::min<std::uint64_t>(lowestAddress, read32(program, header + virtualAddressField));
    if (rawSize == 0) continue;
    // Added in 64 bits, so that a large pointer and size cannot wrap round and pass the test.
    if (std::uint64_t{rawPointer} + rawSize > program.size()) return Error{"the Windows viewer is cut short"};
    firstRaw = std::min<std::uint64_t>(firstRaw, rawPointer);
    endRaw = std::max<std::uint64_t>(endRaw, std::uint64_t{rawPointer} + rawSize);
  }
  // Still zero also when there are sections but none has bytes in the file.
  if (endRaw == 0) return Error{"the Windows viewer has no sections"};

  // A PE header must start at a multiple of 8.
  const std::uint64_t offset = alignUp(dosFile.size(), 8);
  // The shift computed below is unsigned and would wrap if the headers moved towards the start.
  if (offset < old.offset) return Error{"the DOS part is shorter than the Windows viewer's own stub"};
  // A DOS file of 10001 bytes puts the headers at 10008; 384 bytes of them end at 10392, which a
  // file alignment of 512 rounds to 10752. With a section alignment of 4096 the lowest section
  // must then lie at 12288.
  const std::uint64_t headersEnd = alignUp(offset + old.size, fileAlignment);
  // Windows maps the headers and then each section right after the one
  // before: the first where the headers end, rounded to the alignment.
  if (alignUp(headersEnd, sectionAlignment) != lowestAddress) {
    return Error{"the Windows viewer's first section lies too low in memory for the headers after a DOS image"};
  }

  std::vector<std::uint8_t> file(dosFile.begin(), dosFile.end());
  file.resize(offset, 0);
  file.insert(file.end(), program.begin() + static_cast<std::ptrdiff_t>(old.offset),
              program.begin() + static_cast<std::ptrdiff_t>(old.offset + old.size));
  file.resize(headersEnd, 0);
  // Copying from the first section byte to the last in one piece keeps the gaps between sections,
  // so one difference corrects all their pointers.
  file.insert(file.end(), program.begin() + static_cast<std::ptrdiff_t>(firstRaw),
              program.begin() + static_cast<std::ptrdiff_t>(endRaw));

  // This is how far the headers moved. The sections' bytes moved by another distance, headersEnd -
  // firstRaw.
  const std::size_t shift = static_cast<std::size_t>(offset) - old.offset;
  const std::size_t newOptional = optional + shift;
  for (std::uint32_t s = 0; s < old.sectionCount; ++s) {
    const std::size_t header = old.sections + shift + sectionHeaderSize * s;
    const std::uint32_t rawPointer = read32(file, header + rawPointerField);
    if (read32(file, header + rawSizeField) == 0) continue;
    // A pointer of 1536 with firstRaw 1024 and headersEnd 10752 becomes 11264. It cannot fall
    // below headersEnd, as firstRaw is the lowest pointer in use.
    write32(file, header + rawPointerField, static_cast<std::uint32_t>(rawPointer - firstRaw + headersEnd));
  }
  // No symbol table: it would name a file offset too.
  write32(file, static_cast<std::size_t>(offset) + symbolTableField, 0);
  write32(file, static_cast<std::size_t>(offset) + symbolCountField, 0);
  // The headers' size counts from the start of the file, so it takes in the DOS part.
  write32(file, newOptional + headersSizeField, static_cast<std::uint32_t>(headersEnd));
  // This overwrites the pointer in the copied DOS header, and findWindowsPart starts from it.
  write32(file, pe::newHeaderPointer, static_cast<std::uint32_t>(offset));
  write32(file, newOptional + checksumField, 0);
  // Must stay the last write: the sum covers the pointers and sizes changed above.
  write32(file, newOptional + checksumField, peChecksum(file, newOptional + checksumField));
  return file;
}

// There are three outcomes: an empty optional when the file is no executable or its pointer is
// zero, an error when the pointer leads to damaged or incomplete headers or sections, and
// otherwise the part.
Result<std::optional<WindowsPart>> findWindowsPart(std::span<const std::uint8_t> file) {
  if (file.size() < layout::headerSize || !format::mz::hasSignature(file)) return std::optional<WindowsPart>();
  const std::uint32_t offset = read32(file, pe::newHeaderPointer);
  if (offset == 0) return std::optional<WindowsPart>();
  auto headers = headersOf(file, offset);
  if (!headers) return Error{headers.error()};
  // Starting from the end of the headers gives a valid size even if no section has bytes in the
  // file.
  std::uint64_t end = offset + headers->size;
  for (std::uint32_t s = 0; s < headers->sectionCount; ++s) {
    const std::size_t header = headers->sections + sectionHeaderSize * s;
    const std::uint32_t rawSize = read32(file, header + rawSizeField);
    if (rawSize == 0) continue;
    // The largest end is taken because the table need not list sections in file order.
    end = std::max<std::uint64_t>(end, std::uint64_t{read32(file, header + rawPointerField)} + rawSize);
  }
  if (end > file.size()) return Error{"the Windows part is cut short"};
  WindowsPart part;
  part.offset = offset;
  part.size = static_cast<std::size_t>(end - offset);
  part.machine = static_cast<std::uint16_t>(read16(file, offset + machineField));
  const std::size_t optionalEnd = offset + optionalHeader + subsystemField + 2;
  // Read only if both its bytes lie in the file; otherwise the part keeps its initial value.
  if (optionalEnd <= file.size()) part.subsystem = static_cast<std::uint16_t>(read16(file, offset + optionalHeader + subsystemField));
  return std::optional<WindowsPart>(part);
}

}  // namespace selfdoc
