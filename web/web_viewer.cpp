// The viewer in a web page: the document image the page holds, run on the
// web console. The page script calls the exports below and answers the
// imports; the viewer's waits suspend it (the build makes the wait import
// asynchronous), so that the page stays live while the viewer waits.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/pc_keyboard.hpp"
#include "image/markup_walk.hpp"
#include "console/web/web_console.hpp"
#include "text/cp437.hpp"
#include "image/document_image.hpp"
#include "cycle/viewer.hpp"
#include "web/web_picture.hpp"
#include "console/web/page_keys.hpp"

#define SELFDOC_IMPORT(name) __attribute__((import_module("selfdoc"), import_name(name)))
#define SELFDOC_EXPORT(name) extern "C" __attribute__((export_name(name)))

extern "C" {
SELFDOC_IMPORT("now") double selfdocNow();
// Draws the picture (web_picture) and waits; the one import that suspends.
SELFDOC_IMPORT("wait") void selfdocWait(double milliseconds);
SELFDOC_IMPORT("download")
void selfdocDownload(const char* name, int nameLength, const std::uint8_t* bytes, int length);
// The title row as UTF-8, for the page's title.
SELFDOC_IMPORT("title") void selfdocTitle(const char* text, int length);
}

namespace selfdoc {
namespace {

class PageHost : public WebHost {
 public:
  double now() override { return selfdocNow(); }
  void wait(double milliseconds) override;
  // The name as typed: its code page 437 bytes as the characters they are.
  void download(std::string_view name, std::span<const std::uint8_t> bytes) override {
    std::string typed;
    for (const char c : name) appendUtf8(typed, cp437ToUnicode(static_cast<std::uint8_t>(c)));
    selfdocDownload(typed.data(), static_cast<int>(typed.size()), bytes.data(), static_cast<int>(bytes.size()));
  }
};

struct Page {
  std::uint8_t image[layout::segmentSize] = {};  // the document as the page holds it
  int imageSize = 0;
  bool nineColumns = false;
  bool ice = false;
  PageHost host;
  std::optional<WebConsole> console;
  const DocumentImage* shown = nullptr;  // the image the viewer runs on
  bool shiftByCells = false;
  // A page made from art: the art's own form, as the page wrote it, and read.
  std::vector<std::uint8_t> artBytes;
  std::optional<WebArt> art;
  WebPicture picture;
  // The shown screen's characters as UTF-8, a row to a line, for the page's text layer.
  char text[PcScreen::rows * (PcScreen::columns * 3 + 1)] = {};
  // Scratch space where the viewer's stack is kept while it waits.
  alignas(8) std::uint8_t suspended[64 * 1024] = {};
};

Page page;

// The title row's characters as the page's title.
void showTitle(const PcScreen& screen) {
  std::string title;
  for (int column = 0; column < PcScreen::columns; ++column) {
    const std::uint8_t character = screen.cell(0, column).character;
    appendUtf8(title, character == 0 ? U' ' : cp437ToUnicode(character));
  }
  selfdocTitle(title.data(), static_cast<int>(title.size()));
}

// What the page shows: the key help while it is up, otherwise the screen.
const PcScreen& shownScreen() {
  const WebConsole& console = *page.console;
  return console.overlay() ? *console.overlay() : console.screen();
}

// Where the art stands in the text window: its view's top line and shift.
ArtView artView() {
  if (!page.art || !page.shown) return {};
  return ArtView{&*page.art, page.shown->topLine() - 1LL, page.shown->columnOffset()};
}

// Bright backgrounds where the page asks for them or the viewer turned the
// display's blinking off (an image that asks for them).
void draw() {
  const bool ice = page.ice || !page.console->blinking();
  page.picture.draw(shownScreen(), page.nineColumns, ice, artView());
}

void PageHost::wait(double milliseconds) {
  draw();
  showTitle(page.console->screen());
  selfdocWait(milliseconds);
}

// The console and viewer's own end: the page says so and starts again on a key.
constexpr std::string_view endedNotice = "The document has ended. Press a key to show it again.";

}  // namespace
}  // namespace selfdoc

using namespace selfdoc;

// Where the page writes the image before it starts the viewer.
SELFDOC_EXPORT("image_buffer") std::uint8_t* imageBuffer() { return page.image; }
// Where the page writes the art's own form (of `size` bytes), and whether
// what it wrote is art.
SELFDOC_EXPORT("art_buffer") std::uint8_t* artBuffer(int size) {
  page.artBytes.assign(static_cast<std::size_t>(size > 0 ? size : 0), 0);
  return page.artBytes.data();
}
SELFDOC_EXPORT("art_loaded") int artLoaded() {
  page.art = WebArt::read(page.artBytes);
  page.artBytes = {};
  return page.art.has_value();
}
// The space that the page's script keeps the suspended viewer in.
SELFDOC_EXPORT("suspend_buffer") std::uint8_t* suspendBuffer() { return page.suspended; }
SELFDOC_EXPORT("suspend_buffer_size") int suspendBufferSize() { return sizeof page.suspended; }
// The picture: width x height RGBA pixels.
SELFDOC_EXPORT("pixels") const std::uint8_t* pixels() { return page.picture.pixels(); }
SELFDOC_EXPORT("pixels_width") int pixelsWidth() { return page.picture.width(); }
SELFDOC_EXPORT("pixels_height") int pixelsHeight() { return page.picture.height(); }

