// The whole document as one picture: every line from the top, painted as
// the viewer paints it, without the title and status rows.
#pragma once

#include "document/screen_format.hpp"
#include "image/document_image.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

// A grid `columns` cells wide (80 unless the document is art of another
// width) with one row a document line. The lines are painted page by page,
// as PgDn pages through them from the top: each page's window is cleared
// in the textAttribute the page before left, and colour codes carry over.
// Columns past 80 are painted with the view shifted sideways by cells, 80
// at a time (art's columns, see ViewerOptions::shiftByCells). A document
// command never runs, a wait goes on as if a key were pressed, and a quit
// request does not end the picture.
ScreenGrid paintWholeDocument(DocumentImage image, int columns = PcScreen::columns);

// The same for a text larger than one image, through its window: one row a
// line of the whole text. The window is moved as the pages need, and left
// on the text's first lines.
ScreenGrid paintWholeDocument(DocumentImage image, TextWindow& window, int columns = PcScreen::columns);

}  // namespace selfdoc
