// Fuzz target: any bytes as a large text read in small blocks. The lines
// found, their stored form and every search hit are those of the stored
// form of the whole text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/markup_walk.hpp"
#include "text/text_encoding.hpp"
#include "text/text_lines.hpp"
#include "support/text_lines_oracle.hpp"

namespace {

using namespace selfdoc;

std::uint8_t upperCase(std::uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - 0x20) : b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t block = 4 + data[0] % 61;
  const std::uint64_t checkpoint = 1 + data[1] % 7;
  const std::size_t stringLength = 1 + data[2] % 3;
  const std::span<const std::uint8_t> text(data + 3, size - 3);
  // A text that is not UTF-8 throughout is taken as code page 437, so that
  // the whole text and its lines make the same choice.
  const bool cp437 = !decodeUtf8(text).has_value() || (data[0] & 0x80) != 0;
  // Half the inputs as a text written for a terminal: its colours carried
  // from line to line, found afresh from any line, and find over what the
  // lines show.
  const bool colours = (data[2] & 0x80) != 0;
  const TextInputOptions options{.plain = true,
                                 .tabSize = data[1] % 9,
                                 .forceCp437 = cp437,
                                 .terminalColours = colours ? std::optional(TerminalColours{}) : std::nullopt};
  const auto stored = encodeText(text, options).stored;
  const auto lines = storedLines(stored);

  MemoryTextSource source(std::vector<std::uint8_t>(text.begin(), text.end()));
  TextLines found(source, options, block, checkpoint);
  std::uint64_t count = 0;
  found.forEachLine(0, [&](std::uint64_t l, std::span<const std::uint8_t> raw) {
    if (l != count || l >= lines.size()) std::abort();
    const auto line = colours ? found.storedLineAt(l, raw) : found.storedLine(raw);
    if (line.size() != lines[l].size() + 2 || !std::equal(lines[l].begin(), lines[l].end(), line.begin())) std::abort();
    ++count;
    return true;
  });
  if (count != lines.size() || found.count() != lines.size()) std::abort();
  if (colours && !lines.empty()) {
    // From a line in the middle: its colours found by looking back.
    const std::uint64_t middle = lines.size() / 2;
    found.forEachLine(middle, [&](std::uint64_t l, std::span<const std::uint8_t> raw) {
      const auto line = found.storedLineAt(l, raw);
      if (line.size() != lines[l].size() + 2 || !std::equal(lines[l].begin(), lines[l].end(), line.begin())) std::abort();
      return true;
    });
  }

  // A string from the text itself, upper case, from every start.
  // With colours, find compares what the lines show.
  const auto shown = colours ? shownText(stored) : stored;
  std::vector<std::string> whole;
  for (const auto& line : storedLines(shown)) whole.push_back(std::string(line.begin(), line.end()) + "\r\n");
  std::string string;
  for (std::size_t i = 0; i < stringLength && i < text.size(); ++i) string += static_cast<char>(upperCase(text[i]));
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(string.data()), string.size());
  for (std::uint64_t start = 0; start <= lines.size() && start < 64; ++start) {
    const std::uint32_t offset = colours ? 0 : static_cast<std::uint32_t>(start % 3);
    if (found.find(bytes, start, offset) != test::referenceFind(whole, string, start, offset)) std::abort();
  }
  return 0;
}