// The characters shown, as Unicode (UTF-8): the rows ended by line feeds,
// a blank cell as a space; returns the length written to text_buffer.
SELFDOC_EXPORT("text_buffer") const char* textBuffer() { return page.text; }
SELFDOC_EXPORT("text") int shownText() {
  if (!page.console) return 0;
  const PcScreen& screen = shownScreen();
  std::string text;
  text.reserve(sizeof page.text);
  for (int row = 0; row < PcScreen::rows; ++row) {
    for (int column = 0; column < PcScreen::columns; ++column) {
      const std::uint8_t character = screen.cell(row, column).character;
      appendUtf8(text, character == 0 || character == 0xFF ? U' ' : cp437ToUnicode(character));
    }
    text += '\n';
  }
  std::memcpy(page.text, text.data(), std::min(text.size(), sizeof page.text));
  return static_cast<int>(std::min(text.size(), sizeof page.text));
}

// Whether a prompt takes typing: its field's cursor stands in the status
// row, left of the last column, where the viewer keeps the cursor between prompts.
SELFDOC_EXPORT("prompting") int prompting() {
  if (!page.console) return 0;
  const Position at = page.console->screen().hardwareCursor();
  return at.row == PcScreen::rows - 1 && at.column >= 0 && at.column < PcScreen::columns - 1;
}

// The document line at the top of the text window, counted from 1.
SELFDOC_EXPORT("top_row") int topRow() { return page.shown ? page.shown->topLine() + 1 : 0; }
// Whether the document restricts the keys to F1 to F10 and Esc.
SELFDOC_EXPORT("keys_restricted") int keysRestricted() { return page.shown && page.shown->keysRestricted() != 0; }
// The labels "0" to "9" that the text holds, bit n for label n: the F-keys that jump.
SELFDOC_EXPORT("labels") int labels() {
  if (!page.shown) return 0;
  int found = 0;
  for (const LineEscape& at : collectEscapes(page.shown->text())) {
    if (at.escape.kind == EscapeKind::label && at.escape.value >= '0' && at.escape.value <= '9') {
      found |= 1 << (at.escape.value - '0');
    }
  }
  return found;
}

// Where the display's cursor stands (off the screen: none is shown).
SELFDOC_EXPORT("cursor_row") int cursorRow() { return page.console ? page.console->screen().hardwareCursor().row : -1; }
SELFDOC_EXPORT("cursor_column") int cursorColumn() {
  return page.console ? page.console->screen().hardwareCursor().column : -1;
}

// A cell of the screen as the viewer left it: its character, and its
// attribute in the second byte (for the page's tests).
SELFDOC_EXPORT("cell") int cellAt(int row, int column) {
  if (!page.console || row < 0 || row >= PcScreen::rows || column < 0 || column >= PcScreen::columns) return -1;
  const Cell& cell = page.console->screen().cell(row, column);
  return cell.character | cell.attribute << 8;
}

// Blinking cells show their foreground (phase 1) or not (phase 0); the
// page redraws on each change.
SELFDOC_EXPORT("set_blink") void setBlink(int visible) {
  page.picture.setBlinkVisible(visible != 0);
  if (page.console) draw();
}

// A key as the browser gives it: a character (its code point, with Ctrl or
// Alt) or a named key (key_names.hpp), turned into the PC's key.
SELFDOC_EXPORT("key") void pushKey(int kind, int value, int modifiers) {
  if (!page.console) return;
  if (const auto key = pcKeyFromPage(kind, value, modifiers)) page.console->pushKey(*key);
}

// Runs the viewer until it ends; returns when it waits as well (the page
// resumes it). Flags: 1 nine-pixel columns, 2 bright backgrounds, 4 drawn
// art (the sideways shift passes over cells, not bytes). A start
// row above 0 opens the document with that line at the top, once.
SELFDOC_EXPORT("run") int run(int imageSize, int flags, int startRow) {
  page.imageSize = imageSize;
  page.nineColumns = (flags & 1) != 0;
  page.ice = (flags & 2) != 0;
  page.shiftByCells = (flags & 4) != 0;
  while (true) {
    auto image = DocumentImage::load(std::span<const std::uint8_t>(page.image, static_cast<std::size_t>(imageSize)));
    if (!image) return 2;
    page.console.emplace(page.host);
    ViewerOptions options;
    options.commands = CommandPolicy::showRefused;
    options.pagerKeys = true;
    options.typesBeyondAscii = true;
    options.marksEarlierText = true;
    options.rowNumbersInFull = true;
    options.shiftByCells = page.shiftByCells;
    if (startRow > 0) {
      options.start.at = StartView::At::line;
      options.start.line = static_cast<std::uint64_t>(startRow);
      startRow = 0;
    }
    page.shown = &*image;
    Viewer viewer(*image, *page.console, options);
    startUp(viewer);
    WebConsole& console = *page.console;
    for (char c : endedNotice) console.teletype(static_cast<std::uint8_t>(c));
    console.emptyKeyboardBuffer();
    console.readKey();
    console.clearWindow(Window{0, 0, PcScreen::rows - 1, PcScreen::columns - 1}, 0x07);
  }
}
