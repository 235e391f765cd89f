// The headless console: scripted keys on a virtual clock.
#include "console/headless/headless_console.hpp"

#include "console/pc_keyboard.hpp"

namespace selfdoc {

HeadlessConsole::HeadlessConsole(int videoMode, std::filesystem::path filesFolder)
    : videoMode_(videoMode), filesAllowed_(!filesFolder.empty()), files_(filesFolder, true) {}

void HeadlessConsole::pushKeys(std::initializer_list<Key> keys) {
  for (const Key& key : keys) pushKey(key);
}

void HeadlessConsole::pushText(std::string_view text) {
  for (char c : text) pushKey(keyForCharacter(static_cast<std::uint8_t>(c)));
}

void HeadlessConsole::spend() {
  if (budget_ != 0 && ++spent_ > budget_) throw RunawayViewer{};
}

std::uint8_t HeadlessConsole::readStatusPort(std::uint16_t port) {
  spend();
  return Console::readStatusPort(port);
}

void HeadlessConsole::passOneTick() {
  if (script_.empty()) throw SessionEnd{0};
  spent_ = 0;
  Event& front = script_.front();
  if (!front.key && --front.ticks == 0) script_.pop_front();
  ++ticks_;
}

Key HeadlessConsole::waitForKey() {
  // The pauses before the next key pass while the viewer sleeps.
  while (!script_.empty() && !script_.front().key) {
    ticks_ += script_.front().ticks;
    script_.pop_front();
  }
  if (script_.empty()) throw SessionEnd{0};
  const Key key = *script_.front().key;
  script_.pop_front();
  ++keysRead_;
  spent_ = 0;
  return key;
}

std::optional<Key> HeadlessConsole::nextScriptedKey() const {
  if (!script_.empty() && script_.front().key) return script_.front().key;
  return std::nullopt;
}

std::optional<Key> HeadlessConsole::lookForKey() { return nextScriptedKey(); }

std::optional<Key> HeadlessConsole::sleepForKey() {
  passOneTick();
  return nextScriptedKey();
}

OpenResult HeadlessConsole::createFile(std::string_view name) {
  if (!filesAllowed_) return OpenResult{std::nullopt, "no files here"};
  return files_.create(name);
}

OpenResult HeadlessConsole::openFile(std::string_view name) {
  if (!filesAllowed_) return OpenResult{std::nullopt, "no files here"};
  return files_.open(name);
}

FileStatus HeadlessConsole::writeFile(FileHandle handle, std::span<const std::uint8_t> bytes) {
  return files_.write(handle, bytes);
}

FileStatus HeadlessConsole::closeFile(FileHandle handle) { return files_.close(handle); }

ProgramResult HeadlessConsole::execProgram(const std::string& program,
                                           const std::vector<std::string>& arguments) {
  programCalls_.push_back(ProgramCall{program, arguments});
  return ProgramResult{true, programExitCode_, {}};
}

int HeadlessConsole::exitProcess(int code) {
  exitCode_ = code;
  return code;
}

int HeadlessConsole::terminateProgram() {
  terminated_ = true;
  exitCode_ = 0;
  return 0;
}

}  // namespace selfdoc
