// Showing a document image on the terminal.
#pragma once

#include <cstddef>
#include <string>

#include "console/host/host_files.hpp"
#include "image/document_image.hpp"
#include "cycle/viewer.hpp"

namespace selfdoc {

struct ViewOptions {
  bool mono = false;  // mode 7 even on a colour terminal
  ViewerOptions viewer;
  DocumentSource source;  // where the document came from, for the write-out
  PrintCommands printers;  // what LPT1 and LPT2 run; empty: no printer
  bool keepScreen = false;  // --keep-screen: the last screen stays on the terminal
  bool mouseWheel = false;  // --mouse: the wheel scrolls by lines
  bool iceColours = false;  // --ice: bit 7 of an attribute is a bright background
  std::size_t unmappedCharacters = 0;  // of a text file, counted on the status row at start
  bool markupHint = false;  // a text shown plain looks written as markup: the status row says so at start
  TextWindow* textWindow = nullptr;  // a plain text larger than one image: its window
  InputFeed* feed = nullptr;  // input still arriving, taken while the text is shown
  bool follow = false;        // --follow: the view follows the text's end from the start
  std::string optionsNote;    // said on the status row at start (options let through)
  std::string wideLinesNote;  // said at start when a line is wider than the screen
};

// Runs the viewer on the controlling terminal; returns the exit status.
int viewOnTerminal(DocumentImage& image, const ViewOptions& options);

}  // namespace selfdoc
