// The T command: the prompt, the target file or printer, and what the reader
// sees when the text could not be written.
#include "output/write_document.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "output/status_message.hpp"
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

struct WriteOut : ::testing::Test {
  Scratch scratch;
  std::vector<std::string> lines = documentLines();
  DocumentImage image = test::makeImage(lines);
  HeadlessConsole console{3, scratch.path};
  Viewer viewer{image, console};

  // T, the name typed, then the key that ends the edit.
  void writeTo(const std::string& name, Key end = keys::enter) {
    console.pushText("t");
    console.pushText(name);
    console.pushKey(end);
  }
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
  c.pushText("t");
  c.pushText("existing.txt");
  c.pushKey(keys::enter);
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
    c.pushText("t");
    c.pushText("folder");
    c.pushKey(keys::enter);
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
  second.pushText("t");
  second.pushText("LPT2");
  second.pushKey(keys::enter);
  test::runViewer(v);
  EXPECT_EQ(trimmedRow(second.screen(), 24), "Cannot write LPT2: printer on fire");

  // Without a print command (the headless default) the port refuses.
  HeadlessConsole third(3, scratch.path);
  DocumentImage thirdImage = test::makeImage(lines);
  Viewer w(thirdImage, third);
  third.pushText("t");
  third.pushText("LPT1");
  third.pushKey(keys::enter);
  test::runViewer(w);
  EXPECT_EQ(trimmedRow(third.screen(), 24), "Cannot write LPT1: no printer on LPT1");
}

// A console whose file services fail on request, to reach the paths that a
// real file system does not give on demand.
class FaultyConsole : public HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  bool createFails = false;
  bool writeFails = false;
  bool closeFails = false;
  int opens = 0;
  int closes = 0;

  OpenResult createFile(std::string_view name) override {
    if (createFails) return OpenResult{std::nullopt, "create refused"};
    return HeadlessConsole::createFile(name);
  }
  OpenResult openFile(std::string_view name) override {
    ++opens;
    return HeadlessConsole::openFile(name);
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
  c.pushText("t");
  c.pushText("target");
  c.pushKey(keys::enter);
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
  d.pushText("t");
  d.pushText("absent");
  d.pushKey(keys::enter);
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
    c.pushText("t");
    c.pushText("out.txt");
    c.pushKey(keys::enter);
    test::runViewer(v);
    EXPECT_EQ(c.closes, 1) << k.status;
    EXPECT_EQ(trimmedRow(c.screen(), 24), k.status);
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

  // A name that just fits is not shortened.
  showWriteFailure(viewer, std::string(62, 'n'), "why");
  EXPECT_EQ(shown(), "Cannot write " + std::string(62, 'n') + ": why");
}

}  // namespace
}  // namespace selfdoc
