// HeadlessConsole: a console for tests and rendering. Keys come from a script,
// time from a virtual tick count that advances only when the viewer waits,
// files go to a scratch folder, and programs are recorded, never run.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/host/host_files.hpp"

namespace selfdoc {

// Thrown when the viewer works on without ever reading a key or waiting for
// a tick: an endless loop.
struct RunawayViewer {};

class HeadlessConsole : public Console {
 public:
  // The script: keys, and pauses in which the given number of ticks pass.
  struct Event {
    std::optional<Key> key;
    std::uint32_t ticks = 0;
  };
  struct ProgramCall {
    std::string program;
    std::vector<std::string> arguments;
  };

  // Files go to filesFolder (confined to it); an empty path refuses all files.
  explicit HeadlessConsole(int videoMode = 3, std::filesystem::path filesFolder = {});

  void pushKey(Key key) { script_.push_back(Step{key, 0, std::nullopt, {}}); }
  void pushKeys(std::initializer_list<Key> keys);
  // Typed text: each character as the US keyboard gives it.
  void pushText(std::string_view text);
  // Lets ticks pass before the next scripted key.
  void pushTicks(std::uint32_t ticks) {
    if (ticks > 0) script_.push_back(Step{std::nullopt, ticks, std::nullopt, {}});
  }
  // From here on the screen is out of view (false) or in view again: while
  // it is out of view, the keys that come are dropped, as a terminal too
  // small for the screen drops them.
  void pushScreenInView(bool inView) { script_.push_back(Step{std::nullopt, 0, inView, {}}); }
  // Something that happens in the world outside the viewer (another
  // program at work on the files) when the script gets here: after the
  // keys and pauses before it, before the ones after it.
  void pushHappening(std::function<void()> happening) {
    script_.push_back(Step{std::nullopt, 0, std::nullopt, std::move(happening)});
  }
  bool scriptEmpty() const { return script_.empty(); }
  bool screenInView() const override { return inView_; }
  // Every change back into view counts, also one straight after it went out
  // of view (a stop and its continue while the viewer waited).
  std::uint64_t screenReturns() const override { return returns_; }
  // Keys the script gave while the screen was out of view.
  std::uint64_t keysDropped() const { return keysDropped_; }

  void setTicks(std::uint32_t ticks) { ticks_ = ticks; }
  std::uint32_t ticks() const { return ticks_; }
  void setEnvironment(std::vector<std::string> environment) { environment_ = std::move(environment); }
  void setVideoMode(int mode) { videoMode_ = mode; }
  void setProgramExitCode(int code) { programExitCode_ = code; }
  // Printer ports are empty (no printer) unless a test gives them commands.
  void setPrintCommands(PrintCommands printers) { files_.setPrintCommands(std::move(printers)); }
  // A printer port that takes its time on the virtual clock: a write-out to
  // it goes on for `ticks` ticks, then ends with `failure` (empty: printed).
  // It wins over the port's print command.
  struct ScriptedPrinter {
    std::uint32_t ticks = 0;
    std::string failure;
  };
  void setScriptedPrinter(int port, ScriptedPrinter printer);
  // What a scripted port printed to its end; a cancelled output prints nothing.
  std::string printed(int port) const;
  int cancelledOutputs() const { return cancelledOutputs_; }

  // Bounds the work between two keys or ticks: more video operations than
  // this without a key read or a tick passing throws RunawayViewer. 0 is
  // no bound.
  void setOperationBudget(std::uint64_t operations) { budget_ = operations; }

  // What the viewer did.
  const std::vector<ProgramCall>& programCalls() const { return programCalls_; }
  std::optional<int> exitCode() const { return exitCode_; }
  bool terminated() const { return terminated_; }
  // Keys taken with readKey so far.
  std::uint64_t keysRead() const { return keysRead_; }

  int getVideoMode() override { return videoMode_; }
  std::uint8_t readStatusPort(std::uint16_t port) override;
  OpenResult createFile(std::string_view name) override;
  OpenResult openFile(std::string_view name) override;
  OpenResult createSeenFile(std::string_view name, const FileFacts& seen) override;
  OpenResult openSeenFile(std::string_view name, const FileFacts& seen) override;
  FileStatus writeFile(FileHandle handle, std::span<const std::uint8_t> bytes) override;
  FileStatus closeFile(FileHandle handle) override;
  FileFacts lookUpFile(std::string_view name) override;
  void beginOutput(FileHandle handle, std::span<const std::uint8_t> bytes, bool last = true) override;
  std::optional<FileStatus> pollOutput(FileHandle handle) override;
  void cancelOutput(FileHandle handle) override;
  ProgramResult execProgram(const std::string& program,
                            const std::vector<std::string>& arguments) override;
  std::vector<std::string> environment() const override { return environment_; }
  int exitProcess(int code) override;
  int terminateProgram() override;

 private:
  // One tick passes because the viewer is waiting; ends the session when
  // the script holds nothing more that could end the wait.
  void passOneTick();
  // The key at the front of the script, if a key is next.
  std::optional<Key> nextScriptedKey() const;
  // Takes the changes of view and the happenings at the front of the
  // script, and the keys that come while the screen is out of view.
  void takeViewChanges();
  // Counts one video operation against the budget.
  void spend();
  void beforeVideoOperation() override { spend(); }
  void abandonFile(FileHandle handle) override { files_.cancelOutput(handle); }

 protected:
  // The waits on the virtual clock: a sleep for a key passes the script's
  // pauses before it; any other sleep passes one tick.
  Key waitForKey() override;
  std::optional<Key> lookForKey() override;
  std::optional<Key> sleepForKey() override;
  // While a feed is open, the script's pauses pass one tick at a time, the
  // feed taking its input after each: what it took ends the wait.
  std::optional<Key> waitForKeyOrInput() override;
  std::uint32_t lookAtTicks() override { return ticks_; }
  void sleepForTick() override { passOneTick(); }

 private:

  // A step of the script: an event, a change of whether the screen is in
  // view (as a terminal made too small for it and then large again), or a
  // happening.
  struct Step {
    std::optional<Key> key;
    std::uint32_t ticks = 0;
    std::optional<bool> inView;
    std::function<void()> happening;
  };

  int videoMode_;
  std::deque<Step> script_;
  std::uint32_t ticks_ = 0;
  std::uint64_t keysRead_ = 0;
  bool inView_ = true;
  std::uint64_t returns_ = 0;
  std::uint64_t keysDropped_ = 0;
  std::vector<std::string> environment_;
  std::vector<ProgramCall> programCalls_;
  int programExitCode_ = 0;
  std::optional<int> exitCode_;
  bool terminated_ = false;
  std::uint64_t budget_ = 0;
  std::uint64_t spent_ = 0;
  bool filesAllowed_;
  HostFiles files_;
  // A job on a scripted printer: its bytes and the tick it started at.
  struct ScriptedJob {
    int port = 0;
    std::string bytes;
    std::uint32_t started = 0;
    bool last = true;  // every piece is there
  };
  std::optional<FileHandle> scriptedHandle(std::string_view name) const;
  std::map<int, ScriptedPrinter> scriptedPrinters_;
  std::map<FileHandle, ScriptedJob> scriptedJobs_;
  std::map<int, std::string> printed_;
  int cancelledOutputs_ = 0;
};


}  // namespace selfdoc
