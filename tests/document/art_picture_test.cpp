// Pictures of art of other sizes than one screen: art as wide as its SAUCE
// record says and art of hundreds of rows, drawn whole, are the pictures
// the ansilove command draws of them, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "support/app_test_support.hpp"
#include "support/png_pictures.hpp"
#include "support/test_tools.hpp"

namespace selfdoc {
namespace {

using test::readBytes;
using test::runProgram;
using test::runSelfdoc;
using test::ScratchFolder;
using test::writeBytes;

using test::decodePng;
using test::firstDifference;
using test::Picture;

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

// Rows of PabloDraw's 24-bit colours, in front and behind, mixed with the
// driver's own colour codes that set them aside (a colour number, bold,
// blink, reverse, reset), and 24-bit colours set under reverse, which the
// PC's colours override.
std::string trueColourArt(int rows) {
  std::string art;
  const auto level = [](int n) { return std::to_string(1 + n % 255); };
  for (int k = 0; k < rows; ++k) {
    for (int c = 0; c < 79; ++c) {
      const int n = k * 79 + c;
      if (c % 3 == 0) art += "\x1b[1;" + level(n * 7) + ";" + level(n * 13) + ";" + level(n * 3) + "t";
      if (c % 5 == 0) art += "\x1b[0;" + level(n * 11) + ";" + level(n * 5) + ";" + level(n * 17) + "t";
      static const char* const codes[] = {"", "\x1b[1m", "\x1b[5m", "\x1b[7m", "\x1b[0m", "\x1b[3" "2m", "\x1b[4" "5m"};
      if (c % 4 == 1) art += codes[(n / 4) % 7];
      art += static_cast<char>(c % 2 == 0 ? 0xDB : 'A' + n % 26);
    }
    art += "\x1b[0m\r\n";
  }
  return art;
}

// The status row's row and column numbers: the view's top line and shift, 1 on.
std::pair<int, int> viewPlace(const std::string& screen) {
  const auto row = screen.find("Row=");
  const auto column = screen.find(",Col=");
  if (row == std::string::npos || column == std::string::npos) return {0, 0};
  return {std::stoi(screen.substr(row + 4)), std::stoi(screen.substr(column + 5))};
}

// The piece of a picture `width` by `height` pixels from (x, y), black past
// its edges.
Picture cropped(const Picture& p, int x, int y, int width, int height) {
  Picture part{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height) * 3)};
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      if (y + r >= p.height || x + c >= p.width) continue;
      const auto from = (static_cast<std::size_t>(y + r) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x + c)) * 3;
      const auto to = (static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)) * 3;
      std::copy_n(p.rgb.begin() + static_cast<std::ptrdiff_t>(from), 3, part.rgb.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  return part;
}

