// The whole document as one picture: every line from the top, painted as
// the viewer paints it, without the title and status rows.
#pragma once

#include "document/screen_format.hpp"
#include "image/document_image.hpp"
#include "viewer/core/text_window.hpp"

namespace selfdoc {

// A grid 80 cells wide with one row a document line. The lines are painted
// page by page, as PgDn pages through them from the top: each page's window
// is cleared in the textAttribute the page before left, and colour codes
// carry over. A document command never runs, a wait goes on as if a key
// were pressed, and a quit request does not end the picture.
ScreenGrid paintWholeDocument(DocumentImage image);

// The same for a text larger than one image, through its window: one row a
// line of the whole text. The window is moved as the pages need, and left
// on the text's first lines.
ScreenGrid paintWholeDocument(DocumentImage image, TextWindow& window);

}  // namespace selfdoc
