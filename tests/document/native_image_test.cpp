// Native files: a copy of the program that shows the document it carries.
#include "document/native_image.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "document/open_document.hpp"
#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::readBytes;
using test::runProgram;
using test::runSelfdoc;
using test::ScratchFolder;
using test::writeBytes;

TEST(NativeImage, TrailerIsFoundAndCheckedAgainstTheFileSize) {
  const std::vector<std::uint8_t> program = {'\x7F', 'E', 'L', 'F', 1, 2, 3};
  const std::vector<std::uint8_t> image(100, 0x42);
  auto file = makeNativeFile(program, image);
  const auto found = findNativeImage(file);
  ASSERT_TRUE(found);
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->offset, program.size());
  EXPECT_EQ((*found)->size, image.size());
  EXPECT_FALSE(*findNativeImage(program));  // no trailer at all
  file.insert(file.begin(), 0);             // a byte more: the trailer no longer fits
  EXPECT_FALSE(findNativeImage(file));
}

TEST(NativeImage, PackedProgramShowsItsDocument) {
  ScratchFolder scratch;
  writeBytes(scratch / "notes.txt", "Native notes\n\xE2\x95\x90 line two\n");
  const std::string native = (scratch / "notes").string();
  const auto packed = runSelfdoc(scratch, {"pack", (scratch / "notes.txt").string(), "-o", native, "--native"});
  ASSERT_EQ(packed.status, 0) << packed.err;
  struct stat status {};
  ASSERT_EQ(::stat(native.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);

  // Run with its output to a file, it prints its own text.
  const auto shown = runProgram(scratch, native, {});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "Native notes\n\xE2\x95\x90 line two\n");
  // The program is the viewer's own, not selfdoc's, and its help is its own.
  EXPECT_LT(readBytes(native).size(), std::filesystem::file_size(SELFDOC_BINARY));
  const auto help = runProgram(scratch, native, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: PROGRAM [--help] [--version]"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("Usage: selfdoc"), std::string::npos) << help.out;
  const auto unknown = runProgram(scratch, native, {"unpack"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown argument \"unpack\""), std::string::npos) << unknown.err;

  // The other sub-commands read native files.
  const auto info = runSelfdoc(scratch, {"info", native});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("native document"), std::string::npos) << info.out;
  // The image inside carries the viewer for the PC, as every packed image does.
  EXPECT_NE(info.out.find("DOS viewer: selfdoc's, version "), std::string::npos) << info.out;
  const auto unpacked = runSelfdoc(scratch, {"unpack", native});
  EXPECT_EQ(unpacked.out, "Native notes\r\n\xCD line two\r\n");

  // Every native file carries the same program before its image.
  writeBytes(scratch / "other.txt", "Other\n");
  const std::string second = (scratch / "second").string();
  ASSERT_EQ(runSelfdoc(scratch, {"pack", (scratch / "other.txt").string(), "-o", second, "--native"}).status, 0);
  EXPECT_EQ(runProgram(scratch, second, {}).out, "Other\n");
  const auto first = findNativeImage(readBytes(native));
  const auto other = findNativeImage(readBytes(second));
  ASSERT_TRUE(first && *first && other && *other);
  EXPECT_EQ((*first)->offset, (*other)->offset);
}

TEST(NativeImage, SectionDataIsCutOnlyFromElfPrograms) {
  // A tiny ELF header with one program header loading bytes 0 to 0x100.
  std::vector<std::uint8_t> elf(0x200, 0xEE);
  std::fill(elf.begin(), elf.begin() + 0x78, 0);
  elf[0] = 0x7F, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F', elf[4] = 2, elf[5] = 1;
  elf[0x20] = 0x40;                 // e_phoff
  elf[0x28] = 0x80, elf[0x29] = 1;  // e_shoff 0x180
  elf[0x36] = 0x38;                 // e_phentsize
  elf[0x38] = 1;                    // e_phnum
  elf[0x3C] = 5;                    // e_shnum
  elf[0x40 + 0x20] = 0x00, elf[0x40 + 0x21] = 0x01;  // p_filesz 0x100 from p_offset 0
  const auto cut = withoutSectionData(elf);
  ASSERT_EQ(cut.size(), 0x100u);
  EXPECT_EQ(cut[0x28], 0);
  EXPECT_EQ(cut[0x29], 0);
  EXPECT_EQ(cut[0x3C], 0);
  // A program header that points past the end, or no ELF at all: unchanged.
  auto broken = elf;
  broken[0x40 + 0x22] = 0x10;
  EXPECT_EQ(withoutSectionData(broken), broken);
  const std::vector<std::uint8_t> script = {'#', '!', '/', 'b', 'i', 'n'};
  EXPECT_EQ(withoutSectionData(script), script);
}

