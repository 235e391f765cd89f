// Fuzz target: any bytes as ANSI art with a possible SAUCE record. The
// record and its comments stay apart from the content; the canvas is whole
// rows as wide as the record says and never holds the bytes that the driver
// acts on; and its document text holds one CR LF line a row, with nothing in
// it that the painter would take for anything but a colour code or a tilde.
// The same bytes drawn as each other art format give a canvas as bounded
// and a document of the same kind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "art/ansi_art.hpp"
#include "art/art_formats.hpp"
#include "image/markup_walk.hpp"
#include "art/sauce.hpp"

namespace {

// The canvas's document text holds one CR LF line a row, with nothing in it
// that the painter would take for anything but a colour code or a tilde.
void checkDocument(const selfdoc::AnsiCanvas& canvas) {
  using namespace selfdoc;
  // A huge move makes a canvas of a hundred thousand rows from a few bytes;
  // its document is the same code run over more rows, and writing it for
  // every such input would slow the fuzzer down tenfold.
  if (canvas.rows() > 4096) return;
  for (const bool ice : {false, true}) {
    const ArtDocument document = documentOfCanvas(canvas, ice);
    const auto& s = document.stored;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == format::cr && (i + 1 >= s.size() || s[i + 1] != format::lf)) std::abort();
      if (s[i] == format::lf && (i == 0 || s[i - 1] != format::cr)) std::abort();
      if (s[i] == format::lf) ++lines;
    }
    if (lines != static_cast<std::size_t>(canvas.rows())) std::abort();
    for (const auto& le : collectEscapes(s)) {
      if (le.escape.kind != EscapeKind::colour && le.escape.kind != EscapeKind::literalTilde) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace selfdoc;
  const std::span<const std::uint8_t> input(data, size);
  const SaucedFile file = splitSauce(input);
  if (file.content.data() != input.data() || file.content.size() > input.size()) std::abort();
  if (file.record && file.content.size() + sauce::recordSize > input.size()) std::abort();

  // As wide as the record says, as the document is drawn.
  const int width = file.record && file.record->width() > 0 ? file.record->width() : ansi::columns;
  const AnsiCanvas canvas = drawAnsi(file.content, width);
  if (canvas.width != std::min(width, ansi::maxColumns)) std::abort();
  if (canvas.cells.size() % static_cast<std::size_t>(canvas.width) != 0) std::abort();
  if (canvas.rows() > ansi::rowLimit(canvas.width)) std::abort();
  for (const ArtCell& cell : canvas.cells) {
    if (cell.character == format::esc || cell.character == format::cr || cell.character == format::lf ||
        cell.character == format::endOfFile) {
      std::abort();
    }
  }
  checkDocument(canvas);
  // The other formats draw the same bytes on a canvas as bounded, whose
  // document holds the same kind of lines (their cells may hold any byte).
  for (const ArtFormat other : {ArtFormat::xbin, ArtFormat::binaryText, ArtFormat::pcBoard, ArtFormat::avatar,
                                ArtFormat::iceDraw, ArtFormat::artWorx, ArtFormat::tundraDraw}) {
    const AnsiCanvas drawn = drawArt(other, file.content, width);
    if (drawn.width < 1 || drawn.width > ansi::maxColumns) std::abort();
    if (drawn.cells.size() % static_cast<std::size_t>(drawn.width) != 0) std::abort();
    if (drawn.rows() > ansi::rowLimit(drawn.width)) std::abort();
    checkDocument(drawn);
  }
  return 0;
}
