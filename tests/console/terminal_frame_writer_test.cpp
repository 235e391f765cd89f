// The frame writer against a real terminal emulator (libvterm): whatever the
// screen does between frames, the emulator shows every cell, colour and the
// cursor as the PC screen has them; and a scroll of the text window goes out
// as a terminal scroll of a few bytes, not as a repaint.
#include "console/terminal/frame_writer.hpp"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>
#include <vector>

#include "text/cp437.hpp"

namespace selfdoc {
namespace {

// A terminal of the given size that the writer's bytes are fed into.
class Emulator {
 public:
  Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
    terminal_ = vterm_new(rows, columns);
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    vterm_screen_enable_altscreen(screen_, 1);
    callbacks_.settermprop = &Emulator::onProperty;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(terminal_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(terminal_, bytes.data(), bytes.size()); }

  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    return c;
  }
  VTermPos cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &p);
    return p;
  }
  bool cursorVisible() const { return cursorVisible_; }
  const std::string& title() const { return title_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  static int onProperty(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_TITLE && value->string != nullptr) static_cast<Emulator*>(user)->title_ = value->string;
    return 1;
  }

  int rows_;
  int columns_;
  VTerm* terminal_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
  std::string title_;
};

int colourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  if (VTERM_COLOR_IS_RGB(&colour)) {
    // Direct colour is sent as the PC colour's own value.
    const std::uint32_t rgb = static_cast<std::uint32_t>(colour.rgb.red) << 16 |
                              static_cast<std::uint32_t>(colour.rgb.green) << 8 | colour.rgb.blue;
    for (int c = 0; c < 16; ++c) {
      if (pcColourRgb(c) == rgb) return c;
    }
  }
  return -2;
}

// Every cell of the 80x25 screen as the PC has it, and nothing beyond it.
// shownRows: the rows of the screen the terminal shows; the rest must be
// blank like the rows beyond it, and the cursor is not checked. A terminal
// of 24 rows shows the screen from its row 1.
void expectShows(const Emulator& terminal, const PcScreen& pc, ColourDepth depth, const std::string& where,
                 bool cursorHides = true, int shownRows = PcScreen::rows) {
  const int first = firstShownRow(terminal.rows());
  if (first > 0) shownRows = PcScreen::rows - first;
  // A larger terminal shows the screen in its middle, both ways.
  const int top = std::max(0, (terminal.rows() - (PcScreen::rows - first)) / 2);
  const int left = std::max(0, (terminal.columns() - PcScreen::columns) / 2);
  int mismatches = 0;
  for (int row = 0; row < terminal.rows() && mismatches < 5; ++row) {
    for (int column = 0; column < terminal.columns() && mismatches < 5; ++column) {
      const VTermScreenCell got = terminal.cell(row, column);
      const char32_t character = got.chars[0] == 0 ? U' ' : static_cast<char32_t>(got.chars[0]);
      const int foreground = colourIndex(got.fg, true);
      const int background = colourIndex(got.bg, false);
      if (row < top || row >= top + shownRows || column < left || column >= left + PcScreen::columns) {
        if (character != U' ' || background != -1 || got.attrs.reverse) {
          ++mismatches;
          ADD_FAILURE() << where << ": cell " << row << "," << column << " beyond the screen is not blank";
        }
        continue;
      }
      const Cell& cell = pc.cell(row - top + first, column - left);
      const TerminalStyle style = styleForAttribute(cell.attribute, depth);
      const char32_t glyph = style.invisible ? U' ' : cp437Glyph(cell.character);
      const bool blank = glyph == U' ';
      // A blank shows its colours, reverse and underline; blink and bold
      // show only on a glyph.
      const bool same = character == glyph && foreground == style.foreground &&
                        background == style.background && (got.attrs.reverse != 0) == style.reverse &&
                        (got.attrs.underline != 0) == style.underline &&
                        (blank || ((got.attrs.bold != 0) == style.bold && (got.attrs.blink != 0) == style.blink));
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << where << ": cell " << row << "," << column << " shows U+" << std::hex
                      << static_cast<unsigned>(character) << " fg " << std::dec << foreground << " bg "
                      << background << " rev " << got.attrs.reverse << " ul " << got.attrs.underline
                      << " bold " << got.attrs.bold << "; the screen has " << std::hex
                      << static_cast<unsigned>(cell.character) << "/" << static_cast<unsigned>(cell.attribute);
      }
    }
  }
  if (shownRows + first < PcScreen::rows) return;
  const Position cursor = pc.hardwareCursor();
  const bool visible = cursor.column < PcScreen::columns && cursor.row >= first;
  if (cursorHides) {
    EXPECT_EQ(terminal.cursorVisible(), visible) << where;
  }
  if (visible) {
    EXPECT_EQ(terminal.cursor().row, cursor.row - first + top) << where;
    EXPECT_EQ(terminal.cursor().col, cursor.column + left) << where;
  }
}

