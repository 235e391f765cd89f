// Output costs: a full page painted through the BIOS and straight into video
// memory, and the largest document written to a file and to a print command.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/headless/headless_console.hpp"
#include "console/host/host_files.hpp"
#include "image/image_builder.hpp"
#include "render/frame.hpp"

namespace selfdoc {
namespace {

// Lines of 79 characters, as many as fit beside their line table.
std::vector<std::uint8_t> largestText() {
  std::vector<std::uint8_t> text;
  const std::uint32_t lines = (maxTextAndTable - 2) / (79 + 2 + 2);
  for (std::uint32_t i = 0; i < lines; ++i) {
    for (int c = 0; c < 79; ++c) text.push_back(static_cast<std::uint8_t>('A' + (i + c) % 26));
    text.push_back('\r');
    text.push_back('\n');
  }
  return text;
}

// clearTextWindow, paintPage and updateStatus: what every redraw does.
void redraw(benchmark::State& state, std::uint8_t direct) {
  auto image = buildImage(largestText(), PackOptions{"Benchmark", 0x1F, {}});
  HeadlessConsole console;
  Viewer viewer(*image, console);
  image->setVideoSegment(0xB800);
  image->setStatusPort(0x03DA);
  image->setDirectVideo(direct);
  for (auto _ : state) {
    clearTextWindow(viewer);
    benchmark::DoNotOptimize(paintPage(viewer));
    updateStatus(viewer);
  }
}

void BM_RedrawThroughBios(benchmark::State& state) { redraw(state, 0); }
void BM_RedrawDirect(benchmark::State& state) { redraw(state, 1); }
BENCHMARK(BM_RedrawThroughBios);
BENCHMARK(BM_RedrawDirect);

void writeOut(benchmark::State& state, const std::string& name, PrintCommands printers) {
  const std::vector<std::uint8_t> text = largestText();
  const auto folder = std::filesystem::temp_directory_path() /
                      ("selfdoc-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  HostFiles files(folder, true, std::move(printers));
  for (auto _ : state) {
    const OpenResult target = files.create(name);
    if (!target.handle) {
      state.SkipWithError(target.reason.c_str());
      break;
    }
    files.write(*target.handle, text);
    if (!files.close(*target.handle).ok) state.SkipWithError("close failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  std::filesystem::remove_all(folder);
}

void BM_WriteOutToFile(benchmark::State& state) { writeOut(state, "copy.txt", {}); }
void BM_WriteOutToPrintCommand(benchmark::State& state) {
  writeOut(state, "LPT1", PrintCommands{"cat", ""});
}
BENCHMARK(BM_WriteOutToFile);
BENCHMARK(BM_WriteOutToPrintCommand);

}  // namespace
}  // namespace selfdoc
