// Loading the picture library: with the stand-ins, libgd binds to them and
// none of the format libraries they replace is loaded; a stand-in that
// cannot be loaded or no longer fits libgd leaves the real libraries to
// load, and the picture is drawn all the same. What one load leaves in the
// loader lasts for the process, so each case runs in a process of its own
// (death tests in the style that starts the test program anew).
#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/picture_stand_ins.hpp"
#include "document/png_picture.hpp"
#include "support/app_test_support.hpp"

namespace selfdoc {
namespace {

// The mapped files of this process whose names hold `part`.
std::vector<std::string> mappedFiles(const std::string& part) {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> found;
  for (std::string line; std::getline(maps, line);) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

bool realLibraryMapped(const std::string& soname) {
  for (const std::string& line : mappedFiles(soname)) {
    if (line.find("memfd:") == std::string::npos) return true;
  }
  return false;
}

bool drawsAPicture() {
  const std::vector<Cell> cells = {{'A', 0x1E}, {0xDB, 0x4F}};
  auto png = drawCellsAsPng(cells, 2, {});
  return png && png->size() > 8 && (*png)[1] == 'P' && (*png)[2] == 'N' && (*png)[3] == 'G';
}

class PictureLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (pictureStandIns().empty()) GTEST_SKIP() << "built where libgd was not at hand: no stand-ins";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(PictureLibraryTest, StandInsTakeThePlaceOfTheFormatLibraries) {
  EXPECT_EXIT(
      {
        const PictureLibrary library = openPictureLibrary(pictureStandIns());
        if (library.handle == nullptr || !library.withStandIns) _exit(1);
        for (const PictureStandIn& standIn : pictureStandIns()) {
          if (realLibraryMapped(standIn.soname)) _exit(2);
          if (mappedFiles(std::string("memfd:") + standIn.soname).empty()) _exit(3);
        }
        _exit(drawsAPicture() ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

struct Misfit {
  const char* what;
  std::vector<unsigned char> file;
};

TEST_F(PictureLibraryTest, AStandInThatDoesNotFitLeavesTheRealLibrariesToLoad) {
  ASSERT_STRNE(SELFDOC_LACKING_STAND_IN_FILE, "");
  const std::string soname = SELFDOC_LACKING_STAND_IN_SONAME;
  const std::vector<Misfit> misfits = {
      {"not a library", {'n', 'o', 't', ' ', 'E', 'L', 'F'}},
      {"a library without libgd's symbols", test::readBytes(SELFDOC_LACKING_STAND_IN_FILE)},
  };
  for (const Misfit& misfit : misfits) {
    SCOPED_TRACE(misfit.what);
    // The other stand-ins first: they are loaded, then given back.
    std::vector<PictureStandIn> standIns;
    for (const PictureStandIn& standIn : pictureStandIns()) {
      if (standIn.soname != soname) standIns.push_back(standIn);
    }
    standIns.push_back({soname.c_str(), misfit.file});
    EXPECT_EXIT(
        {
          const PictureLibrary library = openPictureLibrary(standIns);
          if (library.handle == nullptr || library.withStandIns) _exit(1);
          if (!mappedFiles("memfd:lib").empty()) _exit(2);
          if (!realLibraryMapped(soname)) _exit(3);
          _exit(drawsAPicture() ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(PictureLibraryTest, AStandInThatIsCalledSaysSoAndAborts) {
  const PictureStandIn* jpeg = nullptr;
  for (const PictureStandIn& standIn : pictureStandIns()) {
    if (std::string(standIn.soname).starts_with("libjpeg.so.")) jpeg = &standIn;
  }
  if (jpeg == nullptr) GTEST_SKIP() << "this libgd is built without JPEG";
  EXPECT_DEATH(
      {
        openPictureLibrary(pictureStandIns());
        void* library = dlopen(jpeg->soname, RTLD_NOW | RTLD_NOLOAD);
        auto* function = reinterpret_cast<void (*)()>(dlsym(library, "jpeg_std_error"));
        if (function != nullptr) function();
      },
      "the picture library called jpeg_std_error of libjpeg\\.so\\.[0-9]+, which selfdoc leaves out of PNG drawing");
}

}  // namespace
}  // namespace selfdoc
