// pack --split: a text too large for one image in numbered images, cut at
// line ends, that together hold the whole stored text.
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "image/document_image.hpp"
#include "text/text_encoding.hpp"
#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::readBytes;
using test::ScratchFolder;
using test::writeBytes;

TEST(PackSplit, NumberedImagesHoldTheWholeTextCutAtLineEnds) {
  ScratchFolder scratch;
  std::string text;
  for (int n = 1; n <= 9000; ++n) text += "line " + std::to_string(n) + " of a text too large for one image\n";
  writeBytes(scratch / "big.txt", text);
  // Without --split the text is refused as before.
  EXPECT_EQ(runPack({(scratch / "big.txt").string(), "-o", (scratch / "big.exe").string()}), 2);
  ASSERT_EQ(runPack({(scratch / "big.txt").string(), "-o", (scratch / "big.exe").string(), "--split", "--plain"}), 0);
  std::vector<std::uint8_t> joined;
  int parts = 0;
  for (; std::filesystem::exists(scratch / ("big" + std::to_string(parts + 1) + ".exe")); ++parts) {
    const auto image = DocumentImage::load(readBytes(scratch / ("big" + std::to_string(parts + 1) + ".exe")));
    ASSERT_TRUE(image) << image.error();
    const auto part = image->text();
    ASSERT_GE(part.size(), 2u);
    EXPECT_EQ(part[part.size() - 2], '\r');  // every image ends at a line end
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_EQ(parts, 8);  // 421895 bytes with line tables, at most 59544 an image
  EXPECT_FALSE(std::filesystem::exists(scratch / "big.exe"));
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  EXPECT_EQ(joined, encodeText(bytes, TextInputOptions{.plain = true}).stored);
}

TEST(PackSplit, NamesAndRefusals) {
  ScratchFolder scratch;
  writeBytes(scratch / "small.txt", "one line\n");
  writeBytes(scratch / "long.txt", std::string(70000, 'x') + "\n");
  // A text that fits still gets its number; an output without extension gets it at the end.
  EXPECT_EQ(runPack({(scratch / "small.txt").string(), "-o", (scratch / "out").string(), "--split"}), 0);
  EXPECT_TRUE(std::filesystem::exists(scratch / "out1"));
  EXPECT_EQ(runPack({(scratch / "long.txt").string(), "-o", (scratch / "long.exe").string(), "--split"}), 2);
  EXPECT_EQ(runPack({(scratch / "small.txt").string(), "-o", "-", "--split"}), 2);
  // From ten parts on the numbers are as wide as the count, as the help says.
  std::string text;
  for (int n = 1; n <= 13000; ++n) text += "line " + std::to_string(n) + " of a text of more than ten images\n";
  writeBytes(scratch / "big.txt", text);
  ASSERT_EQ(runPack({(scratch / "big.txt").string(), "-o", (scratch / "big.exe").string(), "--split", "--plain"}), 0);
  EXPECT_TRUE(std::filesystem::exists(scratch / "big01.exe"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "big10.exe"));
  EXPECT_FALSE(std::filesystem::exists(scratch / "big1.exe"));
}

}  // namespace
}  // namespace selfdoc
