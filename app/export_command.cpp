// selfdoc export: a document as one web page that shows itself.
#include <unistd.h>

#include "app/command_help.hpp"
#include "app/commands.hpp"
#include "art/art_fonts.hpp"
#include "document/file_io.hpp"
#include "document/web_page.hpp"

namespace selfdoc {

namespace {

// Turns one document into a single web page. The command line is collected in full before the
// document is opened, and what it asks for is then merged with the settings the document itself
// yields. The page is built in memory before the output is opened, so a page that cannot be made
// leaves an existing file as it was.
constexpr OptionRow exportOptions[] = {
    {.name = "--output", .shortName = "-o", .valueNeeds = "a file name"},
    {.name = "--vga"},
    {.name = "--ice"},
    {.name = "--font", .valueNeeds = "a font name such as topaz+ or \"IBM VGA 866\""},
    {.name = "--aspect", .valueNeeds = "square or legacy"},
};

}  // namespace

int writeWebPage(const DocumentImage& image, const WebPageOptions& options, const std::string& output) {
  if (output == "-" && isTerminal(STDOUT_FILENO)) {
    return usageError("the page is not written to a terminal; name a file with -o", "export");
  }
  const auto page = makeWebPage(image, options);
  if (!page) return fileError(output, page.error());
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(page->data()), page->size());
  if (const auto failure = writeWholeFile(output, bytes)) {
    return fileError(output == "-" ? std::string("standard output") : output, *failure);
  }
  return 0;
}

int runExport(const std::vector<std::string>& args) {
  std::optional<std::string> source;
  std::optional<std::string> output;
  WebPageOptions page;
  TextSettings settings;
  std::optional<bool> legacyAspect;  // --aspect: in place of the SAUCE record's
  bool help = false;
  // Handles one argument: a returned string is the error message, and nullopt means the argument
  // was accepted.
  const auto take = [&](const Argument& a) -> std::optional<std::string> {
    if (a.in(helpOptions)) {
      help = true;
      return std::nullopt;
    }
    if (a.in(textOptions)) return applyTextOption(a, settings);
    if (a.is("--output")) {
      if (a.value.empty()) return a.needsValue();
      output = a.value;
    } else if (a.is("--vga")) {
      page.nineColumns = true;
    } else if (a.is("--ice")) {
      // Both are needed: the settings go into opening the document, the page options into the
      // merge below.
      page.ice = settings.iceColours = true;
    } else if (a.is("--font")) {
      settings.artFont = findFont(a.value);
      // An unknown font name gets the same message as a missing one.
      if (!settings.artFont) return a.needsValue();
    } else if (a.is("--aspect")) {
      if (a.value != "square" && a.value != "legacy") return a.needsValue();
      legacyAspect = a.value == "legacy";
    } else if (source) {
      return "export takes one document";
    } else {
      source = a.spelling;
    }
    return std::nullopt;
  };
  if (const auto error = parseArguments(args, {helpOptions, textOptions, exportOptions}, " for export", take)) {
    return usageError(*error, "export");
  }
  // Tested before the output check, so that asking for help needs no -o.
  if (help) return printHelp(*commandHelp("export"));
  if (!output) return usageError("export needs an output file (-o OUT.html)", "export");
  // This has to come before the page is written, because opening the output for writing empties
  // it.
  if (const auto refused = refuseOverwritingSource(source, *output)) return *refused;
  const auto document = source ? openDocument(*source, settings) : openDefaultDocument();
  if (!document) return documentError(source, document.error());
  WebPageOptions asked = webPageOptionsFor(*document);
  // The options can only switch these two on: what the document already asks for stays on without
  // them.
  asked.nineColumns = asked.nineColumns || page.nineColumns;
  asked.ice = asked.ice || page.ice;
  // The aspect can be overridden both ways: "square" stores false, which replaces a true from the
  // document, while an absent option leaves the document's value.
  asked.legacyAspect = legacyAspect.value_or(asked.legacyAspect);
  return writeWebPage(document->image, asked, *output);
}

}  // namespace selfdoc
