// On a real DOS: DOSBox, headless, with keyfeed serving the key script and
// writing the screen before every key read. The DOS viewer's screens must be
// the host viewer's, in colour and on the monochrome (Hercules) machine;
// T writes the text to a file; a document's command runs COMSPEC.
#include "dos/dosbox_run.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "document/key_script.hpp"
#include "document/open_document.hpp"
#include "document/windows_document.hpp"
#include "dos/differential.hpp"
#include "dos/ice_art.hpp"
#include "image/image_builder.hpp"
#include "image/viewer_identity.hpp"
#include "support/recording_console.hpp"
#include "support/test_support.hpp"
#include "support/test_tools.hpp"

namespace selfdoc::dos {
namespace {

std::vector<HeadlessConsole::Event> script(const char* keys) {
  auto events = parseKeyScript(keys);
  EXPECT_TRUE(events) << events.error();
  return events ? *events : std::vector<HeadlessConsole::Event>{};
}

std::vector<std::uint8_t> programFile(const std::string& name) {
  std::ifstream in(std::string(SELFDOC_DOS_PROGRAMS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Why a DOSBox test cannot run here, if it cannot.
std::optional<std::string> missingDosBox() {
  return test::missingTool("dosbox", findDosBox().value_or(""));
}

// The screens DOSBox wrote against the host viewer's before the same key reads.
void expectSameScreens(const ViewerRun& host, const DosBoxRun& dosbox, std::size_t count) {
  ASSERT_GE(host.snapshots.size(), count);
  ASSERT_GE(dosbox.screens.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    ViewerSnapshot seen = host.snapshots[i];
    seen.cells = dosbox.screens[i].cells;
    seen.cursor = dosbox.screens[i].cursor;
    seen.blinking = dosbox.screens[i].blinking;
    // Only what video memory and the BIOS cursor tell is compared.
    seen.hardwareCursor = host.snapshots[i].hardwareCursor;
    if (seen == host.snapshots[i]) continue;
    ADD_FAILURE() << "before key read " << (i + 1) << ":\n" << describeDifference(host.snapshots[i], seen);
    return;
  }
}

TEST(DosBox, KeyfeedServesTheScriptAndWritesTheScreens) {
  if (const auto why = missingDosBox()) GTEST_SKIP() << *why;
  // Our keyboard test program: each key as a cell on row 0, until Esc.
  const DosBoxRun run = runInDosBox(programFile("keyboard.com"), "KEYBOARD.COM",
                                    script("a,PgDn,Esc"), DosBoxMachine::vga);
  ASSERT_EQ(run.failure, "");
  ASSERT_EQ(run.screens.size(), 3u);  // before each of the three reads
  EXPECT_EQ(run.screens[2].cells[0], (Cell{'a', 0x1E}));
  EXPECT_EQ(run.screens[2].cells[1], (Cell{0x00, scan::pageDown}));
  EXPECT_TRUE(run.exitCode);
}

TEST(DosBox, TheHerculesMachineIsMode7WithVideoAtB000) {
  if (const auto why = missingDosBox()) GTEST_SKIP() << *why;
  // Our video test program ends with the mode; "a" and a mark then show its screen.
  const DosBoxRun run = runInDosBox(programFile("video.com"), "VIDEO.COM", {}, DosBoxMachine::hercules);
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.exitCode, 7);
  const DosBoxRun keyed = runInDosBox(programFile("keyboard.com"), "KEYBOARD.COM", script("b,Esc"),
                                      DosBoxMachine::hercules);
  ASSERT_EQ(keyed.failure, "");
  ASSERT_EQ(keyed.screens.size(), 2u);
  EXPECT_EQ(keyed.screens[1].cells[0].character, 'b');
}

struct DosBoxCase {
  const char* name;
  std::function<DocumentImage()> document;
  const char* keys;
  DosBoxMachine machine = DosBoxMachine::vga;
  // The file carries the Windows viewer after its DOS load module.
  bool windowsPart = false;
};

void PrintTo(const DosBoxCase& c, std::ostream* out) { *out << c.name; }

DocumentImage guide() {
  auto document = openDefaultDocument();
  EXPECT_TRUE(document) << document.error();
  return std::move(document->image);
}

DocumentImage referenceDocument() {
  std::string text;
  for (int i = 0; i < 214; ++i) text += std::string(i < 2 ? 54 : 48, 'x') + "\r\n";
  auto image = buildImage(normaliseText(std::vector<std::uint8_t>(text.begin(), text.end())), PackOptions{});
  return std::move(*image);
}

// Art packed with iCE colours, as pack packs it.
DocumentImage iceArtDocument() {
  const std::string art = test::iceArt();
  auto document = openDocumentBytes(std::vector<std::uint8_t>(art.begin(), art.end()), "ice.ans", TextSettings{});
  EXPECT_TRUE(document) << document.error();
  return std::move(document->image);
}

class DosBoxScreens : public testing::TestWithParam<DosBoxCase> {};

TEST_P(DosBoxScreens, AreTheHostViewers) {
  const DosBoxCase& c = GetParam();
  if (const auto why = missingDosBox()) GTEST_SKIP() << *why;
  const DocumentImage image = c.document();
  ASSERT_EQ(identifyDosViewer(image).kind, DosViewerKind::selfdoc);
  const auto keys = script(c.keys);
  RunSettings settings;
  settings.videoMode = c.machine == DosBoxMachine::hercules ? 7 : 3;
  settings.environment = {"COMSPEC=Z:\\COMMAND.COM"};
  const ViewerRun host = runHostViewer(image, keys, settings);
  std::vector<std::uint8_t> file = image.fileBytes();
  if (c.windowsPart) {
    if (!hasWindowsViewer()) GTEST_SKIP() << "this selfdoc was built without the Windows viewer";
    auto windows = makeWindowsDocument(image);
    ASSERT_TRUE(windows) << windows.error();
    ASSERT_GT(windows->size(), file.size());
    file = std::move(*windows);
  }
  const DosBoxRun dosbox = runInDosBox(file, "DOC.EXE", keys, c.machine);
  ASSERT_EQ(dosbox.failure, "");
  EXPECT_EQ(dosbox.screens.size(), host.snapshots.size() - 1);
  expectSameScreens(host, dosbox, std::min(dosbox.screens.size(), host.snapshots.size() - 1));
  EXPECT_EQ(dosbox.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DosBoxScreens,
    testing::Values(
        DosBoxCase{"Guide", guide, "PgDn,PgDn,F1,F2,F3,Home,Down,Down,s,PgDn,Esc"},
        DosBoxCase{"GuideWithTheWindowsViewer", guide, "PgDn,F6,F1,Down,s,End,Esc", DosBoxMachine::vga, true},
        DosBoxCase{"ReferenceDocumentMonochrome", referenceDocument,
                   "PgDn,Down,Down,s,PgDn,Up,Right,N,\"200\",Enter,End,Esc", DosBoxMachine::hercules},
        DosBoxCase{"MarkupInColour",
                   [] {
                     return test::documentWith(80, {{0, "~1Etop~~x"}, {4, "~/H{Title}"}, {8, "~#1one"},
                                                    {30, "mid~4Fred"}, {50, "needle"}});
                   },
                   "PgDn,F1,Home,F,\"needle\",Enter,Esc"},
        DosBoxCase{"IceColoursTurnBlinkingOff", iceArtDocument, "PgDn,Down,s,Up,Home,Esc"}),
    [](const testing::TestParamInfo<DosBoxCase>& param) { return param.param.name; });

TEST(DosBox, WriteOutGivesAFileIdenticalToTheText) {
  if (const auto why = missingDosBox()) GTEST_SKIP() << *why;
  const DocumentImage image = test::documentWith(40, {{3, "~1Ecolour ~~ and \xB0\xB1\xB2"}});
  ASSERT_EQ(identifyDosViewer(image).kind, DosViewerKind::selfdoc);
  const DosBoxRun run = runInDosBox(image.fileBytes(), "DOC.EXE", script("T,\"OUT.TXT\",Enter,Esc"),
                                    DosBoxMachine::vga);
  ASSERT_EQ(run.failure, "");
  ASSERT_EQ(run.files.count("OUT.TXT"), 1u);
  const auto text = image.text();
  EXPECT_EQ(run.files.at("OUT.TXT"), std::string(text.begin(), text.end()));
}

TEST(DosBox, WriteOutOverAFileAsksFirst) {
  if (const auto why = missingDosBox()) GTEST_SKIP() << *why;
  const DocumentImage image = test::documentWith(20, {{3, "new text"}});
  ASSERT_EQ(identifyDosViewer(image).kind, DosViewerKind::selfdoc);
  const DriveFiles old = {{"OUT.TXT", {'o', 'l', 'd'}}};
  const auto text = image.text();
  struct Case {
    const char* keys;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"T,\"OUT.TXT\",Enter,wait:3,n,Esc", "old"},
      {"T,\"OUT.TXT\",Enter,wait:3,y,Esc", std::string(text.begin(), text.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const DosBoxRun run = runInDosBox(image.fileBytes(), "DOC.EXE", script(c.keys), DosBoxMachine::vga, old);
    ASSERT_EQ(run.failure, "");
    ASSERT_EQ(run.files.count("OUT.TXT"), 1u);
    EXPECT_EQ(run.files.at("OUT.TXT"), c.expected);
    // The screen before the answer is read: the question on the status row.
    ASSERT_GE(run.screens.size(), 2u);
    const DumpedScreen& asked = run.screens[run.screens.size() - 2];
    std::string status;
    for (int col = 0; col < 29; ++col) status += static_cast<char>(asked.cells[24 * 80 + col].character);
    EXPECT_EQ(status, "OUT.TXT exists. Overwrite? (y");
  }
}

TEST(DosBox, ADocumentsCommandRunsComspecAfterTheQuestion) {
  if (const auto why = missingDosBox()) GTEST_SKIP() << *why;
  const DocumentImage image = test::documentWith(30, {{25, "a~/X{echo ran>RAN.TXT}b"}});
  ASSERT_EQ(identifyDosViewer(image).kind, DosViewerKind::selfdoc);
  // The answer comes after a pause: keys typed before the question is on
  // show are dropped.
  const auto keys = script("PgDn,wait:3,y,x,Esc");
  RunSettings settings;
  settings.environment = {"COMSPEC=Z:\\COMMAND.COM"};
  const ViewerRun host = runHostViewer(image, keys, settings);
  const DosBoxRun run = runInDosBox(image.fileBytes(), "DOC.EXE", keys, DosBoxMachine::vga);
  ASSERT_EQ(run.failure, "");
  // The screens up to the question are the host viewer's; then the command ran.
  expectSameScreens(host, run, 2);
  ASSERT_EQ(run.files.count("RAN.TXT"), 1u);
  EXPECT_EQ(run.files.at("RAN.TXT").substr(0, 3), "ran");
  // Answered with another key, nothing runs.
  const DosBoxRun declined = runInDosBox(image.fileBytes(), "DOC.EXE", script("PgDn,wait:3,n,Esc"), DosBoxMachine::vga);
  ASSERT_EQ(declined.failure, "");
  EXPECT_EQ(declined.files.count("RAN.TXT"), 0u);
}

}  // namespace
}  // namespace selfdoc::dos
