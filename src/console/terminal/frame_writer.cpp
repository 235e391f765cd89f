// The terminal's picture and the difference sent for each frame.
#include "console/terminal/frame_writer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "text/cp437.hpp"

namespace selfdoc {

namespace {

// What a blank of this style shows: its colours (the foreground too, which
// a block cursor or a selection shows), not blink or bold, unless reverse or
// underline make the whole style visible.
TerminalStyle blankLookOf(TerminalStyle style) {
  if (style.invisible) return TerminalStyle{};
  if (!style.reverse && !style.underline) {
    TerminalStyle plain;
    plain.foreground = style.foreground;
    plain.background = style.background;
    return plain;
  }
  return style;
}

// A style as one number: equal numbers, equal styles.
std::uint32_t packed(const TerminalStyle& s) {
  return static_cast<std::uint32_t>(s.foreground + 1) | static_cast<std::uint32_t>(s.background + 1) << 9 |
         static_cast<std::uint32_t>(s.bold) << 18 | static_cast<std::uint32_t>(s.blink) << 19 |
         static_cast<std::uint32_t>(s.underline) << 20 | static_cast<std::uint32_t>(s.reverse) << 21;
}

bool isSgr(const std::string& text, std::size_t at, std::size_t& end) {
  if (at + 1 >= text.size() || text[at] != '\x1b' || text[at + 1] != '[') return false;
  std::size_t i = at + 2;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';' || text[i] == ':')) ++i;
  if (i >= text.size() || text[i] != 'm') return false;
  end = i + 1;
  return true;
}

// Appends seq with its neighbouring "ESC [ ... m" sequences joined into one,
// as ECMA-48 lets a rendition take any number of parameters.
void appendJoinedRenditions(std::string& out, const std::string& seq) {
  std::size_t at = 0;
  while (at < seq.size()) {
    std::size_t end = 0;
    if (!isSgr(seq, at, end)) {
      out += seq[at++];
      continue;
    }
    std::size_t next = 0;
    if (!isSgr(seq, end, next)) {
      out.append(seq, at, end - at);  // alone: as it stands
      at = end;
      continue;
    }
    out += "\x1b[";
    bool first = true;
    while (isSgr(seq, at, end)) {
      if (!first) out += ';';
      const std::size_t length = end - at - 3;
      if (length == 0) {
        out += '0';  // an empty list means 0
      } else {
        out.append(seq, at + 2, length);
      }
      first = false;
      at = end;
    }
    out += 'm';
  }
}

// The window title: set, saved on the title stack and given back from it.
constexpr std::string_view titleStart = "\x1b]2;";
constexpr std::string_view titleEnd = "\x07";
constexpr std::string_view titlePush = "\x1b[22;0t";
constexpr std::string_view titlePop = "\x1b[23;0t";

void appendRepeated(std::string& out, const std::string& text, int times) {
  for (int i = 0; i < times; ++i) out += text;
}

}  // namespace

const std::string& FrameWriter::Filled::get(int first, int second) {
  if (first < 0 || first >= firstSize_ || second < 0 || second >= secondSize_) {
    other_ = formatCapability(capability_, first, second);
    return other_;
  }
  if (values_.empty()) values_.resize(static_cast<std::size_t>(firstSize_ * secondSize_));
  std::string& value = values_[static_cast<std::size_t>(first * secondSize_ + second)];
  if (value.empty()) value = formatCapability(capability_, first, second);
  return value;
}

void FrameWriter::Filled::set(int first, std::string value) {
  if (values_.empty()) values_.resize(static_cast<std::size_t>(firstSize_ * secondSize_));
  values_[static_cast<std::size_t>(first * secondSize_)] = std::move(value);
}

FrameWriter::FrameWriter(OutputCapabilities capabilities, ColourDepth depth, BlinkBit blinkBit)
    : caps_(std::move(capabilities)),
      autoMargins_(caps_.autoMargins),
      cup_(caps_.cursorAddress, rows, columns),
      csr_(caps_.scrollRegion, rows, rows),
      hpa_(caps_.columnAddress, columns),
      vpa_(caps_.rowAddress, rows),
      cuf_(caps_.cursorRight, columns + 1),
      cub_(caps_.cursorLeft, columns + 1),
      ech_(caps_.eraseCharacters, columns + 1),
      indn_(caps_.scrollForwardLines, rows + 1),
      rin_(caps_.scrollReverseLines, rows + 1),
      setaf_(caps_.foreground, 256),
      setab_(caps_.background, 256),
      blinkBit_(blinkBit) {
  for (int a = 0; a < 256; ++a) {
    const char32_t glyph = cp437Glyph(static_cast<std::uint8_t>(a));
    blankGlyph_[a] = glyph == U' ';
    appendUtf8(glyphs_[a], glyph);
  }
  shown_.fill(unknown);
  setStyles(depth);
}

