// A document as one web page that shows itself: the viewer compiled to
// WebAssembly, the document image and a small script, in one HTML file
// that needs nothing else (it opens from a file, a mail or any server).
#pragma once

#include <memory>
#include <string>

#include "art/ansi_art.hpp"
#include "document/open_document.hpp"
#include "image/document_image.hpp"
#include "image/result.hpp"

namespace selfdoc {

struct WebPageOptions {
  bool nineColumns = false;  // the VGA's 9-pixel character columns
  bool ice = false;          // bit 7 of an attribute: bright background, not blink
  // The legacy aspect of art drawn for a 4:3 screen: the page shows its
  // screen legacyAspectRatio times as tall as its pixels are.
  bool legacyAspect = false;
  // Drawn art: the sideways shift passes over cells, as the host viewer's
  // does for art; and the art's canvas when its cells have exact colours
  // or it carries its own font, which the page draws as the pictures do.
  bool shiftByCells = false;
  std::shared_ptr<const AnsiCanvas> art = nullptr;
};

// The page's display as the document asks for it: its SAUCE record's
// columns and colours, and what the page needs of art.
WebPageOptions webPageOptionsFor(const OpenedDocument& document);

// Whether this selfdoc was built with the web viewer.
bool hasWebViewer();

// The page. Fails when this selfdoc has no web viewer.
Result<std::string> makeWebPage(const DocumentImage& image, const WebPageOptions& options);

}  // namespace selfdoc
