// Fuzz target: a document text and a key script, run through both viewers,
// the host viewer headless and the DOS viewer of the image in the small PC.
// Any difference in what they show or keep after a key read, in how they
// end, or in the files and programs they touched is a finding; so is a
// call the DOS viewer makes that the PC does not serve, and a stack that
// comes too near the viewer's variables.
//
// Input (as for fuzz_viewer): two bytes of text length (little-endian), the
// text, then the script in pairs of bytes: (ASCII code, scan code) for a
// key, or (n, FFh) for a pause of n ticks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "dos/differential.hpp"
#include "image/image_builder.hpp"
#include "image/viewer_identity.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t textSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  const std::span<const std::uint8_t> text(data + 2, textSize);
  const std::span<const std::uint8_t> script(data + 2 + textSize, size - 2 - textSize);

  auto image = selfdoc::buildImage(selfdoc::normaliseText(text), selfdoc::PackOptions{});
  if (!image) return 0;
  // Every image this program builds carries its DOS viewer.
  if (selfdoc::identifyDosViewer(*image).kind != selfdoc::DosViewerKind::selfdoc) {
    std::fprintf(stderr, "the image carries no DOS viewer of ours\n");
    std::abort();
  }

  std::vector<selfdoc::HeadlessConsole::Event> events;
  for (std::size_t i = 0; i + 1 < script.size(); i += 2) {
    if (script[i + 1] == 0xFF) {
      events.push_back({std::nullopt, script[i]});
    } else {
      events.push_back({selfdoc::Key{script[i], script[i + 1]}, 0});
    }
  }
  selfdoc::dos::RunSettings settings;
  settings.instructionBudget = 20'000'000;
  const auto host = selfdoc::dos::runHostViewer(*image, events, settings);
  const auto dos = selfdoc::dos::runDosViewer(*image, events, settings);
  if (dos.faulted) {
    std::fprintf(stderr, "the DOS viewer stopped: %s\n", dos.ending.c_str());
    std::abort();
  }
  if (const auto difference = selfdoc::dos::compareRuns(host, dos)) {
    std::fprintf(stderr, "the viewers differ %s\n", difference->c_str());
    std::abort();
  }
  if (const auto shortfall = selfdoc::dos::stackRoomShortfall(dos)) {
    std::fprintf(stderr, "the DOS viewer's stack: %s\n", shortfall->c_str());
    std::abort();
  }
  return 0;
}
