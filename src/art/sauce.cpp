// Reading SAUCE records and their comment blocks from the end of a file.
#include "art/sauce.hpp"

#include <algorithm>
#include <cstring>

namespace selfdoc {

namespace {


// A fixed-width text field without the blanks and NULs that pad it.
std::string fieldText(std::span<const std::uint8_t> record, std::size_t offset, std::size_t size) {
  // Counts down from the full width, so a field of nothing but padding ends at 0 and gives an
  // empty string. "AB" padded to 20 bytes stops at 2; blanks before or between letters stay.
  std::size_t end = size;
  while (end > 0 && (record[offset + end - 1] == ' ' || record[offset + end - 1] == 0)) --end;
  // A NUL inside ends the text, as the zero-terminated font name does.
  const auto first = record.begin() + static_cast<std::ptrdiff_t>(offset);
  const auto last = std::find(first, first + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
  return std::string(first, last);
}

// Low byte first: the bytes 50h 01h give 0150h, which is 336. The caller must keep offset + 1
// inside the record.
std::uint16_t word(std::span<const std::uint8_t> record, std::size_t offset) {
  return static_cast<std::uint16_t>(record[offset] | record[offset + 1] << 8);
}

}  // namespace

// The content returned is a view into the caller's bytes, so these must outlive it; the record's
// strings are copies.
SaucedFile splitSauce(std::span<const std::uint8_t> bytes) {
  SaucedFile file{bytes, std::nullopt};
  // Must come before the subtraction below, which would wrap around for an input under 128 bytes.
  if (bytes.size() < sauce::recordSize) return file;
  const auto record = bytes.subspan(bytes.size() - sauce::recordSize);
  if (std::memcmp(record.data(), sauce::recordId.data(), sauce::recordId.size()) != 0) return file;

  SauceRecord r;
  r.title = fieldText(record, sauce::titleOffset, sauce::titleSize);
  r.author = fieldText(record, sauce::authorOffset, sauce::authorSize);
  r.group = fieldText(record, sauce::groupOffset, sauce::groupSize);
  r.date = fieldText(record, sauce::dateOffset, sauce::dateSize);
  // Low word first: 5678h and then 1234h give 12345678h. Each word is widened before the shift, so
  // that its top bit cannot run into the sign of an int.
  r.fileSize = static_cast<std::uint32_t>(word(record, sauce::fileSizeOffset)) |
               static_cast<std::uint32_t>(word(record, sauce::fileSizeOffset + 2)) << 16;
  r.dataType = record[sauce::dataTypeOffset];
  r.fileType = record[sauce::fileTypeOffset];
  for (std::size_t i = 0; i < 4; ++i) r.typeInfo[i] = word(record, sauce::typeInfoOffset + 2 * i);
  r.flags = record[sauce::flagsOffset];
  r.fontName = fieldText(record, sauce::fontNameOffset, sauce::fontNameSize);

  // The end of the content moves back from here, first over the comment block, then over the
  // end-of-file byte.
  std::size_t contentEnd = bytes.size() - sauce::recordSize;
  const std::size_t lines = record[sauce::commentsOffset];
  // Kept even when the block is not found, so that a caller can tell announced comments from read
  // ones.
  r.claimedComments = record[sauce::commentsOffset];
  const std::size_t block = sauce::commentIdSize + lines * sauce::commentLineSize;
  // The size test must precede the comparison, which would otherwise read before the start of the
  // bytes. Two lines make a block of 5 + 2 * 64 = 133 bytes.
  if (lines > 0 && block <= contentEnd &&
      std::memcmp(bytes.data() + contentEnd - block, sauce::commentId.data(), sauce::commentIdSize) == 0) {
    const auto comments = bytes.subspan(contentEnd - block + sauce::commentIdSize, lines * sauce::commentLineSize);
    for (std::size_t i = 0; i < lines; ++i) {
      r.comments.push_back(fieldText(comments, i * sauce::commentLineSize, sauce::commentLineSize));
    }
    contentEnd -= block;
  }
  // At most one such byte is dropped; a second one before it stays content.
  if (contentEnd > 0 && bytes[contentEnd - 1] == sauce::endOfFile) --contentEnd;
  file.content = bytes.first(contentEnd);
  file.record = std::move(r);
  return file;
}

std::string sauceDataTypeName(std::uint8_t dataType) {
  static constexpr const char* names[] = {"None",       "Character", "Bitmap",  "Vector",    "Audio",
                                          "BinaryText", "XBin",      "Archive", "Executable"};
  if (dataType < std::size(names)) return names[dataType];
  return std::to_string(dataType);
}

std::string sauceFileTypeName(std::uint8_t dataType, std::uint8_t fileType) {
  static constexpr const char* characterTypes[] = {"ASCII",  "ANSi", "ANSiMation", "RIP script", "PCBoard",
                                                   "Avatar", "HTML", "Source",     "TundraDraw"};
  // File types are numbered anew within each data type, so 1 is "ANSi" for Character but plain "1"
  // for the others.
  if (dataType == sauce::dataTypeCharacter && fileType < std::size(characterTypes)) return characterTypes[fileType];
  return std::to_string(fileType);
}

}  // namespace selfdoc
