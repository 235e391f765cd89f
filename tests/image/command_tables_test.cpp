// The command tables: the image carries the key rows in its scan-code
// table, and no command character has two rows (what each row does is
// tested by its effect, in tests/render/markup_test.cpp).
#include "image/command_tables.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "image/image_builder.hpp"

namespace selfdoc {
namespace {

TEST(CommandTables, ImagesCarryTheKeyRowsInOrder) {
  DocumentImage image;
  writeFixedArea(image);
  for (std::size_t p = 0; p < commandKeys.size(); ++p) {
    EXPECT_EQ(image.byte(static_cast<Address>(layout::commandScanCodes + p)), commandKeys[p].scan) << p;
  }
}

TEST(CommandTables, EachCommandCharacterHasOneRow) {
  std::set<int> seen;
  for (const PresentationCommand& row : presentationCommands) {
    ASSERT_LE(row.first, row.last);
    for (int c = row.first; c <= row.last; ++c) EXPECT_TRUE(seen.insert(c).second) << c;
    EXPECT_FALSE(row.description.empty());
    EXPECT_EQ(row.argument == ArgumentForm::none, row.withoutArgument.empty()) << row.first;
  }
  EXPECT_EQ(findPresentationCommand('t'), nullptr);  // lower case is no command
}

TEST(CommandTables, FunctionKeysGiveTheLabelDigits) {
  EXPECT_EQ(labelOfKey(0x3B), '1');
  EXPECT_EQ(labelOfKey(0x43), '9');
  EXPECT_EQ(labelOfKey(0x44), '0');
  EXPECT_EQ(labelOfKey(0x3A), std::nullopt);
  EXPECT_EQ(labelOfKey(0x45), std::nullopt);
}

}  // namespace
}  // namespace selfdoc