void FrameWriter::setColours(ColourDepth depth, const std::string& foreground, const std::string& background) {
  caps_.foreground = foreground;
  caps_.background = background;
  setaf_ = Filled(caps_.foreground, 256);
  setab_ = Filled(caps_.background, 256);
  setStyles(depth);
  renditionKnown_ = false;
  mustClear_ = true;
}

void FrameWriter::setStyles(ColourDepth depth) {
  for (int a = 0; a < 256; ++a) {
    TerminalStyle style = styleForAttribute(static_cast<std::uint8_t>(a), depth, blinkBit_);
    styles_[a] = style;
    TerminalStyle drawn = style;
    drawn.invisible = false;
    styleIds_[a] = packed(drawn);
    blankLookIds_[a] = packed(blankLookOf(style));
  }
  normalBlankAttribute_.reset();
  const std::uint32_t plain = packed(blankLookOf(TerminalStyle{}));
  for (int a = 0; a < 256; ++a) {
    if (blankLookIds_[a] == plain) {
      normalBlankAttribute_ = static_cast<std::uint8_t>(a);
      break;
    }
  }
  if (depth == ColourDepth::direct) {
    // The sixteen colours by their values, in the ISO 8613-6 form of the
    // direct-colour rendition that terminals of any description take.
    for (int c = 0; c < 16; ++c) {
      const std::uint32_t rgb = pcColourRgb(c);
      const std::string value = std::to_string(rgb >> 16) + ";" + std::to_string(rgb >> 8 & 0xFF) + ";" +
                                std::to_string(rgb & 0xFF) + "m";
      setaf_.set(c, "\x1b[38;2;" + value);
      setab_.set(c, "\x1b[48;2;" + value);
    }
  }
}

void FrameWriter::setSize(int rowCount, int columnCount) {
  terminalRows_ = rowCount;
  terminalColumns_ = columnCount;
  // Without a row for the title, the screen's rows 1 to 24 fill the terminal.
  // (A terminal smaller still shows a notice, not frames.)
  firstRow_ = firstShownRow(rowCount);
  shownRows_ = rows - firstRow_;
  top_ = std::max(0, (rowCount - shownRows_) / 2);
  left_ = std::max(0, (columnCount - columns) / 2);
  // The positions sent are the terminal's: filled in once each, as far as the screen reaches.
  cup_ = Filled(caps_.cursorAddress, top_ + rows, left_ + columns);
  csr_ = Filled(caps_.scrollRegion, top_ + rows, top_ + rows);
  hpa_ = Filled(caps_.columnAddress, left_ + columns);
  vpa_ = Filled(caps_.rowAddress, top_ + rows);
  // Terminals differ in what a resize does to the scroll region.
  regionTop_ = regionBottom_ = -1;
  cursorRow_ = cursorColumn_ = -1;
  pendingWrap_ = false;
  mustClear_ = true;
}

void FrameWriter::take(std::string& out) {
  out += caps_.enterFullScreen;
  out += caps_.keypadTransmit;
  autoMargins_ = caps_.autoMargins;
  if (autoMargins_ && !caps_.newlineGlitch && !caps_.autoMarginsOff.empty()) {
    // The last column would move the cursor on at once, scrolling from the
    // bottom row: margins off, so that every cell can be written.
    out += caps_.autoMarginsOff;
    autoMargins_ = false;
  }
  // The scroll region is set with the first frame.
  forgetTerminalState();
  setNormalRendition(out);
}

void FrameWriter::forgetTerminalState() {
  renditionKnown_ = false;
  regionTop_ = regionBottom_ = -1;
  cursorRow_ = cursorColumn_ = -1;
  pendingWrap_ = false;
  cursorShown_ = -1;
  mustClear_ = true;
}

void FrameWriter::release(std::string& out) {
  const bool wholeRegion = regionTop_ == -top_ && regionBottom_ == terminalRows_ - 1 - top_;
  if (!caps_.scrollRegion.empty() && !wholeRegion) {
    out += csr_.get(0, terminalRows_ - 1);
  }
  setNormalRendition(out);
  if (cursorShown_ != 1) out += caps_.cursorNormal;
  // What was drawn goes: on the full-screen screen that is left anyway, and
  // on the shell's own where the terminal has no such screen or ignores it
  // (GNU screen by default), so that the shell's prompt comes on a clean
  // line at the bottom.
  out += caps_.clearScreen;
  out += cup_.get(terminalRows_ - 1, 0);
  if (caps_.autoMargins && !autoMargins_) out += caps_.autoMarginsOn;
  restoreTitle(out);
  out += caps_.keypadLocal;
  out += caps_.exitFullScreen;
  autoMargins_ = caps_.autoMargins;
  forgetTerminalState();
}

