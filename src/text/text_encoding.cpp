// Text encoding: UTF-8 and code page 437 input, tabs, tildes, UTF-8 output.
#include "text/text_encoding.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "text/cp437.hpp"
#include "image/format.hpp"
#include "image/image_builder.hpp"
#include "text/look_alike.hpp"
#include "text/utf8.hpp"
#include "text/wide_characters.hpp"
#include "image/markup_walk.hpp"

namespace selfdoc {

namespace {

using format::cr;
using format::endOfFile;
using format::lf;
using format::tab;
using format::tilde;

// One unit of decoded input: a code page byte, or one of the control
// characters that shape the text (TAB, CR, LF, the end-of-file byte). A
// glyph such as U+25CB, which the code page stores as 09h, is a byte and
// never a tab.
struct Unit {
  std::uint8_t byte = 0;
  bool control = false;
};

bool isShapingControl(char32_t c) { return c == tab || c == cr || c == lf || c == endOfFile; }

constexpr std::uint8_t backspace = 0x08;

// ESC and BS, which colour a terminal's text, when the text's colours are read.
bool isColouringControl(char32_t c, bool colours) { return colours && (c == format::esc || c == backspace); }

// Lines of units split at LF, CR LF and a lone CR; a last line without an
// end is kept, also one whose characters left no unit (`lastLineHeld`: a
// lone combining mark, a byte order mark), as a reader of the input's lines
// counts it.
std::vector<std::vector<Unit>> splitLines(const std::vector<Unit>& units, bool lastLineHeld) {
  std::vector<std::vector<Unit>> lines;
  std::vector<Unit> current;
  bool open = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const Unit u = units[i];
    if (u.control && (u.byte == cr || u.byte == lf)) {
      if (u.byte == cr && i + 1 < units.size() && units[i + 1].control && units[i + 1].byte == lf) ++i;
      lines.push_back(std::move(current));
      current.clear();
      open = false;
    } else {
      current.push_back(u);
      open = true;
    }
  }
  if (open || lastLineHeld) lines.push_back(std::move(current));
  return lines;
}

// Replaces every TAB control of a line by spaces up to the next tab stop,
// counting cells as the painter uses them: with markup, escapes take no
// cell; a TAB inside a command's argument is left as it stands.
std::vector<std::uint8_t> expandLine(const std::vector<Unit>& line, int tabSize, bool markup) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(line.size());
  bool anyTab = false;
  for (const Unit& u : line) {
    bytes.push_back(u.byte);
    if (u.control && u.byte == tab) anyTab = true;
  }
  if (tabSize <= 0 || !anyTab) return bytes;

  // The cell of each byte that takes one; -1 for the bytes of escapes.
  std::vector<int> cellOf(bytes.size(), -1);
  if (markup) {
    MarkupVisitor visitor;
    visitor.cell = [&](std::size_t offset, int, std::uint8_t) { cellOf[offset] = 0; };
    walkLine(bytes, 0, 1 << 30, visitor);
  } else {
    std::fill(cellOf.begin(), cellOf.end(), 0);
  }
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() + 8);
  std::size_t cells = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool isCell = cellOf[i] >= 0;
    if (isCell && line[i].control && line[i].byte == tab) {
      const std::size_t stop = (cells / static_cast<std::size_t>(tabSize) + 1) * static_cast<std::size_t>(tabSize);
      out.insert(out.end(), stop - cells, ' ');
      cells = stop;
      continue;
    }
    out.push_back(bytes[i]);
    if (isCell) ++cells;
  }
  return out;
}

// A byte that, after a tilde, would begin an escape other than a shown tilde.
bool beginsEscape(std::uint8_t b) {
  return b == tilde || b == format::argumentOpen || b == format::commandMark || b == format::labelMark ||
         hexDigitValue(b) >= 0;
}

// A line of plain text with every tilde shown as it stands, from whatever
// byte of the line the painter starts: a view shifted sideways, or placed
// by a label jump, passes over bytes without reading them and can start on
// the second tilde of a "~~" pair, which would then begin an escape with
// the byte after it. So a tilde stays a "~~" pair only before a byte that
// begins no escape; before one that does, the pair is followed by "~# ", an
// invisible label whose character no key looks for, which keeps that byte
// away from every tilde.
void appendPlainLine(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& stored) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    stored.push_back(bytes[i]);
    if (bytes[i] != tilde) continue;
    stored.push_back(tilde);
    if (i + 1 < bytes.size() && beginsEscape(bytes[i + 1])) {
      stored.insert(stored.end(), {tilde, format::labelMark, format::space});
    }
  }
}

