// SAUCE records and comment blocks found at the end of a file.
#include "art/sauce.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace selfdoc {
namespace {

// A record with the given fields, blank-padded as editors write them.
std::vector<std::uint8_t> record(const std::string& title, std::uint8_t dataType, std::uint8_t fileType,
                                 std::uint8_t flags, std::uint8_t comments, std::uint16_t width) {
  // Zero-filled, so a field not set below, such as the high byte of the line count, reads as 0.
  std::vector<std::uint8_t> r(sauce::recordSize, 0);
  std::memcpy(r.data(), "SAUCE00", 7);
  // Text longer than its field is cut at the field's size; shorter text is filled with blanks,
  // never zeros.
  const auto put = [&](std::size_t at, std::size_t size, const std::string& text) {
    for (std::size_t i = 0; i < size; ++i) r[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
  };
  put(sauce::titleOffset, sauce::titleSize, title);
  put(sauce::authorOffset, sauce::authorSize, "artist");
  put(sauce::groupOffset, sauce::groupSize, "");
  put(sauce::dateOffset, sauce::dateSize, "19960417");
  // Low byte first: 0x34, 0x12 reads back as 0x1234. The number is independent of how long the
  // joined content really is.
  r[sauce::fileSizeOffset] = 0x34;
  r[sauce::fileSizeOffset + 1] = 0x12;
  r[sauce::dataTypeOffset] = dataType;
  r[sauce::fileTypeOffset] = fileType;
  // The width is split the same way: 160 becomes 0xA0, 0x00.
  r[sauce::typeInfoOffset] = static_cast<std::uint8_t>(width);
  r[sauce::typeInfoOffset + 1] = static_cast<std::uint8_t>(width >> 8);
  r[sauce::typeInfoOffset + 2] = 25;
  r[sauce::commentsOffset] = comments;
  r[sauce::flagsOffset] = flags;
  // Unlike the padded fields above, the name is ended by the zeros already in the buffer.
  std::memcpy(r.data() + sauce::fontNameOffset, "IBM VGA", 7);
  return r;
}

// Parts are laid end to end in the order given, so the record has to come last to be found.
std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

std::string contentOf(const SaucedFile& file) { return std::string(file.content.begin(), file.content.end()); }

TEST(Sauce, ReadsTheRecordAndLeavesTheContent) {
  // The 0x1A end-of-file mark goes with the record, while the line end before it stays content.
  // Flags 0x03 set bit 0 (iCE colours) and put 01 in bits 1-2, which is the 8-pixel font, hence no
  // nine columns.
  const auto bytes = join({text("art\r\n\x1a"), record("Title", 1, 1, 0x03, 0, 80)});
  const SaucedFile file = splitSauce(bytes);
  ASSERT_TRUE(file.record);
  EXPECT_EQ(contentOf(file), "art\r\n");
  EXPECT_EQ(file.record->title, "Title");
  EXPECT_EQ(file.record->author, "artist");
  EXPECT_EQ(file.record->group, "");
  EXPECT_EQ(file.record->date, "19960417");
  EXPECT_EQ(file.record->fileSize, 0x1234u);
  EXPECT_EQ(file.record->width(), 80);
  EXPECT_EQ(file.record->lines(), 25);
  EXPECT_EQ(file.record->fontName, "IBM VGA");
  EXPECT_TRUE(file.record->isAnsi());
  EXPECT_TRUE(file.record->iceColours());
  EXPECT_FALSE(file.record->nineColumnFont());
  EXPECT_EQ(sauceDataTypeName(file.record->dataType), "Character");
  EXPECT_EQ(sauceFileTypeName(file.record->dataType, file.record->fileType), "ANSi");
}

TEST(Sauce, ReadsTheCommentBlock) {
  // The block is its five-letter id and then lines of exactly 64 bytes. One line is padded with
  // blanks and the other with zeros; both must come back trimmed.
  std::string comments = "COMNT";
  comments += std::string("first comment") + std::string(64 - 13, ' ');
  comments += std::string("second") + std::string(64 - 6, '\0');
  // A count of 2 puts the id 5 + 2 * 64 = 133 bytes before the record. Flags 0x04 put 10 in bits
  // 1-2: nine columns, without iCE colours.
  const auto bytes = join({text("art"), text("\x1a"), text(comments), record("", 1, 1, 0x04, 2, 80)});
  const SaucedFile file = splitSauce(bytes);
  ASSERT_TRUE(file.record);
  EXPECT_EQ(contentOf(file), "art");
  EXPECT_EQ(file.record->comments, (std::vector<std::string>{"first comment", "second"}));
  EXPECT_TRUE(file.record->nineColumnFont());
  EXPECT_FALSE(file.record->iceColours());
}

TEST(Sauce, AnnouncedCommentsThatAreMissingAreLeftOut) {
  // Three comments would need 197 bytes before the record, but only 20 are there, and all of them
  // must stay content.
  const auto bytes = join({text("art without comments"), record("", 1, 1, 0, 3, 80)});
  const SaucedFile file = splitSauce(bytes);
  ASSERT_TRUE(file.record);
  EXPECT_TRUE(file.record->comments.empty());
  EXPECT_EQ(contentOf(file), "art without comments");
}

TEST(Sauce, NoRecordLeavesTheBytes) {
  // The last case has the id but only 107 bytes, fewer than the 128 of a whole record.
  for (const std::string& s : {std::string(), std::string("short"), std::string(200, 'x'),
                              std::string("SAUCE00") + std::string(100, ' ')}) {
    const auto bytes = text(s);
    const SaucedFile file = splitSauce(bytes);
    EXPECT_FALSE(file.record);
    EXPECT_EQ(contentOf(file), s);
  }
}

TEST(Sauce, FlagsOfOtherDataTypesMeanNothing) {
  // BinaryText's flags are a character file's; its width is its file type.
  const auto bytes = record("", 5, 0, 0x01 | 0x08, 0, 160);
  const SaucedFile file = splitSauce(bytes);
  ASSERT_TRUE(file.record);
  EXPECT_FALSE(file.record->isAnsi());
  EXPECT_TRUE(file.record->iceColours());
  EXPECT_TRUE(file.record->legacyAspect());
  // The 160 stored as type info is not used here; file type 0 gives width 0.
  EXPECT_EQ(file.record->width(), 0);
  // XBin carries its own flags in its header.
  const SaucedFile xbin = splitSauce(record("", 6, 0, 0x01 | 0x08, 0, 160));
  // The same flag byte as above, so only the data type makes the answers differ.
  ASSERT_TRUE(xbin.record);
  EXPECT_FALSE(xbin.record->iceColours());
  EXPECT_FALSE(xbin.record->legacyAspect());
  EXPECT_EQ(sauceDataTypeName(5), "BinaryText");
  // A type without a name is shown as its decimal number.
  EXPECT_EQ(sauceDataTypeName(42), "42");
}

}  // namespace
}  // namespace selfdoc
