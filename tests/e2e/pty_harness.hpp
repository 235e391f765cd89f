// PtySession: a program run in a pseudo-terminal of a given size, with all
// it writes decoded by a real terminal emulator (libvterm), for end-to-end
// tests and whole-process measurements: keys in, cells, colours, cursor,
// standard error, exit status and byte counts out.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selfdoc::e2e {

using namespace std::chrono_literals;

struct PtyOptions {
  int rows = 25;
  int columns = 80;
  // NAME=value pairs set for the program on top of TERM=xterm-256color and
  // LANG=C.UTF-8; "NAME=" with nothing after it removes NAME.
  std::vector<std::string> environment;
  // Signals the program is started with ignored; every other one has its
  // default action, whatever the test runner has.
  std::vector<int> ignoredSignals;
  // What the "shell" screen shows before the program starts, to check that
  // the program gives it back.
  std::string shellScreen = "$ selfdoc\r\n";
  // The program runs as a job of a stand-in shell: in its own process group,
  // in the foreground, so that a stop (SIGTSTP) really stops it. Without
  // this it leads an orphaned process group, where the kernel drops SIGTSTP.
  bool jobControl = false;
  // The terminal answers the progressive keyboard protocol's query and keeps
  // its stacks of flags, one for each screen (libvterm alone knows nothing of
  // the protocol).
  bool keyboardProtocol = false;
  // The terminal answers the capability query for its colour count ("Co")
  // with this number; 0: it does not know the query (libvterm's way).
  int colourCount = 0;
  // The terminal answers the capability query for "RGB" as known (it takes
  // direct colours); false: it does not know the query.
  bool directColour = false;
};

// One cell as the emulator shows it; colours as 0xRRGGBB.
struct ScreenCell {
  char32_t character = U' ';
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  int foregroundIndex = -1;  // the palette entry, -1 for a direct colour
  int backgroundIndex = -1;
  bool defaultForeground = false;
  bool defaultBackground = false;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
};

class PtySession {
 public:
  PtySession(const std::string& program, const std::vector<std::string>& arguments,
             PtyOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Bytes as the keyboard sends them.
  void send(std::string_view bytes);
  // A key as the emulator sends it in its current modes (cursor keys follow
  // the application-cursor mode a program may have set).
  void press(VTermKey key, VTermModifier modifier = VTERM_MOD_NONE);
  // Text pasted as the emulator pastes it: between the brackets of a
  // bracketed paste when the program has turned that on, bare otherwise.
  void paste(std::string_view text);
  void signal(int number);
  // The terminal changes size; the program gets SIGWINCH.
  void resize(int rows, int columns);
  // One step of the mouse wheel over a cell, sent as the emulator encodes
  // it when the program has asked for mouse reports (nothing otherwise).
  void wheel(bool up, int row = 10, int column = 10);

  // Reads the program's output until condition holds or the time is up;
  // returns whether it held.
  bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);
  bool waitForText(std::string_view text, std::chrono::milliseconds timeout = 5s);
  bool waitForRow(int row, std::string_view text, std::chrono::milliseconds timeout = 5s);
  // Reads what the program has written so far, waiting for nothing: all it
  // wrote, once it is stopped or waits for a key.
  void drain();
  // Reads until the program has written nothing for quiet: for a test that
  // checks that nothing more comes; to wait for something, waitUntil it.
  void settle(std::chrono::milliseconds quiet = 200ms, std::chrono::milliseconds timeout = 5s);
  // Waits for the program to end, reading all it wrote; its exit status (or
  // 128 + signal), empty when it has not ended in time.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = 5s);
  // Reads all that is written until no process holds the terminal any more
  // (the program and whatever it left running, its watcher included, are
  // gone); false when one still does when the time is up.
  bool waitForHangUp(std::chrono::milliseconds timeout = 5s);
  // After waitForExit: the signal that ended the program, 0 when it exited
  // (with jobControl the stand-in shell exits with the status).
  int endSignal() const { return endSignal_; }

  // The screen. Rows as UTF-8; trailing blanks are kept in rowText and
  // removed in trimmedRow.
  std::string rowText(int row) const;
  std::string trimmedRow(int row) const;
  std::string screenText() const;
  ScreenCell cell(int row, int column) const;
  VTermPos cursor() const;
  // The emulator's colour for a palette entry, as 0xRRGGBB.
  std::uint32_t paletteRgb(int index) const;
  bool cursorVisible() const { return cursorVisible_; }
  bool alternateScreen() const { return alternateScreen_; }
  bool mouseReporting() const { return mouseReporting_; }
  // The window title the program set last (OSC 0 or 2), and how deep it
  // left the terminal's title stack (CSI 22 t saves, CSI 23 t gives back).
  const std::string& title() const { return title_; }
  int titleStackDepth() const;
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // Everything the program wrote to the terminal so far, in bytes.
  std::size_t bytesWritten() const { return output_.size(); }
  // The bytes it wrote from a count of bytesWritten() on.
  std::string outputSince(std::size_t mark) const { return output_.substr(std::min(mark, output_.size())); }
  // Bytes sent to the program that it has not read yet.
  std::size_t unreadInput() const;
  // Its standard error, kept apart from the terminal.
  const std::string& errorText() const { return errorText_; }
  // The terminal's modes before the program started and now.
  const termios& modesBefore() const { return modesBefore_; }
  termios modesNow() const;
  // The program's process (with jobControl, not the stand-in shell's).
  pid_t pid() const { return program_; }
  // Whether the program is stopped (by SIGTSTP or SIGSTOP).
  bool stopped() const;
  // With keyboardProtocol: the flags in force on the screen on show, how
  // deep each screen's stack is, and how often the program asked.
  unsigned keyboardFlags() const;
  std::size_t keyboardStackDepth(bool alternate) const { return keyboardStacks_[alternate ? 1 : 0].size(); }
  int keyboardQueries() const { return keyboardQueries_; }

 private:
  // Reads what is there within timeout; false when nothing came.
  bool pump(std::chrono::milliseconds timeout);
  // What the program wrote, to the emulator; with keyboardProtocol, the
  // protocol's sequences taken out and answered on the way.
  void feedTerminal(std::string_view bytes);
  void keyboardSequence(char leader, std::string_view parameters);
  static int onSetTermProp(VTermProp prop, VTermValue* value, void* user);
  static void onOutput(const char* bytes, std::size_t length, void* user);

  int rows_;
  int columns_;
  int master_ = -1;
  int errorPipe_ = -1;
  pid_t child_ = -1;
  pid_t program_ = -1;
  std::optional<int> status_;
  int endSignal_ = 0;
  bool keyboardProtocol_ = false;
  int colourCount_ = 0;
  bool directColour_ = false;
  std::string held_;  // the start of a sequence that may be the protocol's
  std::vector<unsigned> keyboardStacks_[2];  // main and alternate screen
  int keyboardQueries_ = 0;
  VTerm* terminal_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
  bool alternateScreen_ = false;
  bool mouseReporting_ = false;  // the program asked for mouse reports
  std::string title_;
  std::string output_;  // all the program wrote to the terminal
  std::string errorText_;
  termios modesBefore_{};
};

// The text of a file made for a test, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::vector<std::uint8_t>& bytes, std::string_view suffix = "");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace selfdoc::e2e
