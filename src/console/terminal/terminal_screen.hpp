// TerminalScreen: the full-screen session on the controlling terminal. It
// takes the screen (alternate screen, raw keys, no echo), mirrors PcScreen
// into it through a FrameWriter, lends the terminal to a child program, and
// gives it back as it was found. It uses the terminal's description
// (terminfo) and its modes (termios) only; each frame goes out in one write.
#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "console/pc_screen.hpp"
#include "console/terminal/colour_map.hpp"
#include "console/terminal/crash_guard.hpp"
#include "console/terminal/frame_writer.hpp"
#include "console/terminal/terminal_description.hpp"

namespace selfdoc {

// Input modes of the terminal beyond the raw keys, set while the screen is
// ours and taken off whenever it is given back.
struct InputModes {
  unsigned keyboardFlags = 0;  // progressive keyboard enhancements pushed; 0: none
  bool mouseWheel = false;     // mouse reporting on, for the wheel
  friend bool operator==(const InputModes&, const InputModes&) = default;
};

class TerminalScreen {
 public:
  // output: the terminal's strings; defaultRows and defaultColumns: its size
  // when it reports none.
  TerminalScreen(ColourDepth depth, BlinkBit blinkBit, OutputCapabilities output, int defaultRows = 0,
               int defaultColumns = 0)
      : depth_(depth),
        blinkBit_(blinkBit),
        caps_(output),
        writer_(std::move(output), depth, blinkBit),
        defaultRows_(defaultRows),
        defaultColumns_(defaultColumns) {}
  ~TerminalScreen() { restore(); }
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Shown and taking input: started and neither lent nor restored.
  bool running() const { return state_ == State::running; }
  bool started() const { return state_ != State::off; }

  // Takes the screen on standard output: raw modes now, the alternate
  // screen with the first frame.
  void start();
  // Draws the cells of screen that differ from what the terminal shows,
  // places or hides the cursor, and sends the frame in one write. hint is
  // the scroll the screen made since the last frame.
  void show(const PcScreen& pc, std::optional<ScrollHint> hint = std::nullopt);
  // Replaces everything with one line of text (the terminal is too small).
  void showNotice(const std::string& text);
  // The next show() draws every cell anew on a cleared terminal.
  void invalidate();
  // The terminal has a new size.
  void resize(int rows, int columns);
  // The terminal's bell.
  void ring();

  // The input modes to have while the screen is ours. They go out at once
  // when a frame has been shown, or else after the next frame (on the
  // alternate screen, whose keyboard modes are its own), and again after
  // every takeBack().
  void setInputModes(InputModes modes);

  // Lends the terminal to a child program, or to the shell while the
  // program is stopped: the shell's modes and screen.
  void lend();
  // The child has ended: raw keys again, but nothing is repainted.
  void rawInput();
  // Takes the lent screen back; the next show() repaints all of it.
  void takeBack();

  // Ends the session and leaves the terminal as it was found: the screen
  // from before, the shell's modes. With keep, that screen (but for its
  // status row, where the shell's prompt comes) is then written out below
  // the shell's text, so that it stays on the terminal as on a PC. Harmless
  // when done already.
  void restore(const PcScreen* keep = nullptr);

 private:
  enum class State {
    off,      // not started
    running,  // the screen is ours
    lent,     // a child program has the terminal in the shell's modes
    lentRaw,  // the child has ended: our raw input modes, the shell's screen
    ended,    // restored for good
  };

  // Sends out, all of it.
  void send(const std::string& out) const;
  void setModes(const termios& modes) const;
  // The alternate screen left and the normal rendition, scroll region and
  // cursor back, when a frame went out since the screen was taken.
  void release();
  // After a frame has reached the terminal (on the alternate screen): the
  // input modes, when due.
  void afterFlush();
  // Before the terminal is given back: the input modes taken off.
  void withdrawInputModes();
  // What a crash handler writes to give the terminal back from here.
  std::string restoreSequence() const;
  void armCrashGuard();
  // The cells of pc as text with their attributes, row after row, but for
  // the status row.
  std::string screenCopy(const PcScreen& pc) const;

  ColourDepth depth_;
  BlinkBit blinkBit_;
  OutputCapabilities caps_;
  FrameWriter writer_;
  int defaultRows_;
  int defaultColumns_;
  int rows_ = PcScreen::rows;  // the terminal's size
  int columns_ = PcScreen::columns;
  State state_ = State::off;
  InputModes modes_;          // wanted while running
  InputModes modesSent_;      // on the terminal now
  bool modesDue_ = false;     // modes_ go out after the next frame
  bool flushed_ = false;      // a frame went out since the screen was taken
  termios shellModes_{};      // the terminal's modes before start()
  termios programModes_{};    // raw keys, no echo, a line feed that only moves down
  bool modesKnown_ = false;   // standard output is a terminal with modes
  CrashGuard crashGuard_;
  std::string out_;           // the bytes being put together
};

// The terminal handed over to a child program for the span of its run:
// lent on construction, raw keys again on destruction.
class TerminalHandOver {
 public:
  explicit TerminalHandOver(TerminalScreen& curses) : curses_(curses) { curses_.lend(); }
  ~TerminalHandOver() { curses_.rawInput(); }
  TerminalHandOver(const TerminalHandOver&) = delete;
  TerminalHandOver& operator=(const TerminalHandOver&) = delete;

 private:
  TerminalScreen& curses_;
};

}  // namespace selfdoc
