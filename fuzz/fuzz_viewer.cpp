// Fuzz target: a document text and a key script, run through the whole
// viewer headless. No input may crash it, make it touch memory outside its
// segment, or keep it working without ever reading a key or waiting for a
// tick (a runaway repetition of document commands).
//
// Input: two bytes of text length (little-endian), the text, then the
// script in pairs of bytes: (ASCII code, scan code) for a key, or
// (n, FFh) for a pause of n ticks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <system_error>
#include <unistd.h>

#include "console/headless/headless_console.hpp"
#include "image/image_builder.hpp"
#include "viewer/viewer.hpp"

namespace {

// Enough for thousands of full repaints between two keys; a runaway loop
// goes past it quickly.
constexpr std::uint64_t operationBudget = 20'000'000;

// A folder for the files a document writes out, removed when the run ends.
class ScratchFolder {
 public:
  ScratchFolder()
      : path_(std::filesystem::temp_directory_path() / ("selfdoc-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// libFuzzer ends a run with exit(), which destroys this: no folder is left
// behind in the temporary directory.
const std::filesystem::path& scratchFolder() {
  static const ScratchFolder folder;
  return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t textSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  const std::span<const std::uint8_t> text(data + 2, textSize);
  const std::span<const std::uint8_t> script(data + 2 + textSize, size - 2 - textSize);

  auto image = selfdoc::buildImage(selfdoc::normaliseText(text), selfdoc::PackOptions{});
  if (!image) return 0;

  selfdoc::HeadlessConsole console(3, scratchFolder());
  console.setOperationBudget(operationBudget);
  for (std::size_t i = 0; i + 1 < script.size(); i += 2) {
    if (script[i + 1] == 0xFF) {
      console.pushTicks(script[i]);
    } else {
      console.pushKey(selfdoc::Key{script[i], script[i + 1]});
    }
  }
  selfdoc::ViewerOptions options;
  options.commands = selfdoc::CommandPolicy::deny;
  selfdoc::Viewer viewer(*image, console, options);
  try {
    selfdoc::startUp(viewer);
  } catch (const selfdoc::SessionEnd&) {
  } catch (const selfdoc::RunawayViewer&) {
    std::abort();  // the viewer looped without a key: a finding
  }
  return 0;
}