void FrameWriter::lend(const PcScreen& pc, std::string& out) {
  const bool wholeRegion = regionTop_ == -top_ && regionBottom_ == terminalRows_ - 1 - top_;
  if (!caps_.scrollRegion.empty() && !wholeRegion) {
    // Setting the region moves the cursor: it is placed after it.
    out += csr_.get(0, terminalRows_ - 1);
    cursorRow_ = cursorColumn_ = -1;
  }
  if (caps_.autoMargins && !autoMargins_) out += caps_.autoMarginsOn;
  // The child's own title is its business, the terminal's is given back.
  restoreTitle(out);
  const Position cursor = pc.hardwareCursor();
  // On a terminal of 24 rows the screen's row 1 is its top row.
  const int row = std::clamp(cursor.row, firstRow_, rows - 1);
  const int column = std::clamp(cursor.column, 0, columns - 1);
  out += cup_.get(row - firstRow_ + top_, column + left_);
  setRendition(pc.cell(row, column).attribute, out);
  out += caps_.cursorNormal;
  autoMargins_ = caps_.autoMargins;
  forgetTerminalState();
}

void FrameWriter::textRendition(std::uint8_t attribute, std::string& out) { setRendition(attribute, out); }

void FrameWriter::forget() { mustClear_ = true; }

void FrameWriter::bell(std::string& out) const { out += caps_.audibleBell.empty() ? std::string("\a") : caps_.audibleBell; }

void FrameWriter::clear(std::string& out) {
  setNormalRendition(out);
  shown_.fill(unknown);
  pendingWrap_ = false;
  if (!caps_.clearScreen.empty() && top_ == 0 && left_ == 0) {
    out += caps_.clearScreen;
    cursorRow_ = cursorColumn_ = 0;
  } else if (!caps_.clearScreen.empty()) {
    // The home it leaves the cursor at is outside the screen.
    out += caps_.clearScreen;
    cursorRow_ = cursorColumn_ = -1;
  } else {
    cursorRow_ = cursorColumn_ = -1;
  }
  mustClear_ = false;
}

void FrameWriter::notice(const std::string& text, std::string& out) {
  clear(out);
  // The terminal's own top left, wherever the screen would stand.
  out += cup_.get(0, 0);
  out.append(text, 0, static_cast<std::size_t>(std::max(0, std::min<int>(static_cast<int>(text.size()), terminalColumns_ - 1))));
  if (cursorShown_ != 0) {
    out += caps_.cursorInvisible;
    cursorShown_ = 0;
  }
  cursorRow_ = cursorColumn_ = -1;
  mustClear_ = true;
}

void FrameWriter::copyOut(const PcScreen& pc, std::string& out) {
  // Beyond the 80 columns a wider terminal may still show the shell's text.
  // (On an 80-column one the cursor stands on the last cell, which would go.)
  const std::string& clearToEnd = terminalColumns_ > columns ? caps_.clearToEndOfLine : noString_;
  // A terminal that wraps at once after the last column needs no newline.
  const bool wrapsItself = terminalColumns_ <= columns && caps_.autoMargins && !caps_.newlineGlitch;
  // A terminal of 24 rows takes the screen from row 1, as it shows it.
  for (int row = firstRow_; row < rows; ++row) {
    const bool last = row == rows - 1;
    // On such a terminal the bottom row's last cell would scroll the copy
    // up: it is erased in its colours instead, where erasing takes them.
    const int written = last && wrapsItself ? columns - 1 : columns;
    renditionKnown_ = false;  // each row sets its rendition from the normal one
    for (int column = 0; column < written; ++column) {
      const Cell& cell = pc.cell(row, column);
      const Packed packedCell = cell.character | static_cast<Packed>(cell.attribute) << 8;
      if (!renditionFits(packedCell)) setRendition(cell.attribute, out);
      out += looksBlank(packedCell) ? std::string_view(" ") : std::string_view(glyphs_[cell.character]);
    }
    if (written < columns && caps_.backColourErase) {
      setRendition(pc.cell(row, written).attribute, out);
      out += caps_.clearToEndOfLine;
    }
    out += caps_.attributesOff;
    if (last) out += clearToEnd;
    else if (!wrapsItself) out += clearToEnd + "\r\n";
  }
  // The cursor where the viewer left it, as the PC's prompt would find it:
  // the copy ends on its bottom row.
  const Position cursor = pc.cursor();
  const int cursorRow = std::clamp(cursor.row, firstRow_, rows - 1);
  const int cursorColumn = std::clamp(cursor.column, 0, columns - 1);
  out += caps_.carriageReturn.empty() ? std::string("\r") : caps_.carriageReturn;
  if (!caps_.cursorUpOne.empty()) {
    for (int row = rows - 1; row > cursorRow; --row) out += caps_.cursorUpOne;
  }
  if (cursorColumn > 0 && !caps_.cursorRight.empty()) out += formatCapability(caps_.cursorRight, cursorColumn);
  renditionKnown_ = false;
  cursorRow_ = cursorColumn_ = -1;
  pendingWrap_ = false;
  mustClear_ = true;
}

