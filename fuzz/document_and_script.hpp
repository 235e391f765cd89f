// The input of the fuzz targets that run a document through a viewer: two
// bytes of text length (little-endian), the text, then the key script in
// pairs of bytes: (ASCII code, scan code) for a key, or (n, FFh) for a
// pause of n ticks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/headless/headless_console.hpp"

namespace selfdoc::fuzz {

struct DocumentAndScript {
  std::span<const std::uint8_t> text;
  std::vector<HeadlessConsole::Event> script;
};

inline std::optional<DocumentAndScript> splitInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return std::nullopt;
  const std::size_t textSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  DocumentAndScript input{std::span<const std::uint8_t>(data + 2, textSize), {}};
  const std::span<const std::uint8_t> script(data + 2 + textSize, size - 2 - textSize);
  for (std::size_t i = 0; i + 1 < script.size(); i += 2) {
    if (script[i + 1] == 0xFF) {
      input.script.push_back({std::nullopt, script[i]});
    } else {
      input.script.push_back({Key{script[i], script[i + 1]}, 0});
    }
  }
  return input;
}

}  // namespace selfdoc::fuzz
