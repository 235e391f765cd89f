// TerminalConsole: the console on the controlling terminal. PcScreen is
// mirrored to the terminal (TerminalScreen) when the viewer is about to wait;
// terminal input is decoded into PC keys; ticks come from the local clock;
// files are the host's, relative to the current directory.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/host/host_files.hpp"
#include "console/terminal/colour_map.hpp"
#include "console/terminal/terminal_screen.hpp"
#include "console/terminal/key_decoder.hpp"
#include "console/terminal/signal_watch.hpp"
#include "console/terminal/terminal_description.hpp"

namespace selfdoc {

struct TerminalOptions {
  bool mono = false;  // report mode 7 and show monochrome attributes
  PrintCommands printers;  // what LPT1 and LPT2 run; empty: no printer
  bool keepScreen = false;   // leave the last screen on the terminal at exit
  bool mouseWheel = false;   // mouse reporting on: the wheel gives Up and Down
  bool iceColours = false;   // attribute bit 7 as an intense background, not blink
};

// Why the terminal cannot be used at all (no terminal type, an unknown one).
struct TerminalUnusable {
  std::string reason;
};

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

class TerminalConsole : public Console {
 public:
  // Measures the terminal and reads its description; takes nothing over
  // yet. Throws TerminalUnusable when the terminal type is unknown.
  explicit TerminalConsole(TerminalOptions options = {});
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Gives the terminal back as it was found. Harmless when done already.
  void restore();

  void emptyKeyboardBuffer() override;
  bool screenInView() const override { return !noticeShown_ && !tooSmall(); }
  std::uint64_t screenReturns() const override { return returns_; }

  int getVideoMode() override;
  void teletype(std::uint8_t character) override;
  void printString(std::span<const std::uint8_t> text) override;

  OpenResult createFile(std::string_view name) override { return files_.create(name); }
  OpenResult openFile(std::string_view name) override { return files_.open(name); }
  OpenResult createSeenFile(std::string_view name, const FileFacts& seen) override {
    return files_.create(name, &seen);
  }
  OpenResult openSeenFile(std::string_view name, const FileFacts& seen) override { return files_.open(name, &seen); }
  FileStatus writeFile(FileHandle handle, std::span<const std::uint8_t> bytes) override {
    return files_.write(handle, bytes);
  }
  FileStatus closeFile(FileHandle handle) override { return files_.close(handle); }
  FileFacts lookUpFile(std::string_view name) override { return files_.lookUp(name); }
  void beginOutput(FileHandle handle, std::span<const std::uint8_t> bytes, bool last = true) override {
    files_.beginOutput(handle, bytes, last);
  }
  std::optional<FileStatus> pollOutput(FileHandle handle) override { return files_.stepOutput(handle); }
  void cancelOutput(FileHandle handle) override { files_.cancelOutput(handle); }
  ProgramResult execProgram(const std::string& program,
                            const std::vector<std::string>& arguments) override;
  std::vector<std::string> environment() const override;
  void markFound(std::span<const std::uint8_t> text) override;
  void markCutRows(std::span<const int> rows) override;
  bool workInterrupted() override;
  void checkEndRequest() override;
  void markCells(Position start, int count) override;
  int exitProcess(int code) override;
  int terminateProgram() override;

 private:
  void beforeVideoOperation() override;
  // The waits: each sleep is a poll() on the terminal and the signals, the
  // screen shown before it.
  Key waitForKey() override;
  std::optional<Key> lookForKey() override;
  std::optional<Key> sleepForKey() override;
  std::optional<Key> waitForKeyOrInput() override;
  std::uint32_t lookAtTicks() override;
  void sleepForTick() override;
  using Deadline = std::chrono::steady_clock::time_point;