void appendUnitsFromCp437(std::span<const std::uint8_t> input, std::vector<Unit>& units, bool colours) {
  units.reserve(input.size());
  for (std::uint8_t b : input) units.push_back(Unit{b, isShapingControl(b) || isColouringControl(b, colours)});
}

// A cell of a line written for a terminal: its byte (or a TAB control),
// the SGR state it was written in (an index into the line's states) and
// what overstrike added.
struct ColouredCell {
  Unit unit;
  std::uint16_t state = 0;
  bool overBold = false;
  bool overUnderline = false;
};

// The cells of a line and the SGR states they were written in, the first
// being the state at the line's start.
struct ColouredLine {
  std::vector<ColouredCell> cells;
  std::vector<SgrState> states;
};

// The cells of a line, its escape sequences taken out (SGR sequences change
// `state`) and its overstrike resolved: "c BS c" is a bold c, "_ BS c" and
// "c BS _" an underlined c, any other pair the character struck last.
ColouredLine readTerminalColours(const std::vector<Unit>& line, SgrState& state) {
  ColouredLine coloured;
  std::vector<ColouredCell>& cells = coloured.cells;
  cells.reserve(line.size());
  coloured.states.push_back(state);
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Unit u = line[i];
    if (u.control && u.byte == format::esc) {
      if (bytes.empty()) {
        bytes.reserve(line.size());
        for (const Unit& v : line) bytes.push_back(v.byte);
      }
      const std::span<const std::uint8_t> rest = std::span<const std::uint8_t>(bytes).subspan(i);
      const std::size_t length = escapeSequenceLength(rest);
      if (length >= 3 && rest[1] == '[' && rest[length - 1] == 'm') {
        state = applySgr(state, rest.subspan(2, length - 3));
        if (!(state == coloured.states.back()) && coloured.states.size() < UINT16_MAX) coloured.states.push_back(state);
      }
      i += length - 1;
      continue;
    }
    if (u.control && u.byte == backspace) {
      if (!cells.empty() && i + 1 < line.size() && !line[i + 1].control) {
        ColouredCell& struck = cells.back();
        const Unit next = line[++i];
        if (struck.unit.byte == next.byte) {
          struck.overBold = true;
        } else if (struck.unit.byte == '_') {
          struck.unit = next;
          struck.overUnderline = true;
        } else if (next.byte == '_') {
          struck.overUnderline = true;
        } else {
          struck.unit = next;
        }
      }
      continue;  // a backspace with nothing to strike is dropped
    }
    cells.push_back(ColouredCell{u, static_cast<std::uint16_t>(coloured.states.size() - 1)});
  }
  return coloured;
}

// TAB controls replaced by spaces up to the next tab stop, in the colours
// the TAB was written in.
ColouredLine expandColouredTabs(ColouredLine line, int tabSize) {
  const std::vector<ColouredCell>& cells = line.cells;
  if (tabSize <= 0 || std::none_of(cells.begin(), cells.end(), [](const ColouredCell& c) { return c.unit.control && c.unit.byte == tab; })) {
    return line;
  }
  std::vector<ColouredCell> out;
  out.reserve(cells.size() + 8);
  for (const ColouredCell& c : cells) {
    if (c.unit.control && c.unit.byte == tab) {
      const std::size_t size = static_cast<std::size_t>(tabSize);
      const std::size_t stop = (out.size() / size + 1) * size;
      ColouredCell blank = c;
      blank.unit = Unit{format::space, false};
      blank.overUnderline = false;
      out.insert(out.end(), stop - out.size(), blank);
    } else {
      out.push_back(c);
    }
  }
  line.cells = std::move(out);
  return line;
}

void appendColourCode(std::uint8_t attribute, std::vector<std::uint8_t>& stored) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  stored.insert(stored.end(), {format::tilde, static_cast<std::uint8_t>(digits[attribute >> 4]),
                               static_cast<std::uint8_t>(digits[attribute & 0x0F])});
}

