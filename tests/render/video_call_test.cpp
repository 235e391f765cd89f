// The direct-video switch: both ways leave the same cells on every drawing
// path and differ only in the cursor; the direct store waits for a retrace.
#include "render/video_call.hpp"

#include <gtest/gtest.h>

#include "render/frame.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

const Key toggle{'s', 0x1F};

// Sixty lines, some wider than the screen, one with colour and hidden text.
DocumentImage sampleImage() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i) {
    std::string line = "Line " + std::to_string(i) + " ";
    if (i % 3 == 0) line += std::string(100, static_cast<char>('a' + i % 26));
    lines.push_back(line);
  }
  lines[4] = "colour ~4Ered~1F back, hidden ~/Ogone~/N shown, tilde ~~";
  return test::makeImage(lines, PackOptions{"Direct video", 0x1F, {}});
}

struct Outcome {
  PcScreen screen;
  std::uint16_t cellOffset;
  int exitCode;
};

Outcome runWith(const std::vector<Key>& keys, bool direct, int mode = 3) {
  DocumentImage image = sampleImage();
  HeadlessConsole console(mode);
  Viewer viewer(image, console);
  if (direct) console.pushKey(toggle);
  for (const Key& k : keys) console.pushKey(k);
  const int exit = test::runViewer(viewer);
  return Outcome{console.screen(), image.cellOffset(), exit};
}

TEST(VideoCall, BothWaysLeaveTheSameCellsOnEveryDrawingPath) {
  const Position statusDrawn{24, 79};   // the BIOS leaves the cursor on the last status cell
  const Position statusStart{23, 0};    // direct video: the status row's one BIOS placement
  const struct {
    const char* path;
    std::vector<Key> keys;
    Position bios;
    Position direct;
  } cases[] = {
      {"first page again", {keys::home}, statusDrawn, statusStart},
      {"one-line scrolls down", {keys::down, keys::down, keys::down}, statusDrawn, statusStart},
      {"one-line scroll up", {keys::pageDown, keys::up}, statusDrawn, statusStart},
      {"shifted page", {keys::right, keys::down}, statusDrawn, statusStart},
      {"last page", {keys::end}, statusDrawn, statusStart},
      {"toggle between scrolls", {keys::down, toggle, keys::down}, statusStart, statusDrawn},
      {"write-out prompt", {Key{'t', 0x14}}, {5, 9}, {5, 9}},
      {"write-out prompt left", {Key{'t', 0x14}, Key{'a', 0x1E}, keys::escape}, statusDrawn, statusStart},
      {"go-to-line prompt", {Key{'n', 0x31}, Key{'4', 0x05}}, {24, 20}, {24, 20}},
      {"go to line", {Key{'n', 0x31}, Key{'4', 0x05}, Key{'0', 0x0B}, keys::enter}, statusDrawn, statusStart},
      {"find prompt", {Key{'f', 0x21}, Key{'a', 0x1E}}, {24, 16}, {24, 16}},
      {"find", {Key{'f', 0x21}, Key{'r', 0x13}, Key{'e', 0x12}, Key{'d', 0x20}, keys::enter},
       statusDrawn, statusStart},
      // The exit's placement is direct too: the cursor stays where the
      // status row of the first page, drawn before the toggle, left it.
      {"quit", {keys::escape}, {23, 0}, statusDrawn},
      {"quit after a redraw", {keys::home, keys::escape}, {23, 0}, {23, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome bios = runWith(c.keys, false);
    const Outcome direct = runWith(c.keys, true);
    EXPECT_EQ(bios.exitCode, direct.exitCode);
    for (int row = 0; row < PcScreen::rows; ++row) {
      for (int column = 0; column < PcScreen::columns; ++column) {
        ASSERT_EQ(bios.screen.cell(row, column), direct.screen.cell(row, column))
            << "row " << row << ", column " << column << "\n" << test::screenText(bios.screen)
            << "\n" << test::screenText(direct.screen);
      }
    }
    EXPECT_EQ(bios.screen.cursor(), c.bios);
    EXPECT_EQ(bios.screen.hardwareCursor(), c.bios);
    EXPECT_EQ(direct.screen.cursor(), c.direct);
    EXPECT_EQ(direct.screen.hardwareCursor(), c.direct);
  }
}

TEST(VideoCall, MonochromeStoresGoToItsOwnSegment) {
  const Outcome bios = runWith({keys::down}, false, 7);
  const Outcome direct = runWith({keys::down}, true, 7);
  for (int row = 0; row < PcScreen::rows; ++row) {
    EXPECT_EQ(test::rowText(bios.screen, row), test::rowText(direct.screen, row)) << row;
  }
  EXPECT_EQ(test::trimmedRow(direct.screen, 1), "Line 2");
}

TEST(VideoCall, PlacementSetsTheCellOffsetOnly) {
  DocumentImage image = sampleImage();
  HeadlessConsole console;
  Viewer viewer(image, console);
  console.setCursor(7, 7);
  image.setVideoSegment(0xB800);
  image.setDirectVideo(1);
  const struct {
    int row, column;
    std::uint16_t offset;
  } cases[] = {{0, 0, 0}, {0, 79, 158}, {0, 80, 160}, {1, 0, 160}, {24, 79, 3998}, {23, 5, 3690}};
  for (const auto& c : cases) {
    videoCall(viewer, SetCursorRequest{c.row, c.column});
    EXPECT_EQ(image.cellOffset(), c.offset) << c.row << "," << c.column;
  }
  EXPECT_EQ(console.screen().cursor(), (Position{7, 7}));
  EXPECT_EQ(console.screen().hardwareCursor(), (Position{7, 7}));

  // The title row ends with a placement one past its last cell: the first
  // cell of row 1, where nothing is stored.
  console.setCursor(1, 0);
  console.writeCells('M', 0x4E, 1);
  drawTitleRow(viewer);
  EXPECT_EQ(image.cellOffset(), 160);
  EXPECT_EQ(console.screen().cell(1, 0), (Cell{'M', 0x4E}));
  EXPECT_EQ(test::rowText(console.screen(), 0).find("Direct video"), 34u);
}

// Logs the hardware accesses; the status register gives a scripted series
// of values, then repeats its last one.
class RetraceConsole : public HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  std::vector<std::uint8_t> status;
  std::vector<std::string> log;

  std::uint8_t readStatusPort(std::uint16_t port) override {
    const std::uint8_t value = status.empty() ? 1 : status.front();
    if (status.size() > 1) status.erase(status.begin());
    log.push_back("in " + std::to_string(port) + "=" + std::to_string(value));
    return value;
  }
  void maskInterrupts() override { log.push_back("cli"); }
  void unmaskInterrupts() override { log.push_back("sti"); }
  void storeVideoWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) override {
    log.push_back("store " + std::to_string(segment) + ":" + std::to_string(offset) + " " +
                  std::to_string(word));
    HeadlessConsole::storeVideoWord(segment, offset, word);
  }
};

