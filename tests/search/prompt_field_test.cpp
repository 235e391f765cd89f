// The prompt field editor: typing, the editing keys, the slots it leaves
// behind and the cells it draws.
#include "search/prompt_field.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/pc_keyboard.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

constexpr std::uint8_t blank = 0x71;
constexpr std::uint8_t content = 0x70;
const std::map<std::uint8_t, char> legend = {{content, 'c'}, {blank, 'b'}, {0x07, '.'}};

struct FieldFixture {
  DocumentImage image = test::numberedImage(3);
  HeadlessConsole console;
  Viewer viewer{image, console};

  int length(layout::Address field) const { return image.byte(field); }
  // Slots and the terminating slot, NULs included.
  std::string slots(layout::Address field) const {
    std::string s;
    for (int i = 1; i <= length(field) + 1; ++i) {
      s += static_cast<char>(image.byte(static_cast<layout::Address>(field + i)));
    }
    return s;
  }
  void setSlots(layout::Address field, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      image.setByte(static_cast<layout::Address>(field + 1 + i), static_cast<std::uint8_t>(bytes[i]));
    }
  }
  // Edits at (row, column) with the given keys followed by Enter.
  std::uint8_t edit(layout::Address field, int row, int column, std::vector<Key> keys,
                    bool finish = true) {
    for (const Key& k : keys) console.pushKey(k);
    if (finish) console.pushKey(keys::enter);
    console.setCursor(row, column);
    return editField(viewer, field);
  }
};

// A field's m slots and terminating NUL as a string, padded with NULs.
std::string padded(std::string_view bytes, int length) {
  std::string s(bytes);
  s.resize(static_cast<std::size_t>(length) + 1, '\0');
  return s;
}

TEST(PromptField, OpensWithItsContentAndEnterKeepsIt) {
  FieldFixture f;
  f.setSlots(layout::searchField, "ABC");
  EXPECT_EQ(f.edit(layout::searchField, 24, 15, {}), 0x0D);
  EXPECT_EQ(f.slots(layout::searchField), padded("ABC", 63));
  EXPECT_EQ(test::rowText(f.console.screen(), 24).substr(15, 64), "ABC" + std::string(61, ' '));
  // ABC in 70h, the other 60 slots blank in 71h, the cells around untouched.
  EXPECT_EQ(test::rowAttributes(f.console.screen(), 24, legend),
            std::string(15, '.') + "ccc" + std::string(60, 'b') + "..");
  EXPECT_EQ(f.console.getCursor(), (Position{24, 15}));
}

// Each case: the slots before, the keys (then Enter), the insert mode, the
// slots after and where the cursor stands, counted from the field start.
struct EditCase {
  const char* name;
  std::string before;
  std::vector<Key> keys;
  bool insert;
  std::string after;
  int cursor;
};

// Test names carry the case's name; gtest prints it instead of the bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

Key typed(char c) { return keyForCharacter(static_cast<std::uint8_t>(c)); }

class PromptFieldEdits : public testing::TestWithParam<EditCase> {};

TEST_P(PromptFieldEdits, LeaveTheSlotsAndCursor) {
  const EditCase& c = GetParam();
  FieldFixture f;
  f.image.setInsertMode(c.insert ? 1 : 0);
  f.setSlots(layout::lineNumberField, c.before);
  EXPECT_EQ(f.edit(layout::lineNumberField, 24, 19, c.keys), 0x0D);
  EXPECT_EQ(f.slots(layout::lineNumberField), padded(c.after, 4));
  EXPECT_EQ(f.console.getCursor(), (Position{24, 19 + c.cursor}));
}

const Key left = keys::left, right = keys::right, del = keys::del, bs = keys::backspace;

