// Start-up, the command keys and the exit.
#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace selfdoc {
namespace {

using test::makeImage;
using test::rowAttributes;
using test::trimmedRow;

TEST(StartUp, VideoModesChooseTheVideoMemory) {
  struct Case {
    int mode;
    std::uint16_t segment;
    std::uint16_t port;
  };
  for (const Case c : {Case{7, 0xB000, 0x03BA}, Case{2, 0xB800, 0x03DA}, Case{3, 0xB800, 0x03DA}}) {
    auto image = makeImage({"text"});
    HeadlessConsole console(c.mode);
    Viewer viewer(image, console);
    EXPECT_EQ(test::runViewer(viewer), -1);
    EXPECT_EQ(image.videoSegment(), c.segment) << c.mode;
    EXPECT_EQ(image.statusPort(), c.port) << c.mode;
    EXPECT_EQ(trimmedRow(console.screen(), 1), "text");
  }
}

TEST(StartUp, OtherModesGetTheMessageAndNothingElse) {
  for (const int mode : {0, 1, 4, 0x13}) {
    auto image = makeImage({"text"});
    HeadlessConsole console(mode);
    Viewer viewer(image, console);
    EXPECT_EQ(test::runViewer(viewer), 0);
    EXPECT_TRUE(console.terminated());
    EXPECT_EQ(console.screen().bells(), 1u);
    EXPECT_EQ(trimmedRow(console.screen(), 0), "Wrong video mode, cannot display text");
    EXPECT_EQ(console.screen().cursor(), (Position{1, 0}));
    EXPECT_EQ(trimmedRow(console.screen(), 1), "");
  }
}

TEST(StartUp, EscClearsTheStatusRowAndEnds) {
  auto image = makeImage({"text"}, PackOptions{"Title", 0x1F, {}});
  HeadlessConsole console;
  Viewer viewer(image, console);
  console.pushKey(keys::escape);
  EXPECT_EQ(test::runViewer(viewer), 0);
  EXPECT_EQ(console.exitCode(), 0);
  EXPECT_EQ(trimmedRow(console.screen(), 24), "");
  EXPECT_EQ(rowAttributes(console.screen(), 24, {{0x17, 'q'}}), std::string(80, 'q'));
  EXPECT_EQ(console.screen().cursor(), (Position{23, 0}));
  // The title row and the text window are left as they are.
  EXPECT_EQ(trimmedRow(console.screen(), 1), "text");
  EXPECT_NE(test::rowText(console.screen(), 0).find("Title"), std::string::npos);
}

TEST(StartUp, CommandsAreChosenByScanCode) {
  // T, t, Ctrl+T and Alt+T share scan code 14h; keypad keys report the
  // arrows' scan codes with a digit as ASCII.
  struct Case {
    Key key;
    int topLine;
  };
  const Case cases[] = {
      {Key{'2', 0x50}, 1},        // keypad 2 with Num Lock: Down
      {Key{0xE0, 0x50}, 1},       // the grey Down key with an E0h prefix
      {Key{'3', 0x51}, 23},       // keypad 3: PgDn
      {Key{0x0D, 0x1C}, 0},       // Enter does nothing
      {Key{' ', 0x39}, 0},        // Space does nothing
      {Key{'2', 0x03}, 0},        // the top-row 2 does nothing
      {Key{0x00, 0x54}, 0},       // Shift+F1 is no label key
  };
  for (const auto& c : cases) {
    auto image = test::numberedImage(100);
    HeadlessConsole console;
    Viewer viewer(image, console);
    console.pushKey(c.key);
    test::runViewer(viewer);
    EXPECT_EQ(image.topLine(), c.topLine) << int(c.key.ascii) << "/" << int(c.key.scan);
  }
}

TEST(StartUp, SAndsToggleDirectVideoAndCtrlSDoesNot) {
  struct Case {
    std::vector<Key> keys;
    int directVideo;
  };
  const Case cases[] = {
      {{Key{'s', 0x1F}}, 1},
      {{Key{'S', 0x1F}}, 1},
      {{Key{'s', 0x1F}, Key{'S', 0x1F}}, 0},
      {{Key{0x13, 0x1F}}, 0},  // Ctrl+S starts auto-scroll instead
      {{Key{0x00, 0x1F}}, 0},  // Alt+S likewise
  };
  for (const auto& c : cases) {
    auto image = test::numberedImage(10);
    HeadlessConsole console;
    Viewer viewer(image, console);
    for (const Key& k : c.keys) console.pushKey(k);
    test::runViewer(viewer);
    EXPECT_EQ(image.directVideo(), c.directVideo);
  }
}

TEST(StartUp, FunctionKeysGiveTheirLabelCharacters) {
  auto image = test::numberedImage(10);
  HeadlessConsole console;
  Viewer viewer(image, console);
  const auto label = [&](Key key) {
    console.pushKey(key);
    return readCommandKey(viewer);
  };
  EXPECT_EQ(label(keys::function(1)).label, '1');
  EXPECT_EQ(label(keys::function(9)).label, '9');
  const CommandKey f10 = label(keys::function(10));
  EXPECT_EQ(f10.index, 0);
  EXPECT_EQ(f10.label, '0');
  EXPECT_EQ(label(Key{'t', 0x14}).index, 10);
  EXPECT_EQ(label(Key{0x14, 0x14}).index, 10);  // Ctrl+T
  EXPECT_EQ(label(Key{'u', 0x16}).index, 15);
}

}  // namespace
}  // namespace selfdoc
