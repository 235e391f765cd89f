// The headless console: scripted keys on a virtual clock.
#include "console/headless/headless_console.hpp"

#include "console/pc_keyboard.hpp"

namespace selfdoc {

// An empty folder name turns file access off; scripted printers work all the same.
HeadlessConsole::HeadlessConsole(int videoMode, std::filesystem::path filesFolder)
    : videoMode_(videoMode), filesAllowed_(!filesFolder.empty()), files_(filesFolder, true) {}

void HeadlessConsole::pushKeys(std::initializer_list<Key> keys) {
  for (const Key& key : keys) pushKey(key);
}

void HeadlessConsole::pushText(std::string_view text) {
  for (char c : text) pushKey(keyForCharacter(static_cast<std::uint8_t>(c)));
}

// Counts work done since the viewer last slept or read a key, and throws once it passes the
// budget, so a loop that never waits cannot hang a run. With a budget of 3 the fourth call throws;
// a budget of 0 sets no limit.
void HeadlessConsole::spend() {
  if (budget_ != 0 && ++spent_ > budget_) throw RunawayViewer{};
}

std::uint8_t HeadlessConsole::readStatusPort(std::uint16_t port) {
  spend();
  return Console::readStatusPort(port);
}

// Works off the steps at the front of the script that take no time: happenings, changes of view,
// and keys that come while the screen is out of view, which are dropped. Afterwards the script is
// empty or starts with a pause or with a key that the viewer may read.
void HeadlessConsole::takeViewChanges() {
  while (!script_.empty()) {
    Step& front = script_.front();
    if (front.happening) {
      // Moved out and popped before it runs, so that the happening may itself change the script
      // and is not run twice if it throws.
      const std::function<void()> happening = std::move(front.happening);
      script_.pop_front();
      happening();
      continue;
    }
    if (front.inView) {
      // Only a change from hidden to shown counts as a return; showing a screen already in view
      // does not.
      if (*front.inView && !inView_) ++returns_;
      inView_ = *front.inView;
    } else if (front.key && !inView_) {
      ++keysDropped_;
    } else {
      return;
    }
    script_.pop_front();
  }
}

// One step of the virtual clock, behind every sleep that may end without a key. An exhausted
// script ends the session here, since nothing could wake the viewer any more.
void HeadlessConsole::passOneTick() {
  takeViewChanges();
  if (script_.empty()) throw SessionEnd{0};
  spent_ = 0;
  Step& front = script_.front();
  // A pause of 3 ticks is used up by the third call. A key at the front stays there while the
  // clock moves on.
  if (!front.key && --front.ticks == 0) script_.pop_front();
  ++ticks_;
  // Input arrives on the virtual clock too.
  feedInput();
  // Whatever follows a pause that has just ended happens within the same tick, so a key behind it
  // can be seen at once.
  takeViewChanges();
}

Key HeadlessConsole::waitForKey() {
  // The pauses before the next key pass while the viewer sleeps.
  takeViewChanges();
  // Adds whole pauses to the clock in one go, without giving the feed a turn; waitForKeyOrInput
  // therefore goes tick by tick while a feed is open.
  while (!script_.empty() && !script_.front().key) {
    ticks_ += script_.front().ticks;
    script_.pop_front();
    takeViewChanges();
  }
  if (script_.empty()) throw SessionEnd{0};
  const Key key = *script_.front().key;
  script_.pop_front();
  ++keysRead_;
  spent_ = 0;
  return key;
}

std::optional<Key> HeadlessConsole::waitForKeyOrInput() {
  while (true) {
    // Tested first in each round, so input noted before the call or during the last tick is
    // reported ahead of a key that is also ready.
    if (takeInputNote()) return std::nullopt;
    takeViewChanges();
    // With a key ready, or no feed that could still bring anything, this is a plain key read.
    if (nextScriptedKey() || inputFeed() == nullptr || !inputFeed()->open()) return waitForKey();
    passOneTick();
  }
}

std::optional<Key> HeadlessConsole::nextScriptedKey() const {
  if (!script_.empty() && script_.front().key) return script_.front().key;
  return std::nullopt;
}

std::optional<Key> HeadlessConsole::lookForKey() {
  takeViewChanges();
  return nextScriptedKey();
}

// Sleeps exactly one tick, even when a key is already at the front.
std::optional<Key> HeadlessConsole::sleepForKey() {
  passOneTick();
  return nextScriptedKey();
}

namespace {

// Scripted printers' handles are below every real file descriptor.
constexpr FileHandle scriptedHandleBase = -10;

}  // namespace

void HeadlessConsole::setScriptedPrinter(int port, ScriptedPrinter printer) {
  scriptedPrinters_[port] = std::move(printer);
}

std::string HeadlessConsole::printed(int port) const {
  const auto found = printed_.find(port);
  return found == printed_.end() ? std::string() : found->second;
}

std::optional<FileHandle> HeadlessConsole::scriptedHandle(std::string_view name) const {
  const int port = printerPort(name);
  if (port == 0 || !scriptedPrinters_.contains(port)) return std::nullopt;
  // Port 1 gets handle -11 and port 2 gets -12; closeFile subtracts again to find the port.
  return scriptedHandleBase - port;
}

OpenResult HeadlessConsole::createFile(std::string_view name) {
  // Asked before the test for files, so that a scripted printer opens even where files are not
  // allowed.
  if (const auto scripted = scriptedHandle(name)) return OpenResult{scripted, {}};
  if (!filesAllowed_) return OpenResult{std::nullopt, "no files here"};
  return files_.create(name);
}

OpenResult HeadlessConsole::openFile(std::string_view name) {
  if (const auto scripted = scriptedHandle(name)) return OpenResult{scripted, {}};
  if (!filesAllowed_) return OpenResult{std::nullopt, "no files here"};
  return files_.open(name);
}

OpenResult HeadlessConsole::createSeenFile(std::string_view name, const FileFacts& seen) {
  if (const auto scripted = scriptedHandle(name)) return OpenResult{scripted, {}};
  if (!filesAllowed_) return OpenResult{std::nullopt, "no files here"};
  return files_.create(name, &seen);
}

OpenResult HeadlessConsole::openSeenFile(std::string_view name, const FileFacts& seen) {
  if (const auto scripted = scriptedHandle(name)) return OpenResult{scripted, {}};
  if (!filesAllowed_) return OpenResult{std::nullopt, "no files here"};
  return files_.open(name, &seen);
}

FileFacts HeadlessConsole::lookUpFile(std::string_view name) {
  // Printer names are looked up even without a folder; any other name then counts as absent.
  if (!filesAllowed_ && printerPort(name) == 0) return FileFacts{};
  return files_.lookUp(name);
}

FileStatus HeadlessConsole::writeFile(FileHandle handle, std::span<const std::uint8_t> bytes) {
  if (handle <= scriptedHandleBase) {
    // The first write to a handle creates its job.
    scriptedJobs_[handle].bytes.append(bytes.begin(), bytes.end());
    return FileStatus{};
  }
  return files_.write(handle, bytes);
}

FileStatus HeadlessConsole::closeFile(FileHandle handle) {
  if (handle <= scriptedHandleBase) {
    const int port = scriptedHandleBase - handle;
    // Replaces what an earlier job on this port printed. The text is copied before the job is
    // erased, and a job without any writes leaves an empty text.
    printed_[port] = scriptedJobs_[handle].bytes;
    scriptedJobs_.erase(handle);
    const std::string& failure = scriptedPrinters_[port].failure;
    // A scripted failure shows only at the close, after the text has been recorded as printed.
    return failure.empty() ? FileStatus{} : FileStatus{false, failure};
  }
  return files_.close(handle);
}

void HeadlessConsole::beginOutput(FileHandle handle, std::span<const std::uint8_t> bytes, bool last) {
  if (handle > scriptedHandleBase) {
    Console::beginOutput(handle, bytes, last);
    return;
  }
  // The job's time runs from its first piece.
  const auto [job, first] = scriptedJobs_.try_emplace(handle, ScriptedJob{scriptedHandleBase - handle, {}, ticks_});
  job->second.bytes.append(bytes.begin(), bytes.end());
  // Until the last piece is in, pollOutput answers for the piece and leaves the job open.
  job->second.last = last;
}

// Plays the time a printer takes. A last piece is over once the printer's ticks have passed since
// the job began: begun at tick 100 with 5 ticks, it gives nothing at 104 and closes at 105.
// Earlier pieces succeed at once.
std::optional<FileStatus> HeadlessConsole::pollOutput(FileHandle handle) {
  const auto job = scriptedJobs_.find(handle);
  if (job == scriptedJobs_.end()) return Console::pollOutput(handle);
  const ScriptedPrinter& printer = scriptedPrinters_[job->second.port];
  if (!job->second.last) return FileStatus{};
  if (ticks_ - job->second.started < printer.ticks) return std::nullopt;
  // Closing erases the job, so another poll falls through to the base class.
  return closeFile(handle);
}

void HeadlessConsole::cancelOutput(FileHandle handle) {
  // The text of a cancelled job never reaches printed_. Only scripted jobs are counted as
  // cancelled.
  if (scriptedJobs_.erase(handle) != 0) {
    ++cancelledOutputs_;
    return;
  }
  Console::cancelOutput(handle);
}

ProgramResult HeadlessConsole::execProgram(const std::string& program,
                                           const std::vector<std::string>& arguments) {
  // Nothing is run: the call is recorded and reported as started, with the exit code set for the
  // script.
  programCalls_.push_back(ProgramCall{program, arguments});
  return ProgramResult{true, programExitCode_, {}};
}

int HeadlessConsole::exitProcess(int code) {
  exitCode_ = code;
  return code;
}

int HeadlessConsole::terminateProgram() {
  // The flag tells this end from exitProcess(0), which leaves the same exit code.
  terminated_ = true;
  exitCode_ = 0;
  return 0;
}

}  // namespace selfdoc
