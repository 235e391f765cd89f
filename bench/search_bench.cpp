// Search and label jumps over the largest document an image can hold, with
// the only match in its last line: every line is scanned once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/headless/headless_console.hpp"
#include "image/image_builder.hpp"
#include "search/search.hpp"

namespace selfdoc {
namespace {

constexpr const char* needle = "zebra crossing";

// Lines of lineLength characters (prose with the letters of the needle in
// it, so that the scan meets many first-character candidates), as many as
// fit beside the line table, with the needle in the last line. The last
// line takes up what is left, so text and table fill the segment exactly.
std::vector<std::uint8_t> largestText(int lineLength, std::string_view lastLine) {
  static const std::string prose =
      "The quick brown fox jumps over the lazy dog; pack my box with five dozen "
      "liquor jugs. Zoe's crossbred zebu grazes by the brazier. ";
  const std::uint32_t perLine = static_cast<std::uint32_t>(lineLength) + 2 + 2;  // CR LF, entry
  // One more table entry than lines; the last line is written apart.
  const std::uint32_t room = maxTextAndTable - 2 - (static_cast<std::uint32_t>(lastLine.size()) + 4);
  const std::uint32_t lines = room / perLine;
  std::vector<std::uint8_t> text;
  for (std::uint32_t i = 0; i < lines; ++i) {
    for (int c = 0; c < lineLength; ++c) text.push_back(static_cast<std::uint8_t>(prose[(i * 7 + c) % prose.size()]));
    text.push_back('\r');
    text.push_back('\n');
  }
  std::string last(lastLine);
  last.insert(0, room - lines * perLine, '.');
  text.insert(text.end(), last.begin(), last.end());
  text.push_back('\r');
  text.push_back('\n');
  return text;
}

DocumentImage imageOf(const std::vector<std::uint8_t>& text) {
  auto image = buildImage(text, PackOptions{});
  if (!image) {
    std::fprintf(stderr, "%s\n", image.error().c_str());
    std::abort();
  }
  return std::move(*image);
}

// SELFDOC_SEARCH_BENCH_TEXT names a file to receive the text, for timing
// other tools on the same bytes.
void writeTextFor(const std::vector<std::uint8_t>& text, const char* suffix) {
  const char* base = std::getenv("SELFDOC_SEARCH_BENCH_TEXT");
  if (base == nullptr) return;
  const std::string path = std::string(base) + suffix;
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

void setSearchField(DocumentImage& image, std::string_view s) {
  for (int i = 0; i < 63; ++i) {
    const std::uint8_t b =
        i < static_cast<int>(s.size()) ? static_cast<std::uint8_t>(s[i]) : std::uint8_t{0};
    image.setByte(static_cast<layout::Address>(layout::searchField + 1 + i), b);
  }
}

void searchToTheLastLine(benchmark::State& state, int lineLength, const char* suffix) {
  const auto text = largestText(lineLength, std::string("the ") + needle + " ends it");
  writeTextFor(text, suffix);
  DocumentImage image = imageOf(text);
  HeadlessConsole console;
  Viewer viewer(image, console);
  setSearchField(image, needle);
  const int lastLine = image.lineCount() - 2;
  for (auto _ : state) {
    image.setTopLine(0);
    image.setColumnOffset(0);
    benchmark::DoNotOptimize(startSearch(viewer));
    if (image.topLine() != lastLine) state.SkipWithError("the search did not reach the last line");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["lines"] = lastLine + 1;
  state.counters["textBytes"] = static_cast<double>(text.size());
}

void BM_SearchLastLine78(benchmark::State& state) { searchToTheLastLine(state, 78, ".78"); }
void BM_SearchLastLine8(benchmark::State& state) { searchToTheLastLine(state, 8, ".8"); }

void BM_LabelJumpLastLine(benchmark::State& state) {
  // Tildes and hashes on every line keep the label walk busy.
  const auto text = largestText(78, "~~#1 ~#2 ~#1");
  DocumentImage image = imageOf(text);
  HeadlessConsole console;
  Viewer viewer(image, console);
  const int lastLine = image.lineCount() - 2;
  for (auto _ : state) {
    image.setTopLine(0);
    image.setColumnOffset(0);
    benchmark::DoNotOptimize(jumpToLabel(viewer, '1'));
    if (image.topLine() != lastLine) state.SkipWithError("the jump did not reach the last line");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_SearchLastLine78);
BENCHMARK(BM_SearchLastLine8);
BENCHMARK(BM_LabelJumpLastLine);

}  // namespace
}  // namespace selfdoc
