// selfdoc info: what a document is and what its markup will do, found by a
// static walk of its text before anything is shown.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>

#include "app/command_help.hpp"
#include "app/commands.hpp"
#include "image/command_tables.hpp"
#include "text/cp437.hpp"
#include "image/format.hpp"
#include "image/markup_walk.hpp"
#include "text/outside_text.hpp"
#include "image/viewer_identity.hpp"
#include "art/sauce.hpp"

namespace selfdoc {

namespace {

constexpr std::string_view colourNames[16] = {
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};

// The report, one line at a time, each without trailing spaces.
class Report {
 public:
  void line(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    out_ += s + "\n";
  }
  // The exit status: writing the report can fail too.
  int print() const { return writeStandardOutput(out_); }

 private:
  std::string out_;
};

std::string hexByte(std::uint8_t b) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02Xh", b);
  return buffer;
}

// With iCE colours bit 7 picks one of the sixteen backgrounds instead of
// making the character blink.
std::string describeAttribute(std::uint8_t a, bool iceColours) {
  std::string text = hexByte(a) + " (" + std::string(colourNames[a & 0x0F]) + " on " +
                     std::string(colourNames[(a >> 4) & (iceColours ? 0x0F : 0x07)]);
  if ((a & 0x80) && !iceColours) text += ", blinking";
  return text + ")";
}

// Bytes as the cells that show them: never a raw control byte.
std::string glyphs(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) appendUtf8(out, cp437Glyph(b));
  return out;
}

std::string glyph(std::uint8_t b) { return glyphs(std::span<const std::uint8_t>(&b, 1)); }

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::string(count == 1 ? one : many);
}

// The command characters the viewer acts on; after "~/" any other byte is
// consumed and ignored.
bool isCommand(std::uint8_t c) { return findPresentationCommand(c) != nullptr; }

// The command table's line for the command, as its argument makes it.
std::string describeCommand(const Escape& e) {
  const PresentationCommand* row = findPresentationCommand(e.value);
  if (row == nullptr) return "no command (ignored)";
  if (row->first != row->last) return std::string(row->description) + " " + glyph(e.value);
  const bool hasArgument = row->argument == ArgumentForm::selfOpened ? !e.argument.empty() : e.braced;
  if (row->argument != ArgumentForm::none && !hasArgument) return std::string(row->withoutArgument);
  std::string text(row->description);
  if (row->action == CommandAction::runProgram && e.argument.size() > static_cast<std::size_t>(row->argumentLimit)) {
    text += " (only its first " + std::to_string(row->argumentLimit) + " characters are passed)";
  }
  return text;
}

std::string commandSource(const Escape& e) {
  std::string text = "~/" + glyph(e.value);
  if (takesArgument(e.value) && e.braced) {
    if (e.value != format::argumentOpen) text += "{";
    text += glyphs(e.argument) + "}";
  }
  return text;
}

bool runsProgram(const Escape& e) {
  const PresentationCommand* row = findPresentationCommand(e.value);
  return row != nullptr && row->action == CommandAction::runProgram && e.braced;
}

const char* originName(DocumentOrigin origin) {
  switch (origin) {
    case DocumentOrigin::image: return "document image";
    case DocumentOrigin::native: return "native document";
    case DocumentOrigin::text: return "text file";
  }
  return "";
}

// The one document argument and the text options; an exit status when they
// are wrong.
struct InfoArguments {
  std::optional<std::string> source;
  TextSettings settings;
  bool help = false;  // -h or --help
};

std::optional<int> parseInfoArguments(const std::vector<std::string>& args, InfoArguments& parsed) {
  const auto take = [&](const Argument& a) -> std::optional<std::string> {
    if (a.in(helpOptions)) {
      parsed.help = true;
      return std::nullopt;
    }
    if (a.option) return applyTextOption(a, parsed.settings);
    if (parsed.source) return "info takes one document";
    parsed.source = a.spelling;
    return std::nullopt;
  };
  if (const auto error = parseArguments(args, {helpOptions, textOptions}, " for info", take)) {
    return usageError(*error, "info");
  }
  if (parsed.help) return printHelp(*commandHelp("info"));
  return std::nullopt;
}

