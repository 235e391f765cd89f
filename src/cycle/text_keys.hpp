// The actions of the keys a text is read with as a pager reads it: counts,
// line and half-page moves, jumps to a line or a percent, marks, the other
// search direction, where the view is, and the prefixed keys (Esc, :, Z).
// cycle/command_table.cpp binds them to the CharacterAction rows.
#pragma once

#include <cstdint>
#include <optional>

#include "cycle/character_keys.hpp"
#include "cycle/viewer.hpp"
#include "core/viewer_core.hpp"

namespace selfdoc {

// The top line of the view, from 0, in the whole text.
std::uint64_t topTextLine(const Viewer& viewer);

// Puts `line` (from 0) at the top of the view, the last page's top the
// furthest; the line the view left is where '' goes back to.
ReentryPoint jumpToTextLine(Viewer& viewer, std::uint64_t line);

// The view `lines` further down (up with `up`), within the text.
// With a line filter on (Viewer::lineFilter): a PC move (a line, a page,
// the top, the end) over the shown lines only, the top staying a shown line
// while there is one; none for a command that is no move, or without a
// filter.
std::optional<ReentryPoint> filteredMove(Viewer& viewer, KeyCommand command);
ReentryPoint moveTextLines(Viewer& viewer, std::uint64_t lines, bool up);

// The line (from 0) that holds the byte `percent` percent into the text.
std::uint64_t lineAtPercent(Viewer& viewer, std::uint64_t percent);

// The count typed before the key, taken: the next key starts without one.
std::optional<std::uint64_t> takeCount(Viewer& viewer);

// Adds a digit to the count.
void addCountDigit(Viewer& viewer, std::uint8_t digit);

// Marks the top line with the letter of the next key; goes to a mark.
ReentryPoint setMark(Viewer& viewer);
ReentryPoint goToMark(Viewer& viewer);

// The lines shown, the bytes up to the last of them and the percent, on the
// status row ("lines 24-46/214 byte 3021/27312 11%", "(END)" for the
// percent when the last line is in view).
ReentryPoint showFileInfo(Viewer& viewer);

// v: the text's file in $VISUAL, else $EDITOR, else vi (its words split on
// spaces, run without a shell), given "+LINE" (the top line) and the file's
// name as arguments of their own; the terminal is lent to it, and the text,
// read again, is shown from the same line when it ends. A text from a pipe
// is no file: the status row says so.
ReentryPoint editTextFile(Viewer& viewer);

// The key after Esc: its row among CharacterReach::afterEscape, or the
// status row says how to quit.
std::optional<const CharacterKeyRow*> readEscapeCommand(Viewer& viewer);

// :q and :Q quit, :NUMBER and Enter go to that line; what was typed shows
// on the status row, and Esc, Backspace at the colon or another key ends it.
ReentryPoint readColonCommand(Viewer& viewer);

// Z then Z quits; Z then another key does nothing.
ReentryPoint readSecondZ(Viewer& viewer);

}  // namespace selfdoc
