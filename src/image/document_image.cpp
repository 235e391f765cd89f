// Loading, validating and writing document images.
#include "image/document_image.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <string>

#include "image/format.hpp"

namespace selfdoc {

namespace {

// Joins two bytes low byte first, as DOS stores words. It does no bounds check, so the caller must
// have shown that offset + 1 lies inside the file; load orders its size checks for this.
std::uint16_t fileWord(std::span<const std::uint8_t> file, std::size_t offset) {
  return static_cast<std::uint16_t>(file[offset] | (file[offset + 1] << 8));
}

// Pads to four digits for the messages of load: 0x15E5 gives "15E5h", 0x5C gives "005Ch".
std::string hex(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04Xh", value);
  return buffer;
}

}  // namespace

// make_unique value-initialises the array: the segment starts all zero.
DocumentImage::DocumentImage() : segment_(std::make_unique<Segment>()) {}

// Copies the whole segment, so the two images share no bytes. The source must still own a segment;
// one that was moved from holds a null pointer.
DocumentImage::DocumentImage(const DocumentImage& other)
    : segment_(std::make_unique<Segment>(*other.segment_)) {}

DocumentImage& DocumentImage::operator=(const DocumentImage& other) {
  // The new segment is complete before the old one is released, so a failed allocation leaves this
  // image as it was.
  if (this != &other) segment_ = std::make_unique<Segment>(*other.segment_);
  return *this;
}

// The high byte comes from the next address, and the cast back to Address makes a word at FFFFh
// take it from address 0.
std::uint16_t DocumentImage::word(Address address) const {
  return static_cast<std::uint16_t>(byte(address) |
                                    (byte(static_cast<Address>(address + 1)) << 8));
}

void DocumentImage::setWord(Address address, std::uint16_t value) {
  setByte(address, static_cast<std::uint8_t>(value & 0xFF));
  setByte(static_cast<Address>(address + 1), static_cast<std::uint8_t>(value >> 8));
}

// Unlike byte and word, a run does not wrap. The span points into segment_, so it is no longer
// valid once the image is destroyed or assigned to.
std::span<std::uint8_t> DocumentImage::bytes(Address address, std::size_t size) {
  assert(address + size <= layout::segmentSize);
  return std::span<std::uint8_t>(segment_->data() + address, size);
}

std::span<const std::uint8_t> DocumentImage::bytes(Address address, std::size_t size) const {
  assert(address + size <= layout::segmentSize);
  return std::span<const std::uint8_t>(segment_->data() + address, size);
}

// Entries are two bytes each, so entry 3 lies 6 bytes into the table. The last entry holds the end
// of the text, not the start of a line.
Address DocumentImage::lineStart(int line) const {
  assert(line >= 0 && line < lineCount());
  return word(static_cast<Address>(lineTableAddress() + 2 * line));
}

// The result has 32 bits because a full image ends at 65536, one more than an Address can hold.
std::uint32_t DocumentImage::imageEnd() const {
  return std::uint32_t{lineTableAddress()} + 2u * static_cast<std::uint32_t>(lineCount());
}

// Works from the outside in: each check proves the range that the next read relies on, so their
// order matters. The line table is checked last, in the copied segment.
Result<DocumentImage> DocumentImage::load(std::span<const std::uint8_t> file) {
  const std::size_t size = file.size();
  if (size < 2 || file[0] != format::mz::signature[0] || file[1] != format::mz::signature[1]) {
    return Error{"not a document image (no MZ signature)"};
  }
  if (size < layout::headerSize) {
    return Error{"file ends inside the executable header (" + std::to_string(size) + " bytes)"};
  }
  constexpr std::uint32_t headerParagraphs = layout::headerSize / 16;
  if (const auto paragraphs = fileWord(file, format::mz::headerParagraphs); paragraphs != headerParagraphs) {
    return Error{"header size is " + std::to_string(paragraphs) + " paragraphs, not " +
                 std::to_string(headerParagraphs)};
  }
  // The file offset where the text begins. The state words are read only after the file is known
  // to reach this far.
  const std::size_t fixedEnd = layout::text - layout::fileToLoad;
  if (size < fixedEnd) {
    return Error{"file is too short for a document image (" + std::to_string(size) +
                 " bytes, at least " + std::to_string(fixedEnd) + " needed)"};
  }
  // Turns a load address into the file offset that fileWord expects.
  const auto at = [](Address a) { return std::size_t{a} - layout::fileToLoad; };
  const std::uint16_t textLength = fileWord(file, at(layout::textLength));
  // Read as signed, as lineCount() does: a stored FFFFh becomes -1 and is refused below.
  const auto lineCount = static_cast<std::int16_t>(fileWord(file, at(layout::lineCount)));
  const std::uint16_t tableAddress = fileWord(file, at(layout::lineTableAddress));

  // The sum is kept in 32 bits; in 16 bits a large textLength could wrap round and match a wrong
  // table address.
  const std::uint32_t expectedTable = std::uint32_t{layout::text} + textLength;
  if (expectedTable >= layout::segmentSize || tableAddress != expectedTable) {
    return Error{"line table address " + hex(tableAddress) + " does not follow the text of " +
                 std::to_string(textLength) + " bytes"};
  }
  // Even an empty text has one entry, its end. Passing this check also makes the conversion to
  // unsigned below harmless to the value.
  if (lineCount < 1) {
    return Error{"line count " + std::to_string(lineCount) + " is not positive"};
  }
  const std::uint32_t imageEnd = std::uint32_t{tableAddress} + 2u * static_cast<unsigned>(lineCount);
  if (imageEnd > layout::segmentSize) {
    return Error{"image of " + std::to_string(imageEnd - layout::loadBase) +
                 " bytes does not fit in a 64 KiB segment"};
  }
  // Only a file that is too short is refused. Bytes after the line table are accepted but not
  // copied, so fileBytes does not write them back.
  if (imageEnd - layout::fileToLoad > size) {
    return Error{"file ends inside the line table (" + std::to_string(size) + " bytes, " +
                 std::to_string(imageEnd - layout::fileToLoad) + " needed)"};
  }

  DocumentImage image;
  // The header stays behind; the segment below loadBase and beyond the table keeps its zeros.
  std::copy(file.begin() + layout::headerSize, file.begin() + (imageEnd - layout::fileToLoad),
            image.segment_->begin() + layout::loadBase);

  Address previous = 0;
  for (int entry = 0; entry < lineCount; ++entry) {
    const Address start = image.lineStart(entry);
    if (entry == 0) {
      if (start != layout::text) {
        return Error{"line table entry 0 is " + hex(start) + ", not the start of the text"};
      }
    } else {
      // Strictly rising entries mean that no line is empty of bytes; a blank line still has its CR
      // LF.
      if (start <= previous) {
        return Error{"line table entry " + std::to_string(entry) + " does not rise"};
      }
      // An entry may equal the table address, but only as the last one: a further entry would have
      // to be both higher and not beyond it.
      if (start > tableAddress) {
        return Error{"line table entry " + std::to_string(entry) + " lies beyond the text"};
      }
      if (image.byte(static_cast<Address>(start - 2)) != format::cr ||
          image.byte(static_cast<Address>(start - 1)) != format::lf) {
        return Error{"line table entry " + std::to_string(entry) + " does not follow a line end"};
      }
    }
    previous = start;
  }
  // With a line count of 1, entry 0 is also the last, so this passes only for an empty text.
  if (previous != tableAddress) {
    return Error{"last line table entry " + std::to_string(lineCount - 1) +
                 " is not the end of the text"};
  }
  return image;
}

// Builds the header afresh from the image size instead of keeping the loaded one. The line count
// and table address must already be set, since imageEnd is computed from them.
std::vector<std::uint8_t> DocumentImage::fileBytes() const {
  const std::uint32_t end = imageEnd();
  const std::uint32_t fileSize = end - layout::fileToLoad;
  const std::uint32_t imageSize = fileSize - layout::headerSize;
  std::vector<std::uint8_t> file(fileSize, 0);
  const auto put = [&](std::size_t offset, std::uint32_t value) {
    file[offset] = static_cast<std::uint8_t>(value & 0xFF);
    file[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  };
  namespace mz = format::mz;
  file[0] = mz::signature[0];
  file[1] = mz::signature[1];
  // For 1300 bytes these two fields are 276 and 3. For 1024 they are 0 and 2, where 0 means that
  // the last page is full.
  put(mz::lastPageBytes, fileSize % mz::pageSize);
  put(mz::pageCount, (fileSize + mz::pageSize - 1) / mz::pageSize);
  put(mz::relocationCount, 0);
  // load refuses any other header size, so this value must stay in step with its check.
  put(mz::headerParagraphs, layout::headerSize / 16);
  // The rest of the 64 KiB segment, beyond the image, is asked for.
  put(mz::minimumParagraphs, mz::segmentParagraphs - (imageSize + 15) / 16);
  put(mz::maximumParagraphs, mz::allParagraphs);
  put(mz::initialSs, mz::segmentBelowLoad);
  put(mz::initialSp, mz::stackPointer);
  put(mz::checksum, 0);
  put(mz::initialIp, mz::entryPoint);
  put(mz::initialCs, mz::segmentBelowLoad);
  put(mz::relocationTable, layout::headerSize);
  put(mz::overlayNumber, 0);
  std::copy(segment_->begin() + layout::loadBase, segment_->begin() + end,
            file.begin() + layout::headerSize);
  return file;
}

}  // namespace selfdoc
