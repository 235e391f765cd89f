// The web page's console: its waits end on the page's keys or clock.
#include "console/web/web_console.hpp"

#include <algorithm>
#include <cmath>

namespace selfdoc {

namespace {

// The PC's timer: 1193180/65536 ticks a second.
constexpr double ticksPerMillisecond = 1193180.0 / 65536.0 / 1000.0;

}  // namespace

// Opens an empty entry under a fresh handle; openFile comes here too, so no earlier contents are
// loaded.
OpenResult WebConsole::createFile(std::string_view name) {
  if (printerPort(name) != 0) return OpenResult{std::nullopt, std::string(webCannotPrint)};
  const FileHandle handle = nextHandle_++;
  downloads_[handle] = Download{std::string(name), {}};
  return OpenResult{handle, {}};
}

// Pieces gather in memory in the order of the calls; the page gets nothing before closeFile.
FileStatus WebConsole::writeFile(FileHandle handle, std::span<const std::uint8_t> bytes) {
  const auto found = downloads_.find(handle);
  if (found == downloads_.end()) return FileStatus{false, "the file is not open"};
  found->second.bytes.insert(found->second.bytes.end(), bytes.begin(), bytes.end());
  return {};
}

// The download comes before the erase, since the name and bytes passed to it live in the entry. A
// second close finds no entry and fails.
FileStatus WebConsole::closeFile(FileHandle handle) {
  const auto found = downloads_.find(handle);
  if (found == downloads_.end()) return FileStatus{false, "the file is not open"};
  host_.download(found->second.name, found->second.bytes);
  downloads_.erase(found);
  return {};
}

ProgramResult WebConsole::execProgram(const std::string&, const std::vector<std::string>&) {
  return ProgramResult{false, 0, std::string(webRunsNoProgram)};
}

// The host calls pushKey during the wait, which fills keys_; the loop waits again if it returns
// without a key.
Key WebConsole::waitForKey() {
  while (keys_.empty()) host_.wait(-1);
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

// The key stays queued until waitForKey removes it.
std::optional<Key> WebConsole::lookForKey() {
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

// A queued key returns at once; otherwise there is a single wait, and none means that no key came
// in it.
std::optional<Key> WebConsole::sleepForKey() {
  if (keys_.empty()) host_.wait(untilNextTick());
  return lookForKey();
}

std::uint32_t WebConsole::lookAtTicks() {
  return static_cast<std::uint32_t>(std::floor(host_.now() * ticksPerMillisecond));
}

// A key may end this early; it stays in keys_.
void WebConsole::sleepForTick() { host_.wait(untilNextTick()); }

double WebConsole::untilNextTick() {
  const double now = host_.now();
  // At 100 ms the count is 1.82, so the next tick is 2, at about 109.85 ms: a wait of 9.85 ms.
  const double next = (std::floor(now * ticksPerMillisecond) + 1) / ticksPerMillisecond;
  // At least a millisecond, so that a clock that reads the same twice moves on.
  return std::max(1.0, next - now);
}

}  // namespace selfdoc
