// The screen frame and page painting, checked cell by cell.
#include <gtest/gtest.h>

#include "render/frame.hpp"
#include "render/status_message.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

using test::makeImage;
using test::rowAttributes;
using test::rowText;
using test::trimmedRow;

const std::map<std::uint8_t, char> legend = {{0x1F, '.'}, {0x70, 'T'}, {0x17, 'q'}, {0x1E, 'y'}};

// Runs the cycle from a re-entry point until the script runs out.
void runFrom(Viewer& viewer, ReentryPoint at) {
  try {
    runCycle(viewer, at);
  } catch (const SessionEnd&) {
  }
}

TEST(Frame, FirstScreenOfAShortDocument) {
  auto image = makeImage({"First line", "Second line", "", "Fourth"}, PackOptions{"My title", 0x1F, {}});
  HeadlessConsole console;
  Viewer viewer(image, console);
  EXPECT_EQ(test::runViewer(viewer), -1);
  const PcScreen& s = console.screen();

  // Title centred between NULs, which show as blanks, in 70h across the row.
  EXPECT_EQ(rowText(s, 0), std::string(36, ' ') + "My title" + std::string(36, ' '));
  EXPECT_EQ(s.cell(0, 0).character, 0);
  EXPECT_EQ(rowAttributes(s, 0, legend), std::string(80, 'T'));

  EXPECT_EQ(trimmedRow(s, 1), "First line");
  EXPECT_EQ(trimmedRow(s, 2), "Second line");
  EXPECT_EQ(trimmedRow(s, 3), "");
  EXPECT_EQ(trimmedRow(s, 4), "Fourth");
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(rowAttributes(s, row, legend), std::string(80, '.')) << row;
  }
  EXPECT_EQ(trimmedRow(s, 5), "");

  EXPECT_EQ(rowText(s, 24),
            "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,"
            "PgUp,PgDn,Home,End,Row=0001,Col=001 ");
  EXPECT_EQ(rowAttributes(s, 24, legend), std::string(80, 'T'));
  // After a full redraw the cursor stands on the last cell of the status row.
  EXPECT_EQ(s.cursor(), (Position{24, 79}));
}

TEST(Frame, EmptyDocumentLeavesTheWindowBlank) {
  auto image = makeImage({});
  HeadlessConsole console;
  Viewer viewer(image, console);
  test::runViewer(viewer);
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(trimmedRow(console.screen(), row), "");
    EXPECT_EQ(rowAttributes(console.screen(), row, legend), std::string(80, '.'));
  }
  EXPECT_NE(rowText(console.screen(), 24).find("Row=0001,Col=001"), std::string::npos);
}

TEST(Frame, LongLinesAndTheColumnOffset) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('0' + i % 10);
  auto image = makeImage({hundred, std::string(15, 'a'), std::string(20, 'b'),
                          std::string(80, 'c'), "x\ty"});
  HeadlessConsole console;
  Viewer viewer(image, console);
  test::runViewer(viewer);
  const PcScreen& s = console.screen();
  EXPECT_EQ(rowText(s, 1), hundred.substr(0, 80));
  EXPECT_EQ(rowText(s, 4), std::string(80, 'c'));
  // A TAB is one cell with its own glyph; the text after it is not moved.
  EXPECT_EQ(s.cell(5, 1).character, 0x09);
  EXPECT_EQ(s.cell(5, 2).character, 'y');

  image.setColumnOffset(20);
  runFrom(viewer, ReentryPoint::redrawScreen);
  EXPECT_EQ(trimmedRow(s, 1), hundred.substr(20));
  EXPECT_EQ(trimmedRow(s, 2), "");  // 15 bytes: ends within the shift
  EXPECT_EQ(trimmedRow(s, 3), "");  // exactly 20 bytes
  EXPECT_EQ(trimmedRow(s, 4), std::string(60, 'c'));
}

