// The dispatch table: one line per command index.
#include "viewer/command_table.hpp"

#include "output/write_document.hpp"
#include "search/goto_line.hpp"
#include "search/search.hpp"
#include "viewer/auto_scroll.hpp"
#include "viewer/navigation.hpp"

namespace selfdoc {

// Turns a command index into the function that carries it out, the index being nothing but the
// position in the array. The lambdas capture nothing, so they convert to plain function pointers,
// and they bring handlers with and without a label to one signature; only entry 0 passes its label
// on. The order has to agree with the header's constants (0 labels, 5 Esc, 9 Up) and with
// readCommandKey, which counts from Left as 1. Dropping a line would still compile, shift the
// later entries and leave a null pointer at index 15.
const std::array<CommandHandler, commandCount> commandHandlers = {
    [](Viewer& v, std::uint8_t c) { return jumpToLabel(v, c); },                     // F1-F10
    [](Viewer& v, std::uint8_t) { return shiftLeft(v); },                            // Left
    [](Viewer& v, std::uint8_t) { return shiftRight(v); },                           // Right
    [](Viewer& v, std::uint8_t) { return gotoTop(v); },                              // Home
    [](Viewer& v, std::uint8_t) { return gotoEnd(v); },                              // End
    [](Viewer&, std::uint8_t) { return ReentryPoint::quitViewer; },                  // Esc
    [](Viewer& v, std::uint8_t) { return pageUp(v); },                               // PgUp
    [](Viewer& v, std::uint8_t) { return pageDown(v); },                             // PgDn
    [](Viewer& v, std::uint8_t) { return lineDown(v); },                             // Down
    [](Viewer& v, std::uint8_t) { return lineUp(v); },                               // Up
    [](Viewer& v, std::uint8_t) { return writeDocument(v); },                        // T
    [](Viewer& v, std::uint8_t) { return findText(v); },                             // F
    [](Viewer& v, std::uint8_t) { return findNext(v); },                             // C
    [](Viewer& v, std::uint8_t) { return gotoLine(v); },                             // N
    [](Viewer& v, std::uint8_t) { return autoScroll(v, ScrollDirection::forward); },  // Ctrl+S
    [](Viewer& v, std::uint8_t) { return autoScroll(v, ScrollDirection::backward); }, // U
};

}  // namespace selfdoc
