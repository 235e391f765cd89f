// selfdoc info: what a document is and what its markup will do, found by a
// static walk of its text before anything is shown.
#include <cstdio>
#include <map>
#include <string_view>

#include "app/commands.hpp"
#include "image/cp437.hpp"
#include "image/markup_walk.hpp"

namespace selfdoc {

namespace {

// The longest command that the viewer passes to the interpreter.
constexpr std::size_t commandLimit = 123;

constexpr std::string_view colourNames[16] = {
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};

std::string hexByte(std::uint8_t b) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02Xh", b);
  return buffer;
}

std::string describeAttribute(std::uint8_t a) {
  std::string text = hexByte(a) + " (" + std::string(colourNames[a & 0x0F]) + " on " +
                     std::string(colourNames[(a >> 4) & 0x07]);
  if (a & 0x80) text += ", blinking";
  return text + ")";
}

// Bytes as the cells that show them: never a raw control byte.
std::string glyphs(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) appendUtf8(out, cp437Glyph(b));
  return out;
}

std::string glyph(std::uint8_t b) { return glyphs(std::span<const std::uint8_t>(&b, 1)); }

// The command characters the viewer acts on; after "~/" any other byte is
// consumed and ignored.
bool isCommand(std::uint8_t c) {
  return c != 0 && std::string_view("SBZQONPRHFWUDTX{0123456789").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string describeCommand(const Escape& e) {
  const std::uint8_t c = e.value;
  if (c >= '0' && c <= '9') return "jumps to label " + glyph(c);
  switch (c) {
    case 'S': return "starts scrolling forward";
    case 'B': return "starts scrolling backward";
    case 'Z': return "goes to the top after the page is painted";
    case 'Q': return "ends the program";
    case 'O': return "hides the text that follows";
    case 'N': return "shows the text again";
    case 'P': return "restricts the keys to F1 to F10 and Esc";
    case 'R': return "releases the keys";
    case 'W': return "waits for a key (Esc ends the program)";
    case 'U': return "scrolls up one line";
    case 'D': return "scrolls down one line";
    case 'T': return "goes to the top";
    case 'H': return e.braced ? "sets the title" : "blanks the title (no \"{\")";
    case 'F': return e.braced ? "sets the footer" : "blanks the footer (no \"{\")";
    case 'X': {
      if (!e.braced) return "runs nothing (no \"{\") and goes to the top";
      std::string text = "RUNS A PROGRAM, then goes to the top";
      if (e.argument.size() > commandLimit) text += " (only its first 123 characters are passed)";
      return text;
    }
    case '{': return e.argument.empty() ? "moves down one line (empty search)" : "searches for the text";
    default: return "no command (ignored)";
  }
}

std::string commandSource(const Escape& e) {
  std::string text = "~/" + glyph(e.value);
  if (takesArgument(e.value) && e.braced) {
    if (e.value != '{') text += "{";
    text += glyphs(e.argument) + "}";
  }
  return text;
}

const char* originName(DocumentOrigin origin) {
  switch (origin) {
    case DocumentOrigin::image: return "document image";
    case DocumentOrigin::native: return "native document";
    case DocumentOrigin::text: return "text file";
  }
  return "";
}

}  // namespace

