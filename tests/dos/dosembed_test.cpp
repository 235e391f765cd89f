// The build step that fits the assembled DOS viewer into the image's code
// areas: an area that overruns stops the build, naming the area and the
// bytes over; code that fits comes out as the parts every image carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

using test::ScratchFolder;

// The areas, in the order of the assembled file, hold: entry stub 14
// bytes, viewer code before, between and after the two state bytes 1,660,
// 1,079 and 431, the low part of the stack area 638 (its 1,022 bytes less
// 384 kept for the stack), the command routine 244.

// An assembled file with these section sizes: the viewer code starts with
// its signature, the rest is NOPs, then the table of sizes.
std::string assembled(const std::vector<int>& sizes) {
  std::string file;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::string part(static_cast<std::size_t>(sizes[i]), '\x90');
    if (i == 1) part.replace(0, 21, "selfdoc DOS viewer 7 ");
    file += part;
  }
  for (const int size : sizes) {
    file += static_cast<char>(size & 0xFF);
    file += static_cast<char>(size >> 8);
  }
  return file;
}

TEST(DosEmbed, AnAreaThatOverrunsStopsTheBuildNamingItAndTheBytesOver) {
  struct Case {
    const char* name;
    std::vector<int> sizes;
    int status;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"every area full to its last byte", {14, 1660, 1079, 431, 638, 244}, 0,
       {"stub   0100h   14 of   14 bytes used,    0 free (the entry stub)",
        "runcmd 1674h  244 of  244 bytes used,    0 free (the command routine)"}},
      {"room left in the areas", {10, 1600, 1079, 400, 600, 244}, 0,
       {"stub   0100h   10 of   14 bytes used,    4 free (the entry stub)",
        "viewA  02ECh 1600 of 1660 bytes used,   60 free (the viewer code before scrollDirection)",
        "low    11DDh  600 of  638 bytes used,   38 free (the low part of the stack area)"}},
      {"the last area by one byte", {14, 1660, 1079, 431, 638, 245}, 1,
       {"the command routine (1674h, 244 bytes) is 1 bytes over: 245 bytes of code"}},
      {"two areas, both named", {15, 1000, 1079, 500, 100, 10}, 1,
       {"the entry stub (0100h, 14 bytes) is 1 bytes over: 15 bytes of code",
        "the viewer code after insertMode (0DA1h, 431 bytes) is 69 bytes over: 500 bytes of code"}},
      {"the stack area's room for code", {14, 1000, 1000, 400, 639, 200}, 1,
       {"the low part of the stack area (11DDh, 638 bytes) is 1 bytes over: 639 bytes of code"}},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeBytes(scratch / "viewer.bin", assembled(c.sizes));
    const auto run = test::runProgram(scratch, SELFDOC_DOSEMBED,
                                      {(scratch / "viewer.bin").string(), (scratch / "parts.cpp").string()});
    EXPECT_EQ(run.status, c.status) << run.err;
    // A build that fits tells each area's use; one that does not, the areas over.
    const std::string& told = c.status == 0 ? run.out : run.err;
    for (const std::string& message : c.messages) EXPECT_NE(told.find(message), std::string::npos) << told;
    if (c.status == 0) {
      const std::string parts = test::readString(scratch / "parts.cpp");
      EXPECT_NE(parts.find("int dosViewerVersion() { return 7; }"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace selfdoc
