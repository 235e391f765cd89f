// The console of the Windows viewer: the PC services on a Windows console.
// Keys come from the console's input records, the screen is written as
// cells whose attributes are the PC's own (the console's colour table is
// set to the PC's colours for the run), time is the local clock, files are
// the host's, and a document's command runs through the command
// interpreter with the console handed over to it. Everything the viewer
// changes (the screen buffer shown, the modes, the colour table, the
// cursor, the title) is given back on every way out, Ctrl+C and Ctrl+Break
// included. Compiled only for Windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

namespace selfdoc {

// Why a write-out to LPT1 or LPT2 fails in the Windows viewer.
inline constexpr std::string_view windowsCannotPrint = "no printer here: write to a file and print that";

// The key a console input record's key press stands for, if any (a press
// of Shift, Ctrl or Alt alone stands for none).
std::optional<Key> keyFromRecord(const KEY_EVENT_RECORD& record);

// Where the 80x25 screen stands in a console window of that size: centred
// as the terminal viewer centres it, at the top left when the window is
// smaller.
COORD screenOrigin(int windowColumns, int windowRows);

class WindowsConsole : public Console {
 public:
  // Takes the console: a screen buffer of its own, its modes and the PC's
  // colours; in a console of its own (started from Explorer) an 80x25
  // window titled `title`. Throws nothing: `ready()` says whether the
  // console could be taken.
  explicit WindowsConsole(const std::wstring& title);
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  bool ready() const { return ready_; }
  // Gives everything back as it was; safe to call more than once.
  void restore();
  // The file the document is shown from, which a write-out never replaces.
  static std::optional<FileIdentity> identityOf(const std::wstring& path);

  int getVideoMode() override { return 3; }
  void emptyKeyboardBuffer() override;
  OpenResult createFile(std::string_view name) override { return open(name, false); }
  OpenResult openFile(std::string_view name) override { return open(name, true); }
  FileStatus writeFile(FileHandle handle, std::span<const std::uint8_t> bytes) override;
  FileStatus closeFile(FileHandle handle) override;
  FileFacts lookUpFile(std::string_view name) override;
  ProgramResult execProgram(const std::string& program, const std::vector<std::string>& arguments) override;
  std::vector<std::string> environment() const override;
  int exitProcess(int code) override;
  int terminateProgram() override;
  // What a find found, and a prompt's earlier text: shown reversed until
  // the next key is read, as the terminal viewer shows them.
  void markFound(std::span<const std::uint8_t> text) override { found_.assign(text.begin(), text.end()); }
  void markCells(Position start, int count) override;

 protected:
  Key waitForKey() override;
  std::optional<Key> lookForKey() override;
  std::optional<Key> sleepForKey() override;
  std::uint32_t lookAtTicks() override;
  void sleepForTick() override;
  void abandonFile(FileHandle handle) override;

 private:
  struct OpenFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring target;     // the file the bytes are for
    std::wstring temporary;  // where they go until the close
    bool failed = false;     // a write failed: the target stays as it was
    std::string reason;
  };

  OpenResult open(std::string_view name, bool keepRest);
  // Takes the console's modes, colours and screen buffer (again, after a
  // program has had them).
  void take();
  // Gives them back to what they were before take.
  void giveBack();
  // Shows the screen (or the overlay) as it stands, when it has changed.
  void show();
  // Reads the input records there are, waiting up to `milliseconds` (or for
  // ever) for the first when no key is queued; true when a key is queued.
  bool pump(DWORD milliseconds);
  void takeRecords();
  [[noreturn]] void consoleGone();
  // The window's size now, and where the screen stands in it.
  void measure();
  DWORD untilNextTick() const;

  bool ready_ = false;
  bool ownConsole_ = false;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE original_ = INVALID_HANDLE_VALUE;  // the buffer shown before
  HANDLE buffer_ = INVALID_HANDLE_VALUE;    // the viewer's own
  DWORD inputMode_ = 0;
  DWORD outputMode_ = 0;
  CONSOLE_SCREEN_BUFFER_INFOEX originalInfo_{};
  CONSOLE_CURSOR_INFO originalCursor_{};
  std::wstring originalTitle_;
  bool taken_ = false;
  CRITICAL_SECTION lock_;

  COORD window_{80, 25};
  COORD origin_{0, 0};
  std::vector<CHAR_INFO> shown_;  // what the window shows, to draw only changes
  bool redraw_ = true;
  std::deque<Key> keys_;
  std::vector<std::uint8_t> found_;
  std::vector<Position> markedCells_;

  std::map<FileHandle, OpenFile> files_;
  FileHandle nextHandle_ = 5;  // after the handles DOS keeps for itself
};

}  // namespace selfdoc
