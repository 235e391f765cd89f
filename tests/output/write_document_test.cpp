// The T command: the prompt, the target file or printer, and what the reader
// sees when the text could not be written.
#include "output/write_document.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <variant>

#include "console/pc_keyboard.hpp"
#include "render/status_message.hpp"
#include "support/test_support.hpp"

#include "support/scratch_folder.hpp"

namespace selfdoc {
namespace {

namespace fs = std::filesystem;
using test::rowAttributes;
using test::rowText;
using test::trimmedRow;

const std::map<std::uint8_t, char> legend = {{0x1F, '.'}, {0x70, 'T'}, {0x71, 'f'}};
const std::string statusHelp =
    "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,PgUp,PgDn,Home,End,";

using Scratch = test::ScratchFolder;

// The stored text of a document: each line with CR LF.
std::string storedText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Sixty lines; markup stands where painting the first two pages never
// reaches it, so that the write alone is what meets it.
std::vector<std::string> documentLines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i) lines.push_back("Line " + std::to_string(i) + " ~~ tilde");
  lines.push_back("~/X{echo never} ~4E colour ~#1 label \x01\xB0\xDB");
  lines.push_back("");
  lines.push_back("last");
  return lines;
}

// T, the name typed, then the key that ends the edit.
void typeWriteOut(HeadlessConsole& c, const std::string& name, Key end = keys::enter) {
  c.pushText("t");
  c.pushText(name);
  c.pushKey(end);
}

struct WriteOut : ::testing::Test {
  Scratch scratch;
  std::vector<std::string> lines = documentLines();
  DocumentImage image = test::makeImage(lines);
  HeadlessConsole console{3, scratch.path};
  Viewer viewer{image, console};

  void writeTo(const std::string& name, Key end = keys::enter) { typeWriteOut(console, name, end); }
  std::string status() { return rowText(console.screen(), 24); }
};

TEST_F(WriteOut, PromptAndFieldAreTheSameWithDirectVideo) {
  for (const bool direct : {false, true}) {
    HeadlessConsole c(3, scratch.path);
    DocumentImage copy = image;
    Viewer v(copy, c);
    if (direct) c.pushText("s");
    c.pushText("t");
    test::runViewer(v);
    const PcScreen& s = c.screen();
    SCOPED_TRACE(direct ? "direct video" : "BIOS");
    EXPECT_EQ(trimmedRow(s, 1), "");
    EXPECT_EQ(trimmedRow(s, 2), "  If you want to write to a file enter the file name.");
    EXPECT_EQ(trimmedRow(s, 3), "  If you want to print the file enter LPT1 or LPT2");
    EXPECT_EQ(trimmedRow(s, 4), "");
    EXPECT_EQ(trimmedRow(s, 5), "  ENTER:");
    EXPECT_EQ(rowAttributes(s, 5, legend), std::string(9, '.') + std::string(64, 'f') + std::string(7, '.'));
    EXPECT_EQ(rowAttributes(s, 2, legend), std::string(80, '.'));
    EXPECT_EQ(s.cursor(), (Position{5, 9}));
    EXPECT_EQ(s.hardwareCursor(), (Position{5, 9}));
    // The status row keeps what it showed.
    EXPECT_EQ(rowText(s, 24).substr(0, statusHelp.size()), statusHelp);
  }
}

TEST_F(WriteOut, WritesTheStoredTextByteForByteAndShowsTheSamePage) {
  test::runViewer(viewer);
  const PcScreen before = console.screen();

  scratch.put("existing.txt", std::string(5000, 'z'));
  HeadlessConsole c(3, scratch.path);
  Viewer v(image, c);
  c.pushKey(keys::pageDown);
  typeWriteOut(c, "existing.txt");
  c.pushTicks(1);  // the question is on the screen before the answer comes
  c.pushText("y");
  c.pushKey(keys::pageUp);
  c.pushText("t");
  c.pushKey(keys::home);  // empties the field, which offers the last name
  c.pushText("new.txt");
  c.pushKey(keys::enter);
  EXPECT_EQ(test::runViewer(v), -1);

  EXPECT_EQ(scratch.get("existing.txt"), storedText(lines));
  EXPECT_EQ(scratch.get("new.txt"), storedText(lines));
  EXPECT_TRUE(c.programCalls().empty());
  EXPECT_EQ(image.topLine(), 0);
  for (int row = 0; row < PcScreen::rows; ++row) {
    for (int column = 0; column < PcScreen::columns; ++column) {
      ASSERT_EQ(c.screen().cell(row, column), before.cell(row, column)) << row << "," << column;
    }
  }
}

