// The static markup walk, with the painter's rules for every escape.
#include "image/markup_walk.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "image/command_tables.hpp"
#include "image/format.hpp"

namespace selfdoc {

namespace {

using format::cr;
using format::lf;

// Reads tilde markup without running it. storedLines cuts a text into lines, and walkLine passes
// each shown cell and each escape of one line to a visitor's callbacks; the functions that
// collect, show or search text are such visitors. reachableOffsets uses a second scan,
// findDigitLabels, whose rules differ from the walk's, and shiftedCommands then walks the lines
// again from the offsets it is given. No state is kept between calls.
bool isHexDigit(std::uint8_t b) { return hexDigitValue(b) >= 0; }

}  // namespace

// The failure value is -1 because 0 is a digit's value; callers test for >= 0.
int hexDigitValue(std::uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  return -1;
}

// A character without a row in the command table counts as taking no argument.
bool takesArgument(std::uint8_t command) {
  const PresentationCommand* row = findPresentationCommand(command);
  return row != nullptr && row->argument != ArgumentForm::none;
}

// A start at or beyond the end of the span reads a CR and returns without a callback. Escapes use
// no cell of their own, but the limit is tested before each step, so an escape after the last
// allowed cell is not reported.
void walkLine(std::span<const std::uint8_t> line, std::size_t start, int cellLimit,
              const MarkupVisitor& visitor) {
  // The end of the span reads as the CR that ends every stored line.
  const auto at = [&](std::size_t i) -> std::uint8_t { return i < line.size() ? line[i] : cr; };
  std::size_t position = start;
  int cell = 0;
  const auto emit = [&](const Escape& escape) {
    // Either callback may be left empty; calling an empty std::function would throw.
    if (visitor.escape) visitor.escape(escape);
  };
  while (cell < cellLimit) {
    const std::size_t here = position;
    const std::uint8_t b = at(position++);
    if (b == cr || b == lf) return;
    if (b != format::tilde) {
      if (visitor.cell) visitor.cell(here, cell, b);
      ++cell;
      continue;
    }
    Escape escape;
    escape.offset = here;
    escape.cell = cell;
    const std::uint8_t next = at(position);
    if (next == format::tilde) {
      // Both tildes are consumed here, so the second cannot begin an escape: "~~/Q" shows "~/Q",
      // while a walk started at byte 1 meets the command Q.
      ++position;
      escape.kind = EscapeKind::literalTilde;
      emit(escape);
      if (visitor.cell) visitor.cell(here, cell, format::tilde);
      ++cell;
    } else if (next == format::argumentOpen) {
      // Only the tilde is consumed. The "{" is read in the next round as an ordinary byte and
      // takes this cell.
      escape.kind = EscapeKind::skippedTilde;
      emit(escape);
    } else if (next == format::commandMark) {
      escape.kind = EscapeKind::command;
      // At the end of the span this reads a CR as the command character. The position may then
      // pass the end, where the next read gives a CR again and ends the walk.
      escape.value = at(position + 1);
      position += 2;
      const PresentationCommand* row = findPresentationCommand(escape.value);
      if (row != nullptr && row->argument != ArgumentForm::none) {
        // "{" opens its own argument; the others need a "{" after the letter,
        // and consume the byte that stands there either way.
        bool open = row->argument == ArgumentForm::selfOpened;
        // The position moves on whatever the byte is: "~/Hx" with an H that needs a brace swallows
        // the "x" and reports an unbraced command with no argument.
        if (!open) open = at(position++) == format::argumentOpen;
        escape.braced = open;
        if (open) {
          while (true) {
            const std::uint8_t a = at(position++);
            // The closing byte is consumed but not stored. The CR test also ends the loop when the
            // span runs out; a lone LF does not end an argument.
            if (a == format::argumentClose || a == cr) break;
            escape.argument.push_back(a);
          }
        }
      }
      emit(escape);
      // An argument or a command character that took the CR leaves the LF,
      // which ends the line as usual.
    } else if (next == format::labelMark) {
      escape.kind = EscapeKind::label;
      escape.value = at(position + 1);
      position += 2;
      emit(escape);
    } else if (isHexDigit(next) && isHexDigit(at(position + 1))) {
      // This test needs both digits and so must come before the test for one: "~1F" gives 1 * 16 +
      // 15 = 31.
      escape.kind = EscapeKind::colour;
      escape.value = static_cast<std::uint8_t>(hexDigitValue(next) * 16 + hexDigitValue(at(position + 1)));
      position += 2;
      emit(escape);
    } else if (isHexDigit(next)) {
      // The digit stays unread and takes the cell in the next round: "~5 x" shows "5 x".
      escape.kind = EscapeKind::skippedTilde;
      emit(escape);
    } else {
      // Only the tilde is shown here; the byte after it is read afresh, so a CR there still ends
      // the line.
      escape.kind = EscapeKind::strayTilde;
      emit(escape);
      if (visitor.cell) visitor.cell(here, cell, format::tilde);
      ++cell;
    }
  }
}

// The spans point into the caller's bytes, which must outlive them. Only the pair CR LF separates
// lines; a lone CR or LF stays inside its line. "A", CR LF, CR LF, "B" gives "A", an empty line
// and "B", but a CR LF at the very end adds no empty line.
std::vector<std::span<const std::uint8_t>> storedLines(std::span<const std::uint8_t> storedText) {
  std::vector<std::span<const std::uint8_t>> lines;
  std::size_t begin = 0;
  for (std::size_t i = 0; i + 1 < storedText.size(); ++i) {
    if (storedText[i] == cr && storedText[i + 1] == lf) {
      lines.push_back(storedText.subspan(begin, i - begin));
      begin = i + 2;
      ++i;
    }
  }
  if (begin < storedText.size()) lines.push_back(storedText.subspan(begin));
  return lines;
}

std::vector<LineEscape> collectEscapes(std::span<const std::uint8_t> storedText) {
  std::vector<LineEscape> escapes;
  const auto lines = storedLines(storedText);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    MarkupVisitor visitor;
    visitor.escape = [&](const Escape& e) {
      escapes.push_back(LineEscape{static_cast<int>(l), e});
    };
    // The limit of 1 << 30 cells stands for no limit, since the line end comes first.
    walkLine(lines[l], 0, 1 << 30, visitor);
  }
  return escapes;
}

