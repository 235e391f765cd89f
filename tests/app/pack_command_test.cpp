// selfdoc pack and unpack: round trips, the size limit, notices and warnings.
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "document/open_document.hpp"
#include "image/image_builder.hpp"
#include "image/markup_walk.hpp"
#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::readBytes;
using test::readString;
using test::ScratchFolder;
using test::writeBytes;

DocumentImage loadImage(const std::filesystem::path& path) {
  auto image = DocumentImage::load(readBytes(path));
  EXPECT_TRUE(image) << image.error();
  return std::move(*image);
}

// Two digits and the closing NUL fit the four bytes: 0x4E gives "4E" and 7 gives "07", the
// hexadecimal form that --attribute reads.
std::string hexAttribute(std::uint8_t a) {
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, "%02X", a);
  return buffer;
}

// Unpacks an image and packs its text again with the title and attribute
// read back from the image: the same file must come out.
void expectRepackGivesTheSameImage(const ScratchFolder& scratch, const std::filesystem::path& imagePath,
                                   const std::vector<std::string>& options = {}) {
  // Title and attribute are taken from the image, not from the caller's options, so the check also
  // covers what pack chose by default. An ASSERT that fails here leaves only this helper; the
  // calling test goes on.
  const DocumentImage image = loadImage(imagePath);
  const auto text = scratch / "unpacked.txt";
  const auto again = scratch / "again.exe";
  // Without --utf8 the stored bytes are written as they are, which is what makes an exact round
  // trip possible.
  ASSERT_EQ(runUnpack({imagePath.string(), "-o", text.string()}), 0);
  std::vector<std::string> args = {text.string(), "-o", again.string(), "--title", storedTitle(image),
                                   "--attribute", hexAttribute(image.textAttribute())};
  // For text that pack would otherwise convert again, such as a TAB byte, the caller passes the
  // options that keep it as it stands.
  args.insert(args.end(), options.begin(), options.end());
  ASSERT_EQ(runPack(args), 0);
  EXPECT_EQ(readBytes(again), readBytes(imagePath)) << imagePath;
}

