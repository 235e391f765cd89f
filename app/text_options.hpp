// The options that say how a text file becomes a document, as every
// command that reads a text takes them.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "app/option_parser.hpp"
#include "document/open_document.hpp"

namespace selfdoc {

// The options that say how a text file becomes a document: --plain,
// --markup, --tabs N, --cp437, --text, --ansi, --raw, --columns N.
extern const std::span<const OptionRow> textOptions;

// Applies one of textOptions; the message when its value is wrong.
std::optional<std::string> applyTextOption(const Argument& argument, TextSettings& settings);

}  // namespace selfdoc
