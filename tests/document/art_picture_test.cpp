// Pictures of art of other sizes than one screen: art as wide as its SAUCE
// record says and art of hundreds of rows, drawn whole, are the pictures
// the ansilove command draws of them, pixel for pixel.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>

#include "support/app_test_support.hpp"
#include "support/test_tools.hpp"

namespace selfdoc {
namespace {

using test::readBytes;
using test::runProgram;
using test::runSelfdoc;
using test::ScratchFolder;
using test::writeBytes;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
};

std::optional<Picture> decodePng(const std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

// The first pixel that differs, as "x,y", or empty when the pictures agree.
std::string firstDifference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) {
    return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
           std::to_string(b.width) + "x" + std::to_string(b.height);
  }
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
    if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) {
      const std::size_t pixel = i / 3;
      return "pixel " + std::to_string(pixel % static_cast<std::size_t>(a.width)) + "," +
             std::to_string(pixel / static_cast<std::size_t>(a.width));
    }
  }
  return "";
}

// The 1Ah and a SAUCE record of an ANSi file `width` columns wide.
std::string sauceOf(int width, int lines) {
  std::string r = "\x1a" "SAUCE00" + std::string(75, ' ') + "20240101" + std::string(4, '\0') + "\x01\x01";
  for (const int v : {width, lines, 0, 0}) {
    r += static_cast<char>(v & 0xFF);
    r += static_cast<char>(v >> 8);
  }
  return r + std::string(24, '\0');
}

// Colours that change along the whole row, bold on every other row.
std::string wideArt(int width, int rows) {
  std::string art;
  for (int k = 0; k < rows; ++k) {
    for (int c = 0; c < width; c += 13) {
      art += "\x1b[0;" + std::to_string(k % 2) + ";3" + std::to_string((k + c) % 8) + ";4" + std::to_string(c % 8) +
             "m" + std::to_string(c % 10) + std::string(static_cast<std::size_t>(std::min(12, width - c - 1)), static_cast<char>('a' + k % 26));
    }
    art += "\x1b[0m";
  }
  return art + sauceOf(width, rows);
}

// Rows of every length in every colour; every fifth filled to its 80th
// column, where the driver wraps it.
std::string tallArt(int rows) {
  std::string art;
  for (int k = 0; k < rows; ++k) {
    art += "\x1b[0;3" + std::to_string(k % 8) + ";4" + std::to_string(k / 8 % 8) + "m";
    std::string row;
    for (int n = 0; n < k % 20; ++n) row += std::to_string(k) + " ";
    art += k % 5 == 0 ? row + std::string(80 - row.size(), '.') : row + "\r\n";
  }
  return art;
}

TEST(ArtPicture, WideAndTallArtIsThePeersPicturePixelForPixel) {
  if (const auto why = test::missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  const std::pair<const char*, std::string> files[] = {
      {"wide132.ans", wideArt(132, 30)}, {"wide160.ans", wideArt(160, 25)}, {"tall.ans", tallArt(2500)}};
  for (const auto& [name, bytes] : files) {
    writeBytes(scratch / name, bytes);
    const auto ours = scratch / "ours.png";
    const auto peers = scratch / "peer.png";
    const auto run =
        runSelfdoc(scratch, {"render", (scratch / name).string(), "--format", "png", "--whole", "-o", ours.string()});
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    const auto peerRun = runProgram(scratch, SELFDOC_ANSILOVE, {"-S", "-q", "-o", peers.string(), (scratch / name).string()});
    ASSERT_EQ(peerRun.status, 0) << "ansilove " << name << ": " << peerRun.err;
    const auto a = decodePng(readBytes(ours));
    const auto b = decodePng(readBytes(peers));
    ASSERT_TRUE(a && b) << name;
    EXPECT_EQ(firstDifference(*a, *b), "") << name;
  }
}

}  // namespace
}  // namespace selfdoc
