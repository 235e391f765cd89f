// SAUCE records: the 128-byte description that art files carry at their
// end, with its optional comment block, read apart from the content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/format.hpp"

namespace selfdoc {

namespace sauce {

inline constexpr std::size_t recordSize = 128;
inline constexpr std::string_view recordId = "SAUCE00";  // the record's first bytes
inline constexpr std::size_t commentLineSize = 64;
inline constexpr std::string_view commentId = "COMNT";  // before the comment lines
inline constexpr std::size_t commentIdSize = commentId.size();
inline constexpr std::uint8_t endOfFile = format::endOfFile;  // usually stands before the comments or the record

// Offsets inside the record.
inline constexpr std::size_t titleOffset = 7, titleSize = 35;
inline constexpr std::size_t authorOffset = 42, authorSize = 20;
inline constexpr std::size_t groupOffset = 62, groupSize = 20;
inline constexpr std::size_t dateOffset = 82, dateSize = 8;
inline constexpr std::size_t fileSizeOffset = 90;
inline constexpr std::size_t dataTypeOffset = 94;
inline constexpr std::size_t fileTypeOffset = 95;
inline constexpr std::size_t typeInfoOffset = 96;  // four 16-bit words
inline constexpr std::size_t commentsOffset = 104;
inline constexpr std::size_t flagsOffset = 105;
inline constexpr std::size_t fontNameOffset = 106, fontNameSize = 22;

// Data types and the character file types that are text for the screen.
inline constexpr std::uint8_t dataTypeCharacter = 1;
inline constexpr std::uint8_t dataTypeBinaryText = 5;
inline constexpr std::uint8_t fileTypeAscii = 0;
inline constexpr std::uint8_t fileTypeAnsi = 1;
inline constexpr std::uint8_t fileTypeAnsimation = 2;
inline constexpr std::uint8_t fileTypePcBoard = 4;
inline constexpr std::uint8_t fileTypeAvatar = 5;
inline constexpr std::uint8_t fileTypeTundraDraw = 8;
inline constexpr std::uint8_t dataTypeXBin = 6;

// Flags of character files.
inline constexpr std::uint8_t flagIceColours = 0x01;       // bit 7 of an attribute: bright background
inline constexpr std::uint8_t letterSpacingMask = 0x06;    // 01: 8-pixel, 10: 9-pixel columns
inline constexpr std::uint8_t letterSpacingEight = 0x02;
inline constexpr std::uint8_t letterSpacingNine = 0x04;
inline constexpr std::uint8_t aspectRatioMask = 0x18;      // 01: legacy device (stretched), 10: square
inline constexpr std::uint8_t aspectRatioLegacy = 0x08;
inline constexpr std::uint8_t aspectRatioSquare = 0x10;

}  // namespace sauce

struct SauceRecord {
  std::string title;   // code page 437, trailing blanks and NULs dropped
  std::string author;
  std::string group;
  std::string date;    // CCYYMMDD as stored
  std::uint32_t fileSize = 0;
  std::uint8_t dataType = 0;
  std::uint8_t fileType = 0;
  std::uint16_t typeInfo[4] = {0, 0, 0, 0};  // for character files: width, lines, 0, 0
  std::uint8_t flags = 0;
  std::string fontName;
  std::vector<std::string> comments;  // one per 64-byte line, trailing blanks dropped
  // The number of comment lines the record says stand before it; none are
  // read when no comment block of that size stands there.
  std::uint8_t claimedComments = 0;

  bool isAnsi() const {
    return dataType == sauce::dataTypeCharacter &&
           (fileType == sauce::fileTypeAnsi || fileType == sauce::fileTypeAnsimation);
  }
  // Character and BinaryText files carry flags for the screen they were
  // drawn on (iCE colours, letter spacing, aspect ratio) and a font name.
  bool hasTextFlags() const {
    return dataType == sauce::dataTypeCharacter || dataType == sauce::dataTypeBinaryText;
  }
  bool iceColours() const { return hasTextFlags() && (flags & sauce::flagIceColours) != 0; }
  bool nineColumnFont() const {
    return hasTextFlags() && (flags & sauce::letterSpacingMask) == sauce::letterSpacingNine;
  }
  bool legacyAspect() const {
    return hasTextFlags() && (flags & sauce::aspectRatioMask) == sauce::aspectRatioLegacy;
  }
  bool isCharacterText() const {
    return dataType == sauce::dataTypeCharacter && fileType <= sauce::fileTypeAnsimation;
  }
  // Character files whose first two type words are their width and lines:
  // ASCII, ANSi, ANSiMation, PCBoard, Avatar and TundraDraw.
  bool statesWidth() const {
    return dataType == sauce::dataTypeCharacter && (fileType <= sauce::fileTypeAnsimation || fileType == sauce::fileTypePcBoard ||
                                                    fileType == sauce::fileTypeAvatar ||
                                                    fileType == sauce::fileTypeTundraDraw);
  }
  // Width in characters, 0 when not stated.
  int width() const { return statesWidth() ? typeInfo[0] : 0; }
  int lines() const { return statesWidth() ? typeInfo[1] : 0; }
};

// A file split into its content and its SAUCE record.
struct SaucedFile {
  std::span<const std::uint8_t> content;  // the bytes before the record, its comments and the 1Ah before them
  std::optional<SauceRecord> record;
};

// Finds the record at the end of the bytes. A comment block that the record
// announces but that is not there is left out; the content then ends where
// the record starts.
SaucedFile splitSauce(std::span<const std::uint8_t> bytes);

// The names SAUCE gives its data types and character file types ("Character",
// "ANSi"), or the number when it names none.
std::string sauceDataTypeName(std::uint8_t dataType);
std::string sauceFileTypeName(std::uint8_t dataType, std::uint8_t fileType);

}  // namespace selfdoc
