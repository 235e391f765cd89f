// Running the viewer headless through a key script, as render does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "document/screen_format.hpp"
#include "console/headless/headless_console.hpp"
#include "image/document_image.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

struct RenderSettings {
  std::vector<HeadlessConsole::Event> keys;
  int width = PcScreen::columns;   // the terminal to emulate
  int height = PcScreen::rows;
  bool mono = false;               // video mode 7
  std::size_t unmappedCharacters = 0;  // of a text file, counted on the status row at start
  bool markupHint = false;  // a text shown plain looks written as markup: the status row says so at start
  bool pcKeys = false;             // the PC's keys alone, no pager keys
  bool textKeys = false;           // a text read as a pager reads it (ViewerOptions::textKeys)
  TextWindow* textWindow = nullptr;  // a plain text larger than one image: its window
  bool shiftByCells = false;         // drawn art: see ViewerOptions
  std::optional<std::uint8_t> lineColours = std::nullopt;  // a plain text's lines carry their own colours (ViewerOptions)
};

struct RenderResult {
  ScreenGrid grid;  // the final screen on the emulated terminal
  int status = 0;   // the exit status the viewer would have given
};

// Runs the viewer until the script is used up or the program ends. No
// document command ever runs, and no file can be written.
RenderResult renderDocument(DocumentImage& image, const RenderSettings& settings);

}  // namespace selfdoc
