// Fuzz target: loading arbitrary files as document images. A file either
// loads, and then every line of its table lies inside the text, or is
// refused with a message; it never makes the loader read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/document_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = selfdoc::DocumentImage::load(std::span<const std::uint8_t>(data, size));
  if (!image) {
    if (image.error().empty()) std::abort();
    return 0;
  }
  const int lines = image->lineCount();
  for (int line = 0; line < lines; ++line) {
    const auto start = image->lineStart(line);
    if (start < selfdoc::layout::text || start > image->textEnd()) std::abort();
  }
  // A loaded image writes back to the same bytes it was loaded from.
  const auto file = image->fileBytes();
  if (file.size() > size) std::abort();
  for (std::size_t i = selfdoc::layout::headerSize; i < file.size(); ++i) {
    if (file[i] != data[i]) std::abort();
  }
  return 0;
}
