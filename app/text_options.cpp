// The text options: one table, one function that applies them.
#include "app/text_options.hpp"

#include <charconv>

namespace selfdoc {

namespace {

// Turns the text options of a command line into fields of TextSettings. A command offers
// textOptions to its parser and passes each argument found there to applyTextOption, which changes
// one field or returns a message. Options that share a field override each other, so with --ansi
// --raw the later one stands.
constexpr OptionRow textOptionTable[] = {
    {.name = "--plain"},
    {.name = "--markup"},
    {.name = "--cp437"},
    {.name = "--ansi"},
    {.name = "--raw"},
    {.name = "--tabs", .valueNeeds = "a number from 0 to 80"},
    {.name = "--text"},
    {.name = "--columns", .valueNeeds = "a number from 1 to 1000"},
};

}  // namespace

const std::span<const OptionRow> textOptions = textOptionTable;

// An argument that matches no branch also returns nullopt, just as success does, so callers check
// textOptions first.
std::optional<std::string> applyTextOption(const Argument& argument, TextSettings& settings) {
  if (argument.is("--plain")) {
    settings.input.plain = true;
  } else if (argument.is("--markup")) {
    settings.input.plain = false;
  } else if (argument.is("--ansi")) {
    settings.ansi = AnsiMode::ansi;
  } else if (argument.is("--raw")) {
    settings.ansi = AnsiMode::raw;
  } else if (argument.is("--cp437")) {
    settings.input.forceCp437 = true;
  } else if (argument.is("--text")) {
    settings.asText = true;
  } else if (argument.is("--columns")) {
    const std::string& v = argument.value;
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The end check refuses trailing characters: "80x" parses as 80 but stops at the x. An empty
    // value fails through ec. A refused value leaves artColumns as it was.
    if (ec != std::errc{} || end != v.data() + v.size() || n < 1 || n > ansi::maxColumns) return argument.needsValue();
    settings.artColumns = n;
  } else if (argument.is("--tabs")) {
    const std::string& v = argument.value;
    int n = -1;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // Unlike --columns, 0 is accepted here.
    if (ec != std::errc{} || end != v.data() + v.size() || n < 0 || n > 80) return argument.needsValue();
    settings.input.tabSize = n;
  }
  return std::nullopt;
}

}  // namespace selfdoc