// A coloured line in the stored form: a colour code wherever the attribute
// changes, counted from the base attribute at the line's start, and back to
// the base at its end; tildes shown as appendPlainLine shows them.
void appendColouredLine(const ColouredLine& line, const TerminalColours& colours, std::vector<std::uint8_t>& stored) {
  const std::vector<ColouredCell>& cells = line.cells;
  std::vector<std::uint8_t> attributes(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    attributes[i] = attributeOf(line.states[cells[i].state], colours, cells[i].overBold, cells[i].overUnderline);
  }
  std::uint8_t current = colours.base;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (attributes[i] != current) {
      current = attributes[i];
      appendColourCode(current, stored);
    }
    const std::uint8_t b = cells[i].unit.byte;
    stored.push_back(b);
    if (b != tilde) continue;
    stored.push_back(tilde);
    const bool codeNext = i + 1 < cells.size() && attributes[i + 1] != current;
    if (i + 1 < cells.size() && (codeNext || beginsEscape(cells[i + 1].unit.byte))) {
      stored.insert(stored.end(), {tilde, format::labelMark, format::space});
    }
  }
  if (current != colours.base) appendColourCode(colours.base, stored);
}

// Every byte value, for views of one byte.
constexpr std::array<char, 256> everyByte = [] {
  std::array<char, 256> bytes{};
  for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>(b);
  return bytes;
}();

// How a character of UTF-8 input is stored: the code page's own byte, or
// its look-alike (empty for a character that shows as nothing); no bytes
// when it has neither. `consumed` counts the input characters the bytes
// stand for: 2 for a letter and a combining mark that make one of the
// code page's letters. `wide` for a character that took two cells on the
// terminal that wrote it: its bytes are padded with spaces to two, so that
// the columns after it stay where that terminal showed them.
struct StoredForm {
  std::optional<std::string_view> bytes;
  std::size_t consumed = 1;
  bool wide = false;
};

// The spaces after a wide character's `cells` bytes that make up its two cells.
std::string_view widePadding(const StoredForm& form, std::size_t cells) {
  constexpr std::string_view twoSpaces = "  ";
  return form.wide && cells < twoSpaces.size() ? twoSpaces.substr(cells) : std::string_view();
}

StoredForm storedFormAt(const std::u32string& characters, std::size_t i) {
  char32_t c = characters[i];
  std::size_t consumed = 1;
  if (i + 1 < characters.size()) {
    if (const auto composed = composedWithMark(c, characters[i + 1])) {
      c = *composed;
      consumed = 2;
    }
  }
  if (const auto b = unicodeToCp437(c)) return {std::string_view(&everyByte[*b], 1), consumed};
  return {lookAlikeOf(c), consumed, isWideCharacter(c)};
}

}  // namespace

std::optional<std::u32string> decodeUtf8(std::span<const std::uint8_t> bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = decodeUtf8At(bytes.subspan(i));
    if (step.kind != Utf8Step::Kind::character) return std::nullopt;
    out += step.character;
    i += step.length;
  }
  return out;
}

bool isUtf8BeyondAscii(std::span<const std::uint8_t> bytes) {
  bool beyond = false;
  for (std::uint8_t b : bytes) {
    if (b >= 0x80) {
      beyond = true;
      break;
    }
  }
  return beyond && decodeUtf8(bytes).has_value();
}

EncodedText encodeText(std::span<const std::uint8_t> input, const TextInputOptions& options) {
  SgrState state;
  return encodeText(input, options, state);
}

