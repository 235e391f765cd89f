// Go to line: the prompt, the parse of the number and its bounds.
#include "search/goto_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "search/search.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

// Drives gotoLine over a numbered document and checks the top line it chooses. A test fills the
// number field's slots directly or queues keystrokes, and the keys must be queued before the call
// that reads them. Some tests call gotoLine alone, others run the whole viewer and read the
// screen. The image carries the field, the top line and the insert flag, so state left by one
// prompt reaches the next one in the same fixture.
struct GotoFixture {
  explicit GotoFixture(int lines) : image(test::numberedImage(lines)) {}

  // The viewer is built from the image and the console, so it must stay declared after both.
  DocumentImage image;
  HeadlessConsole console;
  Viewer viewer{image, console};

  // Writes all four slots, starting one byte past the field's address. Slots beyond the given
  // bytes become NUL, so digits from an earlier number don't survive; a fifth byte would be
  // ignored.
  void setNumberSlots(std::string_view bytes) {
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t b =
          i < static_cast<int>(bytes.size()) ? static_cast<std::uint8_t>(bytes[i]) : std::uint8_t{0};
      image.setByte(static_cast<layout::Address>(layout::lineNumberField + 1 + i), b);
    }
  }
};

// The slots as they stand when Enter is pressed, and the top line chosen
// (none: refused, the view stays).
struct NumberCase {
  const char* name;
  std::string slots;
  // Counted from zero, so the typed number 12 gives 11.
  std::optional<int> top;
};

// Test names carry the case's name; gtest prints it instead of the bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class LineNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(LineNumbers, ChooseTheTopLine) {
  const NumberCase& c = GetParam();
  GotoFixture f(30);  // lineCount 31
  f.image.setTopLine(5);
  f.image.setColumnOffset(3);
  f.setNumberSlots(c.slots);
  f.console.pushKey(keys::enter);
  EXPECT_EQ(gotoLine(f.viewer), ReentryPoint::redrawScreen);
  EXPECT_EQ(f.image.topLine(), c.top.value_or(5));
  EXPECT_EQ(f.image.columnOffset(), 3);  // the shift survives
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineNumbers,
    testing::Values(NumberCase{"Twelve", std::string("12\0\0", 4), 11},
                    NumberCase{"LeadingSpaces", "  12", 11},
                    NumberCase{"SpaceEndsTheNumber", "12 7", 11},
                    NumberCase{"SpaceBetweenDigits", " 1 2", 0},
                    NumberCase{"Zero", std::string("0\0\0\0", 4), 0},
                    NumberCase{"One", "1", 0},
                    NumberCase{"LeadingZeros", "0005", 4},
                    NumberCase{"ThreeSpacesAndADigit", "   9", 8},
                    NumberCase{"LetterAfterADigit", "1x", std::nullopt},
                    NumberCase{"ColonAfterADigit", "1:", std::nullopt},
                    NumberCase{"SlashFirst", "/1", std::nullopt},
                    NumberCase{"HighByteIsNoDigit", "1\xB2", std::nullopt},
                    NumberCase{"SpaceThenNul", " ", std::nullopt},
                    NumberCase{"FourSpaces", "    ", std::nullopt},
                    NumberCase{"Empty", "", std::nullopt},
                    NumberCase{"LastDocumentLine", "30", 29},
                    NumberCase{"LineCountIsAccepted", "31", 30},
                    NumberCase{"LineCountPlusOneIsRefused", "32", std::nullopt},
                    NumberCase{"LargestNumber", "9999", std::nullopt}),
    [](const testing::TestParamInfo<NumberCase>& param) { return std::string(param.param.name); });

TEST(GotoLine, ThePromptAndEscLeaveTheViewAndEmptyTheField) {
  GotoFixture f(30);
  // Fills the row with a marker to show how far the prompt draws: 19 columns of label, 4 slots and
  // 56 blanks end at column 78, so the marker in column 79 survives.
  for (int c = 0; c < 80; ++c) {
    f.console.setCursor(24, c);
    f.console.writeCells('#', 0x70, 1);
  }
  f.image.setTopLine(7);
  f.setNumberSlots("12");
  f.console.pushKey(keys::right);
  f.console.pushKey(keys::escape);
  EXPECT_EQ(gotoLine(f.viewer), ReentryPoint::redrawScreen);
  const std::string row = test::rowText(f.console.screen(), 24);
  EXPECT_EQ(row.substr(0, 23), "Enter line number: 12  ");
  EXPECT_EQ(row.substr(23), std::string(56, ' ') + "#");
  // The two digits are in 70h and the two free slots in 71h. The final 57 cells include the
  // marker, which was itself written in 70h.
  EXPECT_EQ(test::rowAttributes(f.console.screen(), 24, {{0x70, 'c'}, {0x71, 'b'}}),
            std::string(19, 'c') + "ccbb" + std::string(57, 'c'));
  EXPECT_EQ(f.console.getCursor(), (Position{24, 20}));
  EXPECT_EQ(f.image.topLine(), 7);
  EXPECT_EQ(f.image.byte(layout::lineNumberField + 1), 0);
}

TEST(GotoLine, TheLastLineAndTheEndOfTheTextOnScreen) {
  GotoFixture f(30);
  f.console.pushText("n30");
  f.console.pushKey(keys::enter);
  // No quitting key is queued, and -1 is the result expected then.
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(test::trimmedRow(f.console.screen(), 1), "Line 30");
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(test::trimmedRow(f.console.screen(), row), "") << row;

  // lineCount: an empty window, and the status row reads it as the row.
  f.console.pushText("n31");
  f.console.pushKey(keys::enter);
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(f.image.topLine(), 30);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(test::trimmedRow(f.console.screen(), row), "") << row;
  EXPECT_NE(test::rowText(f.console.screen(), 24).find("Row=0031"), std::string::npos);

  // lineCount + 1 is refused; the page stays where it was.
  f.console.pushText("n30");
  f.console.pushKey(keys::enter);
  f.console.pushText("n32");
  f.console.pushKey(keys::enter);
  EXPECT_EQ(test::runViewer(f.viewer), -1);
  EXPECT_EQ(f.image.topLine(), 29);
}

TEST(GotoLine, TypingOverTheLastNumberInBothModes) {
  GotoFixture f(400);
  f.setNumberSlots("12");
  f.console.pushText("3");
  f.console.pushKey(keys::enter);
  gotoLine(f.viewer);
  EXPECT_EQ(f.image.topLine(), 31);

  // Insert mode switched on in the find prompt holds in the next prompt.
  f.console.pushKey(keys::insert);
  f.console.pushKey(keys::escape);
  // Must run before gotoLine, so that it takes the Ins and Esc queued above.
  findText(f.viewer);
  f.setNumberSlots("12");
  f.console.pushText("3");
  f.console.pushKey(keys::enter);
  gotoLine(f.viewer);
  EXPECT_EQ(f.image.topLine(), 311);
}

// Right on an empty slot stores a space, so the field holds two spaces and 12.
TEST(GotoLine, SpacesMadeWithTheRightArrowAreAccepted) {
  GotoFixture f(30);
  f.console.pushKeys({keys::right, keys::right});
  f.console.pushText("12");
  f.console.pushKey(keys::enter);
  gotoLine(f.viewer);
  EXPECT_EQ(f.image.topLine(), 11);
}

}  // namespace
}  // namespace selfdoc