// The font that draws the art in pictures, and what the terminal shows.
std::string drawingFont(const OpenedDocument& document) {
  constexpr std::string_view viewer = "; the viewer shows the terminal's glyphs";
  if (document.artFacts.ownFont) return "its own glyphs in pictures" + std::string(viewer);
  const std::optional<NamedFont> named = document.namedFont();
  if (!named) {
    const std::string& name = document.sauce->fontName;
    return "\"" + glyphs(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())) +
           "\", which selfdoc has no font of: pictures draw the PC's (IBM VGA)" + std::string(viewer);
  }
  return std::string(named->sauceName) + " in pictures" + std::string(viewer);
}

// The title row's text that a ~/H of the first page sets as the document
// opens, and the command's line (from 1); none without one.
struct SetTitle {
  std::string text;
  int line = 0;
};

// File, Title (and the title row a first ~/H sets) and Attribute.
void describeFile(Report& report, const OpenedDocument& document, const TextSettings& settings,
                  const std::optional<SetTitle>& setTitle) {
  const DocumentImage& image = document.image;
  std::string kind = std::string(originName(document.origin)) + ", " + std::to_string(document.fileSize) + " bytes";
  if (document.origin == DocumentOrigin::native) {
    kind += " (a selfdoc program with an image of " + std::to_string(image.imageEnd() - layout::fileToLoad) +
            " bytes at offset " + std::to_string(document.nativeOffset) + ")";
  } else if (document.origin == DocumentOrigin::text) {
    kind += document.encoded.fromUtf8 ? ", UTF-8" : ", code page 437";
    kind += document.ansiArt         ? ", drawn as " + std::string(artFormatName(document.artFormat)) + " art"
            : settings.input.plain ? ", shown as plain text"
                                   : ", with markup";
  }
  report.line("File:       " + quoteOutsideText(document.path) + ": " + kind);
  const std::string title = storedTitle(image);
  report.line("Title:      \"" +
              glyphs(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(title.data()), title.size())) +
              "\"" + (setTitle ? " (the image's title)" : ""));
  if (setTitle) {
    report.line("Title row:  \"" + setTitle->text + "\" (set by ~/H on line " + std::to_string(setTitle->line) +
                " as the document opens)");
  }
  report.line("Attribute:  " + describeAttribute(image.textAttribute(), document.iceColours()));
  if (image.asksBrightBackgrounds()) {
    report.line("Blinking:   off: the image asks for bright backgrounds (iCE colours), on the PC too");
  }
  if (document.ansiArt) {
    std::string canvas = "Canvas:     " + std::to_string(document.artColumns) +
                         plural(static_cast<std::size_t>(document.artColumns), " column", " columns") + ", " +
                         std::to_string(document.artRows) +
                         plural(static_cast<std::size_t>(document.artRows), " row", " rows");
    if (document.artColumns > format::screenColumns) canvas += "; shift the view sideways for the columns past 80";
    report.line(canvas);
    if (document.artFacts.ownPalette) report.line("Colours:    its own palette; the viewer shows the nearest PC colours");
    report.line("Font:       " + drawingFont(document));
    if (document.legacyAspect()) {
      report.line("Aspect:     legacy: pictures are stretched to 1.35 times their height; render --aspect square draws them unstretched");
    }
    if (const std::size_t uses = document.artTrueColours; uses > 0) {
      report.line("Colours:    24-bit colour, set " + std::to_string(uses) + plural(uses, " time", " times") +
                  (document.artFormat == ArtFormat::ansi ? " (ESC[0;R;G;Bt, ESC[1;R;G;Bt)" : "") +
                  "; the viewer shows the nearest PC colours");
    }
  }
}

// What shows the document when the image is started on a PC.
void describeDosViewer(Report& report, const DocumentImage& image) {
  const DosViewerIdentity identity = identifyDosViewer(image);
  switch (identity.kind) {
    case DosViewerKind::selfdoc:
      report.line("DOS viewer: selfdoc's, version " + std::to_string(identity.version));
      return;
    case DosViewerKind::placeholder:
      report.line("DOS viewer: none; an earlier selfdoc image, on a PC it prints one line and ends");
      return;
    case DosViewerKind::other: report.line("DOS viewer: another, not written by selfdoc"); return;
  }
}

