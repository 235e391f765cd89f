// TerminalScreen: the full-screen session on the controlling terminal, and
// the one state machine of who has the terminal. It takes the screen
// (alternate screen, raw keys, no echo), mirrors PcScreen into it through a
// FrameWriter, lends the terminal to a child program or to the shell while
// stopped, and gives it back as it was found. It uses the terminal's
// description (terminfo) and its modes (termios) only; selfdoc draws for
// itself, and each frame goes out in one write.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "console/pc_screen.hpp"
#include "console/terminal/colour_map.hpp"
#include "console/terminal/crash_guard.hpp"
#include "console/terminal/death_watch.hpp"
#include "console/terminal/frame_writer.hpp"
#include "console/terminal/terminal_description.hpp"

namespace selfdoc {

// Input modes of the terminal beyond the raw keys, set while the screen is
// ours and taken off whenever it is given back.
struct InputModes {
  unsigned keyboardFlags = 0;  // progressive keyboard enhancements pushed; 0: none
  bool mouseWheel = false;     // mouse reporting on, for the wheel
  bool bracketedPaste = false;  // pasted text comes between brackets, told apart from keys
  friend bool operator==(const InputModes&, const InputModes&) = default;
};

// Who has the terminal. Every change selfdoc makes to it (raw modes, the
// alternate screen, the input modes) is made and undone by the transitions
// below, in terminal_screen.cpp, and nowhere else; the crash guard is armed
// in exactly the states whose changes a crash must undo.
//
//   asFound --start--> ours --lendToChild--> lentToChild
//   ours <--takeBack-- childDone <--childEnded-- lentToChild
//   childDone --lendToChild--> lentToChild       (the next program)
//   ours, childDone --suspend--> stopped --resume--> the state it left
//   any --end--> ended                            (again: nothing)
enum class TerminalState {
  asFound,      // nothing changed yet: the shell's modes and screen
  ours,         // raw keys, no echo; the alternate screen from the first frame on
  lentToChild,  // a child program runs in the shell's modes, on the PC's screen as it was lent
  childDone,    // the child has ended: raw keys again, its output still on show
  stopped,      // the program stops (or stopped): the shell's modes and screen
  ended,        // given back for good
};

class TerminalScreen {
 public:
  // output: the terminal's strings; defaultRows and defaultColumns: its size
  // when it reports none; fd: the terminal.
  TerminalScreen(ColourDepth depth, BlinkBit blinkBit, OutputCapabilities output, int defaultRows = 0,
                 int defaultColumns = 0, int fd = STDOUT_FILENO)
      : caps_(output),
        writer_(std::move(output), depth, blinkBit),
        defaultRows_(defaultRows),
        defaultColumns_(defaultColumns),
        fd_(fd) {}
  ~TerminalScreen() { end(); }
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  TerminalState state() const { return state_; }
  // Shown and taking input.
  bool ours() const { return state_ == TerminalState::ours; }
  // A child program's run or its output holds the terminal.
  bool lent() const { return state_ == TerminalState::lentToChild || state_ == TerminalState::childDone; }
  // A crash now would give the terminal back (the program's modes are on).
  bool crashGuarded() const { return crashGuard_.armed(); }

  // The transitions; each does nothing from a state the diagram does not
  // leave it from.
  //
  // asFound to ours: raw modes now, the alternate screen with the first frame.
  void start();
  // ours or childDone to lentToChild: the shell's modes, and the terminal
  // showing pc (the screen the PC hands its child: for a document's
  // command cleared white on blue, the cursor at the top left), with the
  // cursor shown and the rendition of its cell for the child's output.
  void lendToChild(const PcScreen& pc);
  // lentToChild to childDone: raw keys again, but nothing is repainted.
  void childEnded();
  // childDone (or lentToChild) to ours: the next show() repaints all of it.
  void takeBack();
  // ours or childDone to stopped: as lendToChild, for the shell while the
  // program is stopped. False from any other state: nothing to hand over.
  bool suspend();
  // stopped to the state it was stopped from, with that state's modes (set
  // again, whatever they were meanwhile); to ours, the next show() repaints.
  void resume();
  // Any state to ended: the terminal as it was found, the screen from
  // before, the shell's modes. With keep, that screen (but for its status
  // row, where the shell's prompt comes) is then written out below the
  // shell's text, so that it stays on the terminal as on a PC.
  void end(const PcScreen* keep = nullptr);

