// Console: the PC services the viewer calls (video, keyboard, timer, DOS
// files and programs, the two hardware accesses of direct video), provided
// over an emulated PcScreen. The terminal and the headless consoles differ
// only in where keys, ticks, files and programs come from.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.hpp"
#include "console/pc_screen.hpp"

namespace selfdoc {

// Thrown by a console when no more input can come: a headless script is used
// up, the terminal hung up, or a signal asked the program to end. The viewer
// does not catch it; whoever started the viewer does.
struct SessionEnd {
  int status = 0;
  int signal = 0;  // the signal that asked for the end, if one did: the program ends by it
};

using FileHandle = int;

struct OpenResult {
  std::optional<FileHandle> handle;  // empty on failure
  std::string reason;                // why it failed
  // Nothing was opened because the name no longer stands for what it stood
  // for when it was looked up (see createSeenFile).
  bool changed = false;
};

struct FileStatus {
  bool ok = true;
  std::string reason;  // why it failed
};

// A file as the host knows it: two names for one file give the same identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What a name stands for before anything is opened.
struct FileFacts {
  enum class Kind { absent, regular, other };
  Kind kind = Kind::absent;               // other: a printer, a device, a pipe, a folder...
  std::optional<FileIdentity> identity;  // when the name is an existing file
  // When the name is a symbolic link: the file it leads to, which is what
  // is written (kind and identity are that file's).
  std::optional<std::string> linkTarget;
  std::optional<FileIdentity> folder;  // the folder that holds what is written
  bool operator==(const FileFacts&) const = default;
};

// 1 or 2 when the name is the device LPT1 or LPT2 (any case, with or
// without one trailing colon); 0 for every other name.
int printerPort(std::string_view name);

struct ProgramResult {
  bool started = false;
  int exitCode = 0;
  std::string reason;  // why it did not start
};

// Not a PC service: input that arrives while the viewer waits (a pipe shown
// as it is read, a file followed as it grows). The console takes it in its
// waits, beside the keys, so that the viewer stays single-threaded and
// blocks in the key read alone.
class InputFeed {
 public:
  virtual ~InputFeed() = default;
  // Whether more input may still come.
  virtual bool open() const = 0;
  // The descriptor that turns readable when input can be taken; none when
  // the feed is looked at once a tick instead (a file that may grow).
  virtual std::optional<int> descriptor() const = 0;
  // Takes what has arrived, one bounded piece, without blocking; true when
  // anything changed (more input, or its end).
  virtual bool takeInput() = 0;
};

class Console {
 public:
  virtual ~Console() = default;

  PcScreen& screen() { return screen_; }
  const PcScreen& screen() const { return screen_; }

  // Video (BIOS INT 10h), all on display page 0.
  virtual int getVideoMode() = 0;
  virtual void setCursor(int row, int column) {
    beforeVideoOperation();
    screen_.setCursor(row, column);
  }
  virtual Position getCursor() const { return screen_.cursor(); }
  virtual void writeCells(std::uint8_t character, std::uint8_t attribute, int count) {
    beforeVideoOperation();
    screen_.writeCells(character, attribute, count);
  }
  virtual void scrollWindowUp(Window window, std::uint8_t attribute) {
    beforeVideoOperation();
    screen_.scrollWindowUp(window, attribute);
  }
  // Function 07h with one line.
  virtual void scrollWindowDown(Window window, std::uint8_t attribute) {
    beforeVideoOperation();
    screen_.scrollWindowDown(window, attribute);
  }
  // Function 07h with zero lines: the whole window is blanked.
  virtual void clearWindow(Window window, std::uint8_t attribute) {
    beforeVideoOperation();
    screen_.clearWindow(window, attribute);
  }
  virtual void teletype(std::uint8_t character) {
    beforeVideoOperation();
    screen_.teletype(character);
  }
  // Function 10h, subfunction 03h: attribute bit 7 blinks (as at start) or
  // gives a bright background. The terminal console takes the document's
  // choice once, where it starts (TerminalOptions::iceColours).
  void setBlinking(bool on) {
    beforeVideoOperation();
    blinking_ = on;
  }
  bool blinking() const { return blinking_; }

