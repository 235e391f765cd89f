// Loading libansilove, with the picture library's stand-ins first where
// they fit the installed libgd.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "document/file_io.hpp"
#include "document/picture_stand_ins.hpp"

namespace selfdoc {

namespace {

constexpr const char* libraryName = "libansilove.so.1";

// The stand-ins are loaded from memory files: nothing is written to disk.
// Each file stays open until libansilove is loaded, so that every
// stand-in's /proc name is its own while the loader compares names.
class StandInLoad {
 public:
  ~StandInLoad() {
    for (int fd : files_) ::close(fd);
  }

  bool load(std::span<const PictureStandIn> standIns) {
    for (const PictureStandIn& standIn : standIns) {
      const int fd = ::memfd_create(standIn.soname, MFD_CLOEXEC);
      if (fd < 0) return false;
      files_.push_back(fd);
      if (writeAll(fd, standIn.file).has_value()) return false;
      const std::string path = "/proc/self/fd/" + std::to_string(fd);
      void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) return false;
      handles_.push_back(handle);
    }
    return true;
  }

  // Gives the stand-ins back to the loader; they leave once nothing uses them.
  void unload() {
    for (void* handle : handles_) ::dlclose(handle);
    handles_.clear();
  }

 private:
  std::vector<int> files_;
  std::vector<void*> handles_;
};

}  // namespace

PictureLibrary openPictureLibrary(std::span<const PictureStandIn> standIns) {
  PictureLibrary library;
  if (!standIns.empty()) {
    StandInLoad load;
    if (load.load(standIns)) {
      library.handle = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
      if (library.handle != nullptr) {
        library.withStandIns = true;
        return library;
      }
    }
    ::dlerror();
    load.unload();
  }
  library.handle = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (library.handle == nullptr) {
    const char* why = ::dlerror();
    library.failure = std::string("PNG pictures need ") + libraryName + " (Debian package libansilove1)" +
                      (why != nullptr ? std::string(": ") + why : std::string());
  }
  return library;
}

}  // namespace selfdoc
