// selfdoc info: what a document is, and what it will do when shown.
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "image/document_image.hpp"
#include "image/format.hpp"
#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::ScratchFolder;
using test::writeBytes;

// Packs the text into doc.exe with the given options, runs info on that image and returns what it
// printed. The calls use EXPECT because ASSERT returns from the function without a value and so
// needs a void one; a failed pack is recorded and the report is still taken. doc.exe stays in the
// scratch folder, and several tests call this just to get an image whose bytes they then patch.
std::string infoOf(const ScratchFolder& scratch, const std::string& text, std::vector<std::string> packOptions = {}) {
  writeBytes(scratch / "doc.txt", text);
  std::vector<std::string> args = {(scratch / "doc.txt").string(), "-o", (scratch / "doc.exe").string()};
  args.insert(args.end(), packOptions.begin(), packOptions.end());
  EXPECT_EQ(runPack(args), 0);
  // Capturing starts after the pack, so whatever runPack prints cannot be taken for part of the
  // report.
  testing::internal::CaptureStdout();
  EXPECT_EQ(runInfo({(scratch / "doc.exe").string()}), 0);
  return testing::internal::GetCapturedStdout();
}

// The report on an image file as it stands.
std::string infoOf(const std::filesystem::path& image) {
  // Each capture must be ended by GetCapturedStdout before another starts, since GoogleTest allows
  // one capture of stdout at a time.
  testing::internal::CaptureStdout();
  EXPECT_EQ(runInfo({image.string()}), 0);
  return testing::internal::GetCapturedStdout();
}

bool has(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

TEST(InfoCommand, DescribesTheImage) {
  ScratchFolder scratch;
  // Packing stores each LF as CR LF, and the total counts both bytes: 5+2, 120+2 and 3+2 make 134.
  // The longest line is counted without its line end, hence 120.
  const std::string out = infoOf(scratch, "short\n" + std::string(120, 'x') + "\nend\n",
                                 {"--title", "Report", "--attribute", "1E"});
  EXPECT_TRUE(has(out, "document image")) << out;
  EXPECT_TRUE(has(out, "Title:      \"Report\"")) << out;
  // The attribute is read as two hex digits: 1 is the blue background and E the yellow foreground.
  EXPECT_TRUE(has(out, "1Eh (yellow on blue)")) << out;
  EXPECT_TRUE(has(out, "134 bytes in 3 lines; the longest is line 2 with 120 bytes")) << out;
  EXPECT_TRUE(has(out, "Markup:     none")) << out;
  EXPECT_TRUE(has(out, "runs no program")) << out;
}

// The owner lines and the closing line that ends their sentence, whole.
TEST(InfoCommand, ShowsTheNoticeOwnerLinesAndItsClosingLine) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string notice;  // from "Notice:" up to the next section
  };
  // In each case the closing line follows the owner lines at once: lines left empty at the end are
  // not shown, while an empty line between two filled ones is kept as an empty row without
  // indentation.
  const std::vector<Case> cases = {
      {"two lines given: the other three are empty", {"--notice", "(c) 1992 A. Writer\nShare freely."},
       "Notice:     (c) 1992 A. Writer\n            Share freely.\n"
       "            enter the name of the file from the DOS prompt.\n"},
      {"an empty line between two", {"--notice", "one\n\nthree"},
       "Notice:     one\n\n            three\n            enter the name of the file from the DOS prompt.\n"},
      {"the default lines",
       {},
       "Notice:     The document belongs to its authors.\n            It may be reprinted as its authors allow.\n"
       "            Ask them before changing it.\n\n            To read it with its viewer,\n"
       "            enter the name of the file from the DOS prompt.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const std::string out = infoOf(scratch, "x\n", c.options);
    // Only the start needs an ASSERT, because substr throws when it begins past the end. If
    // "Text:" were missing, the length would merely be huge, substr would run to the end of the
    // report, and the comparison would fail with the report printed.
    const auto from = out.find("Notice:");
    const auto to = out.find("Text:");
    ASSERT_NE(from, std::string::npos) << out;
    EXPECT_EQ(out.substr(from, to - from), c.notice) << out;
  }
}