// What shows the document when the file is started on Windows.
void describeWindowsViewer(Report& report, const WindowsPart& part) {
  const bool console = part.machine == pe::machineAmd64 && part.subsystem == pe::consoleSubsystem;
  report.line(std::string("Windows:    ") +
              (console ? "selfdoc's Windows viewer, a console program for x86-64" : "a Windows program") + ", " +
              std::to_string(part.size) + " bytes at offset " + std::to_string(part.offset));
}

// The notice as a PC shows it: its owner lines (those after its two fixed
// lines), then the closing line that ends their sentence ("To read it with
// its viewer," / "enter the name of the file..."), right after them.
void describeNotice(Report& report, const DocumentImage& image) {
  const auto notice = image.bytes(layout::noticeText, layout::noticeSize);
  std::vector<std::string> noticeLines;
  std::string current;
  for (std::uint8_t b : notice) {
    if (b == format::endOfFile) break;  // a listing of the file stops here
    if (b == format::cr) continue;
    if (b == format::lf) {
      noticeLines.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(b));
    }
  }
  if (!current.empty()) noticeLines.push_back(current);
  const auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
  while (!noticeLines.empty() && blank(noticeLines.back())) noticeLines.pop_back();
  const bool closed = !noticeLines.empty() && noticeLines.back() == format::noticeClosingLine;
  if (closed) noticeLines.pop_back();
  while (!noticeLines.empty() && blank(noticeLines.back())) noticeLines.pop_back();
  if (closed && noticeLines.size() > 2) noticeLines.emplace_back(format::noticeClosingLine);
  for (std::size_t i = 2; i < noticeLines.size(); ++i) {
    std::string line = noticeLines[i];
    // The PC's screen pads a line with spaces; they show nothing.
    line.erase(line.find_last_not_of(' ') + 1);
    report.line((i == 2 ? "Notice:     " : "            ") +
                glyphs(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())));
  }
}

// A SAUCE date, CCYYMMDD, as YYYY-MM-DD; as stored when it is no such date.
std::string sauceDate(const std::string& stored) {
  const bool digits = stored.size() == 8 && std::all_of(stored.begin(), stored.end(), [](char c) {
                        return c >= '0' && c <= '9';
                      });
  if (!digits) return glyphs(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(stored.data()),
                                                           stored.size()));
  return stored.substr(0, 4) + "-" + stored.substr(4, 2) + "-" + stored.substr(6, 2);
}

std::string quotedField(const std::string& cp437) {
  if (cp437.empty()) return "none";
  return "\"" + glyphs(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(cp437.data()), cp437.size())) +
         "\"";
}

// What the flags byte of a character or BinaryText file says.
std::string sauceFlags(const SauceRecord& r) {
  std::string text = hexByte(r.flags);
  if (!r.hasTextFlags()) return text;
  std::vector<std::string> meanings;
  if (r.flags & sauce::flagIceColours) meanings.emplace_back("iCE colours (bright backgrounds, no blink)");
  switch (r.flags & sauce::letterSpacingMask) {
    case sauce::letterSpacingEight: meanings.emplace_back("8-pixel columns"); break;
    case sauce::letterSpacingNine: meanings.emplace_back("9-pixel columns"); break;
    default: break;
  }
  switch (r.flags & sauce::aspectRatioMask) {
    case sauce::aspectRatioLegacy: meanings.emplace_back("stretched as on a legacy display"); break;
    case sauce::aspectRatioSquare: meanings.emplace_back("square pixels"); break;
    default: break;
  }
  for (std::size_t i = 0; i < meanings.size(); ++i) text += (i == 0 ? ": " : ", ") + meanings[i];
  return text;
}

