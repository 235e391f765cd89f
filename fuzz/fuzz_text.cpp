// Fuzz target: any bytes as a text file. The stored form always has CR LF
// line ends, plain text never holds an escape that acts, the UTF-8 form of
// the stored text converts back to the same bytes, and the static markup
// walks stay inside the text; read as written for a terminal, it holds no
// escape but shown tildes and colour codes, and each line ends in the base
// colour. Read as the parameters of one SGR sequence, the bytes keep a
// bounded number of parameters and act as their kept ones alone. Inputs run
// to a few MiB, so that sequences of a million bytes are tried.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "image/markup_walk.hpp"
#include "text/terminal_colours.hpp"
#include "text/text_encoding.hpp"

namespace {

// The longest input tried unless the run names its own -max_len.
char longestInput[] = "-max_len=4194304";

void checkSgrReader(std::span<const std::uint8_t> input) {
  using namespace selfdoc;
  const SgrParameters kept = readSgrParameters(input);
  if (kept.count < 1 || kept.count > sgrParametersKept) std::abort();
  for (std::size_t g = 0; g < kept.count; ++g) {
    if (kept.sizes[g] < 1 || kept.sizes[g] > sgrValuesKept) std::abort();
  }
  // Everything from the separator after the last kept parameter on is read past.
  std::size_t separators = 0;
  std::size_t cut = input.size();
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == ';' && ++separators == sgrParametersKept) {
      cut = i;
      break;
    }
  }
  const SgrState start{.foreground = 2, .background = 5, .underline = true};
  if (!(applySgr(start, input) == applySgr(start, input.first(cut)))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const bool named = std::any_of(*argv, *argv + *argc, [](const char* a) { return std::strncmp(a, "-max_len=", 9) == 0; });
  if (named) return 0;
  // libFuzzer keeps the arguments it is given for the whole run.
  static std::vector<char*> arguments;
  arguments.assign(*argv, *argv + *argc);
  arguments.push_back(longestInput);
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size() - 1);
  *argv = arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace selfdoc;
  const std::span<const std::uint8_t> input(data, size);
  const int tabs = size > 0 ? data[0] % 12 : 8;
  for (const bool plain : {true, false}) {
    const EncodedText e = encodeText(input, TextInputOptions{.plain = plain, .tabSize = tabs});
    const auto& s = e.stored;
    if (!s.empty() && (s.size() < 2 || s[s.size() - 2] != '\r' || s.back() != '\n')) std::abort();
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n')) std::abort();
      if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) std::abort();
    }
    const auto escapes = collectEscapes(s);
    if (plain) {
      // Only shown tildes, and the blank labels that keep a pair's second
      // tilde away from a byte that would begin an escape.
      for (const auto& le : escapes) {
        const bool inert = le.escape.kind == EscapeKind::literalTilde ||
                           (le.escape.kind == EscapeKind::label && le.escape.value == ' ');
        if (!inert) std::abort();
      }
    }
    const std::string utf8 = storedTextToUtf8(s);
    const auto back = encodeText(std::span(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()),
                                 TextInputOptions{.plain = false, .tabSize = 0});
    if (back.stored != s) std::abort();
    const auto offsets = reachableOffsets(s);
    for (const auto& sc : shiftedCommands(s, offsets)) {
      if (sc.line < 0 || static_cast<std::size_t>(sc.line) >= storedLines(s).size()) std::abort();
    }
  }
  // A text written for a terminal: its stored form holds shown tildes,
  // blank labels and colour codes alone, and every line ends in the base
  // colour.
  const TerminalColours colours{};
  const auto coloured = encodeText(input, TextInputOptions{.plain = true, .tabSize = tabs, .terminalColours = colours});
  const auto& c = coloured.stored;
  if (!c.empty() && (c.size() < 2 || c[c.size() - 2] != '\r' || c.back() != '\n')) std::abort();
  std::vector<int> lastColour(storedLines(c).size(), colours.base);
  for (const auto& le : collectEscapes(c)) {
    const auto kind = le.escape.kind;
    if (kind == EscapeKind::colour) {
      lastColour[static_cast<std::size_t>(le.line)] = le.escape.value;
    } else if (kind != EscapeKind::literalTilde && !(kind == EscapeKind::label && le.escape.value == ' ')) {
      std::abort();
    }
  }
  for (const int attribute : lastColour) {
    if (attribute != colours.base) std::abort();
  }
  textFileToUtf8(input);
  checkSgrReader(input);
  return 0;
}