TEST(InfoCommand, ForeignNoticeShowsEveryOwnerLineUpToTheClosingLine) {
  ScratchFolder scratch;
  // Run only for the doc.exe it leaves behind; the report itself is dropped.
  infoOf(scratch, "x\n");
  auto bytes = test::readBytes(scratch / "doc.exe");
  // Two lines come before the six owner lines, and the expected report starts at "One", so the
  // first two are not owner lines. The empty line before the closing line is not shown either.
  std::string notice = "Banner\r\nAuthor\r\nOne\r\nTwo\r\nThree\r\nFour\r\nFive\r\nSix\r\n\n" +
                       std::string(format::noticeClosingLine) + "\r\n\x1A";
  // Filling up to the full size with NULs makes the copy below cover the whole notice area, so no
  // byte of the notice that runPack wrote remains behind the new one.
  notice.resize(layout::noticeSize, '\0');
  // The layout constants are addresses in the loaded image. Subtracting fileToLoad turns such an
  // address into an offset in the file, which is what indexes these bytes.
  std::copy(notice.begin(), notice.end(), bytes.begin() + (layout::noticeText - layout::fileToLoad));
  writeBytes(scratch / "foreign.exe", std::string(bytes.begin(), bytes.end()));
  const std::string out = infoOf(scratch / "foreign.exe");
  EXPECT_TRUE(has(out, "Notice:     One\n            Two\n            Three\n            Four\n            Five\n"
                       "            Six\n            enter the name of the file from the DOS prompt.\nText:"))
      << out;
}

TEST(InfoCommand, TitleIsTheRowThatShows) {
  // The buffer's 81st byte is never on the screen.
  struct Case {
    std::string buffer;  // all 81 bytes
    std::string title;
  };
  // The 80 bytes before the Z are the row. NULs around the text are dropped, so 38 NULs, "Hi" and
  // 40 NULs give "Hi", and a row of NULs alone gives an empty title.
  const std::vector<Case> cases = {
      {std::string(80, 'A') + "Z", std::string(80, 'A')},
      {std::string(38, '\0') + "Hi" + std::string(40, '\0') + "Z", "Hi"},
      {std::string(80, '\0') + "Z", ""},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    infoOf(scratch, "x\n");
    auto bytes = test::readBytes(scratch / "doc.exe");
    // The copy below writes as many bytes as the case holds, so a buffer of another length would
    // leave old title bytes in place or overwrite what follows the title.
    ASSERT_EQ(c.buffer.size(), layout::titleBufferSize);
    std::copy(c.buffer.begin(), c.buffer.end(), bytes.begin() + (layout::titleBuffer - layout::fileToLoad));
    writeBytes(scratch / "titled.exe", std::string(bytes.begin(), bytes.end()));
    const std::string out = infoOf(scratch / "titled.exe");
    // The closing quote and the line end are part of the match, so a report that let the Z through
    // would fail.
    EXPECT_TRUE(has(out, "Title:      \"" + c.title + "\"\n")) << out;
  }
}

// A ~/H on the first page sets the title row as the document opens: both
// titles are said, each named as what it is; one further down sets nothing
// at the start.
TEST(InfoCommand, TheTitleRowThatAFirstPageTitleCommandSetsIsSaidBesideTheImagesTitle) {
  ScratchFolder scratch;
  const std::string first = infoOf(scratch, "~/H{My notes}hello\n~/H{Later}x\n", {"--title", "notes.txt"});
  EXPECT_TRUE(has(first, "Title:      \"notes.txt\" (the image's title)\n"
                         "Title row:  \"Later\" (set by ~/H on line 2 as the document opens)\n"))
      << first;
  const std::string later = infoOf(scratch, "x\n" + std::string(30, '\n') + "~/H{Deep}\n", {"--title", "t"});
  EXPECT_TRUE(has(later, "Title:      \"t\"\nAttribute:")) << later;
}

