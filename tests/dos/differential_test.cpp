// Both viewers on the same documents and keys: after every key read the
// cells, the cursor and the ViewerState bytes of the DOS viewer in the small
// PC must be those of the host viewer.
#include "dos/differential.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "document/key_script.hpp"
#include "dos/ice_art.hpp"
#include "document/open_document.hpp"
#include "image/dos_viewer.hpp"
#include "image/image_builder.hpp"
#include "image/viewer_identity.hpp"
#include "support/recording_console.hpp"
#include "support/test_support.hpp"

namespace selfdoc::dos {
namespace {

using test::documentWith;

// Builds the image in memory from the bytes of the text: normaliseText first, then buildImage on
// its result. The cases reach the packer through here without a file, so an empty string is a
// valid document as well. A build error is reported with its own text.
DocumentImage packed(const std::string& text, const PackOptions& options = {}) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  auto image = buildImage(normaliseText(bytes), options);
  EXPECT_TRUE(image) << image.error();
  return std::move(*image);
}

// Reads the corpus file in binary mode, so control bytes and line ends reach packed() as they are
// stored. Everything goes through the text path here, even an .ANS file; corpusArt takes the other
// path.
DocumentImage corpusDocument(const std::string& name) {
  std::ifstream in(std::string(SELFDOC_CORPUS_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return packed({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, PackOptions{name, 0x1F, {}});
}

// Art as pack packs it: drawn on its canvas and stored as the viewer's
// colour codes.
DocumentImage artDocument(const std::string& name, const std::string& bytes) {
  // openDocumentBytes gets the name together with the bytes, and the finished image is moved out
  // of the document it returns; the rest of that document is dropped.
  auto document = openDocumentBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name, TextSettings{});
  EXPECT_TRUE(document) << name << ": " << document.error();
  return std::move(document->image);
}

// The counterpart of corpusDocument for the same folder. enigma-WELCOME1.ANS is used through both:
// CorpusAnsiArt packs its bytes as text, PackedArtWelcome opens it as art, so the two cases give
// the viewers different images of one file.
DocumentImage corpusArt(const std::string& name) {
  std::ifstream in(std::string(SELFDOC_CORPUS_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return artDocument(name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// 24-bit colours on rows longer than the screen, shown as the nearest PC colours.
std::string trueColourArt() {
  std::string art;
  // The factor 4 keeps the changing colour values within a byte for all 60 rows: at k = 59 the
  // first sequence has 59 * 4 = 236 and the second 250 - 236 = 14. A larger step or more rows
  // would need new numbers.
  for (int k = 0; k < 60; ++k) {
    art += "\x1b[1;" + std::to_string(k * 4) + ";90;200t\x1b[0;10;" + std::to_string(250 - k * 4) + ";40t";
    // The run of DBh blocks goes through the lengths 0, 11, 22 up to 66 and starts again every
    // seven rows. Row 13 has 13 % 7 * 11 = 66 blocks after its six characters of text, 72 in all.
    // The reset before the line end keeps a row's colours from running into the next.
    art += "row " + std::to_string(k) + std::string(static_cast<std::size_t>(k % 7 * 11), '\xdb') + "\x1b[0m\r\n";
  }
  return art;
}

// Art 132 columns wide, as its SAUCE record says: rows the view shifts over.
std::string wideArt() {
  std::string art;
  for (int k = 0; k < 40; ++k) {
    // Eleven runs of 12 characters make a row of 132. No line end is written, so the rows come out
    // right only if the reader wraps at the width in the SAUCE record. For k = 0 and c = 12 the
    // colours are 31 + 12 % 7 = 36 and 4 followed by 12 % 8 = 4, which gives ESC[36;44m.
    for (int c = 0; c < 132; c += 12) art += "\x1b[" + std::to_string(31 + (k + c) % 7) + ";4" + std::to_string(c % 8) + "m" + std::string(12, static_cast<char>('a' + k % 26));
  }
  // The fields have fixed widths, so the padding must be exact: 7 bytes of id and version, 75 of
  // blank title, author and group, 8 of date, 4 of file size and 2 of type, then the 8 bytes added
  // below and 24 zeros, 128 in all after the 1Ah.
  std::string sauce = "\x1a" "SAUCE00" + std::string(75, ' ') + "20240101" + std::string(4, '\0') + "\x01\x01";
  // Each value is a 16-bit word, low byte first: 132 becomes 84h 00h. The braces build the string
  // from a list of characters, so the zero bytes are kept; a C string would end at them.
  for (const int v : {132, 40, 0, 0}) sauce += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  return art + "\x1b[0m" + sauce + std::string(24, '\0');
}

// XBin with a palette of its own and bright backgrounds, 30 rows.
std::string paletteXBin() {
  // The XBin header: width 50h = 80 and height 1Eh = 30 as words with the low byte first, a font
  // height of 16, and the flags 09h, which are bit 0 for a palette and bit 3 for bright
  // backgrounds in place of blinking. The zeros are appended as single characters because a
  // literal would end at them.
  std::string bytes = std::string("XBIN\x1a") + '\x50' + '\0' + '\x1e' + '\0' + '\x10' + '\x09';
  // Sixteen colours of three components, each kept to the 0 to 63 of a VGA palette by the modulus.
  // The first four values are 5, 28, 51 and 10 (74 - 64).
  for (int i = 0; i < 48; ++i) bytes += static_cast<char>((i * 23 + 5) % 64);
  // Character and attribute pairs, uncompressed as the flags say. Since 37 is odd, k * 37 % 256
  // goes through all 256 attributes within the first 256 cells, among them those with bit 7 set,
  // such as 148 (94h) at k = 4.
  for (int k = 0; k < 80 * 30; ++k) bytes += std::string{static_cast<char>('A' + k % 26), static_cast<char>(k * 37 % 256)};
  return bytes;
}

DocumentImage guide() {
  auto document = openDefaultDocument();
  EXPECT_TRUE(document) << document.error();
  return std::move(document->image);
}

// The reference document of the image tests: 214 lines, 10,712 bytes.
DocumentImage referenceDocument() {
  std::string text;
  // The line lengths give the size in the comment above: 2 lines of 54 + 2 bytes and 212 of 48 + 2
  // make 112 + 10,600 = 10,712. Other tests may count on these figures, so the two numbers belong
  // together.
  for (int i = 0; i < 214; ++i) text += std::string(i < 2 ? 54 : 48, 'x') + "\r\n";
  return packed(text);
}

DocumentImage wideDocument() {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back(std::string(static_cast<std::size_t>(30 + 7 * i), static_cast<char>('a' + i % 26)));
  return test::makeImage(lines);
}

// One row of the table. The document is a function, so listing the cases builds no image; that
// happens when the test runs. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores. The mode comes last with a default, so a case gives
// it only when it is not 3.
struct DifferentialCase {
  const char* name;
  std::function<DocumentImage()> document;
  const char* keys;
  int videoMode = 3;
};

// GoogleTest finds this by its name and argument type and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const DifferentialCase& c, std::ostream* out) { *out << c.name; }

// Documents and key scripts of the viewer, render, search and output tests,
// the guide and corpus files.
const std::vector<DifferentialCase>& differentialCases() {
  // A local static is built at the first call. INSTANTIATE_TEST_SUITE_P asks for the table while
  // the program is still starting up, when a table at namespace scope would depend on the order of
  // initialisation.
  static const std::vector<DifferentialCase> cases = {
      {"NavigationOnNumberedLines", [] { return test::numberedImage(100); },
       "PgDn,PgDn,Down,Down,Up,PgUp,PgUp,PgUp,Up,End,Down,PgDn,Home,Esc"},
      {"NavigationOnTheReferenceDocument", referenceDocument,
       "PgDn,PgDn,PgDn,PgDn,PgDn,PgDn,PgDn,PgDn,PgDn,PgDn,Up,Up,End,Home,Down,Esc"},
      {"ShortDocumentsStayAtTheTop", [] { return test::numberedImage(5); }, "PgDn,Down,End,Up,PgUp,Esc"},
      {"EmptyDocument", [] { return packed(""); }, "PgDn,Down,End,Right,F,\"a\",Enter,Esc"},
      {"ShiftingSideways", wideDocument, "Right,Right,Right,Down,Left,End,Right,Right,Right,Right,Left,Home,Esc"},
      {"KeysThatAreNoCommands", [] { return test::numberedImage(60); },
       "Enter,Space,Tab,Backspace,1,a,z,Shift+F1,Ctrl+F1,Alt+F1,F11,Down,Esc"},
      {"DirectVideoSwitch", [] { return test::numberedImage(60); }, "s,PgDn,Down,Down,Up,S,PgDn,s,Right,Esc"},
      {"MarkupOnDirectVideo",
       [] {
         // Entries 6 to 8 work at the right edge: 79 dots leave one column before the ~~, 80
         // dashes fill the row before the ~1E, and 90 equals signs run past it.
         return documentWith(60, {{0, "~1Etop~~x~#1label"},
                                  {2, "~/Ohid~~den"},
                                  {3, "still hidden~"},
                                  {4, "~/Nshown~4Fred"},
                                  {5, "~/H{A title}~/F{A footer}"},
                                  {6, std::string(79, '.') + "~~"},
                                  {7, std::string(80, '-') + "~1Ebeyond"},
                                  {8, "~4E" + std::string(90, '=')},
                                  {30, "ab~/Wcd"}});
       },
       "s,Down,PgDn,y,Up,Right,Home,Esc"},
      {"GuidePauseAndAutoScroll", guide, "F7,x,F8,wait:80,Space,wait:20,Space,wait:20,Down,F10,Esc"},
      {"GuideOnDirectVideo", guide, "s,PgDn,PgDn,F1,F2,Home,Down,Up,Esc"},
      {"MonochromeDisplay", [] { return test::numberedImage(60); }, "PgDn,s,Down,s,Up,Esc", 7},
      {"WrongVideoMode", [] { return test::numberedImage(60); }, "Esc", 1},
      {"FindAndFindNext",
       [] { return documentWith(80, {{10, "needle one"}, {50, "a NEEDLE two"}, {70, "needle three"}}); },
       "F,\"needle\",Enter,C,C,C,F,\"absent\",Enter,Esc"},
      {"PromptEditing", [] { return test::numberedImage(80); },
       "F,\"Lixe\",Left,Left,Del,\"n\",End,\" 4\",Home,Ins,Right,Enter,C,Esc"},
      {"PromptTypingInInsertMode", [] { return test::numberedImage(80); },
       "F,\"gat\",Ins,\" \",Backspace,Left,Left,\"xy\",Enter,C,Ins,N,\"42\",Home,Ins,\"17\",Enter,Esc"},
      {"PromptEscape", [] { return test::numberedImage(80); }, "F,\"abc\",Esc,N,\"1\",Esc,T,\"x\",Esc,Esc"},
      {"GotoLine", [] { return test::numberedImage(300); },
       "N,\"150\",Enter,N,\"0\",Enter,N,\"9999\",Enter,N,\"1x\",Enter,N,\"300\",Enter,Esc"},
      {"WriteOut", [] { return documentWith(30, {{3, "some~1Ecolour"}}); }, "T,\"OUT.TXT\",Enter,PgDn,Esc"},
      // A file that is there already is replaced only after the question;
      // what was typed before it is dropped.
      {"WriteOutOverAFile", [] { return documentWith(30, {{3, "some~1Ecolour"}}); },
       "T,\"OUT.TXT\",Enter,T,Enter,wait:2,n,T,Enter,x,x,wait:2,Y,PgDn,T,Enter,wait:2,y,Esc"},
      {"WriteOutOverAFileWithALongName", [] { return test::numberedImage(10); },
       "T,\"A2345678901234567890123456789012345678901234567890123456789.TXT\",Enter,"
       "T,Enter,wait:2,Esc,T,\"PRN\",Enter,T,Enter,Esc"},
      {"WriteOutWithAnEmptyName", [] { return test::numberedImage(10); }, "T,Enter,Esc"},
      {"ColoursAndTilde", [] { return documentWith(40, {{0, "~1Etop~~x"}, {5, "mid~4Fred~07grey"}, {8, "~zz"}}); },
       "PgDn,Up,Home,Esc"},
      {"LabelsAndFunctionKeys",
       [] { return documentWith(120, {{30, "~#1one"}, {60, "~#2two"}, {100, "~#0ten"}}); },
       "F1,F2,F10,F3,Home,Esc"},
      {"TitleAndFooter",
       [] { return documentWith(40, {{2, "~/H{A new title}"}, {3, "~/F{Footer text}"}}); }, "Down,PgDn,Home,Esc"},
      {"WaitForAKey", [] { return documentWith(40, {{1, "ab~/Wcd"}, {30, "~/W"}}); }, "x,PgDn,y,Up,z,Esc"},
      {"HideAndShow", [] { return documentWith(60, {{2, "~/Ohidden"}, {6, "~/Nshown"}}); }, "Down,Up,PgDn,Home,Esc"},
      {"RestrictedKeys", [] { return documentWith(60, {{0, "~/P"}, {40, "~#1free~/R"}}); },
       "PgDn,Down,s,F1,PgDn,Esc"},
      {"QuitFromTheText", [] { return documentWith(60, {{30, "~/Q"}}); }, "PgDn,Esc"},
      {"JumpAndGoToTopCommands", [] { return documentWith(80, {{2, "~/S~/1"}, {40, "~#1here"}, {60, "~/Z"}}); },
       "Down,PgDn,PgDn,Esc"},
      {"OneLineScrollCommands", [] { return documentWith(80, {{30, "~/D"}, {50, "~/U"}}); },
       "PgDn,Down,PgDn,Up,Esc"},
      {"SearchFromTheText", [] { return documentWith(80, {{20, "~/{needle}"}, {60, "the needle"}}); },
       "PgDn,Esc"},
      {"SearchFromTheTextFindsNothing", [] { return documentWith(80, {{20, "~/{absent}"}}); },
       "PgDn,C,Down,F,\"Line 7\",Enter,C,Esc"},
      // Commands that would repeat for ever: the guard stops each and waits for a key.
      // A long chain that repeats nothing runs to its end on both.
      {"AOneLineScrollOnEachOf300Lines",
       [] {
         // The keys 0 to 299 each get the command, while documentWith is given 320, so the chain
         // has lines without a command to end on.
         std::map<int, std::string> lines;
         for (int i = 0; i < 300; ++i) lines[i] = "~/D line";
         return documentWith(320, lines);
       },
       "Home,Up,Esc"},
      {"RepetitionOfScrollCommands", [] { return documentWith(60, {{5, "~/D"}, {40, "~/U"}}); }, "PgDn,PgDn,Home,Esc"},
      {"RepetitionOfTopAndSearch", [] { return documentWith(60, {{5, "~/T"}, {30, "~/{}"}}); }, "Home,PgDn,Esc"},
      {"RepetitionOfARefusedCommand", [] { return documentWith(60, {{1, "~/D"}, {23, "~/U"}, {40, "~/X{echo}"}}); },
       "x,PgDn,PgDn,n,Esc"},
      {"AutoScroll", [] { return test::numberedImage(120); },
       "Ctrl+S,wait:40,Ins,wait:20,Del,Del,wait:30,Space,wait:10,Space,wait:10,Esc,U,wait:30,PgDn,Esc"},
      {"AutoScrollFromTheText", [] { return documentWith(100, {{0, "~/S"}, {70, "~/B"}}); },
       "wait:200,Down,Esc"},
      {"RunCommandAnsweredYes", [] { return documentWith(30, {{25, "a~/X{echo hi}b"}}); },
       "PgDn,y,x,Esc"},
      {"RunCommandAnsweredNo", [] { return documentWith(30, {{25, "a~/X{echo hi}b"}}); }, "PgDn,n,Esc"},
      {"Guide", guide, "PgDn,PgDn,F1,F2,F3,F4,F5,Home,Down,Down,Esc"},
      {"CorpusDosPatch", [] { return corpusDocument("msdos2-DOSPATCH.TXT"); },
       "PgDn,PgDn,Right,End,Home,F,\"patch\",Enter,C,Esc"},
      {"CorpusLargest", [] { return corpusDocument("usmplay-USMP.DOC"); },
       "End,PgUp,N,\"500\",Enter,F,\"function\",Enter,C,C,Home,Esc"},
      {"CorpusAnsiArt", [] { return corpusDocument("enigma-WELCOME1.ANS"); }, "PgDn,Right,Down,Esc"},
      {"PackedArtWelcome", [] { return corpusArt("enigma-WELCOME1.ANS"); }, "PgDn,Down,Up,End,PgUp,Home,Right,Left,Esc"},
      {"PackedArtMatrix", [] { return corpusArt("enigma-MATRIX.ANS"); }, "PgDn,PgDn,Up,End,Home,Down,Esc"},
      {"PackedArtOneLiner", [] { return corpusArt("enigma-ONELINER.ANS"); }, "PgDn,Down,End,PgUp,Esc"},
      {"PackedArtTest", [] { return corpusArt("enigma-test.ans"); }, "PgDn,Down,Up,End,Esc"},
      {"PackedArtTrueColours", [] { return artDocument("true.ans", trueColourArt()); }, "PgDn,Down,Right,Up,End,Esc"},
      {"PackedArtWide", [] { return artDocument("wide.ans", wideArt()); }, "Right,Right,Down,PgDn,Right,Left,End,Home,Esc"},
      {"PackedArtXBinPalette", [] { return artDocument("own.xb", paletteXBin()); }, "PgDn,Down,Up,End,Home,Esc"},
      {"PackedArtIceColours", [] { return artDocument("ice.ans", test::iceArt()); }, "PgDn,Down,Up,s,Home,Esc"},
  };
  return cases;
}

// The fixture only carries the parameter. The tests declared with plain TEST under the same name
// do not use it; the cases of the table run under the prefix Documents/.
class BothViewers : public testing::TestWithParam<DifferentialCase> {};

// Both viewers get the same image, script and settings, so any difference comes from the viewers
// themselves. The checks that would make a comparison meaningless are ASSERTs and end the test;
// those on the results are EXPECTs, so a difference on the screen does not hide a stack shortfall.
TEST_P(BothViewers, ShowAndKeepTheSame) {
  const DifferentialCase& c = GetParam();
  const DocumentImage image = c.document();
  // A case is only of use if the image carries this project's DOS viewer, so that is settled
  // before anything is run.
  ASSERT_EQ(identifyDosViewer(image).kind, DosViewerKind::selfdoc);
  const auto script = parseKeyScript(c.keys);
  ASSERT_TRUE(script) << script.error();
  RunSettings settings;
  settings.videoMode = c.videoMode;
  const ViewerRun host = runHostViewer(image, *script, settings);
  const ViewerRun dos = runDosViewer(image, *script, settings);
  // Checked before the comparison, so a DOS viewer that stopped is reported by its fault and not
  // by the snapshots it failed to take.
  ASSERT_FALSE(dos.faulted) << dos.ending;
  const auto difference = compareRuns(host, dos);
  // An empty optional means agreement. GoogleTest evaluates the streamed text only when the check
  // fails, so the optional is never dereferenced while empty.
  EXPECT_FALSE(difference) << *difference;
  const auto shortfall = stackRoomShortfall(dos);
  EXPECT_FALSE(shortfall) << *shortfall;
  // Puts the figure in the test report, where the stack use of the cases can be followed even
  // while they pass. The optional is empty if the run recorded no such write.
  if (dos.lowestStackWrite) RecordProperty("lowestStackWrite", *dos.lowestStackWrite);
  if (dos.lowestServiceStack) RecordProperty("lowestServiceStack", *dos.lowestServiceStack);
}

INSTANTIATE_TEST_SUITE_P(Documents, BothViewers, testing::ValuesIn(differentialCases()),
                         [](const testing::TestParamInfo<DifferentialCase>& param) { return param.param.name; });

// Art packed with iCE colours asks for bright backgrounds: both viewers turn
// blinking off before the first key and give it back at the end; a document
// that does not ask leaves it on throughout.
TEST(BothViewers, BlinkingOffForAnImageThatAsksForBrightBackgrounds) {
  const DocumentImage ice = artDocument("ice.ans", test::iceArt());
  const DocumentImage plain = test::numberedImage(40);
  // The two premises of the test: without them the loop could pass with both images on the same
  // side.
  ASSERT_TRUE(ice.asksBrightBackgrounds());
  ASSERT_FALSE(plain.asksBrightBackgrounds());
  const auto script = parseKeyScript("PgDn,Down,Esc");
  ASSERT_TRUE(script) << script.error();
  for (const bool asks : {true, false}) {
    const DocumentImage& image = asks ? ice : plain;
    // Both runs are made before the loop body starts and live until the loop ends. No settings are
    // passed, so both use video mode 3.
    for (const ViewerRun& run : {runHostViewer(image, *script), runDosViewer(image, *script)}) {
      ASSERT_EQ(run.ending, "exit 0");
      // One snapshot is the end and at least one must be a key read, or the loop below would check
      // nothing.
      ASSERT_GE(run.snapshots.size(), 2u);
      // Stops before the last snapshot, which is taken at the end of the run and has its own
      // check. With four snapshots i goes from 0 to 2.
      for (std::size_t i = 0; i + 1 < run.snapshots.size(); ++i) {
        EXPECT_EQ(run.snapshots[i].blinking, !asks) << "asks " << asks << ", key read " << i;
      }
      EXPECT_TRUE(run.snapshots.back().blinking) << "asks " << asks << ": given back at the end";
    }
  }
}

// The rig itself against a DOS program that is no viewer: an entry stub
// that prints one line and exits, and the comparison sees the
// difference from the host viewer.
TEST(DifferentialRig, RunsAProgramThatIsNoViewerAndFindsItDiffers) {
  DocumentImage image = test::numberedImage(30);
  // The text goes where the viewer's code begins. That code is no longer reached, because the
  // entry stub is replaced as well.
  const Address message = layout::viewerCode;
  // Twelve bytes of machine code. The address follows BAh with its low byte first, function 09h of
  // INT 21h prints the text at DX, and 4C00h in AX ends the program with code 0.
  const std::uint8_t code[] = {
      0xBA, static_cast<std::uint8_t>(message & 0xFF), static_cast<std::uint8_t>(message >> 8),  // mov dx, message
      0xB4, 0x09, 0xCD, 0x21,                                                                      // print it
      0xB8, 0x00, 0x4C, 0xCD, 0x21};                                                               // exit with 0
  for (std::size_t i = 0; i < sizeof code; ++i) image.setByte(static_cast<Address>(layout::entryStub + i), code[i]);
  // Function 09h prints up to the dollar sign and leaves it out; without it DOS would go on
  // through the bytes that follow.
  const std::string_view line = "The document is shown elsewhere.\r\n$";
  for (std::size_t i = 0; i < line.size(); ++i) {
    image.setByte(static_cast<Address>(message + i), static_cast<std::uint8_t>(line[i]));
  }
  const auto script = parseKeyScript("PgDn,Esc");
  ASSERT_TRUE(script);
  const ViewerRun dos = runDosViewer(image, *script);
  EXPECT_EQ(dos.ending, "exit 0");
  // The program reads no key, so the snapshot at the end is the only one, and the script is left
  // unused.
  ASSERT_EQ(dos.snapshots.size(), 1u);
  EXPECT_EQ(dos.snapshots[0].cells[0].character, 'T');
  const ViewerRun host = runHostViewer(image, *script);
  EXPECT_EQ(host.snapshots.size(), 3u);  // two key reads and the end
  EXPECT_TRUE(compareRuns(host, dos));
}

// The characters of one row, without attributes, as the raw bytes of the screen. Rows count from
// 0, so the status row 24 starts at cell 24 * 80 = 1920.
std::string rowText(const ViewerSnapshot& snapshot, int row) {
  std::string text;
  for (int c = 0; c < PcScreen::columns; ++c) {
    text += static_cast<char>(snapshot.cells[static_cast<std::size_t>(row * PcScreen::columns + c)].character);
  }
  return text;
}

// A failed write-out: the reason is the host system's on one side and the
// DOS error code's on the other, so the status row that names it is held to
// its own text; everything else, the name cut short and the Esc that only
// takes the failure off the row, is the host viewer's.
TEST(BothViewers, WriteOutThatFails) {
  // The first Esc clears the first failure, Down shows that the keys work again, and of the last
  // two one clears the second failure and the other quits.
  const DocumentImage image = test::numberedImage(30);
  const std::string longName = "NO/" + std::string(50, 'A');
  const auto script =
      parseKeyScript("T,\"NO/SUCH/OUT.TXT\",Enter,Esc,Down,T,Home,\"" + longName + "\",Enter,Esc,Esc");
  ASSERT_TRUE(script) << script.error();
  const ViewerRun host = runHostViewer(image, *script);
  ViewerRun dos = runDosViewer(image, *script);
  ASSERT_FALSE(dos.faulted) << dos.ending;
  // The loop pairs the snapshots by index, so the counts must agree before it starts.
  ASSERT_EQ(host.snapshots.size(), dos.snapshots.size());
  int failures = 0;
  for (std::size_t i = 0; i < host.snapshots.size(); ++i) {
    const std::string hostRow = rowText(host.snapshots[i], 24);
    // Searching backwards from position 0 can only match at the start of the row, so this skips
    // every snapshot whose status row shows no failure.
    if (hostRow.rfind("Cannot write ", 0) != 0) continue;
    ++failures;
    const std::string dosRow = rowText(dos.snapshots[i], 24);
    // The cut name makes the message fill the row exactly: 13 characters of "Cannot write ", 3 +
    // 42 + 3 of name and dots, and 19 of ": Permission denied" are 80.
    const std::string expected = failures == 1 ? "Cannot write NO/SUCH/OUT.TXT: Permission denied"
                                               : "Cannot write NO/" + std::string(42, 'A') + "...: Permission denied";
    EXPECT_EQ(dosRow.substr(0, expected.size()), expected) << "before key read " << i + 1;
    // Nothing but blanks may follow the message. For the second failure the search starts at 80,
    // the end of the row, and finds nothing.
    EXPECT_EQ(dosRow.find_first_not_of(' ', expected.size()), std::string::npos) << dosRow;
    for (int c = 0; c < PcScreen::columns; ++c) {
      const auto at = static_cast<std::size_t>(24 * PcScreen::columns + c);
      // The row has been checked above, so the host's cells are put over it and compareRuns passes
      // over the differing reasons. The cursors and the state bytes are left alone and still
      // compared, as are the other 24 rows.
      dos.snapshots[i].cells[at] = host.snapshots[i].cells[at];
    }
  }
  // Makes sure the loop met both messages; had it skipped them, its checks would have passed
  // without testing anything.
  EXPECT_EQ(failures, 2);
  const auto difference = compareRuns(host, dos);
  EXPECT_FALSE(difference) << *difference;
}

// Checks the comparison in both directions: two equal runs must give no difference, and a single
// changed bit must be found and named with its place.
TEST(DifferentialRig, AViewerAgreesWithItself) {
  const auto script = parseKeyScript("PgDn,F,\"Line 4\",Enter,T,\"A.TXT\",Enter,Esc");
  ASSERT_TRUE(script);
  const DocumentImage image = test::numberedImage(60);
  const ViewerRun first = runHostViewer(image, *script);
  const ViewerRun second = runHostViewer(image, *script);
  // The script holds only keys, and quoted text counts one event for each character, so there is
  // one snapshot per event and one for the end.
  EXPECT_EQ(first.snapshots.size(), script->size() + 1);
  EXPECT_EQ(first.files.count("A.TXT"), 1u);
  EXPECT_FALSE(compareRuns(first, second));
  ViewerRun changed = second;
  // Flipping a bit changes the byte whatever it holds, where storing a fixed value might not.
  // Snapshot 2 is the one taken before the third key read, which is the number the message must
  // give.
  changed.snapshots[2].state[6] ^= 1;  // autoScrollRequest
  const auto difference = compareRuns(first, changed);
  ASSERT_TRUE(difference);
  EXPECT_NE(difference->find("before key read 3"), std::string::npos) << *difference;
  EXPECT_NE(difference->find("request and mode bytes at 02E5h"), std::string::npos) << *difference;
}

}  // namespace
}  // namespace selfdoc::dos