OutputCapabilities described(const std::string& type) {
  auto description = describeTerminalType(type);
  if (!description) throw std::runtime_error(description.error());
  return description->output;
}

OutputCapabilities xterm() { return described("xterm-256color"); }

constexpr Window textWindow{1, 0, 23, 79};

// One random change of the kind the viewer makes, most often a scroll of
// the text window and a new line in it.
void change(PcScreen& pc, std::mt19937& random, const std::vector<std::uint8_t>& attributes) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto attribute = [&] { return attributes[static_cast<std::size_t>(pick(static_cast<int>(attributes.size())))]; };
  const auto character = [&] {
    static const std::uint8_t some[] = {' ', ' ', ' ', '.', 'A', 'z', 0x00, 0xFF, 0xCD, 0xB3, 0x01, 0x1B, 0x7F};
    return pick(3) == 0 ? static_cast<std::uint8_t>(pick(256)) : some[pick(sizeof some)];
  };
  switch (pick(12)) {
    case 0:
    case 1:
    case 2: {  // the text window scrolls up or down a line or more, and a row comes in
      const bool up = pick(2) == 0;
      const int lines = 1 + (pick(4) == 0 ? pick(5) : 0);
      const std::uint8_t a = attribute();
      for (int i = 0; i < lines; ++i) {
        if (up) {
          pc.scrollWindowUp(textWindow, a);
        } else {
          pc.scrollWindowDown(textWindow, a);
        }
      }
      pc.setCursor(up ? textWindow.bottom : textWindow.top, 0);
      pc.writeCells(character(), a, pick(80));
      break;
    }
    case 3: {  // some other window scrolls
      Window w{pick(25), pick(80), pick(25), pick(80)};
      if (pick(2) == 0) {
        w.left = 0;
        w.right = 79;
      }
      if (pick(2) == 0) {
        pc.scrollWindowUp(w, attribute());
      } else {
        pc.scrollWindowDown(w, attribute());
      }
      break;
    }
    case 4:
    case 5:
    case 6:  // a run of cells
      pc.setCursor(pick(25), pick(80));
      pc.writeCells(character(), attribute(), 1 + pick(pick(4) == 0 ? 400 : 30));
      break;
    case 7:  // a window blanked
      pc.clearWindow(Window{pick(25), pick(80), pick(25), pick(80)}, attribute());
      break;
    case 8:  // the cursor, shown or parked past the end of a row
      pc.setCursor(pick(25), pick(81));
      break;
    case 9:  // teletype output, which scrolls the whole screen at the bottom
      pc.setCursor(pick(4) == 0 ? 24 : pick(25), pick(80));
      for (int i = pick(100); i > 0; --i) {
        static const std::uint8_t controls[] = {0x0D, 0x0A, 0x08, 'x', ' ', 0xDB};
        pc.teletype(pick(5) == 0 ? controls[pick(sizeof controls)] : character());
      }
      break;
    case 10:  // direct video
      for (int i = pick(40); i > 0; --i) {
        pc.storeWord(static_cast<std::uint16_t>(pick(4000)),
                     static_cast<std::uint16_t>(character() | attribute() << 8));
      }
      break;
    default:  // the status row's count
      pc.setCursor(24, 70 + pick(10));
      pc.writeCells(static_cast<std::uint8_t>('0' + pick(10)), attributes[0], 1);
      break;
  }
}

struct Setting {
  const char* name;
  const char* type;  // the terminfo entry the writer goes by
  ColourDepth depth;
  int rows;
  int columns;
};

void PrintTo(const Setting& setting, std::ostream* os) { *os << setting.name; }