TEST(ArtPicture, TwentyFourBitColoursAreThePeersOnTheWholeArtAndOnAScreen) {
  if (const auto why = test::missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  const auto art = scratch / "true.ans";
  writeBytes(art, trueColourArt(40));
  const auto peers = scratch / "peer.png";
  const auto peerRun = runProgram(scratch, SELFDOC_ANSILOVE, {"-S", "-q", "-o", peers.string(), art.string()});
  ASSERT_EQ(peerRun.status, 0) << peerRun.err;
  const auto peer = decodePng(readBytes(peers));
  ASSERT_TRUE(peer);
  const auto whole = scratch / "whole.png";
  const auto run = runSelfdoc(scratch, {"render", art.string(), "--format", "png", "--whole", "-o", whole.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto ours = decodePng(readBytes(whole));
  ASSERT_TRUE(ours);
  EXPECT_EQ(firstDifference(*ours, *peer), "");
  // A screen after moves: its text rows are the peer's picture from the
  // view's top line and shift on.
  for (const char* keys : {"", "PgDn", "PgDn,Up,Right"}) {
    const auto screen = scratch / "screen.png";
    const auto shot = runSelfdoc(scratch, {"render", art.string(), "--keys", keys, "--format", "png", "-o", screen.string()});
    ASSERT_EQ(shot.status, 0) << keys << ": " << shot.err;
    const auto text = runSelfdoc(scratch, {"render", art.string(), "--keys", keys, "--format", "text"});
    const auto [row, column] = viewPlace(text.out);
    ASSERT_GT(row, 0) << keys << ": " << text.out;
    const auto picture = decodePng(readBytes(screen));
    ASSERT_TRUE(picture);
    const Picture textRows = cropped(*picture, 0, 16, 640, 23 * 16);
    EXPECT_EQ(firstDifference(textRows, cropped(*peer, (column - 1) * 8, (row - 1) * 16, 640, 23 * 16)), "") << keys;
  }
}

// A SAUCE record of a character file of type `fileType`, `width` columns
// wide, with its flags and font name.
std::string sauceNaming(std::string_view font, int flags, int width, int fileType = 1) {
  std::string r = "\x1a" "SAUCE00" + std::string(75, ' ') + "20240101" + std::string(4, '\0') + "\x01" +
                  static_cast<char>(fileType);
  for (const int v : {width, 0, 0, 0}) {
    r += static_cast<char>(v & 0xFF);
    r += static_cast<char>(v >> 8);
  }
  r += '\0';
  r += static_cast<char>(flags);
  std::string name(font);
  name.resize(22, '\0');
  return r + name;
}

// Every glyph in colours, bold and not; rows that end on FFh, which the
// PC's font leaves blank and others do not.
std::string everyGlyph() {
  std::string art;
  for (int g = 1; g < 256; ++g) {
    if (g == 0x1A || g == 0x1B || g == '\r' || g == '\n' || g == '\t') continue;
    if (g % 16 == 1) art += "\x1b[" + std::to_string(g / 16 % 2) + ";3" + std::to_string(g / 16 % 8) + ";4" + std::to_string((g / 32 + 1) % 8) + "m";
    art += static_cast<char>(g);
    if (g % 50 == 0) art += "\xff\r\n";
  }
  return art + "\x1b[0m\r\n";
}

Picture pictureOf(const test::RunResult& run, const std::filesystem::path& file) {
  EXPECT_EQ(run.status, 0) << run.err;
  const auto picture = decodePng(readBytes(file));
  EXPECT_TRUE(picture) << file;
  return picture.value_or(Picture{});
}

// The font and the shape that the SAUCE record asks for: each as the peer
// draws it, and --font, --aspect and --scale as the peer's own options.
TEST(ArtPicture, TheFontAndAspectThatTheRecordNamesAreThePeers) {
  if (const auto why = test::missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  struct Case {
    std::string_view font;
    int flags;
    std::vector<std::string> ours;   // render's options beside --whole
    std::vector<std::string> peers;  // the peer's
  };
  const Case cases[] = {
      {"Amiga Topaz 2+", 0, {}, {}},
      {"Amiga MicroKnight+", 0, {}, {}},
      {"Amiga P0T-NOoDLE", 0, {}, {}},
      {"Amiga mOsOul", 0x04, {}, {}},  // 9-pixel columns in an Amiga font
      {"IBM VGA50", 0x08, {}, {}},     // 8x8 glyphs, stretched
      {"IBM VGA 866", 0, {}, {}},
      {"IBM VGA", 0x08, {}, {}},       // legacy aspect: 1.35 times as tall, rows blended
      {"IBM VGA", 0x08 | 0x04, {"--scale", "2"}, {"-R", "2"}},
      {"", 0, {"--font", "topaz500+"}, {"-f", "topaz500+"}},
      {"Amiga Topaz 2+", 0x08, {}, {}},
      {"", 0, {"--font", "IBM VGA 852", "--scale", "3"}, {"-f", "latin2", "-R", "3"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string label = std::string(c.font) + " flags " + std::to_string(c.flags) + " case " + std::to_string(n);
    const auto art = scratch / ("art" + std::to_string(n++) + ".ans");
    writeBytes(art, everyGlyph() + sauceNaming(c.font, c.flags, 80));
    std::vector<std::string> ours = {"render", art.string(), "--whole", "--format", "png", "-o", (scratch / "ours.png").string()};
    ours.insert(ours.end(), c.ours.begin(), c.ours.end());
    std::vector<std::string> peers = {"-S", "-q", "-o", (scratch / "peer.png").string()};
    peers.insert(peers.end(), c.peers.begin(), c.peers.end());
    peers.push_back(art.string());
    const Picture a = pictureOf(runSelfdoc(scratch, ours), scratch / "ours.png");
    const Picture b = pictureOf(runProgram(scratch, SELFDOC_ANSILOVE, peers), scratch / "peer.png");
    EXPECT_EQ(firstDifference(a, b), "") << label;
  }
  // Tall art stretched: the blend of every row as the peer's, far down.
  {
    const auto art = scratch / "tall.ans";
    writeBytes(art, tallArt(900) + sauceNaming("IBM VGA", 0x08, 80));
    const Picture a = pictureOf(runSelfdoc(scratch, {"render", art.string(), "--whole", "--format", "png", "-o", (scratch / "ours.png").string()}),
                                scratch / "ours.png");
    const Picture b = pictureOf(runProgram(scratch, SELFDOC_ANSILOVE, {"-S", "-q", "-o", (scratch / "peer.png").string(), art.string()}),
                                scratch / "peer.png");
    EXPECT_EQ(a.height, 900 * 16 * 135 / 100);
    EXPECT_EQ(firstDifference(a, b), "") << "tall";
    // --aspect square draws it as it is.
    const Picture square = pictureOf(runSelfdoc(scratch, {"render", art.string(), "--whole", "--format", "png", "--aspect", "square",
                                                          "-o", (scratch / "square.png").string()}),
                                     scratch / "square.png");
    EXPECT_EQ(square.height, 900 * 16);
  }
  // A name selfdoc has no font of is refused.
  const auto refused = runSelfdoc(scratch, {"render", (scratch / "art0.ans").string(), "--format", "png", "--font", "Amiga Topaz 9",
                                            "-o", (scratch / "x.png").string()});
  EXPECT_EQ(refused.status, 2);
}

// TundraDraw as wide as its record says (and as --columns says without
// one), in its exact 24-bit colours.
TEST(ArtPicture, TundraDrawInItsWidthAndItsOwnColoursIsThePeers) {
  if (const auto why = test::missingTool("ansilove", SELFDOC_ANSILOVE)) GTEST_SKIP() << *why;
  ScratchFolder scratch;
  std::string tnd = "\x18TUNDRA24";
  const auto colour = [](std::uint32_t rgb) {
    return std::string{'\0', static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8 & 0xFF), static_cast<char>(rgb & 0xFF)};
  };
  std::uint32_t seed = 12345;
  for (int k = 0; k < 200 * 3 + 17; ++k) {
    seed = seed * 1103515245 + 12345;
    tnd += std::string("\x06") + "AB\xdb\xb1 xyz"[seed % 8] + colour(seed >> 8 & 0xFFFFFF) + colour((seed * 7) >> 8 & 0xFFFFFF);
  }
  tnd += "plain";
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    int columns;
  } files[] = {{"wide.tnd", tnd + sauceNaming("", 0, 200, 8), {}, 200}, {"plain.tnd", tnd, {}, 80}, {"given.tnd", tnd, {"--columns", "200"}, 200}};
  for (const auto& f : files) {
    writeBytes(scratch / f.name, f.bytes);
    std::vector<std::string> ours = {"render", (scratch / f.name).string(), "--whole", "--format", "png", "-o", (scratch / "ours.png").string()};
    ours.insert(ours.end(), f.options.begin(), f.options.end());
    const Picture a = pictureOf(runSelfdoc(scratch, ours), scratch / "ours.png");
    EXPECT_EQ(a.width, f.columns * 8) << f.name;
    if (f.options.empty()) {
      const Picture b = pictureOf(runProgram(scratch, SELFDOC_ANSILOVE, {"-S", "-q", "-o", (scratch / "peer.png").string(), (scratch / f.name).string()}),
                                  scratch / "peer.png");
      EXPECT_EQ(firstDifference(a, b), "") << f.name;
    }
  }
}

// A blank cell shows the background its sequences set, whatever bit 7 of
// its neighbours: the 24-bit one beside a change of blink, and with --ice
// the bright one of art whose file asks for no bright backgrounds.
TEST(ArtPicture, ABlankKeepsItsBackgroundBesideAChangeOfBlink) {
  ScratchFolder scratch;
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    std::vector<std::uint32_t> backgrounds;  // of the first cells
  } cases[] = {
      {"blink.ans", "\x1b[0;163;56;61tX\x1b[5m\x1b[0;163;56;61t \r\n", {}, {0xA3383D, 0xA3383D}},
      {"unblink.ans", "\x1b[5m\x1b[0;9;8;7tX\x1b[0m\x1b[0;9;8;7t  \x1b[5m\x1b[0;9;8;7t \r\n", {}, {0x090807, 0x090807, 0x090807, 0x090807}},
      {"bright.bin", std::string(" \x1f \x9f \x1f" "A\x9f", 8), {"--ice", "--columns", "4"}, {0x0000AA, 0x5555FF, 0x0000AA, 0x5555FF}},
  };
  for (const auto& c : cases) {
    writeBytes(scratch / c.name, c.bytes);
    std::vector<std::string> args = {"render", (scratch / c.name).string(), "--whole", "--format", "png", "-o", (scratch / "ours.png").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Picture picture = pictureOf(runSelfdoc(scratch, args), scratch / "ours.png");
    for (std::size_t k = 0; k < c.backgrounds.size() && picture.width > 0; ++k) {
      // A pixel that no glyph here sets: the top left of the cell.
      EXPECT_EQ(picture.at(static_cast<int>(k) * 8, 0), c.backgrounds[k]) << c.name << " cell " << k;
    }
    if (c.options.empty() && !test::missingTool("ansilove", SELFDOC_ANSILOVE)) {
      const Picture peer = pictureOf(runProgram(scratch, SELFDOC_ANSILOVE, {"-S", "-q", "-o", (scratch / "peer.png").string(), (scratch / c.name).string()}),
                                     scratch / "peer.png");
      EXPECT_EQ(firstDifference(picture, peer), "") << c.name;
    }
  }
}

}  // namespace
}  // namespace selfdoc