TEST(InfoCommand, LinesAreTheLineTables) {
  // A table that makes one line of the first two CR LF lines: the viewer
  // shows two lines, the first ending at its first CR.
  ScratchFolder scratch;
  // Stored with CR LF, the lines take 5, 3 and 8 bytes, so they start at offsets 0, 5 and 8 and
  // the text ends at 16.
  infoOf(scratch, "abc\nb\nlonger\n");
  auto image = DocumentImage::load(test::readBytes(scratch / "doc.exe"));
  ASSERT_TRUE(image) << image.error();
  const Address table = image->lineTableAddress();
  // Three entries describe two lines, because the last entry marks the end of the text. Leaving
  // out offset 5 is what joins "abc" and "b" into one line.
  image->setWord(layout::lineCount, 3);
  image->setWord(table, layout::text);
  image->setWord(table + 2, layout::text + 8);
  image->setWord(table + 4, layout::text + 16);
  const auto file = image->fileBytes();
  // The patched image must still pass the loader's checks; otherwise the report below would say
  // nothing about how lines are counted.
  ASSERT_TRUE(DocumentImage::load(file)) << DocumentImage::load(file).error();
  writeBytes(scratch / "merged.exe", std::string(file.begin(), file.end()));
  const std::string out = infoOf(scratch / "merged.exe");
  EXPECT_TRUE(has(out, "Text:       16 bytes in 2 lines; the longest is line 2 with 6 bytes\n")) << out;
}

