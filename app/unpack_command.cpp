// selfdoc unpack: the stored text of a document, byte for byte or as UTF-8.
#include <unistd.h>

#include "app/command_help.hpp"
#include "app/commands.hpp"
#include "document/file_io.hpp"

namespace selfdoc {

namespace {

// Writes the stored text of one document to a file or standard output. The arguments are all
// parsed before anything is opened; then help, the overwrite check, opening and writing follow in
// that order, and the first failure ends the run with its own status.
constexpr OptionRow unpackOptions[] = {
    {.name = "--output", .shortName = "-o", .valueNeeds = "a file name"},
    {.name = "--utf8"},
};

}  // namespace

int runUnpack(const std::vector<std::string>& args) {
  std::optional<std::string> source;
  // "-" means standard output, here and in the checks below.
  std::string output = "-";
  bool utf8 = false;
  TextSettings settings;
  bool help = false;
  const auto take = [&](const Argument& a) -> std::optional<std::string> {
    // Help is only noted here and printed once parsing has returned no error.
    if (a.in(helpOptions)) {
      help = true;
      return std::nullopt;
    }
    if (a.in(textOptions)) return applyTextOption(a, settings);
    if (a.is("--output")) {
      if (a.value.empty()) return a.needsValue();
      output = a.value;
    } else if (a.is("--utf8")) {
      utf8 = true;
    } else if (source) {
      // What matches no option is taken as the document, so a second one ends up here.
      return "unpack takes one document";
    } else {
      source = a.spelling;
    }
    return std::nullopt;
  };
  if (const auto error = parseArguments(args, {helpOptions, textOptions, unpackOptions}, " for unpack", take)) {
    return usageError(*error, "unpack");
  }
  if (help) return printHelp(*commandHelp("unpack"));
  // Must come before the write, which could otherwise replace the document being read.
  if (const auto refused = refuseOverwritingSource(source, output)) return *refused;
  const auto document = source ? openDocument(*source, settings) : openDefaultDocument();
  if (!document) return documentError(source, document.error());
  // Raw code page bytes would reach the terminal as controls: a terminal
  // gets the UTF-8 form.
  if (output == "-" && isTerminal(STDOUT_FILENO)) utf8 = true;
  const auto text = document->image.text();
  std::optional<std::string> failure;
  if (utf8) {
    const std::string converted = storedTextToUtf8(text);
    // The span only points into converted, which therefore has to live until the write returns.
    failure = writeWholeFile(output, std::span<const std::uint8_t>(
                                         reinterpret_cast<const std::uint8_t*>(converted.data()), converted.size()));
  } else {
    failure = writeWholeFile(output, text);
  }
  if (failure) return fileError(output == "-" ? std::string("standard output") : output, *failure);
  return 0;
}

}  // namespace selfdoc