// ---------------------------------------------------------------- renditions

bool FrameWriter::same(Packed want, Packed have) const {
  if (want == have) return true;
  if (have == unknown) return false;
  return looksBlank(want) && looksBlank(have) &&
         blankLookIds_[want >> 8 & 0xFF] == blankLookIds_[have >> 8 & 0xFF];
}

bool FrameWriter::renditionFits(Packed cell) const {
  if (!renditionKnown_) return false;
  const std::uint8_t attribute = cell >> 8 & 0xFF;
  if (looksBlank(cell)) return renditionBlankId_ == blankLookIds_[attribute];
  return renditionStyleId_ == styleIds_[attribute];
}

void FrameWriter::setRendition(std::uint8_t attribute, std::string& out) {
  TerminalStyle want = styles_[attribute];
  want.invisible = false;
  if (renditionKnown_ && rendition_ == want) {
    renditionAttribute_ = attribute;
    return;
  }
  TerminalStyle from = renditionKnown_ ? rendition_ : TerminalStyle{};
  const bool lost = !renditionKnown_ || (from.bold && !want.bold) || (from.blink && !want.blink) ||
                    (from.underline && !want.underline) || (from.reverse && !want.reverse) ||
                    (from.foreground >= 0 && want.foreground < 0) ||
                    (from.background >= 0 && want.background < 0);
  std::string seq;
  if (lost) {
    seq += caps_.attributesOff;
    from = TerminalStyle{};
  }
  if (want.bold && !from.bold) seq += caps_.bold;
  if (want.blink && !from.blink) seq += caps_.blink;
  if (want.underline && !from.underline) seq += caps_.underline;
  if (want.reverse && !from.reverse) seq += caps_.reverse;
  if (want.foreground >= 0 && want.foreground != from.foreground) seq += setaf_.get(want.foreground);
  if (want.background >= 0 && want.background != from.background) seq += setab_.get(want.background);
  appendJoinedRenditions(out, seq);
  renditionKnown_ = true;
  rendition_ = want;
  renditionAttribute_ = attribute;
  renditionStyleId_ = styleIds_[attribute];
  renditionBlankId_ = blankLookIds_[attribute];
}

void FrameWriter::setNormalRendition(std::string& out) {
  if (renditionKnown_ && rendition_ == TerminalStyle{} && renditionAttribute_ < 0) return;
  out += caps_.attributesOff;
  renditionKnown_ = true;
  rendition_ = TerminalStyle{};
  renditionAttribute_ = -1;
  renditionStyleId_ = packed(TerminalStyle{});
  renditionBlankId_ = packed(blankLookOf(TerminalStyle{}));
}

std::optional<std::uint8_t> FrameWriter::erasedAttribute() const {
  // Terminals differ in whether erased cells keep reverse and underline:
  // with either set, what an erase leaves is not known.
  if (!renditionKnown_ || rendition_.reverse || rendition_.underline) return std::nullopt;
  if (!caps_.backColourErase) return normalBlankAttribute_;
  if (renditionAttribute_ >= 0) return static_cast<std::uint8_t>(renditionAttribute_);
  return normalBlankAttribute_;
}

bool FrameWriter::prepareErase(Packed cell, std::string& out) {
  const std::uint8_t attribute = cell >> 8 & 0xFF;
  const auto fits = [&] {
    const auto erased = erasedAttribute();
    return erased && blankLookIds_[*erased] == blankLookIds_[attribute];
  };
  if (fits()) return true;
  if (!caps_.backColourErase) {
    // Erased cells are the terminal's own blanks, under a plain rendition.
    if (rendition_.reverse || rendition_.underline || !renditionKnown_) setRendition(attribute, out);
    return fits();
  }
  if (styles_[attribute].reverse || styles_[attribute].underline) return false;
  setRendition(attribute, out);
  return fits();
}

