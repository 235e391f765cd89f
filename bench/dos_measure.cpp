// The DOS viewer's speed on the PC, in instructions of its own code (the
// BIOS and DOS services run on the host and are not counted), measured in
// the small PC of the tests: per painted cell of a full page, per Down and
// per PgDn, on the 214-line document, on the largest document an image
// holds and on the largest of the test corpus that fits one, with the BIOS
// video path and with direct video.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "dos/differential.hpp"
#include "image/format.hpp"
#include "image/image_builder.hpp"
#include "core/viewer_core.hpp"
#include "image/viewer_identity.hpp"

namespace {

using namespace selfdoc;

constexpr double cellBudget = 25;     // a full page, per cell
constexpr double downBudget = 2500;   // one Down
constexpr int pageCells = pageLines * format::screenColumns;
constexpr int presses = 20;

struct Document {
  std::string name;
  std::vector<std::uint8_t> text;
};

// The reference document of the image tests: 212 lines of 48 characters and
// two of 54.
Document referenceDocument() {
  std::string text;
  for (int i = 0; i < 214; ++i) text += std::string(i < 2 ? 54 : 48, 'x') + "\r\n";
  return {"214-line document", {text.begin(), text.end()}};
}

// Lines of 79 characters, as many as fit beside their line table, each
// different from the next.
Document largestDocument() {
  const std::uint32_t count = (maxTextAndTable - 2) / (79 + 2 + 2);
  std::string text;
  for (std::uint32_t i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%04u ", i + 1);
    std::string line = number;
    for (int c = 0; line.size() < 79; ++c) line += static_cast<char>('A' + (i + static_cast<std::uint32_t>(c)) % 26);
    text += line + "\r\n";
  }
  return {"largest document (" + std::to_string(count) + " lines of 79)", {text.begin(), text.end()}};
}

// The largest document of the test corpus that fits an image, packed as
// pack packs it.
Document corpusDocument(const std::string& name) {
  std::ifstream in(std::string(SELFDOC_CORPUS_DIR) + "/" + name, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return {"corpus document " + name, normaliseText(bytes)};
}

struct Figures {
  int pages = 0;
  double pageMean = 0;
  double pageMax = 0;
  double downMean = 0;
  double downMax = 0;
  std::uint64_t start = 0;
  std::uint16_t stackLow = 0;
  std::uint16_t serviceStack = 0;
};

// The instructions run for each key: from the read of the key to the next read.
std::vector<std::uint64_t> perKey(const dos::ViewerRun& run) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = 1; i < run.instructionsAtKeyRead.size(); ++i) {
    out.push_back(run.instructionsAtKeyRead[i] - run.instructionsAtKeyRead[i - 1]);
  }
  return out;
}

double mean(const std::vector<std::uint64_t>& v) {
  return v.empty() ? 0 : static_cast<double>(std::accumulate(v.begin(), v.end(), std::uint64_t{0})) / static_cast<double>(v.size());
}
double largest(const std::vector<std::uint64_t>& v) {
  return v.empty() ? 0 : static_cast<double>(*std::max_element(v.begin(), v.end()));
}

// Keys: (s for direct video), Down x presses from the top, then PgDn as
// often as each still moves a whole page, then Esc: every key measured
// scrolls, none stops at the end.
Figures measure(const DocumentImage& image, bool direct) {
  const int lines = image.lineCount() - 1;  // the table has one entry more
  const int pages = std::min(presses, (lines - pageLines - presses) / pageLines);
  std::vector<HeadlessConsole::Event> script;
  if (direct) script.push_back({Key{'s', 0x1F}, 0});
  for (int i = 0; i < presses; ++i) script.push_back({keys::down, 0});
  for (int i = 0; i < pages; ++i) script.push_back({keys::pageDown, 0});
  script.push_back({keys::escape, 0});
  const dos::ViewerRun run = dos::runDosViewer(image, script);
  if (run.faulted) std::fprintf(stderr, "the DOS viewer stopped: %s\n", run.ending.c_str());
  const std::vector<std::uint64_t> keys = perKey(run);
  const auto first = keys.begin() + (direct ? 1 : 0);
  const std::vector<std::uint64_t> downs(first, first + presses);
  const std::vector<std::uint64_t> pageKeys(first + presses, first + presses + pages);
  Figures f;
  f.pages = pages;
  f.pageMean = mean(pageKeys);
  f.pageMax = largest(pageKeys);
  f.downMean = mean(downs);
  f.downMax = largest(downs);
  f.start = run.instructionsAtKeyRead.empty() ? 0 : run.instructionsAtKeyRead.front();
  f.stackLow = run.lowestStackWrite.value_or(layout::stackTop);
  f.serviceStack = run.lowestServiceStack.value_or(layout::stackTop);
  return f;
}

const char* verdict(double value, double budget) { return value <= budget ? "within budget" : "OVER BUDGET"; }

}  // namespace

int main() {
  std::printf("DOS viewer in the small PC: instructions of its own code (services excluded)\n");
  std::printf("budget: a full page <= %.0f per cell, a Down <= %.0f\n", cellBudget, downBudget);
  bool within = true;
  for (const Document& d : {referenceDocument(), largestDocument(), corpusDocument("usmplay-USMP.DOC")}) {
    auto image = buildImage(d.text, PackOptions{});
    if (!image) {
      std::fprintf(stderr, "cannot build the %s: %s\n", d.name.c_str(), image.error().c_str());
      return 1;
    }
    const DosViewerIdentity identity = identifyDosViewer(*image);
    if (identity.kind != DosViewerKind::selfdoc) {
      std::printf("the image carries no DOS viewer: nothing to measure\n");
      return 0;
    }
    std::printf("\n%s, DOS viewer %d\n", d.name.c_str(), identity.version);
    for (const bool direct : {false, true}) {
      const Figures f = measure(*image, direct);
      const double perCell = f.pageMean / pageCells;
      std::printf("  %s video\n", direct ? "direct" : "BIOS");
      std::printf("    start to the first key read  %10llu\n", static_cast<unsigned long long>(f.start));
      std::printf("    PgDn (mean, largest of %2d)   %10.0f %10.0f\n", f.pages, f.pageMean, f.pageMax);
      std::printf("    per painted cell of a page   %10.1f            %s\n", perCell, verdict(perCell, cellBudget));
      std::printf("    Down (mean, largest)         %10.0f %10.0f %s\n", f.downMean, f.downMax,
                  verdict(f.downMax, downBudget));
      std::printf("    deepest stack write          %10s %04Xh (%d bytes in use)\n", "", f.stackLow,
                  layout::stackTop + 2 - f.stackLow);
      std::printf("    lowest SP at a service call  %10s %04Xh\n", "", f.serviceStack);
      within = within && perCell <= cellBudget && f.downMax <= downBudget;
    }
  }
  return within ? 0 : 2;
}