class FrameWriterAgainstEmulator : public testing::TestWithParam<Setting> {};

TEST_P(FrameWriterAgainstEmulator, EveryFrameShowsTheScreen) {
  const Setting setting = GetParam();
  // A few attributes often, so that runs and blanks repeat; any now and then.
  std::vector<std::uint8_t> attributes = {0x70, 0x1F, 0x17, 0x1E, 0x9F, 0x07, 0x0F, 0x01, 0x00, 0x71};
  for (int seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    for (int i = 0; i < 4; ++i) attributes.push_back(static_cast<std::uint8_t>(random()));
    Emulator terminal(setting.rows, setting.columns);
    const OutputCapabilities caps = described(setting.type);
    FrameWriter writer(caps, setting.depth);
    writer.setSize(setting.rows, setting.columns);
    PcScreen pc;
    std::string out;
    writer.take(out);
    for (int frame = 0; frame < 150; ++frame) {
      for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k) change(pc, random, attributes);
      if (random() % 40 == 0) writer.forget();
      if (random() % 60 == 0) {
        // Handed over and taken back, as around a child program.
        writer.release(out);
        terminal.feed(out);
        out.clear();
        writer.take(out);
      }
      writer.frame(pc, pc.takeScrollHint(), out);
      terminal.feed(out);
      out.clear();
      expectShows(terminal, pc, setting.depth,
                  std::string(setting.name) + " seed " + std::to_string(seed) + " frame " + std::to_string(frame),
                  !caps.cursorInvisible.empty());
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, FrameWriterAgainstEmulator,
                         testing::Values(Setting{"xterm256 80x25", "xterm-256color", ColourDepth::xterm256, 25, 80},
                                         Setting{"xterm256 100x30", "xterm-256color", ColourDepth::xterm256, 30, 100},
                                         // The title row not shown: rows 1 to 24 on the terminal's 0 to 23.
                                         Setting{"xterm256 80x24", "xterm-256color", ColourDepth::xterm256, 24, 80},
                                         Setting{"vt100 mono 80x24", "vt100", ColourDepth::none, 24, 80},
                                         Setting{"linux ansi8 80x24", "linux", ColourDepth::ansi8, 24, 80},
                                         Setting{"ansi16 80x25", "xterm-256color", ColourDepth::ansi16, 25, 80},
                                         // The PC's colours by value, on a description of 8.
                                         Setting{"direct 80x25", "xterm", ColourDepth::direct, 25, 80},
                                         Setting{"direct 80x24", "xterm", ColourDepth::direct, 24, 80},
                                         Setting{"ansi8 80x25", "xterm-256color", ColourDepth::ansi8, 25, 80},
                                         Setting{"mono 80x25", "xterm-256color", ColourDepth::none, 25, 80},
                                         Setting{"mono 90x26", "xterm-256color", ColourDepth::none, 26, 90},
                                         // No column or row address, no erase of characters, padding.
                                         Setting{"vt100 mono", "vt100", ColourDepth::none, 25, 80},
                                         // No background colour erase: scrolled-in rows are drawn.
                                         Setting{"screen256", "screen-256color", ColourDepth::xterm256, 25, 80},
                                         Setting{"linux ansi8", "linux", ColourDepth::ansi8, 25, 80}),
                         [](const testing::TestParamInfo<Setting>& param) {
                           std::string name = param.param.name;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

// A document screen as the viewer paints it: title and status rows 70h,
// the text 1Fh, line n on row n.
void paintDocument(PcScreen& pc, int firstLine) {
  pc.setCursor(0, 0);
  pc.writeCells(' ', 0x70, 80);
  pc.clearWindow(textWindow, 0x1F);
  for (int row = 1; row <= 23; ++row) {
    const std::string text = "Line " + std::to_string(firstLine + row - 1) + " " + std::string(static_cast<std::size_t>(row), '.');
    for (std::size_t i = 0; i < text.size(); ++i) {
      pc.setCursor(row, static_cast<int>(i));
      pc.writeCells(static_cast<std::uint8_t>(text[i]), 0x1F, 1);
    }
  }
  pc.setCursor(24, 0);
  pc.writeCells(' ', 0x70, 80);
  pc.setCursor(24, 79);
}

TEST(FrameWriter, ALineDownIsATerminalScrollOfTheTextWindowNotARepaint) {
  Emulator terminal(25, 80);
  FrameWriter writer(xterm(), ColourDepth::xterm256);
  PcScreen pc;
  std::string out;
  writer.take(out);
  paintDocument(pc, 1);
  writer.frame(pc, pc.takeScrollHint(), out);
  // The text window's scroll region is set with the first screen.
  EXPECT_NE(out.find("\x1b[2;24r"), std::string::npos);
  terminal.feed(out);

  for (int line = 2; line <= 4; ++line) {
    pc.scrollWindowUp(textWindow, 0x1F);
    const std::string text = "Line " + std::to_string(line + 22) + " new";
    for (std::size_t i = 0; i < text.size(); ++i) {
      pc.setCursor(23, static_cast<int>(i));
      pc.writeCells(static_cast<std::uint8_t>(text[i]), 0x1F, 1);
    }
    pc.setCursor(24, 75);
    pc.writeCells(static_cast<std::uint8_t>('0' + line), 0x70, 1);
    pc.setCursor(24, 79);
    out.clear();
    writer.frame(pc, pc.takeScrollHint(), out);
    terminal.feed(out);
    expectShows(terminal, pc, ColourDepth::xterm256, "line " + std::to_string(line));
    SCOPED_TRACE(out);
    // A line feed at the foot of the region, the new row and the count:
    // no region to set again, at most one rendition, no row but the new one.
    EXPECT_LE(out.size(), 60u);
    EXPECT_NE(out.find('\n'), std::string::npos);
    EXPECT_EQ(out.find("r"), std::string::npos);
    EXPECT_EQ(out.find("Line " + std::to_string(line + 21)), std::string::npos);
  }
}

TEST(FrameWriter, ALineUpScrollsTheOtherWay) {
  Emulator terminal(25, 80);
  FrameWriter writer(xterm(), ColourDepth::xterm256);
  PcScreen pc;
  std::string out;
  writer.take(out);
  paintDocument(pc, 10);
  writer.frame(pc, pc.takeScrollHint(), out);
  terminal.feed(out);
  pc.scrollWindowDown(textWindow, 0x1F);
  pc.setCursor(1, 0);
  pc.writeCells('9', 0x1F, 1);
  pc.setCursor(24, 79);
  out.clear();
  writer.frame(pc, pc.takeScrollHint(), out);
  terminal.feed(out);
  expectShows(terminal, pc, ColourDepth::xterm256, "up");
  EXPECT_NE(out.find("\x1bM"), std::string::npos) << out;  // reverse index at the top of the region
  EXPECT_LE(out.size(), 40u) << out;
}

TEST(FrameWriter, RenditionsAreJoinedAndSentOnlyWhereTheyChange) {
  FrameWriter writer(xterm(), ColourDepth::xterm256);
  PcScreen pc;
  paintDocument(pc, 1);
  std::string out;
  writer.take(out);
  writer.frame(pc, std::nullopt, out);
  // Foreground and background in one sequence; the title, the text and the
  // status row each need the rendition once.
  EXPECT_NE(out.find("\x1b[38;5;16;48;5;248m"), std::string::npos);
  EXPECT_NE(out.find("\x1b[38;5;231;48;5;19m"), std::string::npos);
  EXPECT_EQ(out.find("m\x1b[48;"), std::string::npos);
  std::size_t renditions = 0;
  for (std::size_t at = out.find("\x1b[38;"); at != std::string::npos; at = out.find("\x1b[38;", at + 1)) ++renditions;
  EXPECT_EQ(renditions, 3u) << out;
  // Nothing changed: nothing to send.
  out.clear();
  writer.frame(pc, std::nullopt, out);
  EXPECT_EQ(out, "");
}

TEST(FrameWriter, ReleaseLeavesTheWholeScreenAsRegionTheCursorShownAndTheFullScreenModeLeft) {
  FrameWriter writer(xterm(), ColourDepth::xterm256);
  PcScreen pc;
  paintDocument(pc, 1);
  pc.setCursor(24, 80);  // hidden
  std::string out;
  writer.take(out);
  EXPECT_EQ(out.rfind("\x1b[?1049h", 0), 0u) << out;
  writer.frame(pc, std::nullopt, out);
  out.clear();
  writer.release(out);
  EXPECT_NE(out.find("\x1b[1;25r"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << out;
}

// A child program gets the screen as the PC hands it over: what it writes
// goes on from the hardware cursor in the attribute of the cells there, and
// its line feeds scroll the whole screen, not the text window.
TEST(FrameWriter, LendHandsOverTheScreenAsShownWithTheCursorAndItsCellsRendition) {
  for (const char* type : {"xterm-256color", "screen-256color"}) {
    SCOPED_TRACE(type);
    Emulator terminal(25, 80);
    FrameWriter writer(described(type), ColourDepth::xterm256);
    PcScreen pc;
    paintDocument(pc, 1);
    std::string out;
    writer.take(out);
    writer.frame(pc, pc.takeScrollHint(), out);
    pc.clearWindow(Window{0, 0, 24, 79}, 0x1F);
    pc.setCursor(0, 0);
    writer.frame(pc, std::nullopt, out);
    writer.lend(pc, out);
    terminal.feed(out);
    expectShows(terminal, pc, ColourDepth::xterm256, "lent");
    EXPECT_TRUE(terminal.cursorVisible());

    // The child's output: 26 lines, whose last two line feeds scroll the screen.
    std::string child;
    for (int n = 1; n <= 26; ++n) child += "child line " + std::to_string(n) + "\r\n";
    terminal.feed(child);
    PcScreen expected;
    expected.clearWindow(Window{0, 0, 24, 79}, 0x1F);
    for (int n = 3; n <= 26; ++n) {
      const std::string text = "child line " + std::to_string(n);
      for (std::size_t i = 0; i < text.size(); ++i) {
        expected.setCursor(n - 3, static_cast<int>(i));
        expected.writeCells(static_cast<std::uint8_t>(text[i]), 0x1F, 1);
      }
    }
    expected.setCursor(24, 0);
    expectShows(terminal, expected, ColourDepth::xterm256, "after the child", false);

    // After it, the next frame draws everything again.
    out.clear();
    writer.frame(pc, std::nullopt, out);
    terminal.feed(out);
    expectShows(terminal, pc, ColourDepth::xterm256, "taken back", false);
  }
}

TEST(FrameWriter, In24RowsTheTitleRowIsTheWindowTitleSetWhenItChangesAndGivenBack) {
  Emulator terminal(24, 80);
  FrameWriter writer(xterm(), ColourDepth::xterm256);
  writer.setSize(24, 80);
  EXPECT_EQ(writer.firstRow(), 1);
  PcScreen pc;
  paintDocument(pc, 1);
  const auto writeTitle = [&](std::string_view text) {
    pc.setCursor(0, 0);
    pc.writeCells(' ', 0x70, 80);
    for (std::size_t i = 0; i < text.size(); ++i) {
      pc.setCursor(0, 30 + static_cast<int>(i));
      pc.writeCells(static_cast<std::uint8_t>(text[i]), 0x70, 1);
    }
  };
  writeTitle("A title\x1b]0;\x07");  // bytes that would end or start a string come as glyphs
  std::string out;
  writer.take(out);
  writer.frame(pc, std::nullopt, out);
  terminal.feed(out);
  EXPECT_EQ(terminal.title(), "A title\u2190]0;\u2022");
  EXPECT_EQ(out.find("\x1b[22;0t"), out.find("\x1b]2;") - 7) << "saved just before it is first set";
  EXPECT_TRUE(writer.titleSaved());
  // The status row on the terminal's last row, the text from its first.
  EXPECT_EQ(terminal.cell(0, 0).chars[0], static_cast<std::uint32_t>('L'));

  // The same title again: not sent; a new one: sent, not saved again.
  out.clear();
  pc.setCursor(5, 0);
  pc.writeCells('x', 0x1F, 1);
  writer.frame(pc, std::nullopt, out);
  EXPECT_EQ(out.find("\x1b]2;"), std::string::npos) << out;
  writeTitle("Another");
  out.clear();
  writer.frame(pc, std::nullopt, out);
  terminal.feed(out);
  EXPECT_EQ(terminal.title(), "Another");
  EXPECT_EQ(out.find("\x1b[22;0t"), std::string::npos);

  out.clear();
  writer.release(out);
  EXPECT_NE(out.find("\x1b[23;0t"), std::string::npos) << out;
  EXPECT_FALSE(writer.titleSaved());

  // 25 rows: the title is a row, and a title saved before is given back.
  writer.take(out);
  writer.frame(pc, std::nullopt, out);
  EXPECT_TRUE(writer.titleSaved());
  out.clear();
  writer.setSize(25, 80);
  writer.frame(pc, std::nullopt, out);
  EXPECT_NE(out.find("\x1b[23;0t"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b]2;"), std::string::npos) << out;
  EXPECT_FALSE(writer.titleSaved());
}

TEST(FrameWriter, CopyOutLeavesEveryCellAndTheCursorOnTheShellsScreen) {
  // Every attribute somewhere, on terminals with and without bce and with
  // 16 or 256 colours; the cursor where the screen has it (the viewer's
  // exit leaves it at row 23), one past the screen brought back onto it.
  std::vector<std::uint8_t> attributes(256);
  for (int a = 0; a < 256; ++a) attributes[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a);
  const std::vector<std::pair<Position, Position>> cursors = {
      {{23, 0}, {23, 0}}, {{0, 0}, {0, 0}}, {{10, 33}, {10, 33}}, {{24, 79}, {24, 79}}, {{25, 80}, {24, 79}}};
  // A terminal of 24 rows gets the rows it showed, 1 to 24.
  for (const int terminalRows : {PcScreen::rows, PcScreen::rows - 1}) {
    for (const ColourDepth depth : {ColourDepth::xterm256, ColourDepth::ansi16}) {
      for (const char* type : {"xterm-256color", "screen-256color"}) {
        for (const auto& [set, shown] : cursors) {
          SCOPED_TRACE(std::string(type) + " " + std::to_string(terminalRows) + " rows, cursor " +
                       std::to_string(set.row) + "," + std::to_string(set.column));
          std::mt19937 random(7);
          PcScreen pc;
          for (int i = 0; i < 300; ++i) change(pc, random, attributes);
          pc.setCursor(set.row, set.column);
          FrameWriter writer(described(type), depth);
          writer.setSize(terminalRows, PcScreen::columns);
          std::string out;
          writer.take(out);
          writer.frame(pc, std::nullopt, out);
          writer.release(out);
          out.clear();
          writer.copyOut(pc, out);
          Emulator shell(terminalRows, PcScreen::columns);
          shell.feed(out);
          expectShows(shell, pc, depth, type, false, PcScreen::rows);
          const int first = firstShownRow(terminalRows);
          EXPECT_EQ(shell.cursor().row, std::max(shown.row, first) - first);
          EXPECT_EQ(shell.cursor().col, shown.column);
        }
      }
    }
  }
}

TEST(TerminalDescription, CapabilitiesAreFilledInAndFreeOfPaddingDelays) {
  const OutputCapabilities x = xterm();
  EXPECT_EQ(formatCapability(x.cursorAddress, 24, 79), "\x1b[25;80H");
  EXPECT_EQ(formatCapability(x.columnAddress, 70), "\x1b[71G");
  EXPECT_EQ(formatCapability(x.scrollRegion, 1, 23), "\x1b[2;24r");
  EXPECT_EQ(formatCapability(x.cursorRight, 12), "\x1b[12C");
  // Conditionals go through the terminfo library.
  EXPECT_EQ(formatCapability(x.foreground, 231), "\x1b[38;5;231m");
  EXPECT_EQ(formatCapability(x.foreground, 3), "\x1b[33m");
  EXPECT_EQ(formatCapability(x.background, 12), "\x1b[104m");
  // vt100 pads its erases and scrolls for slow lines.
  const auto vt100 = describeTerminalType("vt100");
  ASSERT_TRUE(vt100) << vt100.error();
  for (const std::string* s : {&vt100->output.clearToEndOfLine, &vt100->output.scrollForward,
                               &vt100->output.clearScreen, &vt100->output.cursorAddress}) {
    EXPECT_EQ(s->find("$<"), std::string::npos) << *s;
  }
  EXPECT_FALSE(describeTerminalType("no-such-terminal-type"));
}

}  // namespace
}  // namespace selfdoc