// ---------------------------------------------------------------- motion

bool FrameWriter::verticalStepsAllowed(int from, int to) const {
  if (regionTop_ < 0) return false;
  // A step never meets a margin: down through the bottom one a line feed
  // would scroll, up through the top one the cursor would stop.
  if (to > from) return !(from <= regionBottom_ && to > regionBottom_);
  return !(from >= regionTop_ && to < regionTop_);
}

std::optional<FrameWriter::Motion::Part> FrameWriter::horizontalMotion(int from, int target, bool pending) {
  if (target < 0) return std::nullopt;
  Motion::Part best{};
  std::size_t size = std::string::npos;
  const auto consider = [&](const std::string& text, int times) {
    if (!text.empty() && text.size() * static_cast<std::size_t>(times) < size) {
      best = {&text, times};
      size = text.size() * static_cast<std::size_t>(times);
    }
  };
  if (target + left_ == 0) consider(caps_.carriageReturn, 1);
  if (hpa_.available() && target < columns) consider(hpa_.get(target + left_), 1);
  if (!pending && from >= 0 && target > from) {
    const int d = target - from;
    if (d <= 4) consider(caps_.cursorRightOne, d);
    if (cuf_.available() && d <= columns) consider(cuf_.get(d), 1);
  } else if (!pending && from >= 0 && target < from) {
    const int d = from - target;
    if (d <= 4) consider(caps_.cursorLeftOne, d);
    if (cub_.available() && d <= columns) consider(cub_.get(d), 1);
  }
  if (size == std::string::npos) return std::nullopt;
  return best;
}

int FrameWriter::verticalMotions(int row, bool pending, Motion::Part (&verticals)[2]) {
  int count = 0;
  if (row == cursorRow_) {
    verticals[count++] = {};
    return count;
  }
  if (vpa_.available() && row < shownRows_) verticals[count++] = {&vpa_.get(row + top_), 1};
  const int steps = std::abs(row - cursorRow_);
  const std::string& step = row > cursorRow_ ? caps_.cursorDownOne : caps_.cursorUpOne;
  if (!pending && !step.empty() && steps <= 4 && verticalStepsAllowed(cursorRow_, row)) {
    verticals[count++] = {&step, steps};
  }
  return count;
}

FrameWriter::Motion FrameWriter::plan(int row, int column) {
  Motion best;
  const int absoluteColumn = column < 0 ? 0 : column;
  const std::string& absolute = cup_.get(row + top_, absoluteColumn + left_);
  best.parts[0] = {&absolute, 1};
  best.size = absolute.size();
  best.column = absoluteColumn;
  if (cursorRow_ < 0) return best;
  // From the cursor as it is, and from the start of its row. A cursor that
  // waits in the last column takes only absolute moves.
  for (int start = 0; start < 2; ++start) {
    Motion::Part prefix{};
    int from = cursorColumn_;
    bool pending = pendingWrap_;
    if (start == 1) {
      if (caps_.carriageReturn.empty()) continue;
      prefix = {&caps_.carriageReturn, 1};
      from = -left_;
      pending = false;
    }
    Motion::Part verticals[2];
    const int verticalCount = verticalMotions(row, pending, verticals);
    const int target = column >= 0 ? column : from;
    const bool horizontalNeeded = pending || (column >= 0 && from != column);
    Motion::Part horizontal{};
    if (horizontalNeeded) {
      const auto found = horizontalMotion(from, target, pending);
      if (!found) continue;
      horizontal = *found;
    }
    for (int v = 0; v < verticalCount; ++v) {
      const std::size_t size = prefix.size() + verticals[v].size() + horizontal.size();
      if (size < best.size) {
        best.parts = {prefix, verticals[v], horizontal};
        best.size = size;
        best.column = horizontalNeeded ? target : from;
      }
    }
  }
  return best;
}

void FrameWriter::moveTo(int row, int column, std::string& out) {
  if (cursorRow_ == row && !pendingWrap_ && (column < 0 || cursorColumn_ == column)) return;
  const Motion motion = plan(row, column);
  for (const Motion::Part& part : motion.parts) {
    for (int i = 0; i < part.times; ++i) out += *part.text;
  }
  cursorRow_ = row;
  cursorColumn_ = motion.column;
  pendingWrap_ = false;
}

// ---------------------------------------------------------------- cells