TEST_F(WriteOut, EscAndAnEmptyNameWriteNothingAndStaySilent) {
  writeTo("kept.txt", keys::escape);
  console.pushText("t");
  console.pushKey(keys::enter);
  test::runViewer(viewer);
  EXPECT_TRUE(fs::is_empty(scratch.path));
  EXPECT_EQ(status().substr(0, statusHelp.size()), statusHelp);
  // Esc left the field empty, so the second prompt's Enter gave an empty name.
  EXPECT_EQ(image.byte(layout::fileNameField + 1), 0);
}

TEST_F(WriteOut, NextPromptOffersThePreviousName) {
  writeTo("first.txt");
  console.pushText("t");
  test::runViewer(viewer);
  EXPECT_EQ(trimmedRow(console.screen(), 5), "  ENTER: first.txt");
  EXPECT_EQ(scratch.get("first.txt"), storedText(lines));
}

// The field holds 64 characters: a name typed longer is said at once on
// the status row and not written to, rather than cut to another name.
TEST_F(WriteOut, ANameLongerThanTheFieldIsSaidAndNotWritten) {
  const std::string name64 = std::string(60, 'n') + ".txt";
  const std::string cutSoon = "The name typed is longer than 64 characters and will not be written";
  const std::string reason = ": the name typed is longer than 64 characters";
  const struct {
    const char* label;
    std::vector<std::variant<std::string, Key>> typed;  // after T
    bool pcRule;                 // the host's refusal off
    std::string whileTyping;     // the status row before the last key; empty: the usual one
    bool written;                // the name kept written at once
    std::string kept;            // the field's content after the edit
  } cases[] = {
      {"64 characters", {name64}, false, "", true, name64},
      {"65 characters", {name64 + "x"}, false, cutSoon, false, name64},
      {"65 characters, then Backspace", {name64 + "x", Key{0x08, 0x0E}}, false, cutSoon, false, name64.substr(0, 63)},
      {"a character inserted into a full field", {name64, keys::left, Key{0x00, 0x52}, "x"}, false, cutSoon, false,
       name64.substr(0, 63) + "x"},
      {"a character inserted with room", {name64.substr(1), keys::left, Key{0x00, 0x52}, "x"}, false, "", true,
       name64.substr(1, 62) + "x" + name64.substr(63)},
      {"65 characters by the PC's rule", {name64 + "x"}, true, "", true, name64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Scratch folder;
    HeadlessConsole con(3, folder.path);
    DocumentImage copy = test::makeImage(lines);
    ViewerOptions options;
    options.refuseCutNames = !c.pcRule;
    Viewer v(copy, con, options);
    con.pushText("t");
    for (const auto& step : c.typed) {
      if (const std::string* text = std::get_if<std::string>(&step)) con.pushText(*text);
      else con.pushKey(std::get<Key>(step));
    }
    test::runViewer(v);
    const PcScreen& typing = con.screen();
    if (c.whileTyping.empty()) {
      EXPECT_EQ(rowText(typing, 24).substr(0, statusHelp.size()), statusHelp);
    } else {
      EXPECT_EQ(trimmedRow(typing, 24), c.whileTyping);
      EXPECT_EQ(typing.cursor().row, 5);  // editing goes on in the field
    }

    HeadlessConsole after(3, folder.path);
    DocumentImage again = test::makeImage(lines);
    Viewer w(again, after, options);
    after.pushText("t");
    for (const auto& step : c.typed) {
      if (const std::string* text = std::get_if<std::string>(&step)) after.pushText(*text);
      else after.pushKey(std::get<Key>(step));
    }
    after.pushKey(keys::enter);
    test::runViewer(w);
    EXPECT_EQ(fs::exists(folder.path / c.kept), c.written);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator{}), c.written ? 1 : 0);
    if (!c.written) {
      EXPECT_EQ(trimmedRow(after.screen(), 24), fitNameOnRow("Cannot write ", c.kept, reason));
      // T again offers the 64 characters kept; Enter now writes to them, as shown.
      HeadlessConsole third(3, folder.path);
      Viewer x(again, third, options);
      third.pushText("t");
      third.pushKey(keys::enter);
      test::runViewer(x);
      EXPECT_TRUE(fs::exists(folder.path / c.kept));
    }
  }
}

