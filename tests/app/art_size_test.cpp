// ANSI art of any height and width: the canvas, not the file's bytes,
// decides what shows; art too tall for one image goes through the window in
// render, render --whole, info and pack --split; hostile files stay small.
#include <gtest/gtest.h>

#include "image/document_image.hpp"
#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::ScratchFolder;
using test::writeBytes;

// The 1Ah and a SAUCE record of an ANSi character file `width` columns wide
// that says it has `comments` comment lines.
std::string sauceOf(int width, int comments = 0) {
  std::string r = "\x1a" "SAUCE00" + std::string(35 + 20 + 20, ' ') + "20240101" + std::string(4, '\0') + "\x01\x01";
  r += static_cast<char>(width & 0xFF);
  r += static_cast<char>(width >> 8);
  r += std::string(6, '\0');
  r += static_cast<char>(comments);
  r += std::string(1 + 22, '\0');
  return r;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// 100,000 rows in eight colours: far more than one image holds.
std::string tallArt() {
  std::string art;
  for (int k = 0; k < 100000; ++k) art += "\x1b[3" + std::to_string(k % 8) + "mrow " + std::to_string(k) + "\r\n";
  return art;
}

TEST(ArtSize, TallArtShowsWholeInRenderInfoAndPackSplit) {
  ScratchFolder scratch;
  writeBytes(scratch / "tall.ans", tallArt());
  const std::string art = (scratch / "tall.ans").string();

  const auto whole = test::runSelfdoc(scratch, {"render", art, "--whole", "--format", "text"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const auto rows = linesOf(whole.out);
  ASSERT_EQ(rows.size(), 100000u);
  for (const int k : {0, 1, 4711, 55555, 99999}) EXPECT_EQ(rows[static_cast<std::size_t>(k)], "row " + std::to_string(k));

  // The viewer goes to the end through the window, and to a line far in.
  const auto end = test::runSelfdoc(scratch, {"render", art, "--keys", "End", "--format", "text"});
  ASSERT_EQ(end.status, 0) << end.err;
  EXPECT_EQ(linesOf(end.out)[23], "row 99999");
  const auto far = test::runSelfdoc(scratch, {"render", art, "--keys", "N,\"7777\",Enter", "--format", "text"});
  EXPECT_EQ(linesOf(far.out)[1], "row 7776");
  EXPECT_EQ(far.out.find("\xe2\x86\x90["), std::string::npos);  // no escape shown as its glyph

  const auto info = test::runSelfdoc(scratch, {"info", art});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Canvas:     80 columns, 100000 rows"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("100000 lines, larger than one image"), std::string::npos) << info.out;

  const auto split = test::runSelfdoc(scratch, {"pack", art, "--split", "-o", (scratch / "tall.exe").string()});
  ASSERT_EQ(split.status, 0) << split.err;
  int parts = 0;
  int shown = 0;
  const auto partName = [](int n) { return std::string("tall") + (n < 10 ? "0" : "") + std::to_string(n) + ".exe"; };
  for (; std::filesystem::exists(scratch / partName(parts + 1)); ++parts) {
    const auto part = test::readBytes(scratch / partName(parts + 1));
    const auto image = DocumentImage::load(part);
    ASSERT_TRUE(image) << image.error();
    shown += image->lineCount() - 1;
  }
  EXPECT_EQ(shown, 100000);
  EXPECT_GT(parts, 10);
  EXPECT_LT(parts, 100);
}

// A file's size says nothing of its canvas: a megabyte of saves and
// restores, or half a million bare escapes, draws one X, at once.
TEST(ArtSize, HostileArtDrawsItsSmallCanvas) {
  ScratchFolder scratch;
  std::string saves;
  while (saves.size() < (1u << 20)) saves += "\x1b[s\x1b[u";
  writeBytes(scratch / "saves.ans", saves + "X");
  writeBytes(scratch / "escapes.ans", std::string(500000, '\x1b') + "X");
  writeBytes(scratch / "down.ans", std::string("\x1b[999999999B") + "X");
  for (const char* name : {"saves.ans", "escapes.ans"}) {
    const auto whole = test::runSelfdoc(scratch, {"render", (scratch / name).string(), "--whole", "--format", "text"});
    ASSERT_EQ(whole.status, 0) << name << whole.err;
    EXPECT_EQ(whole.out, "X\n") << name;
  }
  // A huge move down ends on the canvas's last row, 131,072.
  const auto info = test::runSelfdoc(scratch, {"info", (scratch / "down.ans").string()});
  EXPECT_NE(info.out.find("Canvas:     80 columns, 131072 rows"), std::string::npos) << info.out;
}

// A file ending in a clear of the screen draws the empty screen: one blank row.
TEST(ArtSize, AClearedScreenIsOneBlankRow) {
  ScratchFolder scratch;
  writeBytes(scratch / "cleared.ans", "\x1b[31mgone\x1b[2J");
  for (const char* format : {"text", "png"}) {
    const auto whole = test::runSelfdoc(
        scratch, {"render", (scratch / "cleared.ans").string(), "--whole", "--format", format, "-o", (scratch / "out").string()});
    EXPECT_EQ(whole.status, 0) << format << whole.err;
  }
  const auto info = test::runSelfdoc(scratch, {"info", (scratch / "cleared.ans").string()});
  EXPECT_NE(info.out.find("Canvas:     80 columns, 1 row"), std::string::npos) << info.out;
}

// Art as wide as its SAUCE record says, or as --columns says without one.
TEST(ArtSize, WideArtKeepsItsColumns) {
  ScratchFolder scratch;
  const std::string row = std::string(100, 'a') + std::string(32, 'b');
  writeBytes(scratch / "wide.ans", "\x1b[1;33m" + row + row + sauceOf(132));
  writeBytes(scratch / "bare.ans", "\x1b[1;33m" + row + row);
  struct Case {
    const char* file;
    std::vector<std::string> options;
    int columns, rows;
  };
  for (const Case& c : {Case{"wide.ans", {}, 132, 2}, Case{"bare.ans", {"--columns", "132"}, 132, 2},
                        Case{"bare.ans", {}, 80, 4}, Case{"wide.ans", {"--columns", "80"}, 132, 2}}) {
    std::vector<std::string> args = {"info", (scratch / c.file).string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto info = test::runSelfdoc(scratch, args);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Canvas:     " + std::to_string(c.columns) + " columns, " + std::to_string(c.rows) + " rows"),
              std::string::npos)
        << c.file << info.out;
  }
  // The whole document is a grid as wide as the art.
  const auto whole = test::runSelfdoc(scratch, {"render", (scratch / "wide.ans").string(), "--whole", "--format", "text"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.out, row + "\n" + row + "\n");
  // The viewer shows the columns past 80 when the view is shifted sideways.
  std::string keys = "Right";
  const auto shifted =
      test::runSelfdoc(scratch, {"render", (scratch / "wide.ans").string(), "--keys", "Right,Right,Right,Right,Right",
                                 "--format", "text"});
  ASSERT_EQ(shifted.status, 0) << shifted.err;
  const auto screen = linesOf(shifted.out);
  ASSERT_GE(screen.size(), 3u);
  EXPECT_NE(screen[1].find(std::string(32, 'b')), std::string::npos) << shifted.out;
}

TEST(ArtSize, InfoSaysTheArtUses24BitColour) {
  ScratchFolder scratch;
  writeBytes(scratch / "pablo.ans", "\x1b[1;250;90;90tX\x1b[0;0;0;160tY");
  writeBytes(scratch / "plain.ans", "\x1b[31mX");
  const auto pablo = test::runSelfdoc(scratch, {"info", (scratch / "pablo.ans").string()});
  EXPECT_NE(pablo.out.find("Colours:    24-bit colour, set 2 times"), std::string::npos) << pablo.out;
  const auto plain = test::runSelfdoc(scratch, {"info", (scratch / "plain.ans").string()});
  EXPECT_EQ(plain.out.find("24-bit"), std::string::npos) << plain.out;
}

TEST(ArtSize, InfoNamesCommentsTheRecordClaimsButLacks) {
  ScratchFolder scratch;
  writeBytes(scratch / "claims.ans", "art" + sauceOf(80, 200));
  const auto info = test::runSelfdoc(scratch, {"info", (scratch / "claims.ans").string()});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Comments:   none; the record claims 200 comment lines but no comment block of that size "
                          "stands before it"),
            std::string::npos)
      << info.out;
}

}  // namespace
}  // namespace selfdoc