void FrameWriter::put(int row, int column, Packed cell, std::string& out) {
  if (!renditionFits(cell)) setRendition(static_cast<std::uint8_t>(cell >> 8 & 0xFF), out);
  if (looksBlank(cell)) {
    out += ' ';
  } else {
    out += glyphs_[cell & 0xFF];
  }
  shown_[static_cast<std::size_t>(row * columns + column)] = cell;
  if (left_ + column + 1 < terminalColumns_) {
    cursorColumn_ = column + 1;
  } else if (!autoMargins_) {
    cursorColumn_ = column;  // it stays in the last column
  } else if (caps_.newlineGlitch) {
    cursorColumn_ = column;
    pendingWrap_ = true;
  } else {
    ++cursorRow_;  // on to the next row; writeRow kept this off the bottom margin
    cursorColumn_ = 0;
  }
}

bool FrameWriter::rowDirty(int row) const { return firstDirty(row) < columns; }

int FrameWriter::firstDirty(int row) const {
  const Packed* want = &target_[static_cast<std::size_t>(row * columns)];
  const Packed* have = &shown_[static_cast<std::size_t>(row * columns)];
  if (std::memcmp(want, have, columns * sizeof(Packed)) == 0) return columns;
  int c = 0;
  while (c < columns && same(want[c], have[c])) ++c;
  return c;
}

int FrameWriter::lastToWrite(int row) const {
  const Packed* want = &target_[static_cast<std::size_t>(row * columns)];
  const Packed* have = &shown_[static_cast<std::size_t>(row * columns)];
  int last = columns - 1;
  while (last >= 0 && same(want[last], have[last])) --last;
  // The last column of the bottom margin or bottom row would scroll on a
  // terminal that moves on as soon as it is written.
  const bool lastColumnUnsafe = left_ + columns == terminalColumns_ && autoMargins_ && !caps_.newlineGlitch &&
                                (row == regionBottom_ || row + top_ == terminalRows_ - 1 || regionBottom_ < 0);
  if (lastColumnUnsafe && last == columns - 1) --last;
  return last;
}

int FrameWriter::blankRunEnd(const Packed* want, int from, int last) const {
  const std::uint32_t look = blankLookIds_[want[from] >> 8 & 0xFF];
  int end = from + 1;
  while (end <= last && looksBlank(want[end]) && blankLookIds_[want[end] >> 8 & 0xFF] == look) ++end;
  return end;
}

int FrameWriter::blankTailStart(const Packed* want) const {
  if (!looksBlank(want[columns - 1])) return columns;
  const std::uint32_t look = blankLookIds_[want[columns - 1] >> 8 & 0xFF];
  int tail = columns - 1;
  while (tail > 0 && looksBlank(want[tail - 1]) && blankLookIds_[want[tail - 1] >> 8 & 0xFF] == look) --tail;
  return tail;
}

const std::string* FrameWriter::eraseToEndOfRow(int column) {
  // Erasing to the end of the row reaches past the screen on a wider
  // terminal when erasing fills with colour.
  const bool eraseToEnd = !caps_.clearToEndOfLine.empty() &&
                          (left_ + columns == terminalColumns_ || !caps_.backColourErase);
  if (eraseToEnd) return &caps_.clearToEndOfLine;
  if (ech_.available()) return &ech_.get(columns - column);
  return nullptr;
}

std::size_t FrameWriter::eraseRunCost(int column, int run, int last) {
  // The erase, and the step over the erased cells when more follow.
  const std::size_t step = column + run <= last ? cuf_.available() ? cuf_.get(run).size() : 8 : 0;
  return ech_.get(run).size() + step;
}

std::size_t FrameWriter::rewriteCost(const Packed* want, int from, int to) const {
  std::size_t cost = 0;
  for (int k = from; k < to; ++k) {
    if (!renditionFits(want[k])) return std::string::npos;
    cost += looksBlank(want[k]) ? 1 : glyphs_[want[k] & 0xFF].size();
  }
  return cost;
}

bool FrameWriter::erase(int row, int column, int count, const std::string& erase, std::string& out) {
  const Packed* want = &target_[static_cast<std::size_t>(row * columns)];
  Packed* have = &shown_[static_cast<std::size_t>(row * columns)];
  moveTo(row, column, out);
  if (!prepareErase(want[column], out)) return false;
  out += erase;
  const Packed blank = ' ' | static_cast<Packed>(*erasedAttribute()) << 8;
  std::fill(have + column, have + column + count, blank);
  return true;
}