TEST_F(WriteOut, FailureStaysOnTheStatusRowUntilTheNextKey) {
  fs::create_directory(scratch.path / "folder");
  writeTo("folder");
  test::runViewer(viewer);
  EXPECT_EQ(trimmedRow(console.screen(), 24), "Cannot write folder: Is a directory");
  EXPECT_EQ(rowAttributes(console.screen(), 24, legend), std::string(80, 'T'));
  // The redraw after the prompt shows the page as before ("~~" shows one tilde).
  EXPECT_EQ(trimmedRow(console.screen(), 1), "Line 1 ~ tilde");

  // Any command key ends the message, also one that redraws nothing (Up on
  // the first line), and a later redraw does not bring it back.
  for (const Key next : {keys::up, keys::down}) {
    HeadlessConsole c(3, scratch.path);
    DocumentImage copy = test::makeImage(lines);
    Viewer v(copy, c);
    typeWriteOut(c, "folder");
    c.pushKey(next);
    test::runViewer(v);
    EXPECT_EQ(rowText(c.screen(), 24).substr(0, statusHelp.size()), statusHelp);
    EXPECT_FALSE(v.statusMessage);
  }
}

TEST_F(WriteOut, PrinterPortsGoToTheirPrintCommands) {
  const std::string copy = scratch.script("copy.sh", "cat > \"$1\"");
  const std::string fails = scratch.script("fails.sh", "cat >/dev/null; echo 'printer on fire' >&2; exit 1");
  console.setPrintCommands(PrintCommands{copy + " " + (scratch.path / "printed").string(), fails});
  writeTo("lpt1:");
  test::runViewer(viewer);
  EXPECT_EQ(scratch.get("printed"), storedText(lines));
  EXPECT_FALSE(fs::exists(scratch.path / "lpt1:"));
  EXPECT_EQ(status().substr(0, statusHelp.size()), statusHelp);

  HeadlessConsole second(3, scratch.path);
  second.setPrintCommands(PrintCommands{copy, fails});
  DocumentImage secondImage = test::makeImage(lines);
  Viewer v(secondImage, second);
  typeWriteOut(second, "LPT2");
  test::runViewer(v);
  EXPECT_EQ(trimmedRow(second.screen(), 24), "Cannot write LPT2: printer on fire");

  // Without a print command (the headless default) the port refuses.
  HeadlessConsole third(3, scratch.path);
  DocumentImage thirdImage = test::makeImage(lines);
  Viewer w(thirdImage, third);
  typeWriteOut(third, "LPT1");
  test::runViewer(w);
  EXPECT_EQ(trimmedRow(third.screen(), 24), "Cannot write LPT1: no printer on LPT1");
}

// A console whose file services fail on request, to reach the paths that a
// real file system does not give on demand.
class FaultyConsole : public HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  bool createFails = false;
  bool alwaysChanged = false;  // another program changes the name before every open
  bool writeFails = false;
  bool closeFails = false;
  int opens = 0;
  int closes = 0;

  OpenResult createSeenFile(std::string_view name, const FileFacts& seen) override {
    if (alwaysChanged) return OpenResult{std::nullopt, "changed", true};
    if (createFails) return OpenResult{std::nullopt, "create refused"};
    return HeadlessConsole::createSeenFile(name, seen);
  }
  OpenResult openSeenFile(std::string_view name, const FileFacts& seen) override {
    ++opens;
    return HeadlessConsole::openSeenFile(name, seen);
  }
  FileStatus writeFile(FileHandle handle, std::span<const std::uint8_t> bytes) override {
    if (writeFails) return FileStatus{false, "No space left on device"};
    return HeadlessConsole::writeFile(handle, bytes);
  }
  FileStatus closeFile(FileHandle handle) override {
    ++closes;
    const FileStatus closed = HeadlessConsole::closeFile(handle);
    if (closeFails) return FileStatus{false, "Input/output error"};
    return closed;
  }
};