  // While ours: draws the cells of screen that differ from what the
  // terminal shows, places or hides the cursor, and sends the frame in one
  // write. hint is the scroll the screen made since the last frame.
  // highlighted: cells the terminal shows marked, on top of the screen.
  void show(const PcScreen& pc, std::optional<ScrollHint> hint = std::nullopt,
            std::span<const Position> highlighted = {});
  // Replaces everything with one line of text (the terminal is too small).
  void showNotice(const std::string& text);
  // The terminal shows more colours than its description says: depth, set
  // by these strings. The next show() draws every cell anew.
  void setColours(ColourDepth depth, const std::string& foreground, const std::string& background) {
    writer_.setColours(depth, foreground, background);
  }
  // The next show() draws every cell anew on a cleared terminal.
  void invalidate();
  // The terminal has a new size.
  void resize(int rows, int columns);
  // The terminal's bell.
  void ring();
  // Back from a stop after a child program: the shell had the terminal, and
  // the child's output is gone; the PC's screen is shown as it was lent.
  void showAgainAfterStop(const PcScreen& pc);
  // While lent: text written on after the child's output, in the rendition
  // of attribute (the PC's teletype keeps the cell's attribute).
  void writeAfterChild(std::string_view text, std::uint8_t attribute);

  // A query for the terminal, sent with the next frame that takes the
  // screen, just after the switch to the full-screen screen (or at once,
  // with everything drawn again, when the screen is on show).
  void askWithFrame(std::string query);

  // The input modes to have while the screen is ours. They go out at once
  // when a frame has been shown, or else after the next frame (on the
  // alternate screen, whose keyboard modes are its own), and again after
  // every return to ours.
  void setInputModes(InputModes modes);

 private:
  // Moves to state and arms the crash guard for it: every transition ends here.
  void enter(TerminalState state);
  // Appends what takes the screen, and the query waiting for it.
  void takeWithQuery();
  // Sends out, all of it.
  void send(const std::string& out) const;
  void setModes(const termios& modes) const;
  // What ours changed beyond the modes undone: the input modes withdrawn,
  // the alternate screen left, the normal rendition, scroll region and
  // cursor back (when a frame went out since the screen was taken).
  void leaveScreen();
  // Entering ours again: the next frame takes the alternate screen, clears
  // it and draws everything, and the input modes go out after it.
  void prepareScreen();
  // What the first frame after prepareScreen() begins with.
  void enterScreen(std::string& out);
  // The terminal made to show pc for a child program, and its settings.
  void showChildScreen(const PcScreen& pc);
  // After a frame has reached the terminal (on the alternate screen): the
  // input modes, when due.
  void afterFlush();
  // Before the terminal is given back: the input modes taken off.
  void withdrawInputModes();
  // What a crash handler writes to give the terminal back from here.
  std::string restoreSequence() const;
  void armCrashGuard();

  OutputCapabilities caps_;
  FrameWriter writer_;
  int defaultRows_;
  int defaultColumns_;
  int fd_;
  int rows_ = PcScreen::rows;  // the terminal's size
  int columns_ = PcScreen::columns;
  TerminalState state_ = TerminalState::asFound;
  TerminalState stoppedFrom_ = TerminalState::ours;  // where resume() returns
  InputModes modes_;          // wanted while ours
  InputModes modesSent_;      // on the terminal now
  bool modesDue_ = false;     // modes_ go out after the next frame
  bool flushed_ = false;      // a frame went out since the screen was taken
  bool fullScreen_ = false;   // the full-screen mode (alternate screen) was entered and not left
  termios shellModes_{};      // the terminal's modes before start()
  termios programModes_{};    // raw keys, no echo, a line feed that only moves down
  bool modesKnown_ = false;   // standard output is a terminal with modes
  CrashGuard crashGuard_;
  DeathWatch deathWatch_;     // gives the terminal back should the program be killed
  std::string out_;           // the bytes being put together
  std::string query_;         // goes out with the frame that takes the screen
};

// The terminal handed over to a child program for the span of its run:
// lent on construction, raw keys again on destruction.
class TerminalHandOver {
 public:
  TerminalHandOver(TerminalScreen& terminal, const PcScreen& pc) : terminal_(terminal) { terminal_.lendToChild(pc); }
  ~TerminalHandOver() { terminal_.childEnded(); }
  TerminalHandOver(const TerminalHandOver&) = delete;
  TerminalHandOver& operator=(const TerminalHandOver&) = delete;

 private:
  TerminalScreen& terminal_;
};

}  // namespace selfdoc