void FrameWriter::writeRow(int row, std::string& out) {
  const Packed* want = &target_[static_cast<std::size_t>(row * columns)];
  const Packed* have = &shown_[static_cast<std::size_t>(row * columns)];
  const int last = lastToWrite(row);
  const int tail = blankTailStart(want);
  int c = 0;
  while (c <= last && same(want[c], have[c])) ++c;
  while (c <= last) {
    if (c >= tail) {
      // The rest of the row in one erase, when that is shorter than its blanks.
      const std::string* rest = eraseToEndOfRow(c);
      if (rest != nullptr && rest->size() < static_cast<std::size_t>(last - c + 1) &&
          erase(row, c, columns - c, *rest, out)) {
        return;
      }
    }
    if (looksBlank(want[c]) && ech_.available()) {
      // Blanks in the middle: erased, and stepped over.
      const int run = blankRunEnd(want, c, last) - c;
      if (run >= 8 && eraseRunCost(c, run, last) < static_cast<std::size_t>(run) &&
          erase(row, c, run, ech_.get(run), out)) {
        c += run;
        while (c <= last && same(want[c], have[c])) ++c;
        continue;
      }
    }
    moveTo(row, c, out);
    put(row, c, want[c], out);
    ++c;
    int next = c;
    while (next <= last && same(want[next], have[next])) ++next;
    if (next > last) break;
    // Cells that are right already: written again when that is shorter
    // than stepping over them.
    if (next > c && rewriteCost(want, c, next) <= plan(row, next).size) {
      for (int k = c; k < next; ++k) put(row, k, want[k], out);
    }
    c = next;
  }
}

// ---------------------------------------------------------------- scrolling

bool FrameWriter::scrollPays(const Window& w, int lines) const {
  // It pays when more rows of the window are right after the move than before.
  int rightAfter = 0;
  int rightBefore = 0;
  for (int r = w.top; r <= w.bottom; ++r) {
    const Packed* want = &target_[static_cast<std::size_t>(r * columns)];
    const int from = r + lines;
    if (from >= w.top && from <= w.bottom &&
        std::memcmp(want, &shown_[static_cast<std::size_t>(from * columns)], columns * sizeof(Packed)) == 0) {
      ++rightAfter;
    }
    if (std::memcmp(want, &shown_[static_cast<std::size_t>(r * columns)], columns * sizeof(Packed)) == 0) {
      ++rightBefore;
    }
  }
  return rightAfter > rightBefore;
}

void FrameWriter::scrollPicture(const Window& w, int lines) {
  const int count = std::abs(lines);
  const auto erased = erasedAttribute();
  const Packed blank = erased ? ' ' | static_cast<Packed>(*erased) << 8 : unknown;
  const auto rowAt = [&](int r) { return shown_.begin() + r * columns; };
  if (lines > 0) {
    std::copy(rowAt(w.top + count), rowAt(w.bottom + 1), rowAt(w.top));
    std::fill(rowAt(w.bottom + 1 - count), rowAt(w.bottom + 1), blank);
  } else {
    std::copy_backward(rowAt(w.top), rowAt(w.bottom + 1 - count), rowAt(w.bottom + 1));
    std::fill(rowAt(w.top), rowAt(w.top + count), blank);
  }
}

bool FrameWriter::scroll(const ScrollHint& hint, std::string& out) {
  const Window& w = hint.window;
  const int lines = hint.lines;
  const int count = std::abs(lines);
  if (lines == 0 || w.left != 0 || w.right != columns - 1 || count > w.bottom - w.top) return false;
  if (caps_.scrollRegion.empty()) return false;
  const std::string& single = lines > 0 ? caps_.scrollForward : caps_.scrollReverse;
  Filled& many = lines > 0 ? indn_ : rin_;
  if (single.empty() && !many.available()) return false;
  if (!scrollPays(w, lines)) return false;

  // The rows that come in blank take the rendition's background: the one
  // their blanks need, or the terminal's own where colour would spill past
  // the screen.
  const int blankRow = lines > 0 ? w.bottom : w.top;
  if (caps_.backColourErase) {
    if (terminalColumns_ > columns) {
      setNormalRendition(out);
    } else {
      const Packed fill = target_[static_cast<std::size_t>(blankRow * columns + columns - 1)];
      if (looksBlank(fill)) prepareErase(fill, out);
    }
  }
  setRegion(w.top, w.bottom, out);
  moveTo(lines > 0 ? w.bottom : w.top, -1, out);
  if (many.available() && (single.empty() || many.get(count).size() < single.size() * static_cast<std::size_t>(count))) {
    out += many.get(count);
  } else {
    appendRepeated(out, single, count);
  }
  cursorColumn_ = -1;
  pendingWrap_ = false;
  scrollPicture(w, lines);
  return true;
}

