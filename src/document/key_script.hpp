// Key scripts for render: key names, quoted text and pauses, separated by
// commas, turned into the events of a headless console.
#pragma once

#include <string_view>
#include <vector>

#include "console/headless/headless_console.hpp"
#include "image/result.hpp"

namespace selfdoc {

// Items, separated by commas:
//   a key name (case does not matter): Esc, Enter, Tab, Space, Backspace,
//     Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1 to F12,
//     Shift+F1, Ctrl+F1, Alt+F1, Ctrl+A to Ctrl+Z, Alt+ and a character,
//     Comma;
//   a single character, typed as on the US keyboard (T, f, 5, ?);
//   "text" in double quotes, each character typed in turn (\" and \\ inside);
//   wait:N, a pause in which N timer ticks pass (18.2 make a second).
Result<std::vector<HeadlessConsole::Event>> parseKeyScript(std::string_view script);

// Hands the events to the console's script.
void pushScript(HeadlessConsole& console, const std::vector<HeadlessConsole::Event>& events);

}  // namespace selfdoc
