// Editing a prompt field: overwrite or insert typing, the arrows, Backspace
// and Del over the slots of a PromptField, shown in place on the screen.
#include "search/prompt_field.hpp"

#include <utility>

#include "console/key.hpp"
#include "image/format.hpp"

namespace selfdoc {

namespace {

constexpr std::uint8_t asciiEscape = format::esc;
constexpr std::uint8_t asciiEnter = format::cr;
// The code page's characters beyond ASCII, as a host keyboard types them:
// with no scan code, as the PC's Alt+keypad entry gives them.
constexpr std::uint8_t firstBeyondAscii = 0x80;

using format::promptBytes;

// The number of slots before the first NUL or CR: what redrawField shows.
int shownLength(std::span<const std::uint8_t> field) {
  int n = 0;
  while (n < field[0] && field[1 + n] != 0 && field[1 + n] != format::cr) ++n;
  return n;
}

// One edit of one field: the field start, the editing position and the slots.
class FieldEdit {
 public:
  FieldEdit(Viewer& viewer, std::span<std::uint8_t> field, std::function<void()> onCharacterLost = {},
            std::function<void(std::uint8_t)> onControlKey = {})
      : viewer_(viewer),
        onCharacterLost_(std::move(onCharacterLost)),
        onControlKey_(std::move(onControlKey)),
        field_(field),
        length_(field[0]),
        start_(viewer.console.getCursor()) {}

  std::uint8_t run() {
    const PastedTextTyped pasted(viewer_.console);
    redrawField(viewer_, field_);
    // The earlier text stays marked until a key other than one the field
    // ignores: a typed character then replaces it, any other key keeps it.
    bool marked = viewer_.options.marksEarlierText && shownLength(field_) > 0;
    while (true) {
      if (marked) viewer_.console.markCells(start_, shownLength(field_));
      const Key key = viewer_.console.readKey();
      if (key.ascii == asciiEscape) {
        clearField(field_);
        return asciiEscape;
      }
      if (key.ascii == asciiEnter) return asciiEnter;
      if (marked) {
        marked = false;
        if (typesCharacter(key)) startAgain();
        else if (!editsField(key)) marked = true;
      }
      switch (key.scan) {
        case scan::del:
          deleteAtPosition();
          continue;
        case scan::left:
          moveLeft();
          continue;
        case scan::right:
          moveRight();
          continue;
        case scan::insert:
          viewer_.image.setInsertMode(viewer_.image.insertMode() == 0 ? 1 : 0);
          continue;
        case scan::home:
        case scan::end:
          startAgain();
          continue;
        default:
          break;
      }
      if (key.ascii == asciiBackspace) {
        if (p_ > 0) {
          setPosition(p_ - 1);
          deleteAtPosition();
        }
      } else if (typesCharacter(key)) {
        type(key.ascii);
      } else if (onControlKey_ && key.ascii >= 0x01 && key.ascii <= 0x1A) {
        onControlKey_(key.ascii);
        viewer_.console.setCursor(start_.row, start_.column + p_);
      }
    }
  }

 private:
  // A key that the key loop takes as a typed character (the editing keys,
  // tested first by scan code, are none).
  bool typesCharacter(Key key) const {
    if (editsField(key)) return false;
    return (key.ascii >= firstTyped && key.ascii <= lastTyped) ||
           (viewer_.options.typesBeyondAscii && key.ascii >= firstBeyondAscii && key.scan == 0);
  }
  // Del, the arrows, Ins, Home, End and Backspace.
  static bool editsField(Key key) {
    switch (key.scan) {
      case scan::del:
      case scan::left:
      case scan::right:
      case scan::insert:
      case scan::home:
      case scan::end:
        return true;
      default:
        return key.ascii == asciiBackspace;
    }
  }

  std::uint8_t slot(int i) const { return field_[static_cast<std::size_t>(1 + i)]; }
  void setSlot(int i, std::uint8_t b) { field_[static_cast<std::size_t>(1 + i)] = b; }

  void setPosition(int p) {
    p_ = p;
    viewer_.console.setCursor(start_.row, start_.column + p_);
  }

  // Shows the field as it now stands and puts the cursor back on slot p.
  void redraw() {
    viewer_.console.setCursor(start_.row, start_.column);
    redrawField(viewer_, field_);
    viewer_.console.setCursor(start_.row, start_.column + p_);
  }

  // A NUL under the cursor with a space before it: the trailing space goes.
  void moveLeft() {
    if (p_ == 0) return;
    if (slot(p_) == 0 && slot(p_ - 1) == ' ') setSlot(p_ - 1, 0);
    setPosition(p_ - 1);
  }

