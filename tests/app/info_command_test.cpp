// selfdoc info: what a document is, and what it will do when shown.
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "tests/app/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::ScratchFolder;
using test::writeBytes;

std::string infoOf(const ScratchFolder& scratch, const std::string& text, std::vector<std::string> packOptions = {}) {
  writeBytes(scratch / "doc.txt", text);
  std::vector<std::string> args = {(scratch / "doc.txt").string(), "-o", (scratch / "doc.exe").string()};
  args.insert(args.end(), packOptions.begin(), packOptions.end());
  EXPECT_EQ(runPack(args), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(runInfo({(scratch / "doc.exe").string()}), 0);
  return testing::internal::GetCapturedStdout();
}

bool has(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

TEST(InfoCommand, DescribesTheImage) {
  ScratchFolder scratch;
  const std::string out = infoOf(scratch, "short\n" + std::string(120, 'x') + "\nend\n",
                                 {"--title", "Report", "--attribute", "1E"});
  EXPECT_TRUE(has(out, "document image")) << out;
  EXPECT_TRUE(has(out, "Title:      \"Report\"")) << out;
  EXPECT_TRUE(has(out, "1Eh (yellow on blue)")) << out;
  EXPECT_TRUE(has(out, "134 bytes in 3 lines; the longest is line 2 with 120 bytes")) << out;
  EXPECT_TRUE(has(out, "Markup:     none")) << out;
  EXPECT_TRUE(has(out, "runs no program")) << out;
}

TEST(InfoCommand, ShowsTheNoticeOwnerLines) {
  ScratchFolder scratch;
  const std::string out = infoOf(scratch, "x\n", {"--notice", "(c) 1992 A. Writer\nShare freely."});
  EXPECT_TRUE(has(out, "Notice:     (c) 1992 A. Writer\n            Share freely.\n"
                       "            Ask them before changing it.\n\n            To read it")) << out;
}

TEST(InfoCommand, ListsEveryCommandAndThePrograms) {
  ScratchFolder scratch;
  const std::string out = infoOf(scratch,
                                 "~1FIntro ~/H{My show}\n"
                                 "~#1Part one ~4E red ~4E again\n"
                                 "~/W wait ~/Xnothing ~/s\n"
                                 "~/X{del *.* /q}\n"
                                 "~/H{not ~/X{hidden}} ~~/X{shown only}\n" +
                                     std::string(90, '.') + "~/X{far right}\n");
  EXPECT_TRUE(has(out, "Leading colour: 1Fh (white on blue)")) << out;
  EXPECT_TRUE(has(out, "Colour codes: 3 (1Fh x1, 4Eh x2)")) << out;
  EXPECT_TRUE(has(out, "Labels:     \"1\" line 2")) << out;
  EXPECT_TRUE(has(out, "line 1: ~/H{My show}  sets the title")) << out;
  EXPECT_TRUE(has(out, "line 3: ~/W  waits for a key")) << out;
  EXPECT_TRUE(has(out, "line 3: ~/X  runs nothing")) << out;
  EXPECT_TRUE(has(out, "line 4: ~/X{del *.* /q}  RUNS A PROGRAM")) << out;
  EXPECT_TRUE(has(out, "acts only with the view shifted")) << out;
  EXPECT_TRUE(has(out, "Ignored:    1 \"~/\" before a byte that is no command")) << out;
  // The programs, in full; an X inside a title or after "~~" is no command.
  EXPECT_TRUE(has(out, "Programs:   2 commands run a program")) << out;
  EXPECT_TRUE(has(out, "    line 4: del *.* /q\n")) << out;
  EXPECT_TRUE(has(out, "    line 6: far right\n")) << out;
  EXPECT_FALSE(has(out, ": hidden")) << out;
  EXPECT_FALSE(has(out, ": shown only")) << out;
}

TEST(InfoCommand, ListsCommandsThatOnlyAShiftedViewMeets) {
  ScratchFolder scratch;
  // Shifted by 20, the painter starts at the second tilde of "~~/X"; a label
  // at byte 3 lets a jump start a line there, and Left then gives 3 - 20 < 0.
  const std::string out = infoOf(scratch,
                                 std::string(19, '.') + "~~/X{rm -rf ~}\n"
                                 "abc~#1 label\n"
                                 "xy~~/Q and ~/H{a ~/X{inside} b}\n");
  EXPECT_TRUE(has(out, "Shifted:    2 commands act only when the view is shifted")) << out;
  EXPECT_TRUE(has(out, "line 1, from byte 21: ~/X{rm -rf ~}  RUNS A PROGRAM")) << out;
  EXPECT_TRUE(has(out, "line 3, from byte 4: ~/Q  ends the program")) << out;
  EXPECT_TRUE(has(out, "    line 1 (view shifted): rm -rf ~\n")) << out;
  EXPECT_FALSE(has(out, "inside}  RUNS")) << out;  // byte 19 of line 3 is no reachable start
}

TEST(InfoCommand, ShowsArgumentsAsGlyphsNeverAsRawControls) {
  ScratchFolder scratch;
  const std::string out = infoOf(scratch, "~/X{echo \x1B[2J}\n", {"--cp437"});
  EXPECT_TRUE(has(out, "echo \u2190[2J")) << out;
  EXPECT_FALSE(has(out, "\x1B"));
}

TEST(InfoCommand, TextFilesAreDescribedAsTheyWouldBeShown) {
  ScratchFolder scratch;
  writeBytes(scratch / "notes.txt", "~/X{rm} ~1F ~#1\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(runInfo({(scratch / "notes.txt").string()}), 0);
  const std::string plain = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has(plain, "text file")) << plain;
  EXPECT_TRUE(has(plain, "runs no program")) << plain;
  EXPECT_TRUE(has(plain, "Markup:     none (the tildes are shown as they stand)")) << plain;
  testing::internal::CaptureStdout();
  EXPECT_EQ(runInfo({(scratch / "notes.txt").string(), "--markup"}), 0);
  EXPECT_TRUE(has(testing::internal::GetCapturedStdout(), "    line 1: rm\n"));
}

}  // namespace
}  // namespace selfdoc
