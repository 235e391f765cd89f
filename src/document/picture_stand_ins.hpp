// The picture library's stand-ins: small libraries, built with the program
// and embedded in it, that take the place of the image-format and font
// libraries libgd needs but a PNG of PC cells never calls (see
// cmake/picture_stand_ins.cmake). Loaded before libansilove, they spare the
// ~45 libraries behind those formats, most of a picture's time.
#pragma once

#include <span>
#include <string>

namespace selfdoc {

struct PictureStandIn {
  const char* soname;                   // the real library's, e.g. "libjpeg.so.62"
  std::span<const unsigned char> file;  // the shared library itself
};

// The stand-ins built for the libgd this program was built with; empty
// where none were built.
std::span<const PictureStandIn> pictureStandIns();

struct PictureLibrary {
  void* handle = nullptr;      // libansilove, or null when it cannot be loaded
  bool withStandIns = false;   // whether libgd is bound to the stand-ins
  std::string failure;         // the loader's reason when handle is null
};

// Loads libansilove with the stand-ins in place. Where one of them cannot
// be loaded, or the installed libgd wants something they do not give, they
// are unloaded again and libansilove is loaded with the real libraries.
PictureLibrary openPictureLibrary(std::span<const PictureStandIn> standIns);

}  // namespace selfdoc