void FrameWriter::setRegion(int top, int bottom, std::string& out) {
  if (regionTop_ == top && regionBottom_ == bottom) return;
  out += csr_.get(top + top_, bottom + top_);
  regionTop_ = top;
  regionBottom_ = bottom;
  cursorRow_ = cursorColumn_ = -1;  // terminals differ in where this leaves it
  pendingWrap_ = false;
}

// ---------------------------------------------------------------- the frame

void FrameWriter::park(const PcScreen& pc, std::string& out) {
  const Position cursor = pc.hardwareCursor();
  const int row = cursor.row - firstRow_;
  const bool visible = row >= 0 && row < shownRows_ && cursor.column >= 0 && cursor.column < columns;
  if (visible && !(cursorRow_ == row && cursorColumn_ == cursor.column)) moveTo(row, cursor.column, out);
  if (cursorShown_ != static_cast<int>(visible)) {
    out += visible ? caps_.cursorNormal : caps_.cursorInvisible;
    cursorShown_ = visible ? 1 : 0;
  }
}

void FrameWriter::sendTitle(const PcScreen& pc, std::string& out) {
  if (firstRow_ == 0 || !caps_.windowTitle) {
    restoreTitle(out);
    return;
  }
  // The row's glyphs without the blanks around them; no control byte can
  // end the string early, as every cell is shown as its glyph.
  int begin = 0;
  int end = columns;
  const auto blankAt = [&](int c) { return looksBlank(pc.cell(0, c).character | static_cast<Packed>(pc.cell(0, c).attribute) << 8); };
  while (begin < end && blankAt(begin)) ++begin;
  while (end > begin && blankAt(end - 1)) --end;
  std::string title;
  for (int c = begin; c < end; ++c) title += blankAt(c) ? std::string(" ") : glyphs_[pc.cell(0, c).character];
  if (titleSent_ == title) return;
  if (!titleSaved_) {
    out += titlePush;
    titleSaved_ = true;
  }
  out += titleStart;
  out += title;
  out += titleEnd;
  titleSent_ = std::move(title);
}

void FrameWriter::restoreTitle(std::string& out) {
  if (titleSaved_) out += titlePop;
  titleSaved_ = false;
  titleSent_.reset();
}

void FrameWriter::frame(const PcScreen& pc, std::optional<ScrollHint> hint, std::string& out,
                        std::span<const Position> highlighted) {
  for (int r = 0; r < shownRows_; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Cell& cell = pc.cell(r + firstRow_, c);
      target_[static_cast<std::size_t>(r * columns + c)] = cell.character | static_cast<Packed>(cell.attribute) << 8;
    }
  }
  for (const Position& p : highlighted) {
    const int r = p.row - firstRow_;
    if (r < 0 || r >= shownRows_ || p.column < 0 || p.column >= columns) continue;
    const Cell& cell = pc.cell(p.row, p.column);
    target_[static_cast<std::size_t>(r * columns + p.column)] =
        cell.character | static_cast<Packed>(highlightAttribute(cell.attribute)) << 8;
  }
  sendTitle(pc, out);
  if (hint) {
    // Scrolls are the terminal's rows; one that moves the unshown title row cannot be mirrored.
    hint->window.top -= firstRow_;
    hint->window.bottom -= firstRow_;
    if (hint->window.top < 0) hint.reset();
  }
  if (mustClear_) {
    clear(out);
    hint.reset();
    // The region of the window the screen works in is set now, while every
    // cell is drawn anyway, so that its first scroll costs no more than the next.
    const auto window = pc.workingWindow();
    if (caps_.scrollRegion.empty()) {
      regionTop_ = -top_;  // nothing can have changed it
      regionBottom_ = terminalRows_ - 1 - top_;
    } else if (window && window->left == 0 && window->right == columns - 1 && window->top >= firstRow_) {
      setRegion(window->top - firstRow_, window->bottom - firstRow_, out);
    } else {
      setRegion(-top_, terminalRows_ - 1 - top_, out);
    }
  }
  // Rows that the current rendition draws go first, so that it is set once
  // less; before a scroll only rows outside the scrolled window can.
  const bool scrolling = hint.has_value() && hint->lines != 0;
  for (int r = 0; r < shownRows_; ++r) {
    if (scrolling && r >= hint->window.top && r <= hint->window.bottom) continue;
    const int c = firstDirty(r);
    if (c < columns && renditionFits(target_[static_cast<std::size_t>(r * columns + c)])) writeRow(r, out);
  }
  if (scrolling) scroll(*hint, out);
  for (int r = 0; r < shownRows_; ++r) {
    if (rowDirty(r)) writeRow(r, out);
  }
  park(pc, out);
}

}  // namespace selfdoc