// Literal, stray and skipped tildes count for nothing. A command without a braced argument counts
// as one of the three, like a colour or a label.
bool looksLikeMarkup(std::span<const std::uint8_t> storedText) {
  int escapes = 0;
  for (const LineEscape& e : collectEscapes(storedText)) {
    const EscapeKind kind = e.escape.kind;
    if (kind == EscapeKind::command && e.escape.braced) return true;
    if (kind == EscapeKind::colour || kind == EscapeKind::label || kind == EscapeKind::command) ++escapes;
    if (escapes >= 3) return true;
  }
  return false;
}

// A last line stored without CR LF still gets one here.
std::vector<std::uint8_t> shownText(std::span<const std::uint8_t> storedText) {
  std::vector<std::uint8_t> shown;
  shown.reserve(storedText.size());
  MarkupVisitor visitor;
  visitor.cell = [&](std::size_t, int, std::uint8_t byte) { shown.push_back(byte); };
  for (const auto& line : storedLines(storedText)) {
    walkLine(line, 0, 1 << 30, visitor);
    shown.push_back(cr);
    shown.push_back(lf);
  }
  return shown;
}

bool shownLineHolds(std::span<const std::uint8_t> line, std::size_t from, std::span<const std::uint8_t> string,
                    bool foldCase) {
  // std::search finds an empty string at the very beginning, which would make it a match.
  if (string.empty()) return false;
  std::vector<std::uint8_t> shown;
  shown.reserve(line.size());
  MarkupVisitor visitor;
  visitor.cell = [&](std::size_t, int, std::uint8_t byte) {
    // Only the shown bytes are folded, so the caller must pass an upper-case string when foldCase
    // is set; a lower-case letter in it would match nothing.
    shown.push_back(foldCase && byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 0x20) : byte);
  };
  walkLine(line, from, 1 << 30, visitor);
  return std::search(shown.begin(), shown.end(), string.begin(), string.end()) != shown.end();
}

