// selfdoc pack: a document image, or a native file, from a text or an image.
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "app/cli.hpp"
#include "app/commands.hpp"
#include "app/file_io.hpp"
#include "app/native_image.hpp"
#include "image/cp437.hpp"

namespace selfdoc {

namespace {

// Unmapped characters listed one by one before the rest are only counted.
constexpr std::size_t warningsListed = 10;

std::optional<std::uint8_t> parseAttribute(std::string_view text) {
  if (text.size() != 2) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

std::string codePoint(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

void reportUnmapped(const std::string& path, const EncodedText& encoded, bool onlyCount) {
  const auto& unmapped = encoded.unmapped;
  if (unmapped.empty()) return;
  if (onlyCount) {
    std::fprintf(stderr, "selfdoc: %s: %zu character%s with no code page 437 form stored as \"?\"\n",
                 path.c_str(), unmapped.size(), unmapped.size() == 1 ? "" : "s");
    return;
  }
  for (std::size_t i = 0; i < unmapped.size() && i < warningsListed; ++i) {
    const auto& u = unmapped[i];
    std::fprintf(stderr, "selfdoc: %s:%zu:%zu: warning: %s has no code page 437 form, stored as \"?\"\n",
                 path.c_str(), u.line, u.column, codePoint(u.character).c_str());
  }
  if (unmapped.size() > warningsListed) {
    fileWarning(path, std::to_string(unmapped.size() - warningsListed) + " more characters stored as \"?\"");
  }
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

}  // namespace

int runPack(const std::vector<std::string>& args) {
  std::optional<std::string> source;
  std::optional<std::string> output;
  TextSettings settings;
  settings.input.plain = false;
  std::optional<std::uint8_t> attribute;
  bool native = false;
  bool replace = false;
  bool noticeGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string error;
    if (parseTextOption(args, i, settings, error)) {
      if (!error.empty()) return usageError(error);
    } else if (a == "-o" || a == "--output") {
      output = optionValue(args, i);
      if (!output || output->empty()) return usageError("option '" + a + "' needs a file name");
    } else if (a == "--title") {
      settings.title = optionValue(args, i);
      if (!settings.title) return usageError("option '--title' needs a title");
    } else if (a == "--attribute") {
      const auto text = optionValue(args, i);
      attribute = text ? parseAttribute(*text) : std::nullopt;
      if (!attribute) return usageError("option '--attribute' needs two hexadecimal digits, such as 1F");
    } else if (a == "--notice") {
      const auto text = optionValue(args, i);
      if (!text) return usageError("option '--notice' needs a text");
      noticeGiven = true;
      std::size_t begin = 0;
      while (true) {
        const std::size_t end = text->find('\n', begin);
        settings.notice.push_back(text->substr(begin, end == std::string::npos ? end : end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
      }
    } else if (a == "--native") {
      native = true;
    } else if (a == "--replace") {
      replace = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usageError("unknown option '" + a + "' for pack");
    } else if (!source) {
      source = a;
    } else {
      return usageError("pack takes one source file");
    }
  }
  if (!source) return usageError("pack needs a source file");
  if (!output) return usageError("pack needs an output file (-o OUT)");
  if (settings.notice.size() > 5) return usageError("the notice holds at most five lines");
  if (!settings.title && *source == "-") settings.title = "";
  if (attribute) settings.attribute = *attribute;

  auto document = openDocument(*source, settings);
  if (!document) return fileError(*source, document.error());
  DocumentImage& image = document->image;
  if (document->origin == DocumentOrigin::text) {
    reportUnmapped(*source, document->encoded, replace);
  } else {
    // Repacking an image keeps what the options do not change.
    if (settings.title) setCentredTitle(image, utf8ToCp437(*settings.title));
    if (attribute) image.setTextAttribute(*attribute);
    if (noticeGiven) {
      std::vector<std::string> owners;
      for (const auto& line : settings.notice) owners.push_back(utf8ToCp437(line));
      const auto notice = noticeFor(owners);
      std::copy(notice.begin(), notice.end(), image.bytes(layout::noticeText, layout::noticeSize).begin());
    }
  }
  if (settings.title) {
    std::size_t unmapped = 0;
    utf8ToCp437(*settings.title, &unmapped);
    if (unmapped > 0) fileWarning(*source, "the title has characters with no code page 437 form, stored as \"?\"");
  }
  if (settings.title && utf8ToCp437(*settings.title).size() > 80) {
    fileWarning(*source, "the title is cut to its first 80 characters");
  }
  std::vector<std::string> owners;
  for (const auto& line : settings.notice) owners.push_back(utf8ToCp437(line));
  if (!noticeFits(owners)) fileWarning(*source, "the notice is cut to fit its 389 bytes");

  // An image holds raw code page bytes and control codes: not for a terminal.
  if (*output == "-" && isTerminal(STDOUT_FILENO)) {
    return usageError("pack does not write an image to a terminal; name a file with -o");
  }
  std::vector<std::uint8_t> file = image.fileBytes();
  std::optional<unsigned> mode;
  if (native) {
    auto program = ownProgram();
    if (!program) return fileError(*output, program.error());
    file = makeNativeFile(*program, file);
    mode = 0755;
  }
  if (const auto failure = writeWholeFile(*output, file, mode)) return fileError(*output, *failure);
  return 0;
}

}  // namespace selfdoc
