// Reporting and small helpers shared by the sub-commands.
#include <unistd.h>

#include <cstdio>

#include "app/cli.hpp"
#include "app/commands.hpp"
#include "document/file_io.hpp"
#include "art/ansi_art.hpp"
#include "text/cp437.hpp"
#include "image/markup_walk.hpp"
#include "text/outside_text.hpp"

namespace selfdoc {

// Failures become messages on standard error and, warnings aside, an exitUsage status, so a
// command can report and return in one statement. Paths pass through quoteOutsideText before they
// are printed; messages are printed as given. The remaining helpers convert: a document's text to
// UTF-8, by a route chosen from its origin, and a typed attribute to its byte.
int usageError(const std::string& message, std::string_view command) {
  std::fprintf(stderr, "selfdoc: %s\n", message.c_str());
  if (command.empty()) {
    std::fprintf(stderr, "Try 'selfdoc --help' for more information.\n");
  } else {
    // The precision bounds the print to the view's length, since a string_view need not end in a
    // null.
    std::fprintf(stderr, "Try 'selfdoc %.*s --help' for more information.\n", static_cast<int>(command.size()),
                 command.data());
  }
  return exitUsage;
}

int fileError(const std::string& path, const std::string& message) {
  std::fprintf(stderr, "selfdoc: %s: %s\n", quoteOutsideText(path).c_str(), message.c_str());
  return exitUsage;
}

int documentError(const std::optional<std::string>& path, const std::string& message) {
  // This message is recognised by its exact text and follows the path without a colon.
  if (path && message == binaryDataMessage) {
    std::fprintf(stderr, "selfdoc: %s %s\n", quoteOutsideText(*path).c_str(), message.c_str());
    return exitUsage;
  }
  if (path) return fileError(*path, message);
  std::fprintf(stderr, "selfdoc: %s\n", message.c_str());
  return exitUsage;
}

std::optional<int> refuseOverwritingSource(const std::optional<std::string>& source, const std::string& output) {
  // Without a named source there is no path to compare, so the output passes.
  if (!source || !sameFile(*source, output)) return std::nullopt;
  return fileError(output, "is the file being read; name another output file");
}

int writeStandardOutput(std::string_view text) {
  const auto failure =
      writeAll(STDOUT_FILENO, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (failure) return fileError("standard output", *failure);
  return 0;
}

void fileWarning(const std::string& path, const std::string& message) {
  std::fprintf(stderr, "selfdoc: %s: warning: %s\n", quoteOutsideText(path).c_str(), message.c_str());
}

namespace {

// Art as the rows it draws, each cell's glyph, without trailing blanks:
// what the art looks like, and none of its sequences.
std::string drawnArtUtf8(const OpenedDocument& document) {
  const AnsiCanvas canvas = drawArt(document.artFormat, document.source, document.artColumns);
  std::string out;
  for (int r = 0; r < canvas.rows(); ++r) {
    std::string row;
    for (int c = 0; c < canvas.width; ++c) {
      const std::uint8_t character = canvas.at(r, c).character;
      // 00h and FFh become plain spaces, the only character the trimming below removes: 'A', 00h,
      // FFh comes out as "A".
      appendUtf8(row, character == 0x00 || character == 0xFF ? U' ' : cp437Glyph(character));
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // A blank row still adds its line end, so the text keeps as many lines as the canvas has rows.
    out += row + "\n";
  }
  return out;
}

}  // namespace

std::string documentTextUtf8(const OpenedDocument& document) {
  // Art has the origin text too, so this test must come before the plain text one.
  if (document.origin == DocumentOrigin::text && document.ansiArt) return drawnArtUtf8(document);
  if (document.origin == DocumentOrigin::text) return textFileToUtf8(document.source);
  return storedTextToUtf8(shownText(document.image.text()));
}

std::optional<std::uint8_t> parseAttribute(std::string_view text) {
  if (text.size() != 2) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    // Each digit fills the low four bits after the earlier one moves up: "1F" gives 1, then 10h,
    // then 1Fh (31). With exactly two digits the value fits a byte.
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace selfdoc