  // Keyboard (BIOS INT 16h) and timer (BIOS INT 1Ah).
  //
  // The waits. A DOS program waits by asking again: it loops on "is a key
  // there?" or on the tick count until the answer changes. The console
  // tells such a loop from a single look by the order of the calls, and
  // turns it into a sleep, so that no wait of the viewer keeps the
  // processor busy:
  //  - readKey always waits: it sleeps until a key comes.
  //  - keyWaiting looks once; a keyWaiting that finds no key right after
  //    one that found none is a poll loop: it sleeps until a key comes or
  //    the timer ticks, then looks again.
  //  - readTicks reads the count once; a readTicks right after a readTicks
  //    that gave the same count sleeps until the count changes.
  // Any other of the three calls in between starts the count again; video
  // and file services do not. A console supplies the looks and the sleeps
  // (the hooks below); which one a call is, is decided here alone.
  //
  // readKey takes the next key; keyWaiting shows it without taking it.
  Key readKey();
  std::optional<Key> keyWaiting();
  // Ticks since midnight, 1193180/65536 a second.
  std::uint32_t readTicks();
  // Text the terminal pastes is never a command: where the viewer reads
  // keys, a console that tells pasted text from typed keys drops it, but
  // while a prompt field takes typing (this set), the printable characters
  // of a paste come as typed keys.
  void setPastedTextTyped(bool typed) { pastedTextTyped_ = typed; }
  bool pastedTextTyped() const { return pastedTextTyped_; }
  // Not a PC service: whether a long piece of the host's own work (counting
  // or searching a large text) should stop because a key is waiting; an Esc
  // that stops it is taken, any other key stays for the viewer. A request
  // to end ends the session here as in any wait. By default work never stops.
  virtual bool workInterrupted() { return false; }
  // Not a PC service: ends the session (as any wait does) when a request to
  // end came, for the host's long work that no key may stop.
  virtual void checkEndRequest() {}
  // Not a PC service: the feed taken in every wait from now on (null: none).
  void setInputFeed(InputFeed* feed) { feed_ = feed; }
  InputFeed* inputFeed() const { return feed_; }
  // As readKey, but while a feed is open it also ends, with no key, once the
  // feed has taken input since the last call (at once, but at most once
  // every inputReportMilliseconds), so that the viewer can show it.
  std::optional<Key> readKeyOrInput();
  static constexpr std::uint32_t inputReportMilliseconds = 30;
  // The viewer has not taken in all the input yet: report it again.
  void remindInput() { inputTaken_ = true; }
  // Drops every key typed so far, as a loop of keyWaiting and readKey
  // does, so that only a key typed from now on is read. A console that
  // shows the screen late shows it right after: a key read later was
  // typed with the screen in view.
  virtual void emptyKeyboardBuffer();
  // Whether the reader sees the PC screen now. A console whose terminal has
  // become too small shows a notice in its place; while it does, keys are
  // dropped as they come, so that none acts on a screen nobody sees.
  virtual bool screenInView() const { return true; }
  // How often the screen has come back into the reader's sight after it was
  // out of it: a stop and the continue, a child program's run, the notice.
  // A question on the screen counts as unseen again from each return.
  virtual std::uint64_t screenReturns() const { return 0; }

  // DOS (INT 21h): the bytes up to the "$" go out through teletype.
  virtual void printString(std::span<const std::uint8_t> text);
  virtual OpenResult createFile(std::string_view name) = 0;
  virtual OpenResult openFile(std::string_view name) = 0;
  // Writes every byte, however many pieces the system takes them in.
  virtual FileStatus writeFile(FileHandle handle, std::span<const std::uint8_t> bytes) = 0;
  virtual FileStatus closeFile(FileHandle handle) = 0;
  // What the name stands for now; nothing known by default.
  virtual FileFacts lookUpFile(std::string_view /*name*/) { return {}; }
  // Not PC services: createFile and openFile of a name that the reader was
  // asked about, `seen` being what lookUpFile said then. Nothing is opened
  // when the name stands for something else now (the result says
  // `changed`), so that only what was asked about is written.
  virtual OpenResult createSeenFile(std::string_view name, const FileFacts& /*seen*/) { return createFile(name); }
  virtual OpenResult openSeenFile(std::string_view name, const FileFacts& /*seen*/) { return openFile(name); }
  // A write-out that the viewer watches while it polls the keyboard: the
  // bytes (valid until it ends) are written and the handle closed, a print
  // command waited for. pollOutput gives the outcome once it is over, and
  // nothing while it goes on; cancelOutput abandons it (a print command is
  // ended, a file being replaced stays as it was). A text too large to hold
  // at once goes in pieces: a piece that is not the last leaves the handle
  // open, pollOutput gives its outcome once it is out, and the next piece
  // follows with another beginOutput (after a failed piece, an empty last
  // one gives the outcome of the whole). By default everything happens in
  // beginOutput.
  virtual void beginOutput(FileHandle handle, std::span<const std::uint8_t> bytes, bool last = true);
  virtual std::optional<FileStatus> pollOutput(FileHandle handle);
  virtual void cancelOutput(FileHandle handle);
  virtual void resizeMemory(std::uint16_t /*paragraphs*/) {}
  // Runs a program to its end with the given arguments (argv[1] on).
  virtual ProgramResult execProgram(const std::string& program,
                                    const std::vector<std::string>& arguments) = 0;
  // The process environment as "name=value" strings, in order.
  virtual std::vector<std::string> environment() const = 0;
  // End of the program; each returns the status the process should exit with.
  virtual int exitProcess(int code) = 0;
  virtual int terminateProgram() = 0;

