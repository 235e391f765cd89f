// FrameWriter: the bytes that make a terminal show a PcScreen. It keeps a
// picture of what the terminal shows (cells, cursor, rendition, scroll
// region) and sends only the difference: a terminal scroll where the
// screen's rows moved, the cells that still differ with the rendition
// switched only where it changes, and the shortest cursor motion the
// terminal's description offers. It writes nothing itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/pc_screen.hpp"
#include "console/terminal/colour_map.hpp"
#include "console/terminal/terminal_description.hpp"

namespace selfdoc {

class FrameWriter {
 public:
  FrameWriter(OutputCapabilities capabilities, ColourDepth depth, BlinkBit blinkBit = BlinkBit::blink);

  // The terminal turned out to show more colours than its description
  // says: depth, set by these strings. The next frame draws everything again.
  void setColours(ColourDepth depth, const std::string& foreground, const std::string& background);

  // The terminal can be driven: it places the cursor at a row and column.
  bool usable() const { return !caps_.cursorAddress.empty(); }

  // The terminal's size. A larger terminal shows the 80x25 screen in its
  // middle, both ways; what lies around it is cleared once, in the
  // terminal's own colours. A terminal of fewer rows (24) shows the screen
  // from its row 1: the title row goes to the window title instead. The next
  // frame draws everything again.
  void setSize(int rows, int columns);
  // The screen row that the terminal's top row shows: 0, or 1 when the
  // title row is the window title.
  int firstRow() const { return firstRow_; }
  // The terminal's row and column where the shown screen's top left stands.
  int top() const { return top_; }
  int left() const { return left_; }
  // The terminal's own window title is saved on its title stack, to be
  // given back by release().
  bool titleSaved() const { return titleSaved_; }

  // Appends what takes the terminal: its full-screen mode and the normal
  // rendition. The next frame clears it, sets the scroll region and draws
  // every cell.
  void take(std::string& out);
  // Appends what hands the terminal back: the whole screen as scroll region,
  // the normal rendition, the screen cleared, the cursor shown at the bottom left, the window
  // title given back, the keypad and full-screen mode left. take() comes
  // before the next frame.
  void release(std::string& out);
  // After a frame of pc: appends what lends the terminal, as it shows pc,
  // to a child program, which writes on from the hardware cursor as on the
  // PC: the whole screen as scroll region, the cursor shown there, the
  // rendition of the cell under it (the attribute that teletype output
  // keeps), the terminal's own margins. Full-screen mode stays. The picture
  // is forgotten: the next frame draws everything.
  void lend(const PcScreen& pc, std::string& out);
  // Appends the rendition of attribute where it is not the terminal's now
  // (after lend(), it is not known): for text written on after a child
  // program.
  void textRendition(std::uint8_t attribute, std::string& out);
  // What the terminal shows is not known: the next frame clears it and
  // draws every cell.
  void forget();

  // Appends the bytes that make the terminal show pc: the cells, the
  // hardware cursor where the screen has it, shown or hidden, and the title
  // row as the window title when the terminal has no row for it. hint is
  // the scroll the screen made since the last frame. The highlighted cells
  // (an overlay of the terminal's own) show with their colours swapped.
  void frame(const PcScreen& pc, std::optional<ScrollHint> hint, std::string& out,
             std::span<const Position> highlighted = {});
  // The attribute a highlighted cell of this attribute shows: foreground
  // and background swapped, without blink or intensity.
  static std::uint8_t highlightAttribute(std::uint8_t attribute) {
    return static_cast<std::uint8_t>((attribute & 0x07) << 4 | (attribute >> 4 & 0x07));
  }
  // Appends a cleared screen with one line of text and no cursor; the next
  // frame draws every cell.
  void notice(const std::string& text, std::string& out);
  // Appends the terminal's bell.
  void bell(std::string& out) const;
  // Appends the cells of pc as text with their renditions, row after row,
  // and puts the cursor where pc has it: for the shell's screen, after
  // release(), where nothing is known of the cursor. The picture is
  // forgotten.
  void copyOut(const PcScreen& pc, std::string& out);

 private:
  // After the terminal was taken, given back or lent, nothing of its state
  // is known: rendition, scroll region, cursor; the next frame is whole.
  void forgetTerminalState();

  static constexpr int rows = PcScreen::rows;
  static constexpr int columns = PcScreen::columns;
  // A cell as the picture holds it: character | attribute << 8, or unknown.
  using Packed = std::uint32_t;
  static constexpr Packed unknown = 0x10000;

  // A capability of one or two arguments, filled in by the terminfo
  // library once for each pair of arguments below the sizes, on first use;
  // others are filled in every time.
  class Filled {
   public:
    Filled(const std::string& capability, int firstSize, int secondSize = 1)
        : capability_(capability), firstSize_(firstSize), secondSize_(secondSize) {}
    bool available() const { return !capability_.empty(); }
    // The value for first, given rather than filled in.
    void set(int first, std::string value);
    const std::string& get(int first, int second = 0);

   private:
    std::string capability_;
    int firstSize_;
    int secondSize_;
    std::vector<std::string> values_;
    std::string other_;  // the last value outside the sizes
  };

  // Works out what every attribute looks like at depth.
  void setStyles(ColourDepth depth);

