// The longest chains of document commands without a key that one image can
// hold, run to their end: far below the processor time after which the
// repetition guard cuts a chain.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "console/headless/headless_console.hpp"
#include "image/image_builder.hpp"
#include "core/repetition_guard.hpp"
#include "cycle/viewer.hpp"

namespace selfdoc {
namespace {

// As many lines as fit, each starting with the command.
std::vector<std::uint8_t> everyLineWith(const std::string& command) {
  const std::string line = command + "\r\n";
  const std::size_t lines = (maxTextAndTable - 2) / (line.size() + 2);
  std::vector<std::uint8_t> text;
  for (std::size_t i = 0; i < lines; ++i) text.insert(text.end(), line.begin(), line.end());
  return text;
}

// From start-up until the viewer waits for a key that never comes.
void runChain(benchmark::State& state, const std::string& command) {
  const auto text = everyLineWith(command);
  const auto image = buildImage(text, PackOptions{"Chain", 0x1F, {}});
  std::int64_t longest = 0;
  for (auto _ : state) {
    DocumentImage copy = *image;
    HeadlessConsole console;
    Viewer viewer(copy, console, ViewerOptions{CommandPolicy::allow});
    const std::int64_t start = RepetitionGuard::processorTime();
    try {
      startUp(viewer);
    } catch (const SessionEnd&) {
    }
    longest = std::max(longest, RepetitionGuard::processorTime() - start);
    benchmark::DoNotOptimize(copy.topLine());
  }
  state.counters["lines"] = static_cast<double>(text.size() / (command.size() + 2));
  state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
  state.counters["budget_ms"] = static_cast<double>(RepetitionGuard::budgetNanoseconds) / 1e6;
}

// A one-line scroll on every line: the view walks to the end of the text.
void BM_ScrollOnEveryLine(benchmark::State& state) { runChain(state, "~/D"); }
// A jump to the top from every line: one action from every line of the first page.
void BM_GoToTopOnEveryLine(benchmark::State& state) { runChain(state, "~/T"); }
BENCHMARK(BM_ScrollOnEveryLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoToTopOnEveryLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace selfdoc