int runInfo(const std::vector<std::string>& args) {
  std::optional<std::string> source;
  TextSettings settings;
  const auto take = [&](const Argument& a) -> std::optional<std::string> {
    if (a.option) return applyTextOption(a, settings);
    if (source) return "info takes one document";
    source = a.spelling;
    return std::nullopt;
  };
  if (const auto error = parseArguments(args, {textOptions}, " for info", take)) return usageError(*error);
  const auto document = source ? openDocument(*source, settings) : openDefaultDocument();
  if (!document) return documentError(source, document.error());
  const DocumentImage& image = document->image;
  const auto text = image.text();
  const auto lines = storedLines(text);

  std::string out;
  const auto line = [&](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    out += s + "\n";
  };
  std::string kind = std::string(originName(document->origin)) + ", " + std::to_string(document->fileSize) + " bytes";
  if (document->origin == DocumentOrigin::native) {
    kind += " (a selfdoc program with an image of " + std::to_string(image.imageEnd() - layout::fileToLoad) +
            " bytes at offset " + std::to_string(document->nativeOffset) + ")";
  } else if (document->origin == DocumentOrigin::text) {
    kind += document->encoded.fromUtf8 ? ", UTF-8" : ", code page 437";
    kind += settings.input.plain ? ", shown as plain text" : ", with markup";
  }
  line("File:       " + document->path + ": " + kind);
  line("Title:      \"" + glyphs(std::span<const std::uint8_t>(
                             reinterpret_cast<const std::uint8_t*>(storedTitle(image).data()),
                             storedTitle(image).size())) + "\"");
  line("Attribute:  " + describeAttribute(image.textAttribute()));
  // The notice's owner lines: the five after its two fixed lines.
  const auto notice = image.bytes(layout::noticeText, layout::noticeSize);
  std::vector<std::string> noticeLines;
  std::string current;
  for (std::uint8_t b : notice) {
    if (b == '\r' || b == 0x1A) continue;
    if (b == '\n') {
      noticeLines.push_back(current);
      current.clear();
    } else {
      appendUtf8(current, cp437Glyph(b));
    }
  }
  for (std::size_t i = 2; i < noticeLines.size() && i < 7; ++i) {
    std::string owner = noticeLines[i];
    while (!owner.empty() && owner.back() == ' ') owner.pop_back();
    line((i == 2 ? "Notice:     " : "            ") + owner);
  }
  std::size_t longest = 0;
  std::size_t longestLine = 0;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    if (lines[l].size() > longest) longest = lines[l].size(), longestLine = l + 1;
  }
  std::string textLine = "Text:       " + std::to_string(text.size()) + " bytes in " + std::to_string(lines.size()) +
                         (lines.size() == 1 ? " line" : " lines");
  if (!lines.empty()) {
    textLine += "; the longest is line " + std::to_string(longestLine) + " with " + std::to_string(longest) + " bytes";
  }
  line(textLine);
  const std::uint32_t used = image.imageEnd() - layout::text;
  line("Room:       " + std::to_string(used) + " of " + std::to_string(maxTextAndTable) +
       " bytes for text and line table used");

  // The markup, walked as the painter walks it.
  const auto escapes = collectEscapes(text);
  std::map<std::uint8_t, int> colours;
  std::map<std::uint8_t, std::vector<int>> labels;
  std::vector<const LineEscape*> commands;
  std::vector<const LineEscape*> programs;
  std::vector<const ShiftedCommand*> shiftedPrograms;
  std::size_t tildes = 0;
  std::size_t ignored = 0;
  const bool plainText = document->origin == DocumentOrigin::text && settings.input.plain;
  for (const auto& le : escapes) {
    switch (le.escape.kind) {
      case EscapeKind::colour: ++colours[le.escape.value]; break;
      case EscapeKind::label:
        // A plain text's blank labels only keep its tildes inert.
        if (plainText && le.escape.value == ' ') {
          ++tildes;
          break;
        }
        labels[le.escape.value].push_back(le.line + 1);
        break;
      case EscapeKind::command:
        if (!isCommand(le.escape.value)) {
          ++ignored;
          break;
        }
        commands.push_back(&le);
        if (le.escape.value == 'X' && le.escape.braced) programs.push_back(&le);
        break;
      case EscapeKind::literalTilde: ++tildes; break;
      default: break;
    }
  }
  const bool leading = !escapes.empty() && escapes.front().line == 0 && escapes.front().escape.offset == 0 &&
                       escapes.front().escape.kind == EscapeKind::colour;
  if (colours.empty() && labels.empty() && commands.empty() && ignored == 0) {
    line(std::string("Markup:     none") + (tildes ? " (the tildes are shown as they stand)" : ""));
  } else {
    line("Markup:");
    if (leading) line("  Leading colour: " + describeAttribute(escapes.front().escape.value));
    if (!colours.empty()) {
      int total = 0;
      std::string list;
      for (const auto& [attribute, count] : colours) {
        total += count;
        list += (list.empty() ? "" : ", ") + hexByte(attribute) + " x" + std::to_string(count);
      }
      line("  Colour codes: " + std::to_string(total) + " (" + list + ")");
    }
    if (!labels.empty()) {
      std::string list;
      for (const auto& [character, where] : labels) {
        std::string at;
        for (int l : where) at += (at.empty() ? "" : ", ") + std::to_string(l);
        list += (list.empty() ? "" : "; ") + std::string("\"") + glyph(character) + "\" line" +
                (where.size() > 1 ? "s " : " ") + at;
      }
      line("  Labels:     " + list);
    }
    if (!commands.empty()) {
      line("  Commands:   " + std::to_string(commands.size()));
      for (const LineEscape* le : commands) {
        std::string entry = "    line " + std::to_string(le->line + 1) + ": " + commandSource(le->escape) + "  " +
                            describeCommand(le->escape);
        if (le->escape.cell >= 80) entry += " (beyond column 80: acts only with the view shifted)";
        line(entry);
      }
    }
    if (ignored > 0) {
      line("  Ignored:    " + std::to_string(ignored) + " \"~/\" before a byte that is no command");
    }
  }
  // What a sideways shift or a label jump can bring into the painter's reach.
  const auto offsets = reachableOffsets(text);
  std::vector<ShiftedCommand> shifted;
  for (auto& sc : shiftedCommands(text, offsets)) {
    // A byte that is no command does nothing from any view.
    if (isCommand(sc.escape.value)) shifted.push_back(std::move(sc));
  }
  if (!shifted.empty()) {
    line("Shifted:    " + std::to_string(shifted.size()) + " command" + (shifted.size() == 1 ? "" : "s") +
         (shifted.size() == 1 ? " acts" : " act") +
         " only when the view is shifted sideways:");
    for (const auto& sc : shifted) {
      line("    line " + std::to_string(sc.line + 1) + ", from byte " + std::to_string(sc.shift + 1) + ": " +
           commandSource(sc.escape) + "  " + describeCommand(sc.escape));
      if (sc.escape.value == 'X' && sc.escape.braced) shiftedPrograms.push_back(&sc);
    }
  }
  if (programs.empty() && shiftedPrograms.empty()) {
    line("Programs:   none; the document runs no program");
  } else {
    const std::size_t count = programs.size() + shiftedPrograms.size();
    line("Programs:   " + std::to_string(count) + (count == 1 ? " command runs" : " commands run") +
         " a program, each time its line is painted:");
    for (const LineEscape* le : programs) {
      line("    line " + std::to_string(le->line + 1) + ": " + glyphs(le->escape.argument));
    }
    for (const ShiftedCommand* sc : shiftedPrograms) {
      line("    line " + std::to_string(sc->line + 1) + " (view shifted): " + glyphs(sc->escape.argument));
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace selfdoc
