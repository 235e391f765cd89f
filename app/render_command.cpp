// selfdoc render: the viewer run without a terminal through a key script,
// its final screen printed as text, ANSI colours or HTML.
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "app/command_help.hpp"
#include "app/commands.hpp"
#include "document/file_io.hpp"
#include "document/key_script.hpp"
#include "document/png_picture.hpp"
#include "document/render_document.hpp"
#include "document/screen_format.hpp"
#include "document/whole_document.hpp"
#include "console/headless/headless_console.hpp"
#include "render/status_message.hpp"
#include "cycle/viewer.hpp"

namespace selfdoc {

namespace {

std::optional<std::pair<int, int>> parseSize(std::string_view text) {
  const auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto parse = [](std::string_view s) -> std::optional<int> {
    if (s.empty() || s.size() > 4) return std::nullopt;
    int n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    return n;
  };
  const auto w = parse(text.substr(0, x));
  const auto h = parse(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > 1000 || *h > 1000) return std::nullopt;
  return std::pair{*w, *h};
}

constexpr OptionRow renderOptions[] = {
    {.name = "--output", .shortName = "-o", .valueNeeds = "a file name"},
    {.name = "--keys", .valueNeeds = "a key script"},
    {.name = "--format", .valueNeeds = "text, ansi, ansi256, html or png"},
    {.name = "--size", .valueNeeds = "a size such as 80x25"},
    {.name = "--mono"},
    {.name = "--pc-keys"},
    {.name = "--whole"},
    {.name = "--vga"},
    {.name = "--ice"},
    {.name = "--font", .valueNeeds = "a font name such as topaz+ or \"IBM VGA 866\""},
    {.name = "--aspect", .valueNeeds = "square or legacy"},
    {.name = "--scale", .valueNeeds = "a whole number from 1 to 8"},
};

// What render makes of the document, beside the viewer's settings.
struct RenderChoices {
  std::string output = "-";
  ScreenFormat format = ScreenFormat::text;
  bool png = false;    // a picture rather than a screen format
  bool whole = false;  // the whole document from its top rather than the final screen
  PngOptions picture;
  std::optional<bool> legacyAspect;  // --aspect: in place of the SAUCE record's
};

std::optional<ScreenFormat> parseFormat(std::string_view name) {
  if (name == "text") return ScreenFormat::text;
  if (name == "ansi") return ScreenFormat::ansi;
  if (name == "ansi256") return ScreenFormat::ansi256;
  if (name == "html") return ScreenFormat::html;
  return std::nullopt;
}

// One of renderOptions; the message when its value is wrong.
std::optional<std::string> applyRenderOption(const Argument& a, RenderChoices& choices, RenderSettings& settings,
                                             TextSettings& text) {
  if (a.is("--output")) {
    if (a.value.empty()) return a.needsValue();
    choices.output = a.value;
  } else if (a.is("--keys")) {
    auto keys = parseKeyScript(a.value);
    if (!keys) return keys.error();
    settings.keys.insert(settings.keys.end(), keys->begin(), keys->end());
  } else if (a.is("--format")) {
    choices.png = a.value == "png";
    const auto parsed = choices.png ? ScreenFormat::text : parseFormat(a.value);
    if (!parsed) return a.needsValue();
    choices.format = *parsed;
  } else if (a.is("--size")) {
    const auto size = parseSize(a.value);
    if (!size) return a.needsValue();
    settings.width = size->first;
    settings.height = size->second;
  } else if (a.is("--mono")) {
    settings.mono = true;
  } else if (a.is("--pc-keys")) {
    settings.pcKeys = true;
  } else if (a.is("--whole")) {
    choices.whole = true;
  } else if (a.is("--vga")) {
    choices.picture.nineColumns = true;
  } else if (a.is("--ice")) {
    choices.picture.ice = text.iceColours = true;
  } else if (a.is("--font")) {
    text.artFont = findFont(a.value);
    if (!text.artFont) return a.needsValue();
  } else if (a.is("--aspect")) {
    if (a.value != "square" && a.value != "legacy") return a.needsValue();
    choices.legacyAspect = a.value == "legacy";
  } else if (a.is("--scale")) {
    if (a.value.size() != 1 || a.value[0] < '1' || a.value[0] > '0' + maxScale) return a.needsValue();
    choices.picture.scale = a.value[0] - '0';
  }
  return std::nullopt;
}

// The exact colours of the art's cells that the grid shows, one a grid
// cell: on a picture of the whole art row for row, on a screen in the text
// rows between the title and the status row, from the view's top line and
// sideways shift. A cell keeps its attribute's colours where the grid shows
// something else there (a found string marked, a prompt).
std::vector<TrueColours> exactColoursOnGrid(const OpenedDocument& document, const ScreenGrid& grid, bool whole, bool ice) {
  const AnsiCanvas& canvas = *document.artCanvas;
  std::vector<TrueColours> exact(grid.cells.size());
  const auto canvasCell = [&](std::int64_t row, std::int64_t column) -> std::optional<std::size_t> {
    if (row < 0 || column < 0 || row >= canvas.rows() || column >= canvas.width) return std::nullopt;
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(canvas.width) + static_cast<std::size_t>(column);
  };
  std::int64_t firstRow = 0;
  std::int64_t shift = 0;
  int gridFrom = 0;
  int gridTo = grid.height;
  if (!whole) {
    firstRow = std::int64_t{document.image.topLine()} +
               (document.windowed ? static_cast<std::int64_t>(document.windowed->window->first()) : 0) - 1;
    shift = document.image.columnOffset();
    gridFrom = 1;
    gridTo = grid.height - 1;
  }
  for (int r = gridFrom; r < gridTo; ++r) {
    for (int c = 0; c < grid.width; ++c) {
      const auto at = canvasCell(firstRow + r, shift + c);
      if (!at || *at >= canvas.exact.size()) continue;
      const Cell shown = grid.at(r, c);
      const std::size_t here = static_cast<std::size_t>(r) * static_cast<std::size_t>(grid.width) + static_cast<std::size_t>(c);
      const ArtCell drawn = canvas.cells[*at];
      TrueColours colours = canvas.exact[*at];
      if (shown.character != drawn.character) continue;
      if ((shown.attribute & 0x0F) != (drawn.attribute & 0x0F)) colours.foreground = noTrueColour;
      // The blink bit is no part of the background where it blinks: a blank
      // painted in its neighbour's colour without it shows the same.
      const std::uint8_t background = ice ? 0xF0 : 0x70;
      if ((shown.attribute & background) != (drawn.attribute & background)) colours.background = noTrueColour;
      exact[here] = colours;
    }
  }
  return exact;
}

// A page larger than this is more than a browser shows well.
constexpr std::size_t htmlPageLimit = std::size_t{64} << 20;

// Pieces of output gathered into writes of 64 KiB; the first failure is kept.
class BufferedWriter {
 public:
  explicit BufferedWriter(int fd) : fd_(fd) {}
  void write(std::string_view piece) {
    buffer_.append(piece);
    if (buffer_.size() >= chunk) flush();
  }
  std::optional<std::string> finish() {
    flush();
    return failure_;
  }