EncodedText encodeText(std::span<const std::uint8_t> input, const TextInputOptions& options, SgrState& state) {
  const bool colours = options.plain && options.terminalColours.has_value();
  EncodedText result;
  std::vector<Unit> units;
  std::optional<std::u32string> characters;
  if (!options.forceCp437 && isUtf8BeyondAscii(input)) characters = decodeUtf8(input);
  // Characters after the last line end (a final 1Ah aside) make a line
  // even when none of them is stored.
  bool lastLineHeld = false;
  if (characters) {
    std::size_t n = characters->size();
    if (n > 0 && (*characters)[n - 1] == endOfFile) --n;
    lastLineHeld = n > 0 && (*characters)[n - 1] != cr && (*characters)[n - 1] != lf;
  }
  if (characters) {
    result.fromUtf8 = true;
    std::size_t first = 0;
    if (!characters->empty() && (*characters)[0] == 0xFEFF) first = 1;  // byte order mark
    std::size_t line = 1;
    std::size_t column = 0;
    units.reserve(characters->size());
    for (std::size_t i = first; i < characters->size(); ++i) {
      const char32_t c = (*characters)[i];
      if (c == lf || (c == cr && (i + 1 >= characters->size() || (*characters)[i + 1] != lf))) {
        ++line;
        column = 0;
      } else if (c != cr) {
        ++column;
      }
      if (isShapingControl(c) || isColouringControl(c, colours)) {
        units.push_back(Unit{static_cast<std::uint8_t>(c), true});
        continue;
      }
      const StoredForm form = storedFormAt(*characters, i);
      i += form.consumed - 1;
      std::string_view bytes = form.bytes.value_or(std::string_view());
      // The glyphs of CR and LF have no place inside a line.
      if (!form.bytes || bytes == "\r" || bytes == "\n") {
        result.unmapped.push_back(UnmappedCharacter{line, column, c});
        bytes = "?";
      }
      for (char b : bytes) units.push_back(Unit{static_cast<std::uint8_t>(b), false});
      for (char b : widePadding(form, bytes.size())) units.push_back(Unit{static_cast<std::uint8_t>(b), false});
    }
  } else {
    appendUnitsFromCp437(input, units, colours);
  }
  // The end-of-file byte is dropped only as the file's very last byte: one
  // that only characters stored as nothing follow is a character.
  if (!input.empty() && input.back() == endOfFile && !units.empty() && units.back().control &&
      units.back().byte == endOfFile) {
    units.pop_back();
  }

  for (const auto& line : splitLines(units, lastLineHeld)) {
    if (colours) {
      appendColouredLine(expandColouredTabs(readTerminalColours(line, state), options.tabSize), *options.terminalColours,
                         result.stored);
      result.stored.push_back(cr);
      result.stored.push_back(lf);
      continue;
    }
    const std::vector<std::uint8_t> bytes = expandLine(line, options.tabSize, !options.plain);
    if (options.plain) {
      appendPlainLine(bytes, result.stored);
    } else {
      result.stored.insert(result.stored.end(), bytes.begin(), bytes.end());
    }
    result.stored.push_back(cr);
    result.stored.push_back(lf);
  }
  return result;
}

void appendTerminalLine(std::span<const std::uint8_t> line, const TextInputOptions& options, SgrState& state,
                        std::vector<std::uint8_t>& stored) {
  std::vector<Unit> units;
  appendUnitsFromCp437(line, units, true);
  appendColouredLine(expandColouredTabs(readTerminalColours(units, state), options.tabSize),
                     options.terminalColours.value_or(TerminalColours{}), stored);
  stored.push_back(cr);
  stored.push_back(lf);
}

std::string storedTextToUtf8(std::span<const std::uint8_t> storedText) {
  std::string out;
  out.reserve(storedText.size() + storedText.size() / 2);
  for (std::size_t i = 0; i < storedText.size(); ++i) {
    const std::uint8_t b = storedText[i];
    if (b == cr && i + 1 < storedText.size() && storedText[i + 1] == lf) {
      out += '\n';
      ++i;
    } else if (b == tab || b == 0x00) {
      out += static_cast<char>(b);
    } else {
      appendUtf8(out, cp437ToUnicode(b));
    }
  }
  return out;
}

std::string textFileToUtf8(std::span<const std::uint8_t> input) {
  std::u32string characters;
  bool utf8 = false;
  if (isUtf8BeyondAscii(input)) {
    characters = *decodeUtf8(input);
    utf8 = true;
    if (!characters.empty() && characters[0] == 0xFEFF) characters.erase(0, 1);
  } else {
    characters.reserve(input.size());
    for (std::uint8_t b : input) characters += b < 0x80 ? char32_t{b} : cp437ToUnicode(b);
  }
  if (!characters.empty() && characters.back() == endOfFile) characters.pop_back();
  std::string out;
  out.reserve(input.size() + input.size() / 4);
  bool open = false;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    if (c == cr || c == lf) {
      if (c == cr && i + 1 < characters.size() && characters[i + 1] == lf) ++i;
      out += '\n';
      open = false;
      continue;
    }
    open = true;
    if (c == tab || c == 0) {
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(c)));
    } else if (utf8 && c >= 0x80 && c < 0xA0) {
      out += '?';  // C1 controls would act on a terminal
    } else {
      appendUtf8(out, c);
    }
  }
  if (open) out += '\n';
  return out;
}

std::string utf8ToCp437(std::string_view text, std::size_t* unmapped) {
  const auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::string out;
  std::size_t missing = 0;
  if (!isUtf8BeyondAscii(bytes)) {
    out.assign(text);
  } else {
    const std::u32string characters = *decodeUtf8(bytes);
    for (std::size_t i = 0; i < characters.size(); ++i) {
      const StoredForm form = storedFormAt(characters, i);
      i += form.consumed - 1;
      if (form.bytes) {
        out += *form.bytes;
      } else {
        out += '?';
        ++missing;
      }
    }
  }
  if (unmapped) *unmapped = missing;
  return out;
}

}  // namespace selfdoc
