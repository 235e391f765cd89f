// Packing text into images and loading them back with validation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/document_image.hpp"
#include "image/dos_viewer.hpp"
#include "image/image_builder.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// Reads a 16-bit word low byte first, as the MZ header and the image store them. There is no
// bounds check, so at + 1 must lie inside the file.
std::uint16_t fileWord(const std::vector<std::uint8_t>& f, std::size_t at) {
  return static_cast<std::uint16_t>(f[at] | f[at + 1] << 8);
}

// A text of 214 lines and 10,712 bytes: 212 lines of 48 characters and two
// of 54, each with its CR LF.
std::vector<std::uint8_t> referenceText() {
  // The size adds up as 2 × (54 + 2) + 212 × (48 + 2) = 112 + 10,600 = 10,712. Every line already
  // ends in CR LF, so a test can give this text to buildImage without normaliseText.
  std::vector<std::uint8_t> text;
  for (int i = 0; i < 214; ++i) {
    text.insert(text.end(), i < 2 ? 54 : 48, 'x');
    text.push_back('\r');
    text.push_back('\n');
  }
  return text;
}

TEST(DocumentImage, HeaderAndCountsOfTheReferenceDocument) {
  const auto text = referenceText();
  ASSERT_EQ(text.size(), 10712u);
  auto image = buildImage(text, PackOptions{});
  ASSERT_TRUE(image) << image.error();
  const auto file = image->fileBytes();
  EXPECT_EQ(file[0], 'M');
  EXPECT_EQ(file[1], 'Z');
  // The MZ header counts 512-byte pages and the bytes used in the last one. The file is 42EEh -
  // 0C0h = 422Eh bytes: 21h full pages and 2Eh bytes more, so 22h pages.
  EXPECT_EQ(fileWord(file, 0x02), 0x2E);
  EXPECT_EQ(fileWord(file, 0x04), 0x22);
  EXPECT_EQ(fileWord(file, 0x06), 0);
  EXPECT_EQ(fileWord(file, 0x08), 4);
  // Minimum extra memory, in paragraphs. Past the 40h-byte header the file loads 41EEh bytes,
  // which is 41Fh paragraphs rounded up, and 41Fh + 0BE1h = 1000h, a full 64 KB. A longer text
  // therefore lowers this word.
  EXPECT_EQ(fileWord(file, 0x0A), 0x0BE1);
  EXPECT_EQ(fileWord(file, 0x0C), 0xFFFF);
  EXPECT_EQ(fileWord(file, 0x0E), 0xFFF0);
  EXPECT_EQ(fileWord(file, 0x10), 0xFFFE);
  EXPECT_EQ(fileWord(file, 0x14), 0x0100);
  // The code segment is -10h paragraphs relative to the loaded part, which is 100h bytes back, so
  // with an instruction pointer of 100h execution starts at the first loaded byte. The stack
  // segment at 0Eh has the same value.
  EXPECT_EQ(fileWord(file, 0x16), 0xFFF0);
  EXPECT_EQ(fileWord(file, 0x18), 0x40);
  // 0D7h is 215, one more than the 214 lines, because the table closes with an entry for the end
  // of the text.
  EXPECT_EQ(image->lineCount(), 0xD7);
  EXPECT_EQ(image->lineTableAddress(), 0x4140);
  EXPECT_EQ(image->textLength(), 0x29D8);
  // File offset = load address - 0C0h.
  EXPECT_EQ(fileWord(file, layout::lineCount - layout::fileToLoad), 0xD7);
  // The table ends the file: 215 entries of two bytes are 1AEh bytes, and 4140h + 1AEh = 42EEh.
  EXPECT_EQ(file.size(), 0x42EEu - layout::fileToLoad);
}