// The text file's SAUCE record, read apart from its text.
void describeSauce(Report& report, const SauceRecord& r) {
  report.line("SAUCE:");
  report.line("  Title:      " + quotedField(r.title));
  report.line("  Author:     " + quotedField(r.author));
  report.line("  Group:      " + quotedField(r.group));
  report.line("  Date:       " + (r.date.empty() ? std::string("none") : sauceDate(r.date)));
  std::string type = sauceDataTypeName(r.dataType);
  if (r.dataType == sauce::dataTypeCharacter) type += ", " + sauceFileTypeName(r.dataType, r.fileType);
  report.line("  Data type:  " + type);
  report.line("  Flags:      " + sauceFlags(r));
  if (r.statesWidth()) {
    std::string width = r.width() > 0 ? std::to_string(r.width()) + plural(r.width(), " column", " columns")
                                      : std::string("not stated");
    if (r.lines() > 0) width += ", " + std::to_string(r.lines()) + plural(r.lines(), " line", " lines");
    report.line("  Width:      " + width);
  }
  if (!r.fontName.empty()) report.line("  Font:       " + quotedField(r.fontName));
  if (r.comments.empty()) {
    const std::size_t claimed = r.claimedComments;
    report.line(claimed == 0 ? std::string("  Comments:   none")
                             : "  Comments:   none; the record claims " + std::to_string(claimed) +
                                   plural(claimed, " comment line", " comment lines") +
                                   " but no comment block of that size stands before it");
    return;
  }
  for (std::size_t i = 0; i < r.comments.size(); ++i) {
    const std::string& c = r.comments[i];
    report.line((i == 0 ? "  Comments:   " : "              ") +
                glyphs(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(c.data()), c.size())));
  }
}

// Text and Room. The lines are the line table's, as the viewer counts and
// moves through them.
void describeText(Report& report, const DocumentImage& image) {
  const auto text = image.text();
  const std::size_t lines = static_cast<std::size_t>(image.lineCount() - 1);
  std::size_t longest = 0;
  std::size_t longestLine = 0;
  for (std::size_t l = 0; l < lines; ++l) {
    const int line = static_cast<int>(l);
    // The painter stops at the first CR or LF of the line.
    std::size_t length = 0;
    for (Address a = image.lineStart(line); a < image.lineStart(line + 1); ++a, ++length) {
      const std::uint8_t b = image.byte(a);
      if (b == format::cr || b == format::lf) break;
    }
    if (length > longest) longest = length, longestLine = l + 1;
  }
  std::string textLine = "Text:       " + std::to_string(text.size()) + " bytes in " + std::to_string(lines) +
                         plural(lines, " line", " lines");
  if (lines > 0) {
    textLine += "; the longest is line " + std::to_string(longestLine) + " with " + std::to_string(longest) + " bytes";
  }
  report.line(textLine);
  const std::uint32_t used = image.imageEnd() - layout::text;
  report.line("Room:       " + std::to_string(used) + " of " + std::to_string(maxTextAndTable) +
              " bytes for text and line table used");
}

// What the walk of the text found, sorted for the report.
struct MarkupSummary {
  std::vector<LineEscape> escapes;
  std::map<std::uint8_t, int> colours;
  std::map<std::uint8_t, std::vector<int>> labels;
  std::vector<const LineEscape*> commands;
  std::vector<const LineEscape*> programs;
  std::size_t tildes = 0;
  std::size_t ignored = 0;
};

void summariseMarkup(MarkupSummary& summary, std::span<const std::uint8_t> text, bool plainText) {
  summary.escapes = collectEscapes(text);
  for (const auto& le : summary.escapes) {
    switch (le.escape.kind) {
      case EscapeKind::colour: ++summary.colours[le.escape.value]; break;
      case EscapeKind::label:
        // A plain text's blank labels only keep its tildes inert.
        if (plainText && le.escape.value == ' ') {
          ++summary.tildes;
          break;
        }
        summary.labels[le.escape.value].push_back(le.line + 1);
        break;
      case EscapeKind::command:
        if (!isCommand(le.escape.value)) {
          ++summary.ignored;
          break;
        }
        summary.commands.push_back(&le);
        if (runsProgram(le.escape)) summary.programs.push_back(&le);
        break;
      case EscapeKind::literalTilde: ++summary.tildes; break;
      default: break;
    }
  }
}

std::string colourList(const std::map<std::uint8_t, int>& colours) {
  int total = 0;
  std::string list;
  for (const auto& [attribute, count] : colours) {
    total += count;
    list += (list.empty() ? "" : ", ") + hexByte(attribute) + " x" + std::to_string(count);
  }
  return std::to_string(total) + " (" + list + ")";
}