  // Before a video operation other than teletype: the session starts, or a
  // hand-over to a child program ends.
  void takeScreen();
  // Before a key is read: raw input, the session started unless a child's
  // output is still on show.
  void startInput();
  // Mirrors PcScreen to the terminal if it changed since the last frame.
  void present();
  // Waits for input, a signal or the deadline (none: no limit), then takes
  // whatever input came into the decoder. Throws SessionEnd when a signal
  // asked the program to end or the terminal hung up.
  void wait(std::optional<Deadline> until);
  void readInput();
  void checkSignals();
  // Runs argv to its end in a child process; report is a close-on-exec
  // pipe through which the child tells why exec failed. Throws SessionEnd,
  // the child ended first, when a signal asks the program to end.
  ProgramResult runChild(std::vector<char*>& argv, int report[2]);
  // The next key, without the suspend key: Ctrl+Z, which no command uses,
  // stops the program instead (and is not handed on). Pasted keys are
  // dropped unless the printable ones are typed into a prompt; while the
  // too-small notice is on show every key is dropped. take removes it.
  std::optional<Key> nextKey(bool take);
  // Hands the terminal back to the shell, stops the process group, and on
  // continuing takes the terminal again and repaints from PcScreen.
  void suspend();
  // After SIGCONT that did not follow a stop of ours (SIGSTOP from outside):
  // the terminal's modes and screen may be anyone's; they are set again.
  void retake();
  // Back from a stop: the screen repainted, or, after a child program, its
  // output left on show until the viewer draws.
  void afterResume();
  // Asks the terminal whether it speaks the kitty keyboard protocol. The
  // answer comes with the keys: noteAnswers() turns the protocol on once it
  // is in; settleProbe() waits for it (a short while at most) before the
  // terminal is handed to a child, the shell or a stop.
  void askKeyboardProtocol();
  void noteAnswers();
  void settleProbe();
  void measureSize();
  // The terminal's size changed: the notice, or the whole screen again.
  void applySize();
  bool tooSmall() const { return !fitsTerminal(size_.rows, size_.columns); }
  KeyDecoder::Time decoderNow() const;

  // What the terminal was found to be at start.
  struct Setup {
    TerminalSize size;
    ColourDepth depth = ColourDepth::none;
    int videoMode = 3;
    TerminalSize defaultSize;    // what the description gives
    OutputCapabilities output;   // the description's output strings
    std::vector<KeyCode> keys;   // the key codes it names
    bool askDirect = false;      // whether the terminal is asked for direct colours
  };
  static Setup probe(TerminalOptions options);

  const Setup setup_;
  const bool keepScreen_;
  const bool mouseWheel_;
  TerminalSize size_;  // the last measured size
  SignalWatch signals_;
  KeyDecoder decoder_;
  TerminalScreen terminal_;  // who has the terminal, and the mirror
  HostFiles files_;

  bool sizePending_ = false;    // a resize came while the screen was not ours
  bool noticeShown_ = false;    // the too-small notice is on show
  std::uint64_t returns_ = 0;   // the screen taken back after a stop or a child, or its notice gone
  std::uint64_t shownChanges_ = 0;
  std::uint64_t shownOverlays_ = 0;  // overlayChanges() when the last frame was sent
  bool shownAny_ = false;       // a frame has been sent since the screen was taken
  std::vector<std::uint8_t> found_;  // the text found, marked until the next key
  std::vector<Position> markedCells_;  // cells marked until the next key
  std::vector<int> cutRows_;  // rows whose line goes on past the right edge, marked ">"
  bool marksChanged_ = false;   // the marks on show are no longer the ones wanted
  unsigned shownBells_ = 0;
  enum class Probe { notAsked, asked, answered };
  Probe probe_ = Probe::notAsked;  // the keyboard protocol query
  std::chrono::steady_clock::time_point lastInputReport_{};  // when input was last reported to the viewer
  std::chrono::steady_clock::time_point probeAskedAt_;
  std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
};

// The size of the terminal on fd, by ioctl; empty when fd is no terminal.
std::optional<TerminalSize> measureTerminal(int fd);

// The colours to show with, from the description's count and what the
// environment says beyond it.
struct ColourChoice {
  ColourDepth depth = ColourDepth::ansi8;
  bool xtermStrings = false;  // set 256 colours with xterm's strings, not the description's
  bool askDirect = false;     // ask the terminal whether it takes direct colours
};
// `term`, `colorterm` as $TERM and $COLORTERM; `inTmux`: $TMUX is set;
// `inScreen`: $STY (GNU screen's) is set; `xterm`: $XTERM_VERSION is set.
ColourChoice chooseColours(int colours, std::string_view term, std::string_view colorterm, bool inTmux, bool inScreen,
                           bool xterm);

}  // namespace selfdoc