TEST(DocumentImage, FixedAreaHoldsTheTextsTablesAndFields) {
  auto image = buildImage(bytesOf("a\r\n"), PackOptions{"A title", 0x1E, {}});
  ASSERT_TRUE(image);
  // Built from iterators, the string keeps NUL bytes, so the comparisons below can cover the
  // terminators too.
  const auto text = [&](Address at, std::size_t n) {
    auto b = image->bytes(at, n);
    return std::string(b.begin(), b.end());
  };
  EXPECT_EQ(text(layout::pressAnyKeyMessage, 35), "\r\nPress any key to continue.......$");
  EXPECT_EQ(text(layout::wrongModeMessage, 41), "\aWrong video mode, cannot display text\r\n$");
  EXPECT_EQ(text(layout::statusTemplate, 79),
            "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,"
            "PgUp,PgDn,Home,End,Row=0000,Col=000");
  EXPECT_EQ(text(layout::statusTemplate + 79, 40), std::string(40, ' '));
  // The prompt fills 80 columns before its NUL: 14 characters and 66 spaces here, 19 and 61 in the
  // line-number prompt.
  EXPECT_EQ(text(layout::findPrompt, 81), "\rEnter string:" + std::string(66, ' ') + '\0');
  EXPECT_EQ(text(layout::gotoLinePrompt, 81), "\rEnter line number:" + std::string(61, ' ') + '\0');
  EXPECT_EQ(image->byte(layout::fileNameField), 64);
  EXPECT_EQ(image->byte(layout::searchField), 63);
  EXPECT_EQ(image->byte(layout::lineNumberField), 4);
  EXPECT_EQ(image->textAttribute(), 0x1E);
  EXPECT_EQ(image->videoSegment(), 0xB000);
  EXPECT_EQ(image->statusPort(), 0x03BA);
  EXPECT_EQ(image->byte(layout::commandScanCodes), 0x4B);
  EXPECT_EQ(image->byte(layout::commandScanCodes + 14), 0x16);
  // The entry stub sets the stack, calls startUp in the viewer code (after
  // the viewer's signature), and exits.
  EXPECT_EQ(text(layout::entryStub, 4), "\xBC\xDB\x15\xE8");
  // The call's displacement counts from the instruction after it. The E8 byte is at offset 3 and
  // its word at 4, so the base is offset 6.
  const auto startUp = static_cast<Address>(layout::entryStub + 6 + image->word(layout::entryStub + 4));
  EXPECT_EQ(startUp, dosViewerSignatureAddress + dosViewerSignature.size() + 1);
  // The explicit length 7 is needed because the code holds a zero byte, where a plain literal
  // would be cut short.
  EXPECT_EQ(text(layout::entryStub + 6, 7), std::string("\xB8\x00\x4C\xCD\x21\xCD\x20", 7));
  // The signature constant leaves out the final digit, hence the + 1 here and in the start address
  // above.
  EXPECT_EQ(text(dosViewerSignatureAddress, dosViewerSignature.size() + 1), "selfdoc DOS viewer 1");
  // The notice is 389 bytes that end with the DOS prompt line and 1Ah.
  const std::string notice = text(layout::noticeText, layout::noticeSize);
  EXPECT_EQ(notice.substr(notice.size() - 51),
            "\nenter the name of the file from the DOS prompt.\r\n\x1A");
  // The title is centred between NUL bytes: 37 before the 7 characters.
  EXPECT_EQ(image->byte(layout::titleBuffer + 36), 0);
  EXPECT_EQ(text(layout::titleBuffer + 37, 7), "A title");
  EXPECT_EQ(image->byte(layout::titleBuffer + 44), 0);
}

TEST(DocumentImage, LoadsWhatItPacks) {
  // The three lines end in LF, in CR LF and in nothing. Stored, they take 5, 5 and 7 bytes, so the
  // second starts at offset 5 and the fourth entry is the end of the text.
  auto packed = buildImage(normaliseText(bytesOf("one\ntwo\r\nthree")), PackOptions{});
  ASSERT_TRUE(packed);
  const auto loaded = DocumentImage::load(packed->fileBytes());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->lineCount(), 4);
  EXPECT_EQ(loaded->lineStart(0), layout::text);
  EXPECT_EQ(loaded->lineStart(1), layout::text + 5);
  EXPECT_EQ(loaded->lineStart(3), loaded->textEnd());
  const auto t = loaded->text();
  EXPECT_EQ(std::string(t.begin(), t.end()), "one\r\ntwo\r\nthree\r\n");
}

TEST(DocumentImage, NormalisesLineEndsAndDropsAFinalEndOfFileByte) {
  struct Case {
    std::string input;
    std::string stored;
  };
  // A lone CR or LF becomes CR LF, and a missing last line end is added, but empty input stays
  // empty. 1Ah is dropped only as the last byte. The literals around it are split because b is a
  // hex digit and would be read as part of the escape.
  const std::vector<Case> cases = {
      {"", ""},
      {"a", "a\r\n"},
      {"a\n", "a\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\rb", "a\r\nb\r\n"},
      {"a\n\x1A", "a\r\n"},
      {"a\x1A" "b", "a\x1A" "b\r\n"},
  };
  for (const auto& c : cases) {
    const auto out = normaliseText(bytesOf(c.input));
    EXPECT_EQ(std::string(out.begin(), out.end()), c.stored) << c.input;
  }
}