std::string labelList(const std::map<std::uint8_t, std::vector<int>>& labels) {
  std::string list;
  for (const auto& [character, where] : labels) {
    std::string at;
    for (int l : where) at += (at.empty() ? "" : ", ") + std::to_string(l);
    list += (list.empty() ? "" : "; ") + std::string("\"") + glyph(character) + "\" line" +
            plural(where.size(), " ", "s ") + at;
  }
  return list;
}

void describeCommands(Report& report, const std::vector<const LineEscape*>& commands) {
  report.line("  Commands:   " + std::to_string(commands.size()));
  for (const LineEscape* le : commands) {
    std::string entry = "    line " + std::to_string(le->line + 1) + ": " + commandSource(le->escape) + "  " +
                        describeCommand(le->escape);
    if (le->escape.cell >= format::screenColumns) {
      entry += " (beyond column " + std::to_string(format::screenColumns) + ": acts only with the view shifted)";
    }
    report.line(entry);
  }
}

void describeMarkup(Report& report, const MarkupSummary& m, bool iceColours) {
  if (m.colours.empty() && m.labels.empty() && m.commands.empty() && m.ignored == 0) {
    report.line(std::string("Markup:     none") + (m.tildes ? " (the tildes are shown as they stand)" : ""));
    return;
  }
  report.line("Markup:");
  const auto& escapes = m.escapes;
  const bool leading = !escapes.empty() && escapes.front().line == 0 && escapes.front().escape.offset == 0 &&
                       escapes.front().escape.kind == EscapeKind::colour;
  if (leading) report.line("  Leading colour: " + describeAttribute(escapes.front().escape.value, iceColours));
  if (!m.colours.empty()) report.line("  Colour codes: " + colourList(m.colours));
  if (!m.labels.empty()) report.line("  Labels:     " + labelList(m.labels));
  if (!m.commands.empty()) describeCommands(report, m.commands);
  if (m.ignored > 0) {
    report.line("  Ignored:    " + std::to_string(m.ignored) + " \"~/\" before a byte that is no command");
  }
}

// The commands that the first paint meets, in its order: those of lines 1
// to 23 within the 80 cells, up to one that abandons the paint, or to the
// end of the line where the quit request is set (the lines after it are not
// painted). A command acts whenever its line is painted, so these act as
// soon as the document is opened, wherever they stand on the page.
std::vector<const LineEscape*> firstPageCommands(const MarkupSummary& m) {
  // The text window's rows: the screen less its title and status rows.
  constexpr int pageLines = format::screenRows - 2;
  std::vector<const LineEscape*> first;
  int quitLine = -1;
  for (const LineEscape* le : m.commands) {
    if (le->line >= pageLines || (quitLine >= 0 && le->line > quitLine)) break;
    if (le->escape.cell >= format::screenColumns) continue;
    first.push_back(le);
    const PresentationCommand* row = findPresentationCommand(le->escape.value);
    if (row->kind == CommandKind::immediate) break;
    if (row->action == CommandAction::setStateByte && row->stateByte == layout::quitRequest) quitLine = le->line;
  }
  return first;
}

void describeFirstPage(Report& report, const MarkupSummary& m) {
  if (m.commands.empty()) return;
  const std::vector<const LineEscape*> first = firstPageCommands(m);
  if (first.empty()) {
    report.line("First page: no command acts as the document opens");
    return;
  }
  report.line("First page: " + std::to_string(first.size()) + plural(first.size(), " command acts", " commands act") +
              " as the document opens (a command acts whenever its line is painted):");
  for (const LineEscape* le : first) {
    report.line("    line " + std::to_string(le->line + 1) + ": " + commandSource(le->escape) + "  " +
                describeCommand(le->escape));
  }
}

// What a sideways shift or a label jump can bring into the painter's reach.
std::vector<ShiftedCommand> findShiftedCommands(std::span<const std::uint8_t> text) {
  std::vector<ShiftedCommand> shifted;
  for (auto& sc : shiftedCommands(text, reachableOffsets(text))) {
    // A byte that is no command does nothing from any view.
    if (isCommand(sc.escape.value)) shifted.push_back(std::move(sc));
  }
  return shifted;
}

