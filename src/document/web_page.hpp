// A document as one web page that shows itself: the viewer compiled to
// WebAssembly, the document image and a small script, in one HTML file
// that needs nothing else (it opens from a file, a mail or any server).
#pragma once

#include <string>

#include "image/document_image.hpp"
#include "image/result.hpp"

namespace selfdoc {

struct WebPageOptions {
  bool nineColumns = false;  // the VGA's 9-pixel character columns
  bool ice = false;          // bit 7 of an attribute: bright background, not blink
};

// Whether this selfdoc was built with the web viewer.
bool hasWebViewer();

// The page. Fails when this selfdoc has no web viewer.
Result<std::string> makeWebPage(const DocumentImage& image, const WebPageOptions& options);

}  // namespace selfdoc