TEST(DocumentImage, EmptyDocumentHasOneTableEntry) {
  auto image = buildImage({}, PackOptions{});
  ASSERT_TRUE(image);
  // With no lines, only the closing entry remains, and it equals the start of the text.
  EXPECT_EQ(image->lineCount(), 1);
  EXPECT_EQ(image->lineStart(0), layout::text);
  EXPECT_TRUE(DocumentImage::load(image->fileBytes()));
}

TEST(DocumentImage, RefusesATextTooLargeForTheSegment) {
  // 700 lines of 86 bytes make 60,200, which is below 64 KB by itself. The refusal comes from the
  // limit on text and table together, and the message must give both the size and that limit.
  std::vector<std::uint8_t> text;
  for (int i = 0; i < 700; ++i) {
    text.insert(text.end(), 84, 'x');
    text.push_back('\r');
    text.push_back('\n');
  }
  const auto image = buildImage(text, PackOptions{});
  ASSERT_FALSE(image);
  EXPECT_NE(image.error().find("60200 bytes"), std::string::npos) << image.error();
  EXPECT_NE(image.error().find(std::to_string(maxTextAndTable)), std::string::npos);
}

TEST(DocumentImage, RefusesDamagedFilesWithAClearReason) {
  auto packed = buildImage(normaliseText(bytesOf("alpha\nbeta\ngamma\n")), PackOptions{});
  ASSERT_TRUE(packed);
  // The stored lines take 7, 6 and 7 bytes, so the good table has four entries, at offsets 0, 7,
  // 13 and 20 from the start of the text.
  const std::vector<std::uint8_t> good = packed->fileBytes();
  // Turns a load address into an offset in the file, since the damage is done to file bytes.
  const auto at = [](Address a) { return std::size_t{a} - layout::fileToLoad; };
  const std::size_t table = at(packed->lineTableAddress());

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* message;
  };
  // The expected message shows which check refused the file, so each damage must get past the
  // checks before it. A count of 9 needs 18 bytes where the table has 8. Entry 1 moved from 7 to 8
  // still rises but no longer follows a line end. The last entry moved from 20 to 18 still rises
  // above 13 but misses the end of the text. A count of 7FFFh is positive as a signed word, yet
  // its table would take 65,534 bytes.
  const std::vector<Case> cases = {
      {"signature", [](auto& f) { f[0] = 'X'; }, "no MZ signature"},
      {"header size", [](auto& f) { f[8] = 5; }, "header size is 5 paragraphs"},
      {"short", [](auto& f) { f.resize(0x1000); }, "too short"},
      {"table address", [&](auto& f) { f[at(layout::lineTableAddress)] ^= 2; }, "does not follow the text"},
      {"line count", [&](auto& f) { f[at(layout::lineCount)] = 0; }, "line count 0 is not positive"},
      {"table past end", [&](auto& f) { f[at(layout::lineCount)] = 9; }, "file ends inside the line table"},
      {"entry 0", [&](auto& f) { f[table] = 0x69; }, "line table entry 0"},
      {"not rising", [&](auto& f) { f[table + 4] = f[table + 2]; f[table + 5] = f[table + 3]; }, "entry 2 does not rise"},
      {"no line end", [&](auto& f) { f[table + 2] += 1; }, "line table entry 1 does not follow a line end"},
      {"last entry", [&](auto& f) { f[table + 6] -= 2; f[table + 7] = f[table + 7]; }, "line table entry 3"},
      {"huge", [&](auto& f) { f[at(layout::lineCount)] = 0xFF; f[at(layout::lineCount) + 1] = 0x7F; }, "does not fit"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps one damage from hiding the next.
    auto file = good;
    c.damage(file);
    const auto loaded = DocumentImage::load(file);
    ASSERT_FALSE(loaded) << c.what;
    EXPECT_NE(loaded.error().find(c.message), std::string::npos) << c.what << ": " << loaded.error();
  }
}

}  // namespace
}  // namespace selfdoc