 private:
  static constexpr std::size_t chunk = 64 * 1024;
  void flush() {
    if (!failure_ && !buffer_.empty()) {
      failure_ = writeAll(fd_, std::span(reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size()));
    }
    buffer_.clear();
  }
  int fd_;
  std::string buffer_;
  std::optional<std::string> failure_;
};

}  // namespace

int runRender(const std::vector<std::string>& args) {
  std::optional<std::string> source;
  TextSettings text;
  RenderSettings settings;
  RenderChoices choices;
  bool help = false;
  const auto take = [&](const Argument& a) -> std::optional<std::string> {
    if (a.in(helpOptions)) {
      help = true;
      return std::nullopt;
    }
    if (a.in(textOptions)) return applyTextOption(a, text);
    if (a.option) return applyRenderOption(a, choices, settings, text);
    if (source) return "render takes one document";
    source = a.spelling;
    return std::nullopt;
  };
  if (const auto error = parseArguments(args, {helpOptions, textOptions, renderOptions}, " for render", take)) {
    return usageError(*error, "render");
  }
  if (help) return printHelp(*commandHelp("render"));
  if (const auto refused = refuseOverwritingSource(source, choices.output)) return *refused;
  text.windowed = true;
  if (text.ansi != AnsiMode::raw) {
    text.input.terminalColours =
        TerminalColours{.base = 0x07, .monoUnderline = settings.mono, .brightBackgrounds = choices.picture.ice};
  }
  auto document = source ? openDocument(*source, text) : openDefaultDocument();
  if (!document) return documentError(source, document.error());
  settings.textKeys = document->origin == DocumentOrigin::text && !document->ansiArt && text.input.plain;
  if (document->origin == DocumentOrigin::text && !document->ansiArt && text.input.plain && text.input.terminalColours) {
    settings.lineColours = document->image.textAttribute();
  }
  settings.unmappedCharacters = document->encoded.unmapped.size();
  settings.markupHint = plainTextLooksLikeMarkup(*document, text);
  // The image may hold a window of the text rather than all of it.
  if (document->windowed) settings.textWindow = document->windowed->window.get();
  settings.shiftByCells = document->ansiArt;
  RenderResult result;
  if (choices.whole) {
    // Art is as wide as its canvas; every other document as the screen.
    const int columns = document->ansiArt ? document->artColumns : PcScreen::columns;
    result.grid = settings.textWindow ? paintWholeDocument(document->image, *settings.textWindow, columns)
                                      : paintWholeDocument(document->image, columns);
  } else {
    result = renderDocument(document->image, settings);
  }
  const std::string& output = choices.output;
  const std::string outputName = output == "-" ? std::string("standard output") : output;
  // The art's own SAUCE record asks for bright backgrounds.
  const bool ice = choices.picture.ice || document->iceColours();
  const bool nineColumns = choices.picture.nineColumns || document->nineColumnFont();
  const bool legacyAspect = choices.legacyAspect.value_or(document->legacyAspect());
  std::vector<TrueColours> exact;
  if ((choices.png || choices.format == ScreenFormat::html) && !settings.mono && document->artCanvas &&
      !document->artCanvas->exact.empty()) {
    exact = exactColoursOnGrid(*document, result.grid, choices.whole, ice);
  }
  if (choices.png) {
    // A picture is binary: not for a terminal.
    if (output == "-" && isatty(STDOUT_FILENO)) {
      return usageError("render does not write a PNG picture to a terminal; name a file with -o", "render");
    }
    if (result.grid.cells.empty()) return documentError(source, "the document has no lines to draw");
    PngOptions picture = choices.picture;
    picture.ice = ice;
    picture.nineColumns = nineColumns;
    picture.legacyAspect = legacyAspect;
    // The monochrome screen in its own look, not the colours of its attributes.
    if (settings.mono) {
      for (Cell& cell : result.grid.cells) cell.attribute = monoColours(cell.attribute);
    }
    const ArtFont* font = settings.mono ? nullptr : document->artGlyphs();
    auto drawn = drawCellsAsPng(result.grid.cells, result.grid.width, picture, exact, font);
    if (!drawn) return fileError(outputName, drawn.error());
    if (const auto failure = writeWholeFile(output, *drawn)) return fileError(outputName, *failure);
    return result.status;
  }
  if (choices.format == ScreenFormat::html) {
    if (const std::size_t least = htmlPageLeastSize(result.grid); least > htmlPageLimit) {
      std::fprintf(stderr, "selfdoc: render: the page will be more than %zu MiB (%zu cells); browsers show pages of over %zu MiB slowly or not at all\n",
                   least >> 20, result.grid.cells.size(), htmlPageLimit >> 20);
    }
    const HtmlArt art{exact, settings.mono ? nullptr : document->artGlyphs(), nineColumns, legacyAspect};
    const auto failure = writeFileFrom(output, [&](int fd) {
      BufferedWriter writer(fd);
      writeHtmlPage(result.grid, settings.mono, ice, baseName(document->path), art,
                    [&](std::string_view piece) { writer.write(piece); });
      return writer.finish();
    });
    if (failure) return fileError(outputName, *failure);
    return result.status;
  }
  const std::string formatted = formatScreen(result.grid, choices.format, settings.mono, baseName(document->path), ice);
  const auto failure = writeWholeFile(output, std::span(reinterpret_cast<const std::uint8_t*>(formatted.data()), formatted.size()));
  if (failure) return fileError(outputName, *failure);
  return result.status;
}

}  // namespace selfdoc
