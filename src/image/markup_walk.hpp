// A static walk over the tilde markup of stored text: which bytes of a line
// take a cell and which escapes the painter would meet, found with the
// painter's own rules but without running anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace selfdoc {

enum class EscapeKind {
  literalTilde,  // "~~": one cell shows a tilde
  strayTilde,    // "~" before a byte that begins no escape: shown as a tilde
  skippedTilde,  // "~{" or "~" before one hexadecimal digit: the tilde takes no cell
  colour,        // "~" and two hexadecimal digits
  label,         // "~#" and any byte
  command,       // "~/" and a command character
};

struct Escape {
  EscapeKind kind = EscapeKind::literalTilde;
  std::size_t offset = 0;  // of the tilde, counted from the start of the line
  int cell = 0;            // the cell the painter stands on when it meets the tilde
  std::uint8_t value = 0;  // the attribute, the label character or the command character
  // For the commands that take one ("H", "F", "X", "{"): whether the "{"
  // was there, and the argument bytes up to "}" or the line end, in full.
  bool braced = false;
  std::vector<std::uint8_t> argument;
};

struct MarkupVisitor {
  // A byte that takes a cell: its offset in the line, the cell, and the byte
  // shown there ("~" for the tildes that show).
  std::function<void(std::size_t offset, int cell, std::uint8_t shown)> cell;
  std::function<void(const Escape&)> escape;
};

// The value of a hexadecimal digit of a colour code (0 to 15), or -1.
int hexDigitValue(std::uint8_t b);

// The commands that take an argument ("H", "F", "X", "{": the command table's
// rows with an argument form).
bool takesArgument(std::uint8_t command);

// Walks one line of stored text the way the painter does, from byte `start`
// of the line. `line` runs from the line's first byte; the walk ends at the
// first CR or LF that the painter would take as the line end (or at the end
// of the span, which counts as one), or when `cellLimit` cells are used.
// Escapes inside command arguments are not escapes: their bytes are part of
// the argument, as the painter takes them.
void walkLine(std::span<const std::uint8_t> line, std::size_t start, int cellLimit,
              const MarkupVisitor& visitor);

// Every escape of every line of a stored text (lines end with CR LF), each
// walked from its start without the 80-cell limit. `line` is 0-based.
struct LineEscape {
  int line = 0;
  Escape escape;
};
std::vector<LineEscape> collectEscapes(std::span<const std::uint8_t> storedText);

// Whether a text stored as markup shows that it was written as markup: a
// command with its argument in braces ("~/H{...}"), or at least three
// colour codes, labels and commands. One or two of these are as likely a
// path ("~/Documents") or an estimate ("~20 files").
bool looksLikeMarkup(std::span<const std::uint8_t> storedText);

// The column offsets a reader can give the view: the sideways shifts (steps
// of 20, held between 0 and 1020) from 0 and from the place of every label
// that a jump can find, with the label scan's own rules ("~~" is passed as
// a pair; only the labels "0" to "9" have keys and commands), started from
// a line's start or from one byte after an offset already reachable. (A
// scan that starts beyond the end of its top line can report a place in
// the next line; those places are not followed.)
std::vector<std::size_t> reachableOffsets(std::span<const std::uint8_t> storedText);

// The commands that a view shifted to one of the offsets would meet in a
// line but the walk from the line's start does not: "~~/Q" read from its
// second tilde, say, or a "~/X" inside another command's argument. Each is
// reported once, with the smallest offset that reaches it.
struct ShiftedCommand {
  int line = 0;
  std::size_t shift = 0;
  Escape escape;
};
std::vector<ShiftedCommand> shiftedCommands(std::span<const std::uint8_t> storedText,
                                            std::span<const std::size_t> offsets);

// What a reader sees of a stored text, as code page 437 bytes: every line
// walked as the painter walks it from its start, without the 80-cell limit,
// keeping the bytes that take a cell (colour codes, labels and commands with
// their arguments taken out, "~~" as one tilde), each line ended with CR LF.
std::vector<std::uint8_t> shownText(std::span<const std::uint8_t> storedText);

// Whether the cells that a line shows, walked from its byte `from` to its
// end, hold `string` (with `foldCase` upper case, and their "a" to "z"
// folded onto "A" to "Z"):
// a find that compares what the reader sees, colour codes and labels
// taken out.
bool shownLineHolds(std::span<const std::uint8_t> line, std::size_t from, std::span<const std::uint8_t> string,
                    bool foldCase = true);

// The lines of a stored text, each without its CR LF.
std::vector<std::span<const std::uint8_t>> storedLines(std::span<const std::uint8_t> storedText);

}  // namespace selfdoc
