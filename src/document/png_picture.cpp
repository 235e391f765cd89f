// Drawing cells through libansilove's binary renderer, which takes the
// character and attribute pairs of PC video memory as they are.
#include "document/png_picture.hpp"

#include <ansilove.h>
#include <dlfcn.h>

#include <cstring>
#include <future>
#include <mutex>
#include <string>

#include "document/picture_stand_ins.hpp"

namespace selfdoc {

namespace {

// The entry points used, found once in the library loaded at first use.
struct Ansilove {
  decltype(&ansilove_init) init = nullptr;
  decltype(&ansilove_binary) binary = nullptr;
  decltype(&ansilove_clean) clean = nullptr;
  decltype(&ansilove_error) error = nullptr;
  std::string failure;  // why the library is not usable
};

const Ansilove& loadAnsilove() {
  static const Ansilove library = [] {
    Ansilove a;
    const PictureLibrary loaded = openPictureLibrary(pictureStandIns());
    void* handle = loaded.handle;
    if (handle == nullptr) {
      a.failure = loaded.failure;
      return a;
    }
    a.init = reinterpret_cast<decltype(a.init)>(dlsym(handle, "ansilove_init"));
    a.binary = reinterpret_cast<decltype(a.binary)>(dlsym(handle, "ansilove_binary"));
    a.clean = reinterpret_cast<decltype(a.clean)>(dlsym(handle, "ansilove_clean"));
    a.error = reinterpret_cast<decltype(a.error)>(dlsym(handle, "ansilove_error"));
    if (!a.init || !a.binary || !a.clean || !a.error) a.failure = "libansilove.so.1 lacks its entry points";
    return a;
  }();
  return library;
}

// The load that preparePngDrawing started; the process waits for it
// before it ends, so that no thread is inside the loader at exit.
std::future<void>& pendingLoad() {
  static std::future<void> load;
  return load;
}

}  // namespace

void preparePngDrawing() {
  static std::once_flag started;
  std::call_once(started, [] { pendingLoad() = std::async(std::launch::async, [] { loadAnsilove(); }); });
}

Result<std::vector<std::uint8_t>> drawCellsAsPng(std::span<const Cell> cells, int columns, const PngOptions& options) {
  if (columns <= 0 || cells.empty() || cells.size() % static_cast<std::size_t>(columns) != 0) {
    return Error{"no cells to draw"};
  }
  const Ansilove& library = loadAnsilove();
  if (!library.failure.empty()) return Error{library.failure};

  std::vector<std::uint8_t> pairs(cells.size() * 2);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    pairs[2 * i] = cells[i].character;
    // Without ice the blink bit would pick a bright background; the
    // visible phase of a blinking cell has the dark one.
    pairs[2 * i + 1] = options.ice ? cells[i].attribute : static_cast<std::uint8_t>(cells[i].attribute & 0x7F);
  }

  ansilove_ctx context;
  ansilove_options settings;
  std::memset(&context, 0, sizeof context);
  std::memset(&settings, 0, sizeof settings);
  if (library.init(&context, &settings) != 0) return Error{"libansilove could not start"};
  context.buffer = pairs.data();
  context.length = pairs.size();
  settings.columns = static_cast<std::int16_t>(columns);
  settings.font = ANSILOVE_FONT_CP437;
  settings.bits = options.nineColumns ? 9 : 8;
  settings.icecolors = options.ice;

  Result<std::vector<std::uint8_t>> result = Error{"libansilove drew nothing"};
  if (library.binary(&context, &settings) != 0) {
    const char* why = library.error(&context);
    result = Error{std::string("libansilove could not draw: ") + (why != nullptr ? why : "no reason given")};
  } else if (context.png.buffer != nullptr && context.png.length > 0) {
    result = std::vector<std::uint8_t>(context.png.buffer, context.png.buffer + context.png.length);
  }
  // The cells are ours, not a mapping of the library's.
  context.buffer = nullptr;
  context.maplen = 0;
  library.clean(&context);
  return result;
}

}  // namespace selfdoc
