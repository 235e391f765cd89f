// The console services that every console provides the same way.
#include "console/console.hpp"

#include "image/format.hpp"

namespace selfdoc {

void Console::printString(std::span<const std::uint8_t> text) {
  for (std::uint8_t b : text) {
    if (b == '$') break;
    teletype(b);
  }
}

Key Console::readKey() {
  // Breaks a run of empty looks: the next keyWaiting answers without sleeping.
  lastCall_ = LastCall::other;
  return waitForKey();
}

std::optional<Key> Console::readKeyOrInput() {
  lastCall_ = LastCall::other;
  return waitForKeyOrInput();
}

std::optional<Key> Console::keyWaiting() {
  std::optional<Key> key = lookForKey();
  // A second look in a row that finds nothing is a poll loop: it sleeps.
  if (!key && lastCall_ == LastCall::emptyLook) key = sleepForKey();
  // A sleep that a tick ended without a key leaves emptyLook set, so the next call sleeps again. A
  // key found ends the run.
  lastCall_ = key ? LastCall::other : LastCall::emptyLook;
  return key;
}

std::uint32_t Console::readTicks() {
  std::uint32_t ticks = lookAtTicks();
  // Reading the same count again is waiting for it to change: it sleeps.
  if (lastCall_ == LastCall::ticks) {
    // Loops because one sleep may end before the count has moved. A count that already differs
    // from the last one returns at once.
    while (ticks == lastTicks_) {
      sleepForTick();
      ticks = lookAtTicks();
    }
  }
  lastCall_ = LastCall::ticks;
  lastTicks_ = ticks;
  return ticks;
}

void Console::beginOutput(FileHandle handle, std::span<const std::uint8_t> bytes, bool last) {
  // The first piece creates an entry that starts out ok. Once a piece fails, the failure stays and
  // later pieces are not written, though the last one still closes the handle.
  FileStatus& written = openOutputs_[handle];
  if (written.ok) written = writeFile(handle, bytes);
  if (!last) {
    finishedOutputs_[handle] = written;
    return;
  }
  const FileStatus closed = closeFile(handle);
  // A failed write outranks the result of the close. This copy must precede the erase, which ends
  // the entry that `written` refers to.
  finishedOutputs_[handle] = written.ok ? closed : written;
  openOutputs_.erase(handle);
}

std::optional<FileStatus> Console::pollOutput(FileHandle handle) {
  const auto found = finishedOutputs_.find(handle);
  if (found == finishedOutputs_.end()) return FileStatus{false, "no write-out on this handle"};
  const FileStatus status = found->second;
  // An outcome is given once; polling again reports that there is no write-out.
  finishedOutputs_.erase(found);
  return status;
}

void Console::cancelOutput(FileHandle handle) {
  finishedOutputs_.erase(handle);
  // Only an output with pieces to come still has its handle open here; after a last piece
  // beginOutput has closed it.
  if (openOutputs_.erase(handle) != 0) abandonFile(handle);
}

void Console::emptyKeyboardBuffer() {
  while (keyWaiting()) readKey();
}

std::uint8_t Console::readStatusPort(std::uint16_t /*port*/) {
  retrace_ ^= 1;
  return retrace_;
}

void Console::storeVideoWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
  const std::uint16_t shown =
      getVideoMode() == format::monoTextMode ? format::monoVideoSegment : format::colourVideoSegment;
  if (segment != shown) return;
  beforeVideoOperation();
  screen_.storeWord(offset, word);
}

int printerPort(std::string_view name) {
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  if (name.size() != 4) return 0;
  // Setting bit 20h folds capitals to small letters: 'L' (4Ch) becomes 'l' (6Ch).
  if ((name[0] | 0x20) != 'l' || (name[1] | 0x20) != 'p' || (name[2] | 0x20) != 't') return 0;
  if (name[3] == '1') return 1;
  if (name[3] == '2') return 2;
  return 0;
}

}  // namespace selfdoc