TEST(InfoCommand, LongCommandLineIsShownAsTheCharactersThatRun) {
  struct Case {
    std::size_t length;
    std::string note;
  };
  // 123 characters is the longest command that runs whole. One more gives the singular note, and
  // 200 gives 200 - 123 = 77 dropped characters.
  const std::vector<Case> cases = {
      {123, ""},
      {124, "  (only these 123 characters run; 1 more character dropped)"},
      {200, "  (only these 123 characters run; 77 more characters dropped)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    ScratchFolder scratch;
    std::string command(c.length, 'e');
    // Replaces five characters with five, so the command keeps exactly the length of the case.
    command.replace(0, 5, "echo ");
    command[122] = 'L';  // the last character that runs
    const std::string out = infoOf(scratch, "~/X{" + command + "}\n");
    // With the line end in the match, the 'L' must stand directly before the note, or before the
    // line end when nothing is dropped. Cutting one character too early or too late fails.
    EXPECT_TRUE(has(out, "    line 1: " + command.substr(0, 123) + c.note + "\n")) << out;
  }
}

TEST(InfoCommand, ListsEveryCommandAndThePrograms) {
  ScratchFolder scratch;
  const std::string out = infoOf(scratch,
                                 "~1FIntro ~/H{My show}\n"
                                 "~#1Part one ~4E red ~4E again\n"
                                 "~/W wait ~/Xnothing ~/s\n"
                                 "~/X{del *.* /q}\n"
                                 "~/H{not ~/X{hidden}} ~~/X{shown only}\n" +
                                     std::string(90, '.') + "~/X{far right}\n");
  EXPECT_TRUE(has(out, "Leading colour: 1Fh (white on blue)")) << out;
  // The leading 1F counts as a colour code too: one 1F and two 4E make three.
  EXPECT_TRUE(has(out, "Colour codes: 3 (1Fh x1, 4Eh x2)")) << out;
  EXPECT_TRUE(has(out, "Labels:     \"1\" line 2")) << out;
  EXPECT_TRUE(has(out, "line 1: ~/H{My show}  sets the title")) << out;
  EXPECT_TRUE(has(out, "line 3: ~/W  waits for a key")) << out;
  // This ~/X is followed by a letter and not by a brace, so it has no argument and starts nothing.
  // It is also left out of the two programs counted below.
  EXPECT_TRUE(has(out, "line 3: ~/X  runs nothing")) << out;
  EXPECT_TRUE(has(out, "line 4: ~/X{del *.* /q}  RUNS A PROGRAM")) << out;
  // Ninety dots put the last ~/X beyond the 80 columns of an unshifted view. It still counts as a
  // command that runs a program.
  EXPECT_TRUE(has(out, "acts only with the view shifted")) << out;
  EXPECT_TRUE(has(out, "Ignored:    1 \"~/\" before a byte that is no command")) << out;
  // The programs, in full; an X inside a title or after "~~" is no command.
  EXPECT_TRUE(has(out, "Programs:   2 commands run a program")) << out;
  EXPECT_TRUE(has(out, "    line 4: del *.* /q\n")) << out;
  EXPECT_TRUE(has(out, "    line 6: far right\n")) << out;
  EXPECT_FALSE(has(out, ": hidden")) << out;
  EXPECT_FALSE(has(out, ": shown only")) << out;
}

// The commands the first paint meets: a command acts whenever its line is
// painted, so a "~/W" on line 14 acts as the document opens.
TEST(InfoCommand, ListsTheCommandsThatActOnTheFirstPage) {
  const auto lines = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "text\n";
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> listed;
    std::vector<std::string> notListed;
  };
  const Case cases[] = {
      {"to line 23", "~/H{T}\n" + lines(12) + "~/W\n" + lines(9) + "~/S on 24\n" + "~/B\n",
       {"First page: 2 commands act", "    line 1: ~/H{T}  sets the title", "    line 14: ~/W  waits"},
       {"line 24: ~/S", "line 25: ~/B"}},
      {"up to one that abandons the paint", "~/D\n~/W\n", {"First page: 1 command acts", "    line 1: ~/D"},
       {"line 2: ~/W"}},
      {"to the end of the line that quits", "a ~/Q b ~/W\n~/S\n",
       {"First page: 2 commands act", "    line 1: ~/Q", "    line 1: ~/W"}, {"    line 2: ~/S"}},
      {"within the 80 columns", std::string(85, '.') + "~/W\n~/S\n", {"First page: 1 command acts", "    line 2: ~/S"},
       {"    line 1: ~/W"}},
      {"none", lines(30) + "~/W\n", {"First page: no command acts as the document opens"}, {"    line 31: ~/W  w"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const std::string out = infoOf(scratch, c.text);
    // When the heading is missing, find gives npos and min turns it into the size, so substr
    // returns an empty string and the expectations fail instead of an exception ending the test.
    // Starting here also keeps out the full list of commands, which names the same lines.
    const std::string firstPage = out.substr(std::min(out.find("First page:"), out.size()));
    for (const std::string& part : c.listed) EXPECT_TRUE(has(firstPage, part)) << part << "\n" << out;
    for (const std::string& part : c.notListed) {
      // The search stops before the programs, since their entries are also written as "line N:"
      // and could match a command that the first page must not list.
      EXPECT_FALSE(has(firstPage.substr(0, firstPage.find("Programs:")), part)) << part << "\n" << out;
    }
  }
}

TEST(InfoCommand, ListsCommandsThatOnlyAShiftedViewMeets) {
  ScratchFolder scratch;
  // Shifted by 20, the painter starts at the second tilde of "~~/X"; a label
  // at byte 3 lets a jump start a line there, and Left then gives 3 - 20 < 0.
  const std::string out = infoOf(scratch,
                                 std::string(19, '.') + "~~/X{rm -rf ~}\n"
                                 "abc~#1 label\n"
                                 "xy~~/Q and ~/H{a ~/X{inside} b}\n");
  EXPECT_TRUE(has(out, "Shifted:    2 commands act only when the view is shifted")) << out;
  EXPECT_TRUE(has(out, "line 1, from byte 21: ~/X{rm -rf ~}  RUNS A PROGRAM")) << out;
  EXPECT_TRUE(has(out, "line 3, from byte 4: ~/Q  ends the program")) << out;
  EXPECT_TRUE(has(out, "    line 1 (view shifted): rm -rf ~\n")) << out;
  EXPECT_FALSE(has(out, "inside}  RUNS")) << out;  // byte 19 of line 3 is no reachable start
}

TEST(InfoCommand, ShowsArgumentsAsGlyphsNeverAsRawControls) {
  ScratchFolder scratch;
  // The argument holds a real ESC byte. The report must show it as the code page's arrow, or the
  // sequence would clear the terminal of whoever reads the report.
  const std::string out = infoOf(scratch, "~/X{echo \x1B[2J}\n", {"--cp437"});
  EXPECT_TRUE(has(out, "echo \u2190[2J")) << out;
  EXPECT_FALSE(has(out, "\x1B"));
}

TEST(InfoCommand, TextFilesAreDescribedAsTheyWouldBeShown) {
  ScratchFolder scratch;
  writeBytes(scratch / "notes.txt", "~/X{rm} ~1F ~#1\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(runInfo({(scratch / "notes.txt").string()}), 0);
  const std::string plain = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has(plain, "text file")) << plain;
  EXPECT_TRUE(has(plain, "runs no program")) << plain;
  EXPECT_TRUE(has(plain, "Markup:     none (the tildes are shown as they stand)")) << plain;
  testing::internal::CaptureStdout();
  // The same file again: without --markup its tildes are plain text and no program is found, with
  // it the ~/X acts and is listed.
  EXPECT_EQ(runInfo({(scratch / "notes.txt").string(), "--markup"}), 0);
  EXPECT_TRUE(has(testing::internal::GetCapturedStdout(), "    line 1: rm\n"));
}

// A SAUCE record of an ANSi file with two comment lines, blank-padded as
// editors write them; fields are code page 437.
std::string saucedArt(const std::string& date, std::uint8_t flags,
                      const std::string& art = "\x1b[1;33mart\x1b[0m\r\n") {
  // Makes a field of exactly the given size, filled with blanks or cut. SAUCE fields are found by
  // position alone, so one wrong length would shift every field after it.
  const auto field = [](std::string text, std::size_t size) {
    text.resize(size, ' ');
    return text;
  };
  std::string file = art + "\x1a";
  // The comment block stands between the end-of-file mark and the record, in lines of 64 bytes
  // each. The count of two written further down has to match the lines given here.
  file += "COMNT" + field("Drawn for the \x82t\x82 party", 64) + field("esc \x1b[2J here", 64);
  file += "SAUCE00" + field("Caf\x82 at night", 35) + field("ink", 20) + field("", 20) + field(date, 8);
  file += std::string(4, '\0');                      // file size
  file += std::string("\x01\x01", 2);                 // Character, ANSi
  // The lengths are given because these literals contain NUL bytes, at which a plain C string
  // would end. Each number is two bytes, low byte first: 50h 00h is 80.
  file += std::string("\x50\x00\x19\x00", 4) + std::string(4, '\0');  // 80 columns, 25 lines
  file += '\x02';                                     // two comment lines
  file += static_cast<char>(flags);
  // The font name is padded with NULs, unlike the other fields: the 15 blanks after the seven
  // characters of "IBM VGA" are replaced, and the field stays 22 bytes long.
  file += field("IBM VGA", 22).replace(7, 15, std::string(15, '\0'));
  return file;
}

TEST(InfoCommand, ListsTheSauceRecordApartFromTheText) {
  ScratchFolder scratch;
  // 13h sets bit 0 for iCE colours, bit 1 for 8-pixel columns and bit 4 for square pixels, the
  // three things the "Flags:" line must name.
  writeBytes(scratch / "cafe.ans", saucedArt("19960417", 0x13));
  testing::internal::CaptureStdout();
  EXPECT_EQ(runInfo({(scratch / "cafe.ans").string()}), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has(out, "code page 437, drawn as ANSI art\n")) << out;
  // The SAUCE title is the title row; its CP437 byte shows as its glyph.
  EXPECT_TRUE(has(out, "Title:      \"Café at night\"\n")) << out;
  EXPECT_TRUE(has(out,
                  "SAUCE:\n"
                  "  Title:      \"Café at night\"\n"
                  "  Author:     \"ink\"\n"
                  "  Group:      none\n"
                  "  Date:       1996-04-17\n"
                  "  Data type:  Character, ANSi\n"
                  "  Flags:      13h: iCE colours (bright backgrounds, no blink), 8-pixel columns, square pixels\n"
                  "  Width:      80 columns, 25 lines\n"
                  "  Font:       \"IBM VGA\"\n"
                  "  Comments:   Drawn for the été party\n"
                  "              esc ←[2J here\n"))
      << out;
  // Neither the record nor its comments are text of the document.
  EXPECT_TRUE(has(out, "Text:       14 bytes in 1 line")) << out;
  // Covers the whole report: neither the colour sequences of the art nor the ESC in the second
  // comment line may come out raw.
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
}

TEST(InfoCommand, SauceFlagsAndDatesAsTheyStand) {
  struct Case {
    const char* date;
    std::uint8_t flags;
    const char* dateLine;
    const char* flagsLine;
  };
  // Eight digits are written with dashes, a date with blanks in it is shown unchanged, and an
  // empty one, stored as eight blanks, is "none". Flags 05h are bits 0 and 2, iCE colours and
  // 9-pixel columns; 08h is bit 3 alone, the legacy stretch.
  for (const Case& c : {Case{"20240101", 0x00, "  Date:       2024-01-01\n", "  Flags:      00h\n"},
                        Case{"2024 1 1", 0x05, "  Date:       2024 1 1\n",
                             "  Flags:      05h: iCE colours (bright backgrounds, no blink), 9-pixel columns\n"},
                        Case{"", 0x08, "  Date:       none\n", "  Flags:      08h: stretched as on a legacy display\n"}}) {
    ScratchFolder scratch;
    writeBytes(scratch / "a.ans", saucedArt(c.date, c.flags));
    testing::internal::CaptureStdout();
    EXPECT_EQ(runInfo({(scratch / "a.ans").string()}), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(has(out, c.dateLine)) << out;
    EXPECT_TRUE(has(out, c.flagsLine)) << out;
  }
}

// A SAUCE record of data type `dataType` and file type `fileType`, with
// its width, flags and font name.
std::string sauceRecord(int dataType, int fileType, int width, int flags, std::string font) {
  // The 75 blanks are title, author and group together, 35 + 20 + 20, all left empty.
  std::string r = "\x1a" "SAUCE00" + std::string(75, ' ') + "20240101" + std::string(4, '\0');
  r += static_cast<char>(dataType);
  r += static_cast<char>(fileType);
  // Four 16-bit numbers, low byte first, of which only the width is set: 200 is written as C8h
  // 00h.
  for (const int v : {width, 0, 0, 0}) {
    r += static_cast<char>(v & 0xFF);
    r += static_cast<char>(v >> 8);
  }
  r += '\0';
  r += static_cast<char>(flags);
  font.resize(22, '\0');
  return r + font;
}

// Which font draws the art in pictures, its shape, its width and its flags,
// in every format whose record has them.
TEST(InfoCommand, SaysWhichFontAndShapeDrawTheArt) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The literal is broken before the "A" because a hex escape takes in every hex digit that
  // follows and would swallow it. The last piece is given its length of 8 since it starts with a
  // NUL.
  const std::string tnd = "\x18TUNDRA24\x06" "A" + std::string("\0\xff\0\0\0\0\0\xff", 8);
  const Case cases[] = {
      {"topaz.ans", "hi" + sauceRecord(1, 1, 80, 0, "Amiga Topaz 2+"),
       {"Font:       Amiga Topaz 2+ in pictures; the viewer shows the terminal's glyphs\n"}},
      {"ega.ans", "hi" + sauceRecord(1, 1, 80, 0x08, "IBM EGA43"),
       {"Font:       \"IBM EGA43\", which selfdoc has no font of: pictures draw the PC's (IBM VGA); the viewer shows "
        "the terminal's glyphs\n",
        "Aspect:     legacy: pictures are stretched to 1.35 times their height; render --aspect square draws them unstretched\n"}},
      {"plain.ans", "hi", {"Font:       IBM VGA in pictures; the viewer shows the terminal's glyphs\n"}},
      {"wide.tnd", tnd + sauceRecord(1, 8, 200, 0x13, ""),
       {"Canvas:     200 columns, 1 row; shift", "  Data type:  Character, TundraDraw\n",
        "  Flags:      13h: iCE colours (bright backgrounds, no blink), 8-pixel columns, square pixels\n",
        "  Width:      200 columns\n"}},
      {"bright.bin", std::string(" \x9f", 2) + sauceRecord(5, 1, 0, 0x01, "IBM VGA 866"),
       {"Attribute:  ", "  Flags:      01h: iCE colours (bright backgrounds, no blink)\n",
        "Font:       IBM VGA 866 in pictures; the viewer shows the terminal's glyphs\n"}},
  };
  for (const Case& c : cases) {
    ScratchFolder scratch;
    // The case's name becomes the file's name, extension included. That matters for plain.ans,
    // whose bytes are just "hi" and hold nothing that marks them as art.
    writeBytes(scratch / c.name, c.bytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(runInfo({(scratch / c.name).string()}), 0) << c.name;
    const std::string out = testing::internal::GetCapturedStdout();
    for (const std::string& line : c.lines) EXPECT_TRUE(has(out, line)) << c.name << ": " << line << "\n" << out;
  }
}

// Attribute bit 7 of iCE art is the background's bright half, not a blink.
TEST(InfoCommand, AttributesOfIceArtHaveBrightBackgrounds) {
  // Blink and a blue background over light grey give 97h: bit 7, background 1, foreground 7. With
  // the iCE flag bit 7 joins the background, making it 9, light blue. The closing bracket in the
  // match ensures that no ", blinking" follows there.
  for (const auto& [flags, shown] : {std::pair<std::uint8_t, const char*>{0x00, "light grey on blue, blinking)"},
                                     std::pair<std::uint8_t, const char*>{0x01, "light grey on light blue)"}}) {
    ScratchFolder scratch;
    writeBytes(scratch / "a.ans", saucedArt("", flags, "\x1b[5;44m" + std::string(160, 'x')));
    testing::internal::CaptureStdout();
    EXPECT_EQ(runInfo({(scratch / "a.ans").string()}), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(has(out, std::string("97h (") + shown)) << out;
  }
}

// Packed, iCE art keeps its bright backgrounds in the image, which has no
// SAUCE record: one image and each part of a split say so, and art without
// the flag blinks as before.
TEST(InfoCommand, PackedIceArtAsksForBrightBackgrounds) {
  for (const bool ice : {true, false}) {
    for (const bool split : {false, true}) {
      SCOPED_TRACE(std::string(ice ? "iCE" : "no iCE") + (split ? ", split" : ""));
      ScratchFolder scratch;
      writeBytes(scratch / "a.ans", saucedArt("", ice ? 0x01 : 0x00, "\x1b[5;44m" + std::string(160, 'x')));
      std::vector<std::string> args = {(scratch / "a.ans").string(), "-o", (scratch / "a.exe").string()};
      if (split) args.push_back("--split");
      ASSERT_EQ(runPack(args), 0);
      // With --split the parts are numbered, so a.exe becomes a1.exe.
      const auto packed = scratch / (split ? "a1.exe" : "a.exe");
      const auto image = DocumentImage::load(test::readBytes(packed));
      ASSERT_TRUE(image) << image.error();
      EXPECT_EQ(image->asksBrightBackgrounds(), ice);
      const std::string out = infoOf(packed);
      // The image carries no SAUCE record, so the colours reported below can come only from what
      // the image itself asks for.
      EXPECT_FALSE(has(out, "SAUCE")) << out;
      // Compared with ice rather than just expected, so the line must be present for iCE art and
      // absent for the rest.
      EXPECT_EQ(has(out, "Blinking:   off: the image asks for bright backgrounds (iCE colours), on the PC too\n"), ice)
          << out;
      EXPECT_TRUE(has(out, ice ? "97h (light grey on light blue)" : "97h (light grey on blue, blinking)")) << out;
    }
  }
}

TEST(InfoCommand, NoSauceSectionWithoutARecord) {
  ScratchFolder scratch;
  // The colour sequence is enough for the file to be drawn as art, which shows that the SAUCE
  // section depends on the record and not on the kind of file.
  writeBytes(scratch / "plain.ans", "\x1b[31mred\r\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(runInfo({(scratch / "plain.ans").string()}), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has(out, "drawn as ANSI art")) << out;
  EXPECT_FALSE(has(out, "SAUCE")) << out;
}

}  // namespace
}  // namespace selfdoc