  // A page of the host's own (the key help) shown over the PC screen until
  // it is removed. PcScreen, the viewer's truth, is left as it is; a console
  // that shows a screen shows the overlay in its place meanwhile.
  void showOverlay(const PcScreen& page) {
    overlay_ = page;
    ++overlayChanges_;
  }
  void removeOverlay() {
    overlay_.reset();
    ++overlayChanges_;
  }
  const std::optional<PcScreen>& overlay() const { return overlay_; }
  // Counts the overlays shown and removed, to tell when the picture changed.
  std::uint64_t overlayChanges() const { return overlayChanges_; }

  // Not a PC service: the reader's find has just found text (code page 437
  // bytes, "a" to "z" folded to capitals). A console may mark it where it
  // stands in the text window until the next key is read; the screen's
  // cells stay as they are. The headless console marks nothing.
  virtual void markFound(std::span<const std::uint8_t> /*text*/) {}
  // Not a PC service: `count` cells of the screen from `start` on its row
  // (a prompt's earlier text) that a console may show marked until the next
  // key is read; the screen's cells stay as they are. The headless console
  // marks nothing.
  virtual void markCells(Position /*start*/, int /*count*/) {}
  // Not a PC service: the rows whose line goes on past the right edge. A
  // console may show that in the row's last cell (a reversed ">", as a
  // pager does) until it is told again; the screen's cells stay as they
  // are. The headless console marks nothing.
  virtual void markCutRows(std::span<const int> /*rows*/) {}

  // Hardware of direct video. The status register alternates its retrace
  // bit on every read, so that both waits of a direct write end at once.
  virtual std::uint8_t readStatusPort(std::uint16_t port);
  // A word store into video memory; page 0 of the segment the video mode
  // uses is the PcScreen, anything else is memory that nobody shows.
  virtual void storeVideoWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t word);
  virtual void maskInterrupts() {}
  virtual void unmaskInterrupts() {}

 protected:
  // Runs before every video operation that changes the screen or its
  // cursor, direct stores included: where a console takes the terminal, or
  // counts the work done.
  virtual void beforeVideoOperation() {}
  // Closes the handle of an output that was abandoned half way.
  virtual void abandonFile(FileHandle handle) { closeFile(handle); }

  // The hooks of the waits, in the terms of the rule above.
  // Sleeps until a key comes and takes it.
  virtual Key waitForKey() = 0;
  // The key waiting, if any, without sleeping and without taking it.
  virtual std::optional<Key> lookForKey() = 0;
  // Sleeps until a key comes or the timer ticks; then the key waiting, if any.
  virtual std::optional<Key> sleepForKey() = 0;
  // The tick count now, without sleeping.
  virtual std::uint32_t lookAtTicks() = 0;
  // Sleeps until a key comes, or the feed has taken input to report; the
  // key, if one came. By default only keys end it.
  virtual std::optional<Key> waitForKeyOrInput() { return waitForKey(); }
  // The feed's own step: takes its input; remembers that there is some to report.
  void feedInput() {
    if (feed_ != nullptr && feed_->open() && feed_->takeInput()) inputTaken_ = true;
  }
  // Takes back the note that input came: true when there was one.
  bool takeInputNote() {
    const bool taken = inputTaken_;
    inputTaken_ = false;
    return taken;
  }
  bool inputNoted() const { return inputTaken_; }
  // Sleeps until the timer ticks (or a little while, on a clock that has not
  // moved yet: the count is looked at again after it).
  virtual void sleepForTick() = 0;

  PcScreen screen_;

 private:
  std::optional<PcScreen> overlay_;
  std::uint64_t overlayChanges_ = 0;
  InputFeed* feed_ = nullptr;
  bool inputTaken_ = false;  // the feed took input not yet reported

  // The last of the three calls of the waits, to tell a loop from a look.
  enum class LastCall { other, ticks, emptyLook };
  LastCall lastCall_ = LastCall::other;
  bool pastedTextTyped_ = false;
  std::uint32_t lastTicks_ = 0;  // what the last readTicks gave
  std::uint8_t retrace_ = 0;
  bool blinking_ = true;
  std::map<FileHandle, FileStatus> finishedOutputs_;
  std::map<FileHandle, FileStatus> openOutputs_;  // outputs with pieces to come: how the pieces went
};

// Pasted text typed into a prompt field for the span of an edit.
class PastedTextTyped {
 public:
  explicit PastedTextTyped(Console& console) : console_(console), before_(console.pastedTextTyped()) {
    console_.setPastedTextTyped(true);
  }
  ~PastedTextTyped() { console_.setPastedTextTyped(before_); }
  PastedTextTyped(const PastedTextTyped&) = delete;
  PastedTextTyped& operator=(const PastedTextTyped&) = delete;

 private:
  Console& console_;
  bool before_;
};

}  // namespace selfdoc