void describeShifted(Report& report, const std::vector<ShiftedCommand>& shifted) {
  if (shifted.empty()) return;
  report.line("Shifted:    " + std::to_string(shifted.size()) + plural(shifted.size(), " command", " commands") +
              plural(shifted.size(), " acts", " act") + " only when the view is shifted sideways:");
  for (const auto& sc : shifted) {
    report.line("    line " + std::to_string(sc.line + 1) + ", from byte " + std::to_string(sc.shift + 1) + ": " +
                commandSource(sc.escape) + "  " + describeCommand(sc.escape));
  }
}

// The command line as the viewer passes it on: its first characters up to
// the command's limit; what stands beyond them is read and dropped.
std::string programThatRuns(const Escape& e) {
  const std::size_t limit = static_cast<std::size_t>(format::commandLimit);
  if (e.argument.size() <= limit) return glyphs(e.argument);
  const std::size_t dropped = e.argument.size() - limit;
  return glyphs(std::span<const std::uint8_t>(e.argument).first(limit)) + "  (only these " + std::to_string(limit) +
         " characters run; " + std::to_string(dropped) + plural(dropped, " more character", " more characters") + " dropped)";
}

void describePrograms(Report& report, const MarkupSummary& m, const std::vector<ShiftedCommand>& shifted) {
  std::vector<const ShiftedCommand*> shiftedPrograms;
  for (const auto& sc : shifted) {
    if (runsProgram(sc.escape)) shiftedPrograms.push_back(&sc);
  }
  if (m.programs.empty() && shiftedPrograms.empty()) {
    report.line("Programs:   none; the document runs no program");
    return;
  }
  const std::size_t count = m.programs.size() + shiftedPrograms.size();
  report.line("Programs:   " + std::to_string(count) + plural(count, " command runs", " commands run") +
              " a program, each time its line is painted:");
  for (const LineEscape* le : m.programs) {
    report.line("    line " + std::to_string(le->line + 1) + ": " + programThatRuns(le->escape));
  }
  for (const ShiftedCommand* sc : shiftedPrograms) {
    report.line("    line " + std::to_string(sc->line + 1) + " (view shifted): " + programThatRuns(sc->escape));
  }
}

}  // namespace

int runInfo(const std::vector<std::string>& args) {
  InfoArguments parsed;
  if (const std::optional<int> status = parseInfoArguments(args, parsed)) return *status;
  // A text or art larger than one image is described, not refused.
  parsed.settings.windowed = true;
  const auto document = parsed.source ? openDocument(*parsed.source, parsed.settings) : openDefaultDocument();
  if (!document) return documentError(parsed.source, document.error());
  const DocumentImage& image = document->image;
  const bool plainText = document->origin == DocumentOrigin::text && parsed.settings.input.plain;

  // The markup, walked as the painter walks it.
  // (A window holds part of the text, and a text that large holds no markup
  // of its own: it is plain, or art drawn in colour codes alone.)
  MarkupSummary markup;
  if (!document->windowed) summariseMarkup(markup, image.text(), plainText);
  std::optional<SetTitle> setTitle;
  for (const LineEscape* le : firstPageCommands(markup)) {
    if (le->escape.value == 'H') setTitle = SetTitle{glyphs(le->escape.argument), le->line + 1};
  }

  Report report;
  describeFile(report, *document, parsed.settings, setTitle);
  describeDosViewer(report, image);
  if (const auto& part = document->windowsPart) describeWindowsViewer(report, *part);
  if (document->sauce) describeSauce(report, *document->sauce);
  describeNotice(report, image);
  if (document->windowed) {
    const std::uint64_t lines = document->windowed->lines->count();
    report.line("Text:       " + std::to_string(lines) + plural(lines, " line", " lines") +
                ", larger than one image: shown through a window of them");
  } else {
    describeText(report, image);
  }
  if (!document->windowed) {
    describeMarkup(report, markup, document->iceColours());
    describeFirstPage(report, markup);
  }
  const std::vector<ShiftedCommand> shifted =
      document->windowed ? std::vector<ShiftedCommand>{} : findShiftedCommands(image.text());
  describeShifted(report, shifted);
  describePrograms(report, markup, shifted);
  return report.print();
}

}  // namespace selfdoc