INSTANTIATE_TEST_SUITE_P(
    Keys, PromptFieldEdits,
    testing::Values(
        EditCase{"OverwriteKeepsTheRest", "ABC", {typed('x')}, false, "xBC", 1},
        EditCase{"InsertShiftsRight", "ABC", {typed('x')}, true, "xABC", 1},
        EditCase{"InsertOnAFullFieldDropsTheLast", "1234", {right, typed('9')}, true, "1923", 2},
        EditCase{"RightAppendsSpaces", "", {right, right, typed('1'), typed('2')}, false, "  12", 4},
        EditCase{"LeftRemovesTrailingSpaces", "AB", {right, right, right, right, left, left, left},
                 false, "AB", 1},
        EditCase{"LeftRemovesATypedSpace", "", {typed('A'), typed(' '), left}, false, "A", 1},
        EditCase{"LeftKeepsAnInnerSpace", "A B", {right, right, left}, false, "A B", 1},
        EditCase{"TypingStopsAtTheEnd", "", {typed('1'), typed('2'), typed('3'), typed('4'),
                                             typed('5'), right}, false, "1234", 4},
        EditCase{"InsertAtTheLastSlot", "123", {right, right, right, typed('9')}, true, "1239", 4},
        EditCase{"RightStopsAtTheEnd", "", {right, right, right, right, right}, false, "    ", 4},
        EditCase{"LeftAndBackspaceAtTheStart", "12", {left, bs}, false, "12", 0},
        EditCase{"DelClosesTheGap", "1234", {right, del}, false, "134", 1},
        EditCase{"DelAtTheEnd", "1234", {right, right, right, right, del}, false, "1234", 4},
        EditCase{"BackspaceDeletesBefore", "1234", {right, right, bs}, false, "134", 1},
        EditCase{"ThreeOverTwelve", "12", {typed('3')}, false, "32", 1},
        EditCase{"ThreeIntoTwelve", "12", {typed('3')}, true, "312", 1},
        EditCase{"HomeEmptiesAndStartsAgain", "1234", {right, right, keys::home, typed('7')}, false,
                 "7", 1},
        EditCase{"EndEmptiesAndStartsAgain", "1234", {right, right, right, keys::end}, false, "", 0}),
    [](const testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

// With the host's marked earlier text: the first typed character replaces
// it, an editing key keeps it and edits it as the PC does, a key the field
// ignores leaves it marked.
class MarkedEarlierText : public testing::TestWithParam<EditCase> {};

TEST_P(MarkedEarlierText, LeavesTheSlotsAndCursor) {
  const EditCase& c = GetParam();
  FieldFixture f;
  f.viewer.options.marksEarlierText = true;
  f.image.setInsertMode(c.insert ? 1 : 0);
  f.setSlots(layout::fileNameField, c.before);
  EXPECT_EQ(f.edit(layout::fileNameField, 5, 9, c.keys), 0x0D);
  EXPECT_EQ(f.slots(layout::fileNameField), padded(c.after, 64));
  EXPECT_EQ(f.console.getCursor(), (Position{5, 9 + c.cursor}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MarkedEarlierText,
    testing::Values(
        EditCase{"EnterTakesItAsItIs", "exist.txt", {}, false, "exist.txt", 0},
        EditCase{"ATypedCharacterReplacesIt", "exist.txt", {typed('s'), typed('e'), typed('q')}, false, "seq", 3},
        EditCase{"AlsoInInsertMode", "exist.txt", {typed('s')}, true, "s", 1},
        EditCase{"RightKeepsItAndOverwritesAfter", "exist.txt", {right, typed('X')}, false, "eXist.txt", 2},
        EditCase{"DelKeepsItAndDeletes", "exist.txt", {del}, false, "xist.txt", 0},
        EditCase{"BackspaceAtTheStartKeepsIt", "exist.txt", {bs, typed('X')}, false, "Xxist.txt", 1},
        EditCase{"InsKeepsItAndInserts", "abc", {keys::insert, typed('X')}, false, "Xabc", 1},
        EditCase{"EndEmptiesItAsOnThePc", "exist.txt", {keys::end, typed('a')}, false, "a", 1},
        EditCase{"AKeypadDigitThatIsLeftKeepsIt", "exist.txt", {Key{'6', scan::right}, typed('X')}, false,
                 "eXist.txt", 2},
        EditCase{"AnIgnoredKeyLeavesItMarked", "exist.txt", {keys::function(1), keys::up, typed('a')}, false,
                 "a", 1},
        EditCase{"AnEmptyFieldTypesAsEver", "", {typed('a'), typed('b')}, false, "ab", 2}),
    [](const testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

// The console's part: told which cells to mark while the text is marked.
class CellMarkRecorder : public HeadlessConsole {
 public:
  std::vector<std::pair<Position, int>> marked;
  void markCells(Position start, int count) override { marked.emplace_back(start, count); }
};

TEST(PromptField, TheMarkedTextGoesToTheConsoleAndItsCellsStayAsDrawn) {
  DocumentImage image = test::numberedImage(3);
  CellMarkRecorder console;
  Viewer viewer{image, console, ViewerOptions{.marksEarlierText = true}};
  const std::string before = "LINE 123456";
  for (std::size_t i = 0; i < before.size(); ++i) {
    image.setByte(static_cast<layout::Address>(layout::searchField + 1 + i), static_cast<std::uint8_t>(before[i]));
  }
  // An ignored key, then the typed replacement: marked twice, then no more.
  for (const Key& k : {keys::function(2), typed('l'), typed('o'), typed('g')}) console.pushKey(k);
  console.pushKey(keys::enter);
  console.setCursor(24, 15);
  EXPECT_EQ(editField(viewer, layout::searchField), 0x0D);
  const std::vector<std::pair<Position, int>> expected = {{Position{24, 15}, 11}, {Position{24, 15}, 11}};
  EXPECT_EQ(console.marked, expected);
  // The replaced field: the typed text in 71h after its redraw blanked the old.
  EXPECT_EQ(test::rowText(console.screen(), 24).substr(15, 12), "log         ");
  EXPECT_EQ(test::rowAttributes(console.screen(), 24, legend).substr(15, 12), std::string(12, 'b'));

  // Without the option nothing is marked and typing goes over the old text.
  CellMarkRecorder pc;
  Viewer pcViewer{image, pc};
  pc.pushKey(typed('X'));
  pc.pushKey(keys::enter);
  pc.setCursor(24, 15);
  editField(pcViewer, layout::searchField);
  EXPECT_TRUE(pc.marked.empty());
  EXPECT_EQ(image.byte(layout::searchField + 2), 'o');
}

// Keys recognised by their ASCII code or by their scan code alone.
TEST(PromptField, KeysActByAsciiOrScanCode) {
  FieldFixture f;
  // Keypad 6, 4 and the decimal point with Num Lock on: Right, Left and Del.
  f.setSlots(layout::searchField, "ABCD");
  EXPECT_EQ(f.edit(layout::searchField, 24, 15, {Key{'6', scan::right}, Key{'6', scan::right},
                                                 Key{'4', scan::left}, Key{'.', scan::del}}),
            0x0D);
  EXPECT_EQ(f.slots(layout::searchField).substr(0, 4), std::string("ACD\0", 4));
  // Keypad 0 is Ins and keypad 7 and 1 are Home and End, whatever digit comes with them.
  f.image.setInsertMode(0);
  f.edit(layout::searchField, 24, 15, {Key{'0', scan::insert}});
  EXPECT_EQ(f.image.insertMode(), 1);
  f.edit(layout::searchField, 24, 15, {Key{'0', scan::insert}, Key{'7', scan::home}});
  EXPECT_EQ(f.image.insertMode(), 0);
  EXPECT_EQ(f.slots(layout::searchField), padded("", 63));
  f.setSlots(layout::searchField, "AB");
  f.edit(layout::searchField, 24, 15, {Key{'1', scan::end}});
  EXPECT_EQ(f.slots(layout::searchField), padded("", 63));

  // Keypad 8 and 2 type their digits; Ctrl+H is Backspace; Tab, function
  // keys, Up, Down, PgUp and a grey key's E0h are ignored; 1Ch, 1Fh and 7Fh
  // are stored; s and S neither switch direct video nor act as commands.
  // The code page's characters beyond ASCII (which come without a scan
  // code: é, £, a box-drawing line, ÿ) are ignored as on the PC, and stored
  // where the host keyboard's typing is taken.
  const std::vector<Key> keys = {
      Key{'8', 0x48}, Key{'2', 0x50}, keyForCharacter(0x08), keyForCharacter(0x09),
      keys::function(1), keys::up, keys::down, keys::pageUp, Key{0x82, 0x00}, Key{0xE0, 0x48},
      keyForCharacter(0x1C), keyForCharacter(0x1F), keyForCharacter(0x7F), typed('s'), typed('S'),
      Key{0x9C, 0x00}, Key{0xC4, 0x00}, Key{0xFF, 0x00}};
  EXPECT_EQ(f.edit(layout::searchField, 24, 15, keys), 0x0D);
  EXPECT_EQ(f.slots(layout::searchField), padded("8\x1C\x1F\x7FsS", 63));
  f.viewer.options.typesBeyondAscii = true;
  EXPECT_EQ(f.edit(layout::searchField, 24, 15, keys), 0x0D);
  EXPECT_EQ(f.slots(layout::searchField), padded("8\x82\x1C\x1F\x7FsS\x9C\xC4\xFF", 63));
  EXPECT_EQ(f.image.directVideo(), 0);

  // Ctrl+M ends like Enter, Ctrl+[ like Esc.
  EXPECT_EQ(f.edit(layout::searchField, 24, 15, {Key{0x0D, 0x32}}, false), 0x0D);
  EXPECT_EQ(f.edit(layout::searchField, 24, 15, {Key{0x1B, 0x1A}}, false), 0x1B);
  EXPECT_EQ(f.slots(layout::searchField), padded("", 63));
}

TEST(PromptField, EscEmptiesTheFieldButLeavesTheScreen) {
  FieldFixture f;
  f.setSlots(layout::searchField, "ABC");
  EXPECT_EQ(f.edit(layout::searchField, 24, 15, {right, keys::escape}, false), 0x1B);
  EXPECT_EQ(f.slots(layout::searchField), padded("", 63));
  EXPECT_EQ(test::rowText(f.console.screen(), 24).substr(15, 3), "ABC");
  EXPECT_EQ(f.console.getCursor(), (Position{24, 16}));
  // The next use opens empty.
  f.edit(layout::searchField, 24, 15, {});
  EXPECT_EQ(test::rowText(f.console.screen(), 24).substr(15, 3), "   ");
}

TEST(PromptField, TypedCharactersShowInBlueUntilTheNextRedraw) {
  FieldFixture f;
  f.image.setInsertMode(1);
  f.setSlots(layout::lineNumberField, "12");
  // x is typed in 71h; inserting y redraws the field, so x turns 70h.
  f.edit(layout::lineNumberField, 24, 19, {right, right, typed('x')});
  EXPECT_EQ(test::rowAttributes(f.console.screen(), 24, legend).substr(19, 4), "ccbb");
  EXPECT_EQ(test::rowText(f.console.screen(), 24).substr(19, 4), "12x ");
  f.edit(layout::lineNumberField, 24, 19, {right, right, typed('y')});
  EXPECT_EQ(test::rowText(f.console.screen(), 24).substr(19, 4), "12yx");
  EXPECT_EQ(test::rowAttributes(f.console.screen(), 24, legend).substr(19, 4), "ccbc");
  // Del redraws: the content in 70h, the freed slot blank in 71h.
  f.edit(layout::lineNumberField, 24, 19, {del});
  EXPECT_EQ(test::rowText(f.console.screen(), 24).substr(19, 4), "2yx ");
  EXPECT_EQ(test::rowAttributes(f.console.screen(), 24, legend).substr(19, 4), "cccb");
}

TEST(PromptField, HomeRedrawsTheEmptyFieldFromItsStart) {
  FieldFixture f;
  f.setSlots(layout::fileNameField, "REPORT.TXT");
  f.edit(layout::fileNameField, 5, 9, {right, right, right, keys::home});
  EXPECT_EQ(test::rowText(f.console.screen(), 5).substr(9, 64), std::string(64, ' '));
  EXPECT_EQ(test::rowAttributes(f.console.screen(), 5, legend),
            std::string(9, '.') + std::string(64, 'b') + std::string(7, '.'));
  EXPECT_EQ(f.console.getCursor(), (Position{5, 9}));
}

TEST(PromptField, OlderCharactersAfterTheNulComeBack) {
  FieldFixture f;
  f.setSlots(layout::searchField, std::string("AB\0CD", 5));
  // A redraw stops at the first NUL.
  f.edit(layout::searchField, 24, 15, {});
  EXPECT_EQ(test::rowText(f.console.screen(), 24).substr(15, 5), "AB   ");
  // Right over the NUL turns only that slot into a space.
  f.edit(layout::searchField, 24, 15, {right, right, right});
  EXPECT_EQ(f.slots(layout::searchField), padded("AB CD", 63));
}

TEST(PromptField, ACarriageReturnEndsTheDrawnContent) {
  FieldFixture f;
  f.setSlots(layout::searchField, "AB\rCD");
  f.console.setCursor(24, 15);
  redrawField(f.viewer, layout::searchField);
  EXPECT_EQ(test::rowText(f.console.screen(), 24).substr(15, 5), "AB   ");
  EXPECT_EQ(f.console.getCursor(), (Position{24, 15}));
}

TEST(PromptField, ClearFieldKeepsTheTerminatingSlot) {
  FieldFixture f;
  f.setSlots(layout::lineNumberField, "12345");  // the fifth byte is the terminating slot
  clearField(f.viewer, layout::lineNumberField);
  EXPECT_EQ(f.slots(layout::lineNumberField), std::string("\0\0\0\0" "5", 5));
}

TEST(PromptField, TheTerminatingSlotStaysNul) {
  FieldFixture f;
  f.image.setInsertMode(1);
  f.edit(layout::searchField, 24, 15,
         std::vector<Key>(70, typed('z')));  // more than the 63 slots, in insert mode
  EXPECT_EQ(f.slots(layout::searchField), std::string(63, 'z') + '\0');
  EXPECT_EQ(f.console.getCursor(), (Position{24, 78}));
}

}  // namespace
}  // namespace selfdoc