TEST_F(WriteOut, OpenWhenCreateFailsWritesOverTheStartOfTheTarget) {
  const std::string old(6000, 'o');
  scratch.put("target", old);
  FaultyConsole c(3, scratch.path);
  c.createFails = true;
  Viewer v(image, c);
  typeWriteOut(c, "target");
  c.pushTicks(1);
  c.pushText("y");
  test::runViewer(v);
  const std::string text = storedText(lines);
  EXPECT_EQ(c.opens, 1);
  EXPECT_EQ(scratch.get("target"), text + old.substr(text.size()));
  EXPECT_EQ(rowText(c.screen(), 24).substr(0, statusHelp.size()), statusHelp);

  // Neither create nor open: the reason of the create is shown.
  FaultyConsole d(3, scratch.path);
  d.createFails = true;
  DocumentImage fresh = test::makeImage(lines);
  Viewer w(fresh, d);
  typeWriteOut(d, "absent");
  test::runViewer(w);
  EXPECT_EQ(d.opens, 1);
  EXPECT_EQ(d.closes, 0);
  EXPECT_EQ(trimmedRow(d.screen(), 24), "Cannot write absent: create refused");
}

TEST_F(WriteOut, WriteAndCloseFailuresAreShownAndTheFileIsClosed) {
  const struct {
    bool writeFails;
    bool closeFails;
    const char* status;
  } cases[] = {
      {true, false, "Cannot write out.txt: No space left on device"},
      {false, true, "Cannot write out.txt: Input/output error"},
      {true, true, "Cannot write out.txt: No space left on device"},
  };
  for (const auto& k : cases) {
    fs::remove(scratch.path / "out.txt");  // no question about the last case's file
    FaultyConsole c(3, scratch.path);
    c.writeFails = k.writeFails;
    c.closeFails = k.closeFails;
    DocumentImage copy = image;
    Viewer v(copy, c);
    typeWriteOut(c, "out.txt");
    test::runViewer(v);
    EXPECT_EQ(c.closes, 1) << k.status;
    EXPECT_EQ(trimmedRow(c.screen(), 24), k.status);
  }
}

// The host's identity of a file, as the document's own file is given.
FileIdentity identityOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

TEST_F(WriteOut, AnExistingFileIsAskedAboutOnTheStatusRow) {
  scratch.put("old.txt", "old");
  writeTo("old.txt");
  EXPECT_EQ(test::runViewer(viewer), -1);  // the script ends at the question
  const PcScreen& s = console.screen();
  EXPECT_EQ(rowText(s, 24), "old.txt exists. Overwrite? (y/N)" + std::string(48, ' '));
  EXPECT_EQ(rowAttributes(s, 24, legend), std::string(80, 'T'));
  EXPECT_EQ(s.hardwareCursor(), (Position{24, 32}));
  // The prompt stays above the question, and nothing is written yet.
  EXPECT_EQ(trimmedRow(s, 5), "  ENTER: old.txt");
  EXPECT_EQ(scratch.get("old.txt"), "old");
}

