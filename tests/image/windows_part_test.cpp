// The Windows part after a document image's DOS load module: placed where
// Windows finds it, its sections moved in the file and not in memory, and
// the image read as before.
#include "image/windows_part.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/document_image.hpp"
#include "image/image_builder.hpp"

namespace selfdoc {
namespace {

std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// What a linker writes, in small: a stub, the headers at 40h, two
// sections of 200h bytes each, filled with AB and CD.
struct ProgramShape {
  std::uint16_t machine = pe::machineAmd64;
  std::uint32_t firstAddress = 0x20000;
  std::uint32_t sectionAlignment = 0x20000;
  std::uint32_t debugDirectorySize = 0;
};

constexpr std::size_t peAt = 0x40;
constexpr std::size_t optionalAt = peAt + 24;
constexpr std::size_t sectionsAt = optionalAt + 0xF0;

std::vector<std::uint8_t> program(const ProgramShape& shape = {}) {
  std::vector<std::uint8_t> b(0x600, 0);
  b[0] = 'M';
  b[1] = 'Z';
  put32(b, 0x3C, peAt);
  std::memcpy(&b[peAt], pe::signature, 4);
  put16(b, peAt + 4, shape.machine);
  put16(b, peAt + 6, 2);
  put16(b, peAt + 20, 0xF0);
  put16(b, optionalAt, pe::optionalMagic64);
  put32(b, optionalAt + 32, shape.sectionAlignment);
  put32(b, optionalAt + 36, 0x200);
  put32(b, optionalAt + 60, 0x200);
  put16(b, optionalAt + 68, pe::consoleSubsystem);
  put32(b, optionalAt + 108, 16);
  put32(b, optionalAt + 112 + 8 * 6 + 4, shape.debugDirectorySize);
  for (int s = 0; s < 2; ++s) {
    const std::size_t h = sectionsAt + 40 * static_cast<std::size_t>(s);
    std::memcpy(&b[h], s == 0 ? ".text\0\0\0" : ".data\0\0\0", 8);
    put32(b, h + 8, 0x200);
    put32(b, h + 12, shape.firstAddress + static_cast<std::uint32_t>(s) * shape.sectionAlignment);
    put32(b, h + 16, 0x200);
    put32(b, h + 20, 0x200 + 0x200 * static_cast<std::uint32_t>(s));
    std::memset(&b[0x200 + 0x200 * static_cast<std::size_t>(s)], s == 0 ? 0xAB : 0xCD, 0x200);
  }
  return b;
}

std::vector<std::uint8_t> imageFile(std::size_t textBytes) {
  std::string text;
  while (text.size() < textBytes) text += "a line of the document\r\n";
  auto image = buildImage(std::vector<std::uint8_t>(text.begin(), text.end()), PackOptions{});
  EXPECT_TRUE(image) << image.error();
  return image->fileBytes();
}

TEST(WindowsPart, FollowsTheDosModuleWithItsSectionsMovedInTheFileOnly) {
  // The smallest image, and one that nearly fills its segment: the headers
  // still end below the first section.
  for (const std::size_t textBytes : {std::size_t{0}, std::size_t{1000}, std::size_t{52'000}}) {
    SCOPED_TRACE(textBytes);
    const std::vector<std::uint8_t> dos = imageFile(textBytes);
    const auto placed = withWindowsPart(dos, program());
    ASSERT_TRUE(placed) << placed.error();
    const std::vector<std::uint8_t>& file = *placed;

    // The DOS part as it was, but for the pointer, which leads past it.
    std::vector<std::uint8_t> head(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(dos.size()));
    const std::uint32_t offset = get32(head, pe::newHeaderPointer);
    put32(head, pe::newHeaderPointer, 0);
    EXPECT_EQ(head, dos);
    EXPECT_GE(offset, dos.size());
    EXPECT_EQ(offset % 8, 0u);
    EXPECT_EQ(std::memcmp(&file[offset], pe::signature, 4), 0);

    // Each section's bytes where its header now says, at the file alignment,
    // its address in memory unchanged; the headers end before the first.
    const std::size_t optional = offset + 24;
    const std::uint32_t headersSize = get32(file, optional + 60);
    EXPECT_EQ(headersSize % 0x200, 0u);
    EXPECT_LE(headersSize, 0x20000u);
    for (int s = 0; s < 2; ++s) {
      const std::size_t h = optional + 0xF0 + 40 * static_cast<std::size_t>(s);
      const std::uint32_t raw = get32(file, h + 20);
      EXPECT_EQ(get32(file, h + 12), 0x20000u + 0x20000u * static_cast<std::uint32_t>(s));
      EXPECT_EQ(raw % 0x200, 0u);
      EXPECT_GE(raw, headersSize);
      ASSERT_LE(raw + 0x200u, file.size());
      EXPECT_EQ(file[raw], s == 0 ? 0xAB : 0xCD);
      EXPECT_EQ(file[raw + 0x1FF], s == 0 ? 0xAB : 0xCD);
    }
    EXPECT_EQ(get32(file, optional + 64), peChecksum(file, optional + 64));

    const auto found = findWindowsPart(file);
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->offset, offset);
    EXPECT_EQ((*found)->offset + (*found)->size, file.size());
    EXPECT_EQ((*found)->machine, pe::machineAmd64);
    EXPECT_EQ((*found)->subsystem, pe::consoleSubsystem);

    // And the image reads as before.
    const auto withPart = DocumentImage::load(file);
    const auto without = DocumentImage::load(dos);
    ASSERT_TRUE(withPart) << withPart.error();
    ASSERT_TRUE(without);
    EXPECT_EQ(withPart->fileBytes(), without->fileBytes());
  }
}

TEST(WindowsPart, RefusesProgramsItCannotPlace) {
  const std::vector<std::uint8_t> dos = imageFile(100);
  struct Case {
    const char* name;
    ProgramShape shape;
  };
  const Case cases[] = {
      {"sections at the usual 4 KiB, under the headers' new place", {.firstAddress = 0x1000, .sectionAlignment = 0x1000}},
      {"a 32-bit program", {.machine = 0x14C}},
      {"debugging data, which names file offsets", {.debugDirectorySize = 0x1C}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(withWindowsPart(dos, program(c.shape))) << c.name;
  }
  EXPECT_FALSE(withWindowsPart(dos, std::vector<std::uint8_t>(0x200, 0))) << "not a program";
}

TEST(WindowsPart, IsFoundOnlyWhereThePointerLeadsToWholeHeaders) {
  const std::vector<std::uint8_t> dos = imageFile(100);
  // Every image without the part has zero there.
  const auto none = findWindowsPart(dos);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  std::vector<std::uint8_t> beyond = dos;
  put32(beyond, pe::newHeaderPointer, static_cast<std::uint32_t>(dos.size() + 16));
  EXPECT_FALSE(findWindowsPart(beyond));

  std::vector<std::uint8_t> notPe = dos;
  put32(notPe, pe::newHeaderPointer, 0x40);
  EXPECT_FALSE(findWindowsPart(notPe));

  const auto placed = withWindowsPart(dos, program());
  ASSERT_TRUE(placed);
  std::vector<std::uint8_t> cut(placed->begin(), placed->end() - 0x100);
  EXPECT_FALSE(findWindowsPart(cut)) << "a last section cut short";
  // The image itself still reads: only the Windows part is damaged.
  EXPECT_TRUE(DocumentImage::load(cut));
}

}  // namespace
}  // namespace selfdoc
