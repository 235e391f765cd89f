// The screen frame (title row, text window, status row) and the painting of
// pages and lines from the document text.
#pragma once

#include <vector>

#include "image/layout.hpp"
#include "core/viewer_core.hpp"

namespace selfdoc {

// Blanks rows 1 to 23 with textAttribute, then draws the title row.
void clearTextWindow(Viewer& viewer);
// Row 0 from the first 80 bytes of TitleBuffer, in 70h.
void drawTitleRow(Viewer& viewer);
// Writes the row and column digits into StatusTemplate, then draws it.
void updateStatus(Viewer& viewer);
// Row 24 from the first 80 bytes of StatusTemplate, in 70h; a pending
// status message takes the template's place.
void drawStatusRow(Viewer& viewer);
// Paints lines topLine to topLine + 22 on rows 1 to 23.
// Whether document line `line` is shown: every line, or with
// Viewer::lineFilter the lines it takes.
bool lineShown(const Viewer& viewer, int line);
// The document lines on the page from the top line, in order (with a
// filter, the shown ones only).
std::vector<int> pageLinesShown(const Viewer& viewer);
PaintOutcome paintPage(Viewer& viewer);
// Paints document line L on row r, passing over columnOffset bytes first.
PaintOutcome paintLineAt(Viewer& viewer, int line, int row);
// Paints from the position on row paintRow, from column `from` (0, or
// after a line number); every tilde goes to interpretEscape.
PaintOutcome paintLine(Viewer& viewer, layout::Address position, int from = 0);
// The most cells a line of the image shows (its window, for a larger text).
int widestLineCells(Viewer& viewer);
// With ViewerOptions::marksCutLines, tells the console which rows of the
// text window hold a line that goes on past the right edge.
void markCutLines(Viewer& viewer);
// Move the text window by one row.
void scrollTextUp(Viewer& viewer);
void scrollTextDown(Viewer& viewer);

}  // namespace selfdoc
