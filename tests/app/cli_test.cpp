// The selfdoc command without a terminal: text to pipes, errors and help.
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "image/command_tables.hpp"
#include "cycle/character_keys.hpp"
#include "text/text_encoding.hpp"
#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::runSelfdoc;
using test::ScratchFolder;
using test::writeBytes;

// Each case overwrites the same t.txt, so the cases share one path but no state. The expected
// texts fix three rules at once: CR LF becomes LF, a last line without a line end gains one (the
// second and fourth case), and byte 1Ah ends the text instead of being written, so "red" followed
// by 1Ah gives "red" and a newline.
TEST(CommandLine, TextFileToAPipeComesOutAsItsOwnText) {
  ScratchFolder scratch;
  struct Case {
    std::string file;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"plain\r\nlines\r\n", "plain\nlines\n"},
      {"caf\xC3\xA9 ~/Q\n\tx", "caf\xC3\xA9 ~/Q\n\tx\n"},  // UTF-8 kept, tildes as written, TAB kept
      {"a 6\x94 stack\n", "a 6\xC3\xB6 stack\n"},          // no UTF-8: code page 437, so 94h is ö
      {"\x1B[31mred\x1A", "\xE2\x86\x90[31mred\n"},           // no escape byte reaches the output
  };
  for (const auto& c : cases) {
    writeBytes(scratch / "t.txt", c.file);
    const auto result = runSelfdoc(scratch, {(scratch / "t.txt").string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
    // Reading a text as code page 437 is not worth a warning: standard error stays empty for the
    // bytes that are no UTF-8 too.
    EXPECT_EQ(result.err, "");
  }
}

// ANSI art comes out as the rows it draws; its SAUCE record never does.
TEST(CommandLine, AnsiArtToAPipeComesOutAsItsDrawnRows) {
  ScratchFolder scratch;
  using namespace std::string_literals;
  // The s suffix makes a std::string of the whole joined literal, so the NUL before \xFF is kept;
  // a plain C string would end there. The seven characters of "SAUCE00" and 121 blanks make a
  // record of 128 bytes.
  writeBytes(scratch / "a.ans", "\x1b[1;31mAB\x1b[5C\xDB\x1b[0m  \r\n\x1b[2Bx\x1b[1;1Hy\x00\xFFz\r\n\x1a"
                                "SAUCE00"s + std::string(121, ' '));
  const auto result = runSelfdoc(scratch, {(scratch / "a.ans").string()});
  EXPECT_EQ(result.status, 0);
  // AB fills columns 1 and 2, the move of 5 puts the block in column 8, and the two blanks after
  // it are dropped as trailing. The line end and the move down by 2 put x in row 4, leaving rows 2
  // and 3 empty. Back at the top left, y replaces A, the NUL blanks B, FFh shows as a blank in
  // column 3, and z lands in column 4.
  EXPECT_EQ(result.out, "y  z   \u2588\n\n\nx\n");
  // Not drawn, its NUL makes it binary data unless --text says otherwise.
  EXPECT_EQ(runSelfdoc(scratch, {(scratch / "a.ans").string(), "--raw"}).status, 2);
  const auto raw = runSelfdoc(scratch, {(scratch / "a.ans").string(), "--raw", "--text"});
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
  // tests here use it wherever the rest of the text may vary. In this raw output the escape shows
  // as an arrow, and the sequence stays as written.
  EXPECT_EQ(raw.out.rfind("\u2190[1;31mAB", 0), 0u) << raw.out;
  // The record is cut off even when the file is not drawn: --raw turns off the drawing, not the
  // removal of SAUCE.
  EXPECT_EQ(raw.out.find("SAUCE"), std::string::npos) << raw.out;
}

TEST(CommandLine, ImageToAPipeComesOutAsTheTextAReaderSees) {
  ScratchFolder scratch;
  // The source mixes markup that leaves a character, as ~~ leaves one tilde, with markup that
  // leaves none: the colour, the label, the title and the command in braces must all vanish from
  // the piped text.
  writeBytes(scratch / "t.txt", "~1EYellow \xC9\xCD ~~\n~#1~/H{Title}Rest~/X{rm x}\n");
  // Without the image nothing below has a meaning, so this is an ASSERT. --cp437 has the bytes C9h
  // and CDh taken as code page 437, and they come out below as the box characters U+2554 and
  // U+2550.
  ASSERT_EQ(runPack({(scratch / "t.txt").string(), "-o", (scratch / "t.exe").string(), "--cp437"}), 0);
  const auto result = runSelfdoc(scratch, {(scratch / "t.exe").string()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Yellow \u2554\u2550 ~\nRest\n");
  // unpack still gives the stored text byte for byte.
  const auto unpacked = runSelfdoc(scratch, {"unpack", (scratch / "t.exe").string()});
  // The stored text has CR LF line ends although the source had LF alone, and unpack writes them
  // as stored, while showing the image above gives LF. Bytes C9h and CDh are not turned into UTF-8
  // unless --utf8 asks for it.
  EXPECT_EQ(unpacked.out, "~1EYellow \xC9\xCD ~~\r\n~#1~/H{Title}Rest~/X{rm x}\r\n");
}

// A standard input that is no terminal is the text, empty or not: here
// /dev/null, an empty text. The guide is written out where it is named.
TEST(CommandLine, StandardInputThatIsNoTerminalIsTheTextAndTheGuideIsItsText) {
  ScratchFolder scratch;
  // No argument at all: with standard input at its end at once, the result is an empty success and
  // not the guide or a usage error.
  const auto empty = runSelfdoc(scratch, {});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "");
  const auto guide = runSelfdoc(scratch, {"unpack", "--utf8"});
  EXPECT_EQ(guide.status, 0);
  EXPECT_NE(guide.out.find("selfdoc"), std::string::npos);
  // The name alone could also come from a short message, so the length shows that a whole document
  // was written.
  EXPECT_GT(test::lineCount(guide.out), 23);
}

TEST(CommandLine, DamagedAndUnreadableFilesGiveOneLineAndExitTwo) {
  ScratchFolder scratch;
  // The file begins as an executable does but is far too short to hold an image, so it must be
  // reported as damaged and not be shown as the text it resembles.
  writeBytes(scratch / "damaged.exe", "MZ this is no image");
  // Three different causes give one form of report: contents that are no image, a path that does
  // not exist, and a directory, which can be named but not read as a file.
  const std::vector<std::string> files = {(scratch / "damaged.exe").string(), (scratch / "missing").string(),
                                          scratch.path().string()};
  for (const auto& file : files) {
    const auto result = runSelfdoc(scratch, {file});
    EXPECT_EQ(result.status, 2) << file;
    EXPECT_EQ(result.out, "");
    // The path is repeated exactly as it was given. Only this prefix is fixed; the reason after it
    // differs from file to file.
    EXPECT_EQ(result.err.rfind("selfdoc: " + file + ": ", 0), 0u) << result.err;
    EXPECT_EQ(test::lineCount(result.err), 1) << result.err;
  }
}

TEST(CommandLine, TextLargerThanAnImageIsShownWhole) {
  ScratchFolder scratch;
  // The corpus folder is set when the tests are built, so the test does not depend on the folder
  // it is started from. The next test uses the same file to show the opposite outcome.
  const std::string file = std::string(SELFDOC_CORPUS_DIR) + "/msdos2-SYSCALL.DOC";
  const auto result = runSelfdoc(scratch, {file});
  EXPECT_EQ(result.status, 0) << result.err;
  const auto bytes = test::readBytes(file);
  // The expected text is computed from the file's own bytes, so any cut or lost part shows as a
  // difference, while the small cases of the first test fix what single bytes turn into.
  EXPECT_EQ(result.out, textFileToUtf8(bytes));
}

TEST(CommandLine, MarkupTextLargerThanAnImageIsRefused) {
  ScratchFolder scratch;
  // --markup alone makes the difference: the file that is shown whole as plain text has to fit the
  // limit of an image once it is read as markup.
  const auto result = runSelfdoc(scratch, {"--markup", std::string(SELFDOC_CORPUS_DIR) + "/msdos2-SYSCALL.DOC"});
  EXPECT_EQ(result.status, 2);
  // The message must name the limit itself, so a change of the greatest text size has to be made
  // here as well.
  EXPECT_NE(result.err.find("at most 59544"), std::string::npos) << result.err;
}

TEST(CommandLine, HelpAndVersion) {
  ScratchFolder scratch;
  const auto help = runSelfdoc(scratch, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"pack", "unpack", "info", "render", "--native", "--markup", "--tabs", "--keys"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  const auto version = runSelfdoc(scratch, {"--version"});
  EXPECT_EQ(version.status, 0);
  // The blank after the name makes sure that something is meant to follow it; the number is left
  // open so that a new version does not break the test.
  EXPECT_EQ(version.out.rfind("selfdoc ", 0), 0u);
  const auto unknown = runSelfdoc(scratch, {"--frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err.rfind("selfdoc: unknown option '--frobnicate'", 0), 0u) << unknown.err;
}

// The help names every pager key where it says what --pc-keys turns off,
// and the main synopsis of pack every option that pack's own help names.
TEST(CommandLine, HelpNamesEveryPagerKeyAndEveryOptionOfPack) {
  ScratchFolder scratch;
  const auto main = runSelfdoc(scratch, {"--help"});
  const auto render = runSelfdoc(scratch, {"render", "--help"});
  const auto pack = runSelfdoc(scratch, {"pack", "--help"});
  // The lines from "--pc-keys" up to the next option.
  const auto pcKeysLines = [](const std::string& help) {
    // The search for the next option starts one past the beginning. If no option follows, find
    // gives npos, and the count npos - from is larger than what is left, so substr takes
    // everything to the end.
    const std::size_t from = help.find("  --pc-keys ");
    return from == std::string::npos ? std::string() : help.substr(from, help.find("\n  --", from + 1) - from);
  };
  for (const std::string& help : {main.out, render.out}) {
    // The cut stops before the line break that ends the last line. Adding it again lets a key that
    // stands last be found with "\n" after it.
    const std::string line = pcKeysLines(help) + "\n";
    ASSERT_FALSE(line.empty()) << help;
    for (const CharacterKeyRow& row : characterKeys) {
      // The table also holds rows of another reach, which these lines of the help need not name.
      if (row.reach != CharacterReach::pager) continue;
      for (const char c : row.characters) {
        const std::string key = c == ' ' ? "Space" : std::string(1, c);
        bool named = false;
        // A key is mostly a single character, so it counts only with a blank before it and a
        // comma, blank or line break after it: "f" is found in " f," but not in " file".
        for (const char* after : {",", " ", "\n"}) named = named || line.find(" " + key + after) != std::string::npos;
        EXPECT_TRUE(named) << key << " in " << line;
      }
    }
  }
  // The synopsis is cut from the first "selfdoc pack" to the first "selfdoc unpack", so the main
  // help must show pack before unpack. Without the cut, an option named only for another command,
  // such as --tabs, would pass as one of pack's.
  const std::string packSynopsis = main.out.substr(main.out.find("selfdoc pack"), main.out.find("selfdoc unpack") -
                                                                                      main.out.find("selfdoc pack"));
  for (const char* option : {"--split", "--native", "--replace", "--ansi", "--raw", "--cp437", "--tabs"}) {
    EXPECT_NE(pack.out.find(option), std::string::npos) << option;
    EXPECT_NE(packSynopsis.find(option), std::string::npos) << option << " in " << packSynopsis;
  }
  // The names --split writes, as both helps give them.
  for (const std::string& help : {main.out, pack.out}) EXPECT_NE(help.find("big.exe: big1.exe"), std::string::npos);
}

TEST(CommandLine, UsageErrorsNameTheFaultAndExitTwo) {
  ScratchFolder scratch;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Names such as s, a and b are never created: usage faults are reported before a missing source
  // could be. The values of --max-input cover zero, a wrong unit, a unit without a number, a
  // negative number and an overflow: 99999999999T is about 10 to the 23rd bytes, far beyond 64
  // bits. A missing value and a bad value give the same message. "pack --title" names the missing
  // title and not the missing source, because that is noticed only after the last argument.
  const std::vector<Case> cases = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--lpt1"}, "option '--lpt1' needs a command"},
      {{"--tabs", "x"}, "option '--tabs' needs a number from 0 to 80"},
      {{"--tabs"}, "option '--tabs' needs a number from 0 to 80"},
      {{"a", "b"}, "shows one file at a time (each is a document of its own); to read texts one after another, join them: cat FILE1 FILE2 | selfdoc"},
      {{"--", "a", "b"}, "shows one file at a time (each is a document of its own); to read texts one after another, join them: cat FILE1 FILE2 | selfdoc"},
      {{"--max-input"}, "option '--max-input' needs a size such as 500M or 2G"},
      {{"--max-input", "0"}, "option '--max-input' needs a size such as 500M or 2G"},
      {{"--max-input", "5X"}, "option '--max-input' needs a size such as 500M or 2G"},
      {{"--max-input", "M"}, "option '--max-input' needs a size such as 500M or 2G"},
      {{"--max-input", "-1G"}, "option '--max-input' needs a size such as 500M or 2G"},
      {{"--max-input", "99999999999T"}, "option '--max-input' needs a size such as 500M or 2G"},
      {{"pack"}, "pack needs a source file"},
      {{"pack", "s"}, "pack needs an output file (-o OUT)"},
      {{"pack", "s", "-o"}, "option '-o' needs a file name"},
      {{"pack", "s", "--output", ""}, "option '--output' needs a file name"},
      {{"pack", "--title"}, "option '--title' needs a title"},
      {{"pack", "--attribute", "1G"}, "option '--attribute' needs two hexadecimal digits, such as 1F"},
      {{"pack", "--attribute"}, "option '--attribute' needs two hexadecimal digits, such as 1F"},
      {{"pack", "--notice"}, "option '--notice' needs a text"},
      {{"pack", "a", "b"}, "pack takes one source file"},
      {{"pack", "--bogus"}, "unknown option '--bogus' for pack"},
      {{"pack", "-", "-"}, "pack takes one source file"},
      {{"pack", "s", "-o", "x", "--notice", "1\n2\n3\n4\n5\n6"}, "the notice holds at most five lines"},
      // Arguments are taken in order: the first fault is the one named.
      {{"pack", "a", "b", "--bogus"}, "pack takes one source file"},
      {{"pack", "--tabs", "x", "--bogus"}, "option '--tabs' needs a number from 0 to 80"},
      {{"pack", "--mono"}, "unknown option '--mono' for pack"},
      {{"unpack", "--utf"}, "unknown option '--utf' for unpack"},
      {{"unpack", "a", "b"}, "unpack takes one document"},
      {{"unpack", "-o"}, "option '-o' needs a file name"},
      {{"info", "-x"}, "unknown option '-x' for info"},
      {{"info", "a", "b"}, "info takes one document"},
      {{"render", "--keys"}, "option '--keys' needs a key script"},
      {{"render", "--format", "svg"}, "option '--format' needs text, ansi, ansi256, html or png"},
      {{"render", "--format"}, "option '--format' needs text, ansi, ansi256, html or png"},
      {{"render", "--size", "80"}, "option '--size' needs a size such as 80x25"},
      {{"render", "a", "b"}, "render takes one document"},
      {{"render", "--bogus"}, "unknown option '--bogus' for render"},
  };
  for (const auto& c : cases) {
    const auto result = runSelfdoc(scratch, c.args);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.out, "");
    // A sub-command's fault points to its own help.
    const bool sub = c.args[0] == "pack" || c.args[0] == "unpack" || c.args[0] == "info" || c.args[0] == "render";
    const std::string help = sub ? "selfdoc " + c.args[0] + " --help" : "selfdoc --help";
    // The whole of standard error is compared, so a second fault or an extra line would fail too:
    // one fault, one hint, nothing more.
    EXPECT_EQ(result.err, "selfdoc: " + c.message + "\nTry '" + help + "' for more information.\n");
  }
}

TEST(CommandLine, HelpAndVersionEndTheCommandLine) {
  ScratchFolder scratch;
  // The unknown option stands after -h and is never reached, while --mono before it is valid
  // without a command.
  const auto help = runSelfdoc(scratch, {"--mono", "-h", "--frobnicate"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: selfdoc"), std::string::npos);
  // Two operands would be a usage error by themselves; --version ends the reading before they
  // count.
  const auto version = runSelfdoc(scratch, {"--version", "a", "b"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("selfdoc ", 0), 0u);
  // The order is reversed here: the fault comes first, so the later --help cannot turn it into a
  // success.
  const auto late = runSelfdoc(scratch, {"--frobnicate", "--help"});
  EXPECT_EQ(late.status, 2);
}

// An executable header of another DOS program: 32 paragraphs (512 bytes), as
// linkers write it, then some code.
std::string otherDosProgram() {
  std::string file(600, '\x90');
  // The length 1Ch is given because the literal is full of NULs and would otherwise end at the
  // first one. As many bytes are replaced as are put in, so the size stays 600.
  // DamagedImageIsNoOtherProgram changes single fields of this header, so their offsets matter
  // there.
  file.replace(0, 0x1C, std::string("MZ\x58\x02\x02\x00\x00\x00\x20\x00\x00\x00\xFF\xFF\x00\x00"
                                    "\xB8\x00\x00\x00\x00\x00\x00\x00\x1C\x00\x00\x00", 0x1C));
  return file;
}

// A DOS program whose header is four paragraphs, as a document image's is,
// with its own entry point: a small DOS program, or with a "PE" header
// after it a Windows program.
std::string programWithShortHeader(std::size_t size, bool windows) {
  // With windows set, size must reach past 86h, where the "PE" bytes end; replace throws if its
  // start lies beyond the end of the string.
  std::string file(size, '\x90');
  file.replace(0, 0x1C, std::string("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xFF\xFF\x00\x00"
                                    "\xB8\x00\x00\x00\x00\x00\x00\x00\x40\x00\x00\x00", 0x1C));
  if (windows) {
    // The four bytes at 3Ch are the last of the 64-byte header and give, low byte first, the
    // offset 80h, where the "PE" signature is put. Both must agree for the file to count as a
    // Windows program.
    file.replace(0x3C, 4, std::string("\x80\x00\x00\x00", 4));
    file.replace(0x80, 6, std::string("PE\x00\x00\x4C\x01", 6));
  }
  return file;
}

// A picture with a SAUCE record at its end: NULs there are no binary data.
std::string ansiWithSauce() {
  std::string record = "SAUCE00Title";
  // The 12 characters of the record's start are filled up with NULs to 128 bytes. Those NULs stand
  // within the first 4 KiB, where in another file they would make it binary data.
  record.resize(128, '\0');
  return std::string("\x1B[31mred\x1B[0m\r\n\x1A", 15) + record;
}

TEST(CommandLine, ProgramsAndBinaryDataAreRefusedUnlessShownAsText) {
  ScratchFolder scratch;
  struct Case {
    std::string what;
    std::string bytes;
    // The punctuation belongs to the refusal, since a program is reported with a colon after the
    // path and binary data without one.
    std::string refusal;  // after "selfdoc: FILE"; empty: shown as a text
  };
  // The literal is split after \x7F because E is a hexadecimal digit and would be read as part of
  // the escape. The UTF-16 case below is split before its "a" for the same reason. The explicit
  // lengths keep the NULs.
  const std::string elf("\x7F" "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x3E\x00", 20);
  const std::string png("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);
  // The cases stand in pairs around each limit. A NUL makes a file binary, but not at offset 5000,
  // past the first 4 KiB, nor in a SAUCE record. Control bytes alone do it when they prevail, as
  // 40 in 44 bytes, but not as a few glyphs among words.
  const std::vector<Case> cases = {
      {"another DOS program", otherDosProgram(), ": a DOS program, not a self-displaying document"},
      {"a 2 KB DOS program with a 64-byte header", programWithShortHeader(2048, false),
       ": a DOS program, not a self-displaying document"},
      {"a Windows program", programWithShortHeader(60000, true), ": a DOS program, not a self-displaying document"},
      {"a Linux program", elf, " looks like binary data; show it with --text"},
      {"a picture", png, " looks like binary data; show it with --text"},
      {"UTF-16", std::string("\xFF\xFE" "a\0b\0\r\0\n\0", 10), " looks like binary data; show it with --text"},
      {"control bytes without a NUL", std::string(40, '\x02') + "text", " looks like binary data; show it with --text"},
      {"a NUL after the first 4 KiB", std::string(5000, 'x') + std::string(1, '\0'), ""},
      {"code page 437 glyphs of controls", "\x01 smile \x02, arrows \x18\x19\x1A\x1B\r\n\x10 go\r\n", ""},
      {"an ANSI picture with SAUCE", ansiWithSauce(), ""},
      {"an empty file", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = (scratch / "f").string();
    writeBytes(scratch / "f", c.bytes);
    // Showing, info and render must judge a file alike, so each case runs through all three with
    // the same expected refusal.
    for (const auto& command : std::vector<std::vector<std::string>>{{file}, {"info", file}, {"render", file}}) {
      const auto refused = runSelfdoc(scratch, command);
      // For accepted files only the status is checked, since the three commands write quite
      // different things.
      if (c.refusal.empty()) {
        EXPECT_EQ(refused.status, 0) << refused.err;
      } else {
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, "selfdoc: " + file + c.refusal + "\n");
        EXPECT_EQ(refused.out, "");
      }
    }
    // --text shows any file as a text, an MZ file too.
    const auto shown = runSelfdoc(scratch, {"--text", file});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    // Only here is the start of the output known in advance: both letters are plain ASCII and come
    // out unchanged.
    if (c.bytes.starts_with("MZ")) {
      EXPECT_EQ(shown.out.rfind("MZ", 0), 0u);
    }
  }
}

TEST(CommandLine, DamagedImageIsNoOtherProgram) {
  // The header size and entry point of a document image: the image is
  // damaged, and says where.
  ScratchFolder scratch;
  // Both files pass for document images by their header, and their size decides how far the check
  // gets: 2048 bytes are too few for any image, while 8000 are enough for the check to go on to
  // the line table.
  const struct {
    std::size_t size;
    const char* damage;
  } cases[] = {{8000, "line table"}, {2048, "too short for a document image"}};
  for (const auto& c : cases) {
    std::string file = otherDosProgram();
    // Both sizes are above the 600 bytes of the program, so this only adds filler and leaves the
    // header whole.
    file.resize(c.size, '\x90');
    // Byte 8 holds the header size in paragraphs; it goes from 32 to 4, that is from 512 to 64
    // bytes.
    file[8] = 4;
    // The entry point is stored low byte first, offset before segment. Without this change and the
    // one above, the file would be refused as another DOS program and its damage never be named.
    file.replace(0x14, 4, std::string("\x00\x01\xF0\xFF", 4));  // FFF0h:0100h
    writeBytes(scratch / "d.exe", file);
    const auto result = runSelfdoc(scratch, {(scratch / "d.exe").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.find("DOS program"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.damage), std::string::npos) << result.err;
  }
}

TEST(CommandLine, PackTakesAnySourceAsText) {
  ScratchFolder scratch;
  const auto program = scratch / "prog.exe";
  writeBytes(program, otherDosProgram());
  // The same program is refused by the show, info and render commands; pack does not judge its
  // source and stores the bytes as text.
  ASSERT_EQ(runPack({program.string(), "-o", (scratch / "a.exe").string()}), 0);
  // An image packed again is the text of its bytes, not the image.
  ASSERT_EQ(runPack({(scratch / "a.exe").string(), "-o", (scratch / "b.exe").string(), "--title", "x"}), 0);
  const auto unpacked = runSelfdoc(scratch, {"unpack", (scratch / "b.exe").string()});
  EXPECT_EQ(unpacked.status, 0);
  // This start alone does not tell the two readings apart, since the first program begins with MZ
  // too. The size does: had pack taken the text out of the first image, only about 600 characters
  // would come back.
  EXPECT_EQ(unpacked.out.rfind("MZ", 0), 0u);
  EXPECT_GT(unpacked.out.size(), 4000u);  // the whole first image, as text
}

TEST(CommandLine, EveryCommandHasItsHelpThreeWays) {
  ScratchFolder scratch;
  for (const std::string command : {"pack", "unpack", "info", "render"}) {
    SCOPED_TRACE(command);
    const auto asked = runSelfdoc(scratch, {command, "--help"});
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.err, "");
    // The blank after the command's name keeps a longer name from passing for it.
    EXPECT_EQ(asked.out.rfind("Usage: selfdoc " + command + " ", 0), 0u) << asked.out;
    EXPECT_NE(asked.out.find("Exit status: 0"), std::string::npos);
    EXPECT_NE(asked.out.find("-h, --help"), std::string::npos);
    // Help ends the command line: what follows is not looked at.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {command, "-h"}, {"help", command}, {command, "a", "--help", "--bogus", "b"}}) {
      // Each form must give the very text of --help. In the last form an operand stands before
      // --help and faults after it, and neither changes the outcome.
      const auto again = runSelfdoc(scratch, args);
      EXPECT_EQ(again.status, 0) << args.back();
      EXPECT_EQ(again.out, asked.out) << args.back();
    }
  }
  const auto main = runSelfdoc(scratch, {"--help"});
  // Help without a command, help on help itself and the short option all lead to the main help.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"help"}, {"help", "help"}, {"-h"}}) {
    EXPECT_EQ(runSelfdoc(scratch, args).out, main.out);
  }
  EXPECT_NE(main.out.find("128+N"), std::string::npos);
  EXPECT_NE(main.out.find("--pc-keys"), std::string::npos);
  EXPECT_NE(main.out.find("--text"), std::string::npos);
}

TEST(CommandLine, HelpMisusedAndHelpAsAValueOrAFileName) {
  ScratchFolder scratch;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // In "pack -o --help" the last word becomes the output name, so what is missing is the source.
  // In the --keys case -h is read as a key script, and its fault is reported before --bogus is
  // reached. The cases with "--" turn the words into file names, so no files of these names may
  // exist in the folder the test runs in.
  const std::vector<Case> cases = {
      {{"help", "nope"}, "selfdoc: no command 'nope'; the commands are pack, unpack, info, render, export\n"},
      {{"help", "pack", "info"}, "selfdoc: help takes one command\n"},
      // An option's value is never help, and after "--" nothing is an option.
      {{"pack", "-o", "--help"}, "selfdoc: pack needs a source file\n"},
      {{"render", "--keys", "-h", "--bogus"}, "selfdoc: unknown key '-h' in the key script\n"},
      {{"--", "--help"}, "selfdoc: --help: "},
      {{"--", "help"}, "selfdoc: help: "},
      {{"info", "--", "-h"}, "selfdoc: -h: "},
  };
  for (const auto& c : cases) {
    const auto result = runSelfdoc(scratch, c.args);
    EXPECT_EQ(result.status, 2) << c.err;
    EXPECT_EQ(result.out, "");
    // Only the start is compared, because after a file name comes the reason why it could not be
    // opened.
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
  }
}

TEST(CommandLine, EveryOptionWithAValueTakesItAfterAnEqualsSign) {
  ScratchFolder scratch;
  // The TAB gives --tabs something to act on.
  writeBytes(scratch / "t.txt", "a\tb\n~1Ec\n");
  const std::string text = (scratch / "t.txt").string();
  const std::string out = (scratch / "out").string();
  struct Case {
    std::vector<std::string> before;  // the command and its operand
    std::string option;
    std::string value;
  };
  // Each row must be a complete, valid command line once its option is added, so pack rows about
  // other options bring their own -o. The operand stands before the option, so options are
  // accepted after it as well.
  const std::vector<Case> cases = {
      {{text}, "--tabs", "4"},
      {{text}, "--lpt1", "cat"},
      {{text}, "--lpt2", "cat"},
      {{text}, "--max-input", "500M"},
      {{text}, "--max-input", "2GiB"},
      {{text}, "--max-input", "4096"},
      {{"pack", text}, "--output", out},
      {{"pack", text, "-o", out}, "--title", "T"},
      {{"pack", text, "-o", out}, "--attribute", "4e"},
      {{"pack", text, "-o", out}, "--notice", "N"},
      {{"pack", text, "-o", out}, "--tabs", "2"},
      {{"unpack", text}, "--output", out},
      {{"unpack", text}, "--tabs", "4"},
      {{"info", text}, "--tabs", "4"},
      {{"render", text}, "--tabs", "4"},
      {{"render", text}, "--keys", "Down"},
      {{"render", text}, "--format", "html"},
      {{"render", text}, "--size", "90x30"},
      {{"render", text}, "--output", out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option + "=" + c.value);
    auto spaced = c.before;
    spaced.insert(spaced.end(), {c.option, c.value});
    auto joined = c.before;
    joined.push_back(c.option + "=" + c.value);
    const auto a = runSelfdoc(scratch, spaced);
    // Both runs write to the same path, so the first result is read and the file removed before
    // the second run; a leftover would hide that the joined form wrote nothing. Rows without an
    // output file go through the same steps, and remove does not fail on a missing file.
    const std::string fileA = test::readString(scratch / "out");
    std::filesystem::remove(scratch / "out");
    const auto b = runSelfdoc(scratch, joined);
    const std::string fileB = test::readString(scratch / "out");
    std::filesystem::remove(scratch / "out");
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, a.status) << b.err;
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.err, a.err);
    EXPECT_EQ(fileB, fileA);
  }
  // The value counts: tab stops of 4 are no tab stops of 8.
  EXPECT_NE(runSelfdoc(scratch, {"render", text, "--tabs=4"}).out, runSelfdoc(scratch, {"render", text}).out);
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
  ScratchFolder scratch;
  writeBytes(scratch / "-o", "a file named like an option\n");
  const auto shown = runSelfdoc(scratch, {"--", (scratch / "-o").string()});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "a file named like an option\n");
  // A bare "-o" after "--" is the source's name, not the output option.
  const auto packed = runSelfdoc(scratch, {"pack", "--output", (scratch / "x.exe").string(), "--", "-o"});
  EXPECT_EQ(packed.status, 2);
  EXPECT_EQ(packed.err.rfind("selfdoc: -o: ", 0), 0u) << packed.err;
}

}  // namespace
}  // namespace selfdoc