TEST(PackCommand, UnpackThenPackGivesTheSameImageByteForByte) {
  ScratchFolder scratch;
  struct Case {
    std::string text;
    std::vector<std::string> options;
  };
  // The rows cover the edges: an empty text, a title of 80 characters, a title given as empty,
  // which differs from no title at all, and an attribute in lower case that is handed back as
  // "4E".
  const std::vector<Case> cases = {
      {"Hello\nworld\n", {"--title", "Greeting"}},
      {"~1ECentred ~/H{Title}\r\n\tTabbed\r\n", {"--title", "A title that is rather long, to fill the bar", "--attribute", "4e"}},
      {"", {"--title", "Empty"}},
      {"caf\xC3\xA9 \xE2\x95\x90\xE2\x95\x90\n", {"--title", "Caf\xC3\xA9"}},  // UTF-8 in, code page stored
      {"no title", {"--title", ""}},
      {std::string(80, 'x'), {"--title", std::string(80, 'T')}},
  };
  for (const auto& c : cases) {
    const auto source = scratch / "source.txt";
    const auto image = scratch / "first.exe";
    writeBytes(source, c.text);
    std::vector<std::string> args = {source.string(), "-o", image.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(runPack(args), 0) << c.text;
    expectRepackGivesTheSameImage(scratch, image);
  }
}

TEST(PackCommand, ImagesWithTabsAndUtf8LookingBytesRepackExactlyAsCodePageText) {
  // What pack itself never stores (a TAB byte, bytes that read as UTF-8)
  // comes back unchanged when the text is taken as it stands.
  ScratchFolder scratch;
  // Building the image directly goes round the conversion that pack applies to its input, so these
  // bytes really end up stored.
  const auto text = normaliseText(std::vector<std::uint8_t>{'a', '\t', 'b', 0xC3, 0xA9, '\n'});
  auto image = buildImage(text, PackOptions{.title = "Foreign", .attribute = 0x17, .owners = {}});
  ASSERT_TRUE(image);
  const auto file = image->fileBytes();
  writeBytes(scratch / "foreign.exe", std::string(file.begin(), file.end()));
  // With --tabs 0 the TAB stays one byte, and with --cp437 the bytes C3 A9 stay two characters.
  // Read as UTF-8 they would be one é, stored as the single byte 82, and the images would differ.
  expectRepackGivesTheSameImage(scratch, scratch / "foreign.exe", {"--tabs", "0", "--cp437"});
}

TEST(PackCommand, TitleIsReadBackWithoutItsCentringNuls) {
  ScratchFolder scratch;
  writeBytes(scratch / "t.txt", "x\n");
  // The blanks at both ends belong to the title, so reading it back may drop the NULs around it
  // but not the spaces.
  ASSERT_EQ(runPack({(scratch / "t.txt").string(), "-o", (scratch / "t.exe").string(), "--title", " My notes "}), 0);
  const DocumentImage image = loadImage(scratch / "t.exe");
  EXPECT_EQ(storedTitle(image), " My notes ");
  // A leading NUL shows that the title was stored centred, which makes the comparison above a real
  // test of removing the padding.
  EXPECT_EQ(image.byte(layout::titleBuffer), 0);
  // Without --title the source's name is the title.
  ASSERT_EQ(runPack({(scratch / "t.txt").string(), "-o", (scratch / "u.exe").string()}), 0);
  // The default title is the file's name with its extension but without its folder.
  EXPECT_EQ(storedTitle(loadImage(scratch / "u.exe")), "t.txt");
}

TEST(PackCommand, NoticeFillsTheOwnerLines) {
  ScratchFolder scratch;
  writeBytes(scratch / "t.txt", "x\n");
  ASSERT_EQ(runPack({(scratch / "t.txt").string(), "-o", (scratch / "t.exe").string(), "--notice",
                     "Copyright 1991 Jane Doe\nFree to copy unchanged."}),
            0);
  // The line break inside the single --notice argument separates the owner lines, so the result
  // must equal noticeFor given the two lines as a list.
  const DocumentImage image = loadImage(scratch / "t.exe");
  const auto notice = image.bytes(layout::noticeText, layout::noticeSize);
  const auto expected = noticeFor({"Copyright 1991 Jane Doe", "Free to copy unchanged."});
  // Passing both ends makes equal compare the lengths too, so a shorter or longer notice fails.
  EXPECT_TRUE(std::equal(notice.begin(), notice.end(), expected.begin(), expected.end()));
  // Checked on its own because both sides of the comparison above could lack this last byte in the
  // same way.
  EXPECT_EQ(notice.back(), 0x1A);
}

TEST(PackCommand, PlainTextStoresEveryTildeEscaped) {
  ScratchFolder scratch;
  // The line mixes several sequences that begin with a tilde, one of them with a shell command
  // inside. With --plain each must be stored as text to show.
  writeBytes(scratch / "t.txt", "~/X{rm -rf /} ~/Q ~1F ~#1\n");
  ASSERT_EQ(runPack({(scratch / "t.txt").string(), "-o", (scratch / "t.exe").string(), "--plain"}), 0);
  const DocumentImage image = loadImage(scratch / "t.exe");
  for (const auto& e : collectEscapes(image.text())) {
    EXPECT_TRUE(e.escape.kind == EscapeKind::literalTilde || (e.escape.kind == EscapeKind::label && e.escape.value == ' '))
        << static_cast<int>(e.escape.kind);
  }
  // Every offset from 0 to 39 is offered as a start, because a sequence harmless when read from
  // its beginning might form a command when read from its middle.
  std::vector<std::size_t> everyStart(40);
  for (std::size_t i = 0; i < everyStart.size(); ++i) everyStart[i] = i;
  EXPECT_TRUE(shiftedCommands(image.text(), everyStart).empty());
}

TEST(PackCommand, TooLargeTextIsRefusedWithWhereToSplit) {
  ScratchFolder scratch;
  // This text needs 62454 bytes where an image takes at most 59544, so it is 2910 over.
  const auto source = std::filesystem::path(SELFDOC_CORPUS_DIR) / "msdos2-SYSCALL.DOC";
  // The program is run as a process because the test reads its standard error; runPack called
  // directly gives back just the status.
  const auto result = test::runSelfdoc(scratch, {"pack", source.string(), "-o", (scratch / "big.exe").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(test::lineCount(result.err), 1) << result.err;
  EXPECT_NE(result.err.find("selfdoc: "), std::string::npos);
  EXPECT_NE(result.err.find("62454 bytes"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("at most 59544"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("split before line 1602"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("pack --split makes numbered images"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(scratch / "big.exe"));

  // Split where it says, both parts pack.
  const auto text = normaliseText(test::corpusFile("msdos2-SYSCALL.DOC"));
  const auto lines = storedLines(text);
  ASSERT_GT(lines.size(), 1601u);
  const std::size_t cut = static_cast<std::size_t>(lines[1601].data() - text.data());
  EXPECT_EQ(linesThatFit(text), 1601u);
  EXPECT_TRUE(buildImage(std::span(text).first(cut), PackOptions{}));
  EXPECT_TRUE(buildImage(std::span(text).subspan(cut), PackOptions{}));
  // One more line would not fit.
  const std::size_t over = static_cast<std::size_t>(lines[1602].data() - text.data());
  EXPECT_FALSE(buildImage(std::span(text).first(over), PackOptions{}));
}

TEST(PackCommand, WarnsWhereACharacterHasNoCodePageForm) {
  ScratchFolder scratch;
  // An emoji and a CJK character have no form; the euro sign and the em
  // dash are stored as their look-alikes, without a warning.
  writeBytes(scratch / "t.txt", "caf\xC3\xA9 \xE2\x82\xAC" "5 \xE2\x80\x94\nsmile \xF0\x9F\x98\x80 and \xE4\xB8\xAD\n");
  // Columns count characters, not bytes. "smile " puts the emoji at 7, and " and " puts the CJK
  // character at 13; counted in bytes it would be 16, as the emoji takes four.
  const auto warned = test::runSelfdoc(scratch, {"pack", (scratch / "t.txt").string(), "-o", (scratch / "t.exe").string()});
  EXPECT_EQ(warned.status, 0);
  EXPECT_NE(warned.err.find("t.txt:2:7: warning: U+1F600"), std::string::npos) << warned.err;
  EXPECT_NE(warned.err.find("t.txt:2:13: warning: U+4E2D"), std::string::npos) << warned.err;
  // Then their count, as --replace gives it alone.
  EXPECT_EQ(test::lineCount(warned.err), 3) << warned.err;
  EXPECT_NE(warned.err.find("t.txt: warning: 2 characters with no code page 437 form stored as \"?\"\n"),
            std::string::npos)
      << warned.err;
  // The output is the same file as before, so this run replaces the first image, and the text read
  // below is the one packed with --replace.
  const auto counted =
      test::runSelfdoc(scratch, {"pack", (scratch / "t.txt").string(), "-o", (scratch / "t.exe").string(), "--replace"});
  EXPECT_EQ(counted.status, 0);
  EXPECT_EQ(test::lineCount(counted.err), 1) << counted.err;
  EXPECT_NE(counted.err.find("2 characters"), std::string::npos) << counted.err;
  const DocumentImage image = loadImage(scratch / "t.exe");
  // The é becomes byte 82, the euro sign "EUR", the dash "-" and each LF a CR LF. Both characters
  // without a form leave "?" and a blank, so two spaces follow the first "?".
  EXPECT_EQ(std::string(image.text().begin(), image.text().end()), "caf\x82 EUR5 -\r\nsmile ?  and ? \r\n");
}

TEST(PackCommand, BadUsageExitsWithTwo) {
  ScratchFolder scratch;
  writeBytes(scratch / "t.txt", "x\n");
  const std::string t = (scratch / "t.txt").string();
  // All of these must be refused before anything is written, as x.exe is a relative name outside
  // the scratch folder.
  const std::vector<std::vector<std::string>> cases = {
      {"pack", t},                                        // no output
      {"pack", "-o", "x.exe"},                            // no source
      {"pack", t, "-o", "x.exe", "--attribute", "1G"},    // not hexadecimal
      {"pack", t, "-o", "x.exe", "--tabs", "many"},       // not a number
      {"pack", t, "-o", "x.exe", "--frobnicate"},         // unknown
      {"pack", (scratch / "missing.txt").string(), "-o", "x.exe"},
  };
  for (const auto& args : cases) {
    const auto result = test::runSelfdoc(scratch, args);
    EXPECT_EQ(result.status, 2) << args.back();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(result.err.rfind("selfdoc: ", 0), 0u) << result.err;
  }
}

TEST(UnpackCommand, WritesTheStoredTextOrItsUtf8Form) {
  ScratchFolder scratch;
  // The first three bytes are box-drawing characters in code page 437, and --cp437 below has them
  // taken as such. The ESC byte is there to show how each form of output treats a control byte.
  writeBytes(scratch / "t.txt", "\xC9\xCD\xBB ~1E\n\x1B[0m\n");
  const std::string image = (scratch / "t.exe").string();
  ASSERT_EQ(runPack({(scratch / "t.txt").string(), "-o", image, "--cp437"}), 0);
  const auto raw = test::runSelfdoc(scratch, {"unpack", image});
  EXPECT_EQ(raw.status, 0);
  // The stored text comes out byte for byte: each LF was made CR LF when packing, and the tilde
  // sequence and ESC are untouched.
  EXPECT_EQ(raw.out, "\xC9\xCD\xBB ~1E\r\n\x1B[0m\r\n");
  const auto utf8 = test::runSelfdoc(scratch, {"unpack", image, "--utf8"});
  // C9, CD and BB become U+2554, U+2550 and U+2557, and CR LF becomes LF. The byte 1B becomes the
  // arrow U+2190, its code page glyph, so this form sends no raw ESC.
  EXPECT_EQ(utf8.out, "\u2554\u2550\u2557 ~1E\n\u2190[0m\n");
}

}  // namespace
}  // namespace selfdoc
