// selfdoc pack: a document image, or a native file, from a text or an image.
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "app/cli.hpp"
#include "app/command_help.hpp"
#include "app/commands.hpp"
#include "document/file_io.hpp"
#include "document/native_image.hpp"
#include "document/windows_document.hpp"
#include "text/cp437.hpp"
#include "text/outside_text.hpp"

namespace selfdoc {

// The program of native documents (native/native_viewer.cpp), from the
// source the build generates.
const std::uint8_t* nativeViewerBytes();
std::size_t nativeViewerSize();

namespace {

// Unmapped characters listed one by one before the rest are only counted.
constexpr std::size_t warningsListed = 10;

std::string codePoint(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// Each unmapped character with its place (the first few), then their count;
// with onlyCount the count alone.
void reportUnmapped(const std::string& path, const EncodedText& encoded, bool onlyCount) {
  const auto& unmapped = encoded.unmapped;
  if (unmapped.empty()) return;
  if (!onlyCount) {
    for (std::size_t i = 0; i < unmapped.size() && i < warningsListed; ++i) {
      const auto& u = unmapped[i];
      std::fprintf(stderr, "selfdoc: %s:%zu:%zu: warning: %s has no code page 437 form, stored as \"?\"\n",
                   quoteOutsideText(path).c_str(), u.line, u.column, codePoint(u.character).c_str());
    }
  }
  std::fprintf(stderr, "selfdoc: %s: warning: %zu character%s with no code page 437 form stored as \"?\"\n",
               quoteOutsideText(path).c_str(), unmapped.size(), unmapped.size() == 1 ? "" : "s");
}

// noticeFor cuts a body that is too long for the notice's 389 bytes: then
// an owner line does not come back whole from the notice's lines.
bool noticeFits(const std::vector<std::string>& owners) {
  const auto notice = noticeFor(owners);
  const std::string text(notice.begin(), notice.end());
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = text.find("\r\n", begin);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 2;
  }
  const auto trimmed = [](std::string s) {
    for (char& c : s) {
      if (c == '\r' || c == '\n' || c == '\x1A') c = ' ';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  for (std::size_t i = 0; i < owners.size(); ++i) {
    if (lines.size() <= 2 + i || trimmed(lines[2 + i]) != trimmed(owners[i])) return false;
  }
  return true;
}

constexpr OptionRow packOptions[] = {
    {.name = "--output", .shortName = "-o", .valueNeeds = "a file name"},
    {.name = "--title", .valueNeeds = "a title"},
    {.name = "--attribute", .valueNeeds = "two hexadecimal digits, such as 1F"},
    {.name = "--notice", .valueNeeds = "a text"},
    {.name = "--native"},
    {.name = "--web"},
    {.name = "--windows"},
    {.name = "--replace"},
    {.name = "--split"},
};

// What the command line asks pack to make.
struct PackRequest {
  std::optional<std::string> source;
  std::optional<std::string> output;
  TextSettings settings;
  std::optional<std::uint8_t> attribute;
  bool native = false;
  bool web = false;  // one web page that shows the document
  bool windows = false;  // the image with the Windows viewer after it
  bool replace = false;
  bool noticeGiven = false;
  bool help = false;  // -h or --help: the help, nothing made
  bool split = false;  // a text too large for one image becomes numbered images
};

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find('\n', begin);
    lines.push_back(text.substr(begin, end == std::string::npos ? end : end - begin));
    if (end == std::string::npos) return lines;
    begin = end + 1;
  }
}

// One of packOptions; the message when its value is wrong.
std::optional<std::string> applyPackOption(const Argument& a, PackRequest& request) {
  if (a.is("--output")) {
    if (a.value.empty()) return a.needsValue();
    request.output = a.value;
  } else if (a.is("--title")) {
    request.settings.title = a.value;
  } else if (a.is("--attribute")) {
    request.attribute = parseAttribute(a.value);
    if (!request.attribute) return a.needsValue();
  } else if (a.is("--notice")) {
    request.noticeGiven = true;
    const auto lines = splitLines(a.value);
    request.settings.notice.insert(request.settings.notice.end(), lines.begin(), lines.end());
  } else if (a.is("--native")) {
    request.native = true;
  } else if (a.is("--web")) {
    request.web = true;
  } else if (a.is("--windows")) {
    request.windows = true;
  } else if (a.is("--replace")) {
    request.replace = true;
  } else if (a.is("--split")) {
    request.split = true;
  }
  return std::nullopt;
}

// The request the arguments make, or the message that says why they make none.
Result<PackRequest> parsePackArguments(const std::vector<std::string>& args) {
  PackRequest request;
  request.settings.input.plain = false;
  // The source is a text whatever its first bytes: an image or a program
  // packs as the bytes it is.
  request.settings.asText = true;
  const auto take = [&](const Argument& a) -> std::optional<std::string> {
    if (a.in(helpOptions)) {
      request.help = true;
      return std::nullopt;
    }
    if (a.in(textOptions)) return applyTextOption(a, request.settings);
    if (a.option) return applyPackOption(a, request);
    if (request.source) return "pack takes one source file";
    request.source = a.spelling;
    return std::nullopt;
  };
  if (const auto error = parseArguments(args, {helpOptions, textOptions, packOptions}, " for pack", take)) {
    return Error{*error};
  }
  if (request.help) return request;
  if (!request.source) return Error{"pack needs a source file"};
  if (!request.output) return Error{"pack needs an output file (-o OUT)"};
  if (request.settings.notice.size() > 5) return Error{"the notice holds at most five lines"};
  if (request.split && *request.output == "-") return Error{"--split writes numbered files; name one with -o"};
  if (request.web && request.native) return Error{"--web and --native make different files; give one"};
  if (request.windows && (request.web || request.native)) {
    return Error{std::string(request.web ? "--web" : "--native") + " and --windows make different files; give one"};
  }
  if (request.windows && !hasWindowsViewer()) {
    return Error{"this selfdoc was built without the Windows viewer, so --windows is not available "
                 "(building it needs mingw-w64: tools/deps.sh installs it)"};
  }
  if (!request.settings.title && *request.source == "-") request.settings.title = "";
  if (request.attribute) request.settings.attribute = *request.attribute;
  return request;
}

std::vector<std::string> ownerLines(const TextSettings& settings) {
  std::vector<std::string> owners;
  for (const auto& line : settings.notice) owners.push_back(utf8ToCp437(line));
  return owners;
}

// Warns about a title or notice that the image cannot hold as given.
void warnAboutCuts(const PackRequest& request) {
  const std::string& source = *request.source;
  if (const auto& title = request.settings.title) {
    std::size_t unmapped = 0;
    const std::string stored = utf8ToCp437(*title, &unmapped);
    if (unmapped > 0) fileWarning(source, "the title has characters with no code page 437 form, stored as \"?\"");
    if (stored.size() > 80) fileWarning(source, "the title is cut to its first 80 characters");
  }
  if (!noticeFits(ownerLines(request.settings))) fileWarning(source, "the notice is cut to fit its 389 bytes");
}

// Writes the image, or the native file around it, to the output.
int writePacked(const DocumentImage& image, const PackRequest& request, const std::string& output,
                const WebPageOptions& page = {}) {
  // An image holds raw code page bytes and control codes: not for a terminal.
  if (output == "-" && isTerminal(STDOUT_FILENO)) {
    return usageError("pack does not write an image to a terminal; name a file with -o", "pack");
  }
  if (request.web) return writeWebPage(image, page, output);
  std::vector<std::uint8_t> file = image.fileBytes();
  std::optional<unsigned> mode;
  if (request.windows) {
    auto document = makeWindowsDocument(image);
    if (!document) return fileError(output, document.error());
    file = std::move(*document);
  }
  if (request.native) {
    // The viewer's own program, not selfdoc's: what showing needs.
    file = makeNativeFile(std::span<const std::uint8_t>(nativeViewerBytes(), nativeViewerSize()), file);
    mode = 0755;
  }
  if (const auto failure = writeWholeFile(output, file, mode)) {
    return fileError(output == "-" ? std::string("standard output") : output, *failure);
  }
  return 0;
}

// Part `number` of `count`: OUT with the number before its extension
// ("notes.exe" gives "notes1.exe"), as wide as the count's digits.
std::string numberedName(const std::string& output, std::size_t number, std::size_t count) {
  std::string digits = std::to_string(number);
  digits.insert(0, std::to_string(count).size() - digits.size(), '0');
  const std::size_t slash = output.find_last_of('/');
  const std::size_t dot = output.find_last_of('.');
  const bool extension = dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1);
  return extension ? output.substr(0, dot) + digits + output.substr(dot) : output + digits;
}

// The stored lines of a text cut into runs that each fit one image, as
// [first byte, end byte) of the stored text, each leaving `reserve` bytes of
// its image free; empty when one line alone is too large (`tooLarge` names
// it, 1-based).
std::vector<std::pair<std::size_t, std::size_t>> cutAtLines(std::span<const std::uint8_t> stored,
                                                           std::size_t& tooLarge, std::size_t reserve) {
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  std::size_t begin = 0;
  std::size_t linesBefore = 0;
  while (begin < stored.size() || parts.empty()) {
    const auto rest = stored.subspan(begin);
    const std::size_t fit = linesThatFit(rest, reserve);
    if (fit == 0 && !rest.empty()) {
      tooLarge = linesBefore + 1;
      return {};
    }
    std::size_t end = begin;
    for (std::size_t line = 0; line < fit; ++line) {
      while (!(stored[end] == '\r' && stored[end + 1] == '\n')) ++end;
      end += 2;
    }
    parts.emplace_back(begin, end);
    linesBefore += fit;
    begin = end;
  }
  return parts;
}

// A part of drawn art that starts with a colour code other than the base:
// the viewer applies a code at the very start before it clears the window,
// so the base goes in front and the clear stays in it.
std::vector<std::uint8_t> startingInBase(std::span<const std::uint8_t> text, std::uint8_t base) {
  static constexpr char hex[] = "0123456789ABCDEF";
  const auto isHex = [](std::uint8_t b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F'); };
  const std::uint8_t high = static_cast<std::uint8_t>(hex[base >> 4]);
  const std::uint8_t low = static_cast<std::uint8_t>(hex[base & 0x0F]);
  std::vector<std::uint8_t> out;
  out.reserve(text.size() + 3);
  if (text.size() >= 3 && text[0] == format::tilde && isHex(text[1]) && isHex(text[2]) &&
      (text[1] != high || text[2] != low)) {
    out.push_back(format::tilde);
    out.push_back(high);
    out.push_back(low);
  }
  for (const std::uint8_t b : text) out.push_back(b);
  return out;
}

// pack --split: the text in as many numbered images as it needs, each cut
// at a line end, each titled with its number.
int packSplit(const PackRequest& request) {
  const std::string& source = *request.source;
  auto bytes = readWholeFile(source);
  if (!bytes) return fileError(source, bytes.error());
  const StoredFile file = storedFormOf(*bytes, source, request.settings);
  const EncodedText& encoded = file.encoded;
  reportUnmapped(source, encoded, request.replace);
  warnAboutCuts(request);
  std::size_t tooLarge = 0;
  // Each part of art may need its base colour put in front.
  const auto parts = cutAtLines(encoded.stored, tooLarge, file.ansiArt ? 3 : 0);
  if (parts.empty()) return fileError(source, "line " + std::to_string(tooLarge) + " alone is too large for an image");
  const bool sauceTitle = !request.settings.title && file.sauce && !file.sauce->title.empty();
  const std::string title = sauceTitle ? file.sauce->title  // already code page 437
                                       : utf8ToCp437(request.settings.title ? *request.settings.title : baseName(source));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    PackOptions options;
    options.title = title + " (" + std::to_string(i + 1) + "/" + std::to_string(parts.size()) + ")";
    options.attribute = file.attribute;
    options.brightBackgrounds = file.brightBackgrounds;
    options.owners = ownerLines(request.settings);
    const auto text = std::span<const std::uint8_t>(encoded.stored).subspan(parts[i].first, parts[i].second - parts[i].first);
    auto image = buildImage(file.ansiArt ? startingInBase(text, file.attribute) : std::vector<std::uint8_t>(text.begin(), text.end()), options);
    if (!image) return fileError(source, image.error());
    const std::string output = numberedName(*request.output, i + 1, parts.size());
    if (const auto refused = refuseOverwritingSource(request.source, output)) return *refused;
    if (const int status = writePacked(*image, request, output); status != 0) return status;
  }
  return 0;
}

}  // namespace

int runPack(const std::vector<std::string>& args) {
  const auto request = parsePackArguments(args);
  if (!request) return usageError(request.error(), "pack");
  if (request->help) return printHelp(*commandHelp("pack"));
  if (request->split) return packSplit(*request);
  if (const auto refused = refuseOverwritingSource(request->source, *request->output)) return *refused;
  auto document = openDocument(*request->source, request->settings);
  if (!document) return fileError(*request->source, document.error());
  reportUnmapped(*request->source, document->encoded, request->replace);
  warnAboutCuts(*request);
  // Art's SAUCE record may ask for bright backgrounds or the VGA's columns.
  const WebPageOptions page = webPageOptionsFor(*document);
  return writePacked(document->image, *request, *request->output, page);
}

}  // namespace selfdoc