TEST_F(WriteOut, OnlyYReplacesAnExistingFile) {
  const struct {
    const char* name;
    Key answer;
    bool written;
  } cases[] = {
      {"y", keyForCharacter('y'), true},   {"Y", keyForCharacter('Y'), true},
      {"n", keyForCharacter('n'), false},  {"Esc", keys::escape, false},
      {"Enter", keys::enter, false},       {"PgDn", keys::pageDown, false},
      {"t", keyForCharacter('t'), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    scratch.put("old.txt", "old");
    HeadlessConsole c(3, scratch.path);
    DocumentImage copy = test::makeImage(lines);
    Viewer v(copy, c);
    typeWriteOut(c, "old.txt");
    c.pushTicks(1);
    c.pushKey(k.answer);
    EXPECT_EQ(test::runViewer(v), -1);  // no answer ends the viewer
    EXPECT_EQ(scratch.get("old.txt"), k.written ? storedText(lines) : "old");
    // The answer does nothing else: the same page, the status row as before.
    EXPECT_EQ(copy.topLine(), 0);
    EXPECT_EQ(trimmedRow(c.screen(), 1), "Line 1 ~ tilde");
    EXPECT_EQ(rowText(c.screen(), 24).substr(0, statusHelp.size()), statusHelp);
    EXPECT_FALSE(v.statusMessage);
  }
}

TEST_F(WriteOut, KeysTypedBeforeTheQuestionDoNotAnswerIt) {
  scratch.put("old.txt", "old");
  writeTo("old.txt");
  console.pushText("y");  // typed ahead, before the question was shown
  console.pushTicks(1);
  console.pushText("n");
  test::runViewer(viewer);
  EXPECT_EQ(scratch.get("old.txt"), "old");
  EXPECT_TRUE(console.scriptEmpty());
}

TEST_F(WriteOut, TheDocumentsOwnFileIsNeverWritten) {
  scratch.put("doc.txt", "the document");
  fs::create_hard_link(scratch.path / "doc.txt", scratch.path / "other-name.txt");
  for (const char* name : {"doc.txt", "other-name.txt"}) {
    SCOPED_TRACE(name);
    HeadlessConsole c(3, scratch.path);
    DocumentImage copy = test::makeImage(lines);
    Viewer v(copy, c);
    v.source.file = identityOf(scratch.path / "doc.txt");
    typeWriteOut(c, name);
    test::runViewer(v);
    EXPECT_EQ(trimmedRow(c.screen(), 24), "Cannot write " + std::string(name) + ": it is the document being shown");
    EXPECT_EQ(rowAttributes(c.screen(), 24, legend), std::string(80, 'T'));
    EXPECT_EQ(scratch.get("doc.txt"), "the document");
  }
}

TEST_F(WriteOut, ALinkIsNamedWithWhereItLeadsAndOnlyYWritesThere) {
  const std::string folder = fs::canonical(scratch.path).string();
  scratch.put("y.txt", "old");
  fs::create_symlink("y.txt", scratch.path / "notes.txt");
  fs::create_symlink("missing.txt", scratch.path / "dangling.txt");
  // The path cut at its start to fit the row, so that the file's name shows.
  const auto cut = [](const std::string& path, std::size_t room) {
    return path.size() <= room ? path : "..." + path.substr(path.size() - (room - 3));
  };
  const std::string exists = ", which exists. Overwrite it? (y/N)";
  const std::string absent = ", which does not exist. Create it? (y/N)";
  const struct {
    const char* name;
    std::string question;
    const char* file;  // what the link leads to
    const char* before;
  } cases[] = {
      {"notes.txt", "notes.txt is a link to " + cut(folder + "/y.txt", 80 - 23 - exists.size()) + exists, "y.txt",
       "old"},
      {"dangling.txt", "dangling.txt is a link to " + cut(folder + "/missing.txt", 80 - 26 - absent.size()) + absent,
       "missing.txt", nullptr},
  };
  for (const auto& k : cases) {
    for (const char answer : {'n', 'y'}) {
      SCOPED_TRACE(std::string(k.name) + " " + answer);
      HeadlessConsole c(3, scratch.path);
      DocumentImage copy = test::makeImage(lines);
      Viewer v(copy, c);
      typeWriteOut(c, k.name);
      EXPECT_EQ(test::runViewer(v), -1);  // the script ends at the question
      EXPECT_EQ(trimmedRow(c.screen(), 24), k.question);
      EXPECT_EQ(rowAttributes(c.screen(), 24, legend), std::string(80, 'T'));

      HeadlessConsole d(3, scratch.path);
      Viewer w(copy, d);
      typeWriteOut(d, k.name);
      d.pushTicks(1);
      d.pushText(std::string(1, answer));
      test::runViewer(w);
      EXPECT_TRUE(fs::is_symlink(scratch.path / k.name));
      if (answer == 'y') {
        EXPECT_EQ(scratch.get(k.file), storedText(lines));
      } else if (k.before) {
        EXPECT_EQ(scratch.get(k.file), k.before);
      } else {
        EXPECT_FALSE(fs::exists(scratch.path / k.file));
      }
    }
  }
}

// Another program changes the name between the question and the answer:
// the write goes to what was asked about or nowhere, and the question is
// asked again about what the name stands for now.
TEST_F(WriteOut, ANameChangedAfterTheQuestionIsAskedAboutAgain) {
  const std::string folder = fs::canonical(scratch.path).string();
  const auto linkTo = [&](const char* target) {
    fs::remove(scratch.path / "t.txt");
    fs::create_symlink(target, scratch.path / "t.txt");
  };
  // The path cut at its start to fit the row, so that the file's name shows.
  const std::string exists = ", which exists. Overwrite it? (y/N)";
  const auto linkQuestion = [&](const std::string& file) {
    const std::string path = folder + "/" + file;
    const std::size_t room = 80 - std::string("t.txt is a link to ").size() - exists.size();
    return "t.txt is a link to " + (path.size() <= room ? path : "..." + path.substr(path.size() - (room - 3))) +
           exists;
  };
  const std::string toVictim = linkQuestion("victim");
  const struct {
    const char* name;
    std::function<void()> before;  // how t.txt stands at the question
    std::string question;
    std::function<void()> swap;  // what another program does before the answer
  } cases[] = {
      {"a file replaced by a link", [&] { scratch.put("t.txt", "old"); }, "t.txt exists. Overwrite? (y/N)",
       [&] { linkTo("victim"); }},
      {"a link re-pointed", [&] { linkTo("a.txt"); }, linkQuestion("a.txt"), [&] { linkTo("victim"); }},
  };
  for (const auto& k : cases) {
    for (const char second : {'n', 'y'}) {
      SCOPED_TRACE(std::string(k.name) + ", then " + second);
      fs::remove(scratch.path / "t.txt");
      scratch.put("a.txt", "a");
      scratch.put("victim", "victim");
      k.before();
      HeadlessConsole c(3, scratch.path);
      DocumentImage copy = test::makeImage(lines);
      Viewer v(copy, c);
      typeWriteOut(c, "t.txt");
      c.pushTicks(1);
      c.pushHappening([&] {
        // The first question is on the status row when the name changes.
        EXPECT_EQ(trimmedRow(c.screen(), 24), k.question);
        k.swap();
      });
      c.pushText("y");
      EXPECT_EQ(test::runViewer(v), -1);  // the script ends at the second question
      EXPECT_EQ(trimmedRow(c.screen(), 24), toVictim);
      EXPECT_EQ(scratch.get("victim"), "victim");
      EXPECT_EQ(scratch.get("a.txt"), "a");

      // The answer to the second question is the one that counts.
      fs::remove(scratch.path / "t.txt");
      k.before();
      HeadlessConsole d(3, scratch.path);
      Viewer w(copy, d);
      typeWriteOut(d, "t.txt");
      d.pushTicks(1);
      d.pushHappening(k.swap);
      d.pushText("y");
      d.pushTicks(1);
      d.pushText(std::string(1, second));
      test::runViewer(w);
      EXPECT_EQ(scratch.get("victim"), second == 'y' ? storedText(lines) : "victim");
      EXPECT_EQ(scratch.get("a.txt"), "a");
      EXPECT_TRUE(fs::is_symlink(scratch.path / "t.txt"));
      EXPECT_FALSE(w.statusMessage);
    }
  }
}

// A name that changes before every open is given up after a few looks,
// with the reason, instead of being looked at for ever.
TEST_F(WriteOut, ANameThatKeepsChangingIsGivenUp) {
  FaultyConsole c(3, scratch.path);
  c.alwaysChanged = true;
  DocumentImage copy = test::makeImage(lines);
  Viewer v(copy, c);
  typeWriteOut(c, "t.txt");
  test::runViewer(v);
  EXPECT_EQ(trimmedRow(c.screen(), 24), "Cannot write t.txt: it keeps changing");
  EXPECT_FALSE(fs::exists(scratch.path / "t.txt"));
}

TEST_F(WriteOut, AFullDiskLeavesTheOldFileByteForByte) {
  test::SmallDisk disk;
  if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string precious;
  for (int i = 0; precious.size() < 45 * 1024; ++i) precious += "precious line " + std::to_string(i) + "\n";
  disk.put("precious.txt", precious);
  // A document larger than the room left on the disk.
  std::vector<std::string> big;
  for (int i = 0; i < 600; ++i) big.push_back("A line of the new document, number " + std::to_string(i));
  for (const char* name : {"precious.txt", "new.txt"}) {
    SCOPED_TRACE(name);
    DocumentImage bigImage = test::makeImage(big);
    HeadlessConsole c(3, disk.path);
    Viewer v(bigImage, c);
    typeWriteOut(c, name);
    c.pushTicks(1);
    c.pushText("y");
    test::runViewer(v);
    EXPECT_EQ(trimmedRow(c.screen(), 24), "Cannot write " + std::string(name) + ": No space left on device");
    EXPECT_EQ(disk.get("precious.txt"), precious);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk.path)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"precious.txt"});
  }
}