TEST(Frame, StatusDigitsKeepTheirLowestPlaces) {
  struct Case {
    int topLine;
    int columnOffset;
    const char* digits;
  };
  const Case cases[] = {
      {0, 0, "Row=0001,Col=001"},    {191, 0, "Row=0192,Col=001"},
      {0, 980, "Row=0001,Col=981"},  {0, 1000, "Row=0001,Col=001"},
      {0, 1020, "Row=0001,Col=021"}, {9999, 36, "Row=0000,Col=037"},
  };
  for (const auto& c : cases) {
    auto image = makeImage({"x"});
    HeadlessConsole console;
    Viewer viewer(image, console);
    image.setTopLine(static_cast<std::int16_t>(c.topLine));
    image.setColumnOffset(static_cast<std::int16_t>(c.columnOffset));
    updateStatus(viewer);
    EXPECT_EQ(rowText(console.screen(), 24).substr(63, 16), c.digits) << c.topLine;
  }
}

TEST(Frame, WindowScrollsBlankWithTheAttributeOfTheMoment) {
  auto image = test::numberedImage(30);
  HeadlessConsole console;
  Viewer viewer(image, console);
  clearTextWindow(viewer);
  paintPage(viewer);
  image.setTextAttribute(0x1E);
  scrollTextUp(viewer);
  EXPECT_EQ(rowAttributes(console.screen(), 23, legend), std::string(80, 'y'));
  EXPECT_EQ(rowAttributes(console.screen(), 22, legend), std::string(80, '.'));
  EXPECT_EQ(trimmedRow(console.screen(), 1), "Line 2");
}

TEST(Frame, ControlBytesAreCellsButLineEndsEndTheLine) {
  // A lone LF inside a stored line ends what is painted of it.
  std::vector<std::uint8_t> text = {'a', 0x01, 0x1B, 0x7F, 'b', '\n', 'c', '\r', '\n'};
  auto image = buildImage(text, PackOptions{});
  ASSERT_TRUE(image);
  HeadlessConsole console;
  Viewer viewer(*image, console);
  test::runViewer(viewer);
  const PcScreen& s = console.screen();
  EXPECT_EQ(s.cell(1, 1).character, 0x01);
  EXPECT_EQ(s.cell(1, 2).character, 0x1B);
  EXPECT_EQ(s.cell(1, 3).character, 0x7F);
  EXPECT_EQ(s.cell(1, 4).character, 'b');
  EXPECT_EQ(s.cell(1, 5).character, ' ');
}

// The hint that a text shown plain holds markup stands on the status row,
// cell by cell in 70h, until the first command key; a message already on
// show (the unmapped characters' count) keeps its place.
TEST(Frame, TheMarkupHintStandsOnTheStatusRowUntilTheFirstKey) {
  const std::string hint = "This text holds markup: --markup shows it as a document";
  auto image = makeImage({"~~/H{A guide}", "text"});
  HeadlessConsole console;
  Viewer viewer(image, console);
  showMarkupHint(viewer);
  console.pushKey(keys::down);
  console.pushKey(keys::up);
  runFrom(viewer, ReentryPoint::redrawScreen);
  EXPECT_EQ(rowText(console.screen(), statusRow).substr(0, 8), "Esc=Quit");
  HeadlessConsole first;
  Viewer before(image, first);
  showMarkupHint(before);
  runFrom(before, ReentryPoint::redrawScreen);
  EXPECT_EQ(rowText(first.screen(), statusRow), hint + std::string(80 - hint.size(), ' '));
  EXPECT_EQ(rowAttributes(first.screen(), statusRow, legend), std::string(80, 'T'));

  HeadlessConsole counted;
  Viewer both(image, counted);
  showUnmappedCount(both, 2);
  showMarkupHint(both);
  runFrom(both, ReentryPoint::redrawScreen);
  EXPECT_EQ(trimmedRow(counted.screen(), statusRow), "2 characters could not be shown in code page 437 and appear as \"?\"");
}

}  // namespace
}  // namespace selfdoc