TEST(VideoCall, DirectWriteWaitsForTheStartOfARetrace) {
  for (const int mode : {3, 7}) {
    DocumentImage image = sampleImage();
    RetraceConsole console(mode);
    Viewer viewer(image, console);
    console.pushKey(keys::escape);
    test::runViewer(viewer);  // start-up chooses the segment and the port
    const std::string port = mode == 7 ? "954" : "986";
    const std::string segment = mode == 7 ? "45056" : "47104";
    EXPECT_EQ(image.videoSegment(), mode == 7 ? 0xB000 : 0xB800);
    EXPECT_EQ(image.statusPort(), mode == 7 ? 0x03BA : 0x03DA);

    image.setDirectVideo(1);
    console.log.clear();
    // In a retrace, then drawing (bit 0 low: the first wait ends with
    // interrupts still enabled), then a retrace begins: the store.
    console.status = {0x09, 0x01, 0x08, 0x00, 0x00, 0x01};
    videoCall(viewer, SetCursorRequest{2, 3});
    videoCall(viewer, WriteCellsRequest{'A', 0x4E, 5});
    const std::vector<std::string> expected = {
        "in " + port + "=9", "in " + port + "=1", "in " + port + "=8", "cli",
        "in " + port + "=0", "in " + port + "=0", "in " + port + "=1",
        "store " + segment + ":326 " + std::to_string(0x4E41), "sti"};
    EXPECT_EQ(console.log, expected) << mode;
    // One cell whatever the count, and the offset stays where it was.
    EXPECT_EQ(console.screen().cell(2, 3), (Cell{'A', 0x4E}));
    EXPECT_EQ(console.screen().cell(2, 4).character, ' ');
    EXPECT_EQ(image.cellOffset(), 326);

    // Through the BIOS nothing waits and nothing is masked.
    image.setDirectVideo(0);
    console.log.clear();
    console.setCursor(3, 0);
    videoCall(viewer, WriteCellsRequest{'B', 0x1F, 2});
    EXPECT_TRUE(console.log.empty());
    EXPECT_EQ(console.screen().cell(3, 1), (Cell{'B', 0x1F}));
  }
}

}  // namespace
}  // namespace selfdoc