// Targets that would block the viewer (a pipe that nobody reads) or that
// take no text are refused at once, with the reason.
TEST_F(WriteOut, TargetsThatWouldBlockAreRefusedWithAReason) {
  ASSERT_EQ(::mkfifo((scratch.path / "pipe").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (scratch.path / "socket").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const struct {
    const char* name;
    const char* status;
  } cases[] = {
      {"pipe", "Cannot write pipe: nothing reads from this pipe"},
      {"socket", "Cannot write socket: it is a socket"},
  };
  for (const auto& k : cases) {
    HeadlessConsole c(3, scratch.path);
    DocumentImage copy = test::makeImage(lines);
    Viewer v(copy, c);
    typeWriteOut(c, k.name);
    c.pushKey(keys::pageDown);
    test::runViewer(v);
    EXPECT_EQ(c.keysRead(), 2u + std::string(k.name).size() + 1) << k.name;
    EXPECT_EQ(copy.topLine(), 23) << k.name;  // the viewer went on
    // PgDn took the message away; it is shown until the next key.
    HeadlessConsole d(3, scratch.path);
    DocumentImage again = test::makeImage(lines);
    Viewer w(again, d);
    typeWriteOut(d, k.name);
    test::runViewer(w);
    EXPECT_EQ(trimmedRow(d.screen(), 24), k.status);
  }
  ::close(sock);
}

TEST_F(WriteOut, APlainTextFileIsWrittenAsItsOwnBytes) {
  const std::string own = "caf\xC3\xA9\tand \xE2\x80\x94 tabs\nLF only\n";
  viewer.source.ownBytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(own.data()), own.size());
  writeTo("copy.txt");
  test::runViewer(viewer);
  EXPECT_EQ(scratch.get("copy.txt"), own);
}

TEST_F(WriteOut, ASlowPrinterSaysSoAndTheKeyboardStaysAlive) {
  console.setScriptedPrinter(1, {100, ""});
  writeTo("lpt1");
  console.pushTicks(5);
  EXPECT_EQ(test::runViewer(viewer), -1);  // the script ends while it prints
  EXPECT_EQ(rowText(console.screen(), 24), "Printing on LPT1..." + std::string(61, ' '));
  EXPECT_EQ(rowAttributes(console.screen(), 24, legend), std::string(80, 'T'));
  // An output cut short by the end of the session is abandoned.
  EXPECT_EQ(console.cancelledOutputs(), 1);
  EXPECT_EQ(console.printed(1), "");

  // Keys other than Esc are dropped while it prints; then the page is back.
  HeadlessConsole c(3, scratch.path);
  c.setScriptedPrinter(2, {20, ""});
  DocumentImage copy = test::makeImage(lines);
  Viewer v(copy, c);
  typeWriteOut(c, "LPT2:");
  c.pushTicks(3);
  c.pushKeys({keys::pageDown, keyForCharacter('x')});
  c.pushTicks(30);
  test::runViewer(v);
  EXPECT_EQ(c.printed(2), storedText(lines));
  EXPECT_EQ(c.cancelledOutputs(), 0);
  EXPECT_EQ(copy.topLine(), 0);
  EXPECT_EQ(trimmedRow(c.screen(), 1), "Line 1 ~ tilde");
  EXPECT_EQ(rowText(c.screen(), 24).substr(0, statusHelp.size()), statusHelp);
}

TEST_F(WriteOut, EscCancelsPrintingAndTheViewerGoesOn) {
  console.setScriptedPrinter(1, {100, ""});
  writeTo("LPT1");
  console.pushTicks(5);
  console.pushKey(keys::escape);
  console.pushTicks(200);  // long enough for the job to have ended by itself
  console.pushKey(keys::pageDown);
  EXPECT_EQ(test::runViewer(viewer), -1);
  EXPECT_EQ(console.cancelledOutputs(), 1);
  EXPECT_EQ(console.printed(1), "");
  EXPECT_FALSE(console.exitCode());
  EXPECT_EQ(image.topLine(), 23);
  EXPECT_EQ(rowText(console.screen(), 24).substr(0, statusHelp.size()), statusHelp);
}

TEST_F(WriteOut, APrintFailureIsShownAndEscOnlyDismissesIt) {
  console.setScriptedPrinter(2, {10, "printer on fire"});
  writeTo("lpt2");
  console.pushTicks(20);
  test::runViewer(viewer);
  EXPECT_EQ(trimmedRow(console.screen(), 24), "Cannot write lpt2: printer on fire");

  HeadlessConsole c(3, scratch.path);
  c.setScriptedPrinter(2, {10, "printer on fire"});
  DocumentImage copy = test::makeImage(lines);
  Viewer v(copy, c);
  typeWriteOut(c, "lpt2");
  c.pushTicks(20);
  c.pushKey(keys::escape);
  EXPECT_EQ(test::runViewer(v), -1);
  EXPECT_FALSE(c.exitCode());
  EXPECT_EQ(rowText(c.screen(), 24).substr(0, statusHelp.size()), statusHelp);
}

TEST_F(WriteOut, EscThatDismissesAFailureDoesNothingElse) {
  fs::create_directory(scratch.path / "folder");
  writeTo("folder");
  console.pushKey(keys::escape);
  EXPECT_EQ(test::runViewer(viewer), -1);
  EXPECT_FALSE(console.exitCode());
  EXPECT_EQ(rowText(console.screen(), 24).substr(0, statusHelp.size()), statusHelp);
  EXPECT_EQ(trimmedRow(console.screen(), 1), "Line 1 ~ tilde");

  // The next Esc quits; a key other than Esc still does its own work.
  const struct {
    std::vector<Key> after;
    std::optional<int> exit;
    int topLine;
  } cases[] = {
      {{keys::escape, keys::escape}, 0, 0},
      {{keys::pageDown}, std::nullopt, 23},
  };
  for (const auto& k : cases) {
    HeadlessConsole c(3, scratch.path);
    DocumentImage copy = test::makeImage(lines);
    Viewer v(copy, c);
    typeWriteOut(c, "folder");
    for (const Key key : k.after) c.pushKey(key);
    test::runViewer(v);
    EXPECT_EQ(c.exitCode(), k.exit);
    EXPECT_EQ(copy.topLine(), k.topLine);
  }
}

TEST(StatusMessage, LongNamesAreShortenedSoTheReasonShows) {
  auto image = test::makeImage({"x"});
  HeadlessConsole console;
  Viewer viewer(image, console);
  const auto shown = [&] {
    return std::string(viewer.statusMessage->begin(), viewer.statusMessage->end());
  };
  showWriteFailure(viewer, "short", "why");
  EXPECT_EQ(shown(), "Cannot write short: why" + std::string(57, ' '));

  const std::string name(64, 'n');
  showWriteFailure(viewer, name, "No such file or directory");
  EXPECT_EQ(shown(), "Cannot write " + std::string(37, 'n') + "...: No such file or directory");

  // The overwrite question shortens the name the same way.
  EXPECT_EQ(fitNameOnRow("", name, " exists. Overwrite? (y/N)"),
            std::string(52, 'n') + "... exists. Overwrite? (y/N)");
  EXPECT_EQ(fitNameOnRow("", "a.txt", " exists. Overwrite? (y/N)"), "a.txt exists. Overwrite? (y/N)");

  // A name that just fits is not shortened.
  showWriteFailure(viewer, std::string(62, 'n'), "why");
  EXPECT_EQ(shown(), "Cannot write " + std::string(62, 'n') + ": why");
}

}  // namespace
}  // namespace selfdoc
