// Fuzz target: a document text and a key script, run through both viewers,
// the host viewer headless and the DOS viewer of the image in the small PC.
// Any difference in what they show or keep after a key read, in how they
// end, or in the files and programs they touched is a finding; so is a
// call the DOS viewer makes that the PC does not serve, and a stack that
// comes too near the viewer's variables.
//
// Input: as document_and_script.hpp says.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "document_and_script.hpp"
#include "dos/differential.hpp"
#include "image/image_builder.hpp"
#include "image/viewer_identity.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = selfdoc::fuzz::splitInput(data, size);
  if (!input) return 0;
  auto image = selfdoc::buildImage(selfdoc::normaliseText(input->text), selfdoc::PackOptions{});
  if (!image) return 0;
  // Every image this program builds carries its DOS viewer.
  if (selfdoc::identifyDosViewer(*image).kind != selfdoc::DosViewerKind::selfdoc) {
    std::fprintf(stderr, "the image carries no DOS viewer of ours\n");
    std::abort();
  }

  const auto& events = input->script;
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
