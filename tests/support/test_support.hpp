// Helpers for headless tests: documents from lines, running the viewer on a
// scripted console, and readable pictures of the emulated screen.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "console/headless/headless_console.hpp"
#include "image/document_image.hpp"
#include "image/image_builder.hpp"
#include "cycle/viewer.hpp"

namespace selfdoc::test {

// An image whose text is the given lines, each ended with CR LF.
DocumentImage makeImage(const std::vector<std::string>& lines, const PackOptions& options = {});
// An image of n lines reading "Line 1", "Line 2", ...
DocumentImage numberedImage(int lines, const PackOptions& options = {});

// Runs the viewer from start-up until the console's script is used up or
// the program ends. Returns the exit status, or -1 when the script ran out.
int runViewer(Viewer& viewer);

// The characters of one screen row, NUL shown as a space.
std::string rowText(const PcScreen& screen, int row);
// The first n characters of a row, trailing blanks removed.
std::string trimmedRow(const PcScreen& screen, int row);
// One character per cell for the attributes of a row: the legend names
// attributes, anything else shows as '?'.
std::string rowAttributes(const PcScreen& screen, int row,
                          const std::map<std::uint8_t, char>& legend);
// The whole screen as 25 lines of text, for failure messages.
std::string screenText(const PcScreen& screen);

}  // namespace selfdoc::test