namespace {

// The first place of each digit label in a line, from a start, as the label
// scan walks it.
void findDigitLabels(std::span<const std::uint8_t> line, std::size_t start, std::vector<std::size_t>& places) {
  const auto at = [&](std::size_t i) -> std::uint8_t { return i < line.size() ? line[i] : cr; };
  // Only the first place of each digit counts, per line and per call. Places are appended, so the
  // caller clears the vector when it wants a fresh list.
  bool found[10] = {};
  std::size_t i = start;
  while (true) {
    const std::uint8_t b = at(i);
    if (b == cr) return;
    if (b != format::tilde) {
      ++i;
      continue;
    }
    const std::uint8_t next = at(i + 1);
    if (next == format::tilde) {
      i += 2;
    } else if (next == cr) {
      return;
    } else if (next == format::labelMark) {
      const std::uint8_t c = at(i + 2);
      if (c == cr) return;
      if (c >= '0' && c <= '9' && !found[c - '0']) {
        found[c - '0'] = true;
        places.push_back(i);
      }
      // This differs from walkLine: in "~#~#1" the walk takes the second tilde as the label's
      // character, while this scan goes on at that tilde and finds label 1 at offset 2.
      i += 2;  // the byte after "#" is looked at afresh
    } else {
      // Only the tilde is passed, so a label inside a command's argument is found too: "~/H{~#1}"
      // gives offset 4.
      ++i;
    }
  }
}

}  // namespace

std::vector<std::size_t> reachableOffsets(std::span<const std::uint8_t> storedText) {
  constexpr std::size_t step = format::shiftStep;
  constexpr std::size_t limit = format::shiftLimit;
  const auto lines = storedLines(storedText);
  std::set<std::size_t> offsets;
  std::vector<std::size_t> work;
  const auto add = [&](std::size_t o) {
    // Only an offset not seen before is queued, so each is scanned from once and the work loop
    // comes to an end.
    if (offsets.insert(o).second) work.push_back(o);
  };
  // From a place q the shifts give q - 20, ... down to 0, and q + 20, ... up to 1020.
  const auto addShifts = [&](std::size_t q) {
    add(q);
    // A place of 45 gives 5 and 25 here, then 0, then 65, 85 and so on to 1005, and last the limit
    // 1020. The ends are added by hand because steps from 45 never land on them.
    for (std::size_t o = q % step; o < q; o += step) add(o);
    add(0);
    for (std::size_t o = q + step; o < limit; o += step) add(o);
    add(limit);
  };
  addShifts(0);
  std::vector<std::size_t> places;
  for (const auto& line : lines) findDigitLabels(line, 0, places);
  for (std::size_t q : places) addShifts(q);
  while (!work.empty()) {
    const std::size_t r = work.back();
    work.pop_back();
    places.clear();
    for (const auto& line : lines) {
      // A jump's scan starts one byte after the current offset, so the label under that offset is
      // not found again.
      if (r + 1 < line.size()) findDigitLabels(line, r + 1, places);
    }
    for (std::size_t q : places) addShifts(q);
  }
  // The set yields the offsets in ascending order, which shiftedCommands needs to report the
  // smallest shift.
  return {offsets.begin(), offsets.end()};
}

std::vector<ShiftedCommand> shiftedCommands(std::span<const std::uint8_t> storedText,
                                            std::span<const std::size_t> offsets) {
  std::vector<ShiftedCommand> found;
  const auto lines = storedLines(storedText);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const auto line = lines[l];
    std::set<std::pair<std::size_t, std::uint8_t>> seen;
    MarkupVisitor aligned;
    aligned.escape = [&](const Escape& e) {
      // Filling the set from the unshifted walk first keeps those commands out of the result.
      if (e.kind == EscapeKind::command) seen.insert({e.offset, e.value});
    };
    walkLine(line, 0, 1 << 30, aligned);
    for (std::size_t shift : offsets) {
      if (shift == 0 || shift >= line.size()) continue;
      // The painter passes over the shifted bytes and stops at a line end among them.
      if (std::find_if(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(shift),
                       [](std::uint8_t b) { return b == cr || b == lf; }) !=
          line.begin() + static_cast<std::ptrdiff_t>(shift)) {
        continue;
      }
      MarkupVisitor shifted;
      shifted.escape = [&](const Escape& e) {
        // Offsets count from the line's start in shifted walks too, so the same command compares
        // equal whatever the shift, and the first shift to reach it is the one kept.
        if (e.kind != EscapeKind::command || !seen.insert({e.offset, e.value}).second) return;
        found.push_back(ShiftedCommand{static_cast<int>(l), shift, e});
      };
      // The screen's width is the limit here, unlike in the walk above: a command beyond the last
      // visible cell is not met at this shift.
      walkLine(line, shift, format::screenColumns, shifted);
    }
  }
  return found;
}

}  // namespace selfdoc