  // Past the end of the content a step to the right appends a space.
  void moveRight() {
    if (p_ >= length_) return;
    if (slot(p_) == 0) setSlot(p_, ' ');
    setPosition(p_ + 1);
  }

  // Home and End empty the field; typing then begins a new content on the
  // first slot, so that nothing typed lands behind the NUL slots.
  void startAgain() {
    clearField(field_);
    p_ = 0;
    viewer_.console.setCursor(start_.row, start_.column);
    redrawField(viewer_, field_);
  }

  // The slots after p move one place towards the start; the terminating NUL
  // moves into the last slot.
  void deleteAtPosition() {
    if (p_ < length_) {
      for (int i = p_; i + 1 < length_; ++i) setSlot(i, slot(i + 1));
      setSlot(length_ - 1, 0);
    }
    redraw();
  }

  // The slots from p move one place towards the end; the last one is lost.
  void shiftRight() {
    for (int i = length_ - 1; i > p_; --i) setSlot(i, slot(i - 1));
    redraw();
  }

  void type(std::uint8_t character) {
    if (p_ >= length_) {
      characterLost();
      return;
    }
    if (viewer_.image.insertMode() == 1) {
      if (slot(length_ - 1) != 0) characterLost();
      shiftRight();
    }
    setSlot(p_, character);
    viewer_.console.writeCells(character, blankAttribute, 1);
    setPosition(p_ + 1);
  }

  // The caller hears of it; the cursor stays where editing goes on.
  void characterLost() {
    if (!onCharacterLost_) return;
    onCharacterLost_();
    viewer_.console.setCursor(start_.row, start_.column + p_);
  }

  Viewer& viewer_;
  const std::function<void()> onCharacterLost_;
  const std::function<void(std::uint8_t)> onControlKey_;
  const std::span<std::uint8_t> field_;  // m, the m slots and the terminating slot
  const int length_;      // m, the number of character slots
  const Position start_;  // where the cursor stood when the edit began
  int p_ = 0;             // the slot that the next typed character fills
};

}  // namespace

std::span<std::uint8_t> imageField(Viewer& viewer, layout::Address field) {
  return viewer.image.bytes(field, std::size_t{viewer.image.byte(field)} + 2);
}

std::uint8_t editField(Viewer& viewer, layout::Address field) { return editField(viewer, imageField(viewer, field)); }

std::uint8_t editField(Viewer& viewer, layout::Address field, const std::function<void()>& onCharacterLost) {
  return FieldEdit(viewer, imageField(viewer, field), onCharacterLost).run();
}

std::uint8_t editField(Viewer& viewer, std::span<std::uint8_t> field) { return FieldEdit(viewer, field).run(); }

std::uint8_t editFieldWithControls(Viewer& viewer, layout::Address field,
                                   const std::function<void(std::uint8_t)>& onControlKey) {
  return FieldEdit(viewer, imageField(viewer, field), {}, onControlKey).run();
}

void redrawField(Viewer& viewer, layout::Address field) { redrawField(viewer, imageField(viewer, field)); }

void redrawField(Viewer& viewer, std::span<const std::uint8_t> field) {
  Console& console = viewer.console;
  const Position s = console.getCursor();
  const int length = field[0];
  console.writeCells(' ', blankAttribute, length);
  for (int i = 0; i < length; ++i) {
    const std::uint8_t b = field[static_cast<std::size_t>(1 + i)];
    if (b == 0 || b == format::cr) break;
    console.setCursor(s.row, s.column + i);
    console.writeCells(b, contentAttribute, 1);
  }
  console.setCursor(s.row, s.column);
}

// Writes one of the status-row prompts through teletype: its CR returns to
// column 0 and the characters fill columns 0 to 78, keeping the row's
// attribute. Column 79 is never reached, so nothing wraps or scrolls.
void writePrompt(Viewer& viewer, layout::Address prompt) {
  viewer.console.setCursor(statusRow, 0);
  for (int i = 0; i < promptBytes; ++i) {
    const std::uint8_t b = viewer.image.byte(static_cast<layout::Address>(prompt + i));
    if (b == 0) break;
    viewer.console.teletype(b);
  }
}

void clearField(Viewer& viewer, layout::Address field) { clearField(imageField(viewer, field)); }

void clearField(std::span<std::uint8_t> field) {
  for (int i = 1; i <= field[0]; ++i) field[static_cast<std::size_t>(i)] = 0;
}

}  // namespace selfdoc