  bool looksBlank(Packed cell) const {
    return blankGlyph_[cell & 0xFF] || styles_[cell >> 8 & 0xFF].invisible;
  }
  // The two show the same on a terminal.
  bool same(Packed want, Packed have) const;
  // The current rendition shows cell as it should look.
  bool renditionFits(Packed cell) const;
  void setRendition(std::uint8_t attribute, std::string& out);
  void setNormalRendition(std::string& out);
  // The attribute that cells erased now look like; none when the picture
  // cannot name it.
  std::optional<std::uint8_t> erasedAttribute() const;
  // Sets a rendition under which erasing gives blanks that look like cell;
  // false when there is none.
  bool prepareErase(Packed cell, std::string& out);

  // A cursor motion: up to three strings, each sent some times over.
  struct Motion {
    struct Part {
      const std::string* text = nullptr;
      int times = 0;
      std::size_t size() const { return text == nullptr ? 0 : text->size() * static_cast<std::size_t>(times); }
    };
    std::array<Part, 3> parts{};
    std::size_t size = 0;
    int column = -1;  // where it leaves the cursor; -1: not known
  };
  // The shortest motion to (row, column) from where the cursor is; column
  // -1: any column.
  Motion plan(int row, int column);
  // The shortest way along the row from column from to target; none when
  // the terminal has none.
  std::optional<Motion::Part> horizontalMotion(int from, int target, bool pending);
  // The ways from the cursor's row to row (none needed: one empty part);
  // returns how many there are.
  int verticalMotions(int row, bool pending, Motion::Part (&verticals)[2]);
  // Sends the shortest motion there.
  void moveTo(int row, int column, std::string& out);
  bool verticalStepsAllowed(int from, int to) const;
  void put(int row, int column, Packed cell, std::string& out);
  // Draws what differs in a row: cells written, runs of blanks erased,
  // right cells written again where that is shorter than a motion.
  void writeRow(int row, std::string& out);
  // The last column of the row to draw; -1: none.
  int lastToWrite(int row) const;
  // Where the run of blanks that look alike from `from` ends (at most last + 1).
  int blankRunEnd(const Packed* want, int from, int last) const;
  // Where the blanks that end the row, all alike, begin; columns: none.
  int blankTailStart(const Packed* want) const;
  // What erases from column to the end of the row; none when nothing can.
  const std::string* eraseToEndOfRow(int column);
  // The bytes of erasing a run of blanks and stepping past it.
  std::size_t eraseRunCost(int column, int run, int last);
  // The bytes of writing cells [from, to) again; npos when the rendition
  // would have to change for them.
  std::size_t rewriteCost(const Packed* want, int from, int to) const;
  // Erases count cells from column with the given string; false when no
  // rendition gives blanks that look right.
  bool erase(int row, int column, int count, const std::string& erase, std::string& out);
  bool rowDirty(int row) const;
  int firstDirty(int row) const;
  // Scrolls the terminal as the screen scrolled, where that pays; false
  // when it does not or cannot.
  bool scroll(const ScrollHint& hint, std::string& out);
  // More rows of the window are right after the scroll than before it.
  bool scrollPays(const Window& window, int lines) const;
  // The picture as the terminal shows it after the scroll.
  void scrollPicture(const Window& window, int lines);
  void setRegion(int top, int bottom, std::string& out);
  void park(const PcScreen& pc, std::string& out);
  // The title row as the window title, when it is not shown and changed.
  void sendTitle(const PcScreen& pc, std::string& out);
  // The terminal's own title given back, when it was saved.
  void restoreTitle(std::string& out);
  void clear(std::string& out);

  OutputCapabilities caps_;
  int terminalRows_ = rows;
  int terminalColumns_ = columns;
  int firstRow_ = 0;          // the screen row on the terminal's top row
  int shownRows_ = rows;      // the screen rows the terminal shows
  // Where the screen stands in the terminal: the terminal row of the shown
  // screen's first row and the terminal column of its column 0. Every
  // position below (cursor, scroll region) is the screen's; these are
  // added where a position is sent.
  int top_ = 0;
  int left_ = 0;
  bool titleSaved_ = false;   // the terminal's own title is on its title stack
  std::optional<std::string> titleSent_;  // the window title last set
  bool autoMargins_;  // in force: am, unless it is switched off at take()

  // What the attributes look like, worked out once.
  std::array<TerminalStyle, 256> styles_{};
  std::array<std::uint32_t, 256> styleIds_{};      // equal ids: equal styles
  std::array<std::uint32_t, 256> blankLookIds_{};  // equal ids: blanks look alike
  std::array<bool, 256> blankGlyph_{};
  std::array<std::string, 256> glyphs_{};  // UTF-8
  std::optional<std::uint8_t> normalBlankAttribute_;  // an attribute whose blanks are the terminal's own

  // What the terminal shows.
  std::array<Packed, rows * columns> shown_{};
  std::array<Packed, rows * columns> target_{};
  bool mustClear_ = true;
  int cursorRow_ = -1;  // -1: unknown
  int cursorColumn_ = -1;
  bool pendingWrap_ = false;  // the last column was written; the cursor waits there
  bool renditionKnown_ = false;
  TerminalStyle rendition_{};
  int renditionAttribute_ = -1;  // the attribute it was set for; -1: the normal one
  std::uint32_t renditionStyleId_ = 0;
  std::uint32_t renditionBlankId_ = 0;
  int regionTop_ = -1;  // -1: unknown
  int regionBottom_ = -1;
  int cursorShown_ = -1;  // -1: unknown

  const std::string noString_;
  Filled cup_, csr_, hpa_, vpa_, cuf_, cub_, ech_, indn_, rin_, setaf_, setab_;
  BlinkBit blinkBit_;
};

}  // namespace selfdoc
