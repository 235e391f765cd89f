// Fuzz target: a document text and a key script, run through the whole
// viewer headless. No input may crash it, make it touch memory outside its
// segment, or keep it working without ever reading a key or waiting for a
// tick (a runaway repetition of document commands). Its simulated time is
// bounded, so that a replay of the corpus stays quick.
//
// Input: as document_and_script.hpp says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <system_error>
#include <unistd.h>

#include "console/headless/headless_console.hpp"
#include "document_and_script.hpp"
#include "image/image_builder.hpp"
#include "cycle/viewer.hpp"

namespace {

// Enough for thousands of full repaints between two keys; a runaway loop
// goes past it quickly.
constexpr std::uint64_t operationBudget = 20'000'000;

// The simulated time one input may take, in ticks (about a minute): the
// pauses of its script are cut to it, its keys all kept. Every tick may
// cost a repaint (an auto-scroll step over "~/D" lines), so that pauses
// of hours would take minutes to replay; a minute covers the slowest
// auto-scroll pace (256 ticks a step) several times over.
constexpr std::uint32_t tickBudget = 1024;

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
  const auto input = selfdoc::fuzz::splitInput(data, size);
  if (!input) return 0;
  auto image = selfdoc::buildImage(selfdoc::normaliseText(input->text), selfdoc::PackOptions{});
  if (!image) return 0;

  selfdoc::HeadlessConsole console(3, scratchFolder());
  console.setOperationBudget(operationBudget);
  std::uint32_t ticksLeft = tickBudget;
  for (const auto& event : input->script) {
    if (event.key) {
      console.pushKey(*event.key);
    } else {
      const std::uint32_t ticks = std::min(event.ticks, ticksLeft);
      console.pushTicks(ticks);
      ticksLeft -= ticks;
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