TEST(NativeImage, DamagedNativeFileIsRefused) {
  ScratchFolder scratch;
  writeBytes(scratch / "t.txt", "x\n");
  const std::string native = (scratch / "t").string();
  ASSERT_EQ(runSelfdoc(scratch, {"pack", (scratch / "t.txt").string(), "-o", native, "--native"}).status, 0);
  auto bytes = readBytes(native);
  // Damage the image's line count; the trailer still matches.
  const auto found = findNativeImage(bytes);
  ASSERT_TRUE(found && *found);
  bytes[(*found)->offset + layout::lineCount - layout::fileToLoad] ^= 0x40;
  writeBytes(scratch / "damaged", std::string(bytes.begin(), bytes.end()));
  const auto result = runSelfdoc(scratch, {(scratch / "damaged").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("damaged native document"), std::string::npos) << result.err;
}

TEST(NativeImage, CutNativeFileSaysSoInsteadOfShowingTheGuide) {
  ScratchFolder scratch;
  writeBytes(scratch / "t.txt", "Native text\n");
  const std::string native = (scratch / "whole").string();
  ASSERT_EQ(runSelfdoc(scratch, {"pack", (scratch / "t.txt").string(), "-o", native, "--native"}).status, 0);
  const auto whole = readBytes(native);
  const auto found = findNativeImage(whole);
  ASSERT_TRUE(found && *found);
  const std::size_t imageEnd = whole.size() - nativeTrailerSize;
  struct Cut {
    const char* name;
    std::size_t size;  // of the file left
    std::size_t extra;  // bytes after the program that the message counts
  };
  const std::vector<Cut> cuts = {
      {"the trailer's last byte", whole.size() - 1, (*found)->size + nativeTrailerSize - 1},
      {"half the trailer", whole.size() - 12, (*found)->size + nativeTrailerSize - 12},
      {"the whole trailer", imageEnd, (*found)->size},
      {"into the image", imageEnd - 100, (*found)->size - 100},
      {"all but one byte of the image", (*found)->offset + 1, 1},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.name);
    const auto path = scratch / "cut";
    std::filesystem::remove(path);
    writeBytes(path, std::string(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut.size)));
    ::chmod(path.c_str(), 0755);
    const std::string expected = "damaged native document: the program carries " + std::to_string(cut.extra) +
                                 " bytes more but no trailer (the file is cut or damaged)\n";
    // Run itself, it names the fault instead of showing the built-in guide.
    const auto shown = runProgram(scratch, path.string(), {});
    EXPECT_EQ(shown.status, 2);
    EXPECT_EQ(shown.out, "");
    EXPECT_EQ(shown.err, "selfdoc: " + expected);
    // Named to selfdoc, it is not taken for a text.
    const auto info = runSelfdoc(scratch, {"info", path.string()});
    EXPECT_EQ(info.status, 2);
    EXPECT_EQ(info.err, "selfdoc: " + path.string() + ": " + expected);
  }
  // Cut back to the program alone, it says that it carries nothing to show.
  writeBytes(scratch / "plain", std::string(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>((*found)->offset)));
  ::chmod((scratch / "plain").c_str(), 0755);
  EXPECT_EQ(runProgram(scratch, (scratch / "plain").string(), {"--version"}).status, 0);
  const auto plain = runProgram(scratch, (scratch / "plain").string(), {});
  EXPECT_EQ(plain.status, 2);
  EXPECT_EQ(plain.err, "selfdoc: this program carries no document\n");
}

TEST(NativeImage, ExtentOfAnElfProgramIsWhatItsHeadersReach) {
  // ELF header, one program header loading 0 to 0x100, section headers at 0x180.
  std::vector<std::uint8_t> elf(0x200, 0);
  elf[0] = 0x7F, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F', elf[4] = 2, elf[5] = 1;
  elf[0x20] = 0x40;                 // e_phoff
  elf[0x28] = 0x80, elf[0x29] = 1;  // e_shoff 0x180
  elf[0x36] = 0x38;                 // e_phentsize
  elf[0x38] = 1;                    // e_phnum
  elf[0x3A] = 0x40;                 // e_shentsize
  elf[0x3C] = 2;                    // e_shnum
  elf[0x40 + 0x21] = 0x01;          // p_filesz 0x100
  EXPECT_EQ(elfExtent(elf), 0x200u);
  // Without section headers, the loaded bytes.
  auto stripped = elf;
  stripped[0x3C] = 0;
  EXPECT_EQ(elfExtent(stripped), 0x100u);
  // Sizes that would wrap, a 32-bit program, a text: no extent.
  auto wrapping = elf;
  wrapping[0x40 + 0x27] = 0xFF;
  EXPECT_FALSE(elfExtent(wrapping));
  auto narrow = elf;
  narrow[4] = 1;
  EXPECT_FALSE(elfExtent(narrow));
  const std::vector<std::uint8_t> text(100, 'x');
  EXPECT_FALSE(elfExtent(text));
}

}  // namespace
}  // namespace selfdoc
