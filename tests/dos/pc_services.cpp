// The interrupt services of the small PC, over the project's Console.
#include "dos/pc_services.hpp"

#include <cstdio>
#include <vector>

#include "text/cp437.hpp"

namespace selfdoc::dos {

namespace {

// Answers the software interrupts of the emulated program: arguments come from the machine's
// registers and memory, the Console does the work, and results go back into registers and flags.
// The constructor hooks serve into the machine, and serve hands each known interrupt number to its
// own handler. A handler returns true to let the program go on, also when it reports a DOS error;
// false is returned only after stop has been given the run's result. File handles, the last tick
// count and the child's exit code are kept between calls, since later calls depend on them.
constexpr int videoInterrupt = 0x10;
constexpr int keyboardInterrupt = 0x16;
constexpr int timerInterrupt = 0x1A;
constexpr int terminateInterrupt = 0x20;
constexpr int dosInterrupt = 0x21;

// DOS error codes.
constexpr std::uint16_t fileNotFound = 2;
constexpr std::uint16_t pathNotFound = 3;
constexpr std::uint16_t tooManyOpenFiles = 4;
constexpr std::uint16_t accessDenied = 5;
constexpr std::uint16_t invalidHandle = 6;
constexpr std::uint16_t insufficientMemory = 8;
constexpr std::uint16_t invalidFunction = 1;

// Longest name searched for its zero byte; a longer one fails as path not found on open or create,
// and as file not found on exec.
constexpr std::size_t nameLimit = 128;
// 64 KiB, so the search for the '$' can cover a whole segment once.
constexpr std::size_t printLimit = 0x10000;
constexpr std::uint16_t cursorShape = 0x0607;

std::uint8_t high(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint16_t pair(std::uint8_t hi, std::uint8_t lo) { return static_cast<std::uint16_t>(hi << 8 | lo); }

// At least two upper-case digits, so 0x0A gives "0Ah"; the tests look for this exact form in the
// call counts and fault texts.
std::string hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

// Copies the bytes unchanged, unlike hostText, which converts those from 80h up.
std::string nameOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The command line as the host's interpreter reads it: ASCII as it stands,
// the other code page 437 characters in UTF-8.
std::string hostText(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b < 0x80) text += static_cast<char>(b);
    else appendUtf8(text, cp437ToUnicode(b));
  }
  return text;
}

}  // namespace

// Matches parts of the reason's text, case included, and anything unknown becomes access denied. A
// missing file is no error when creating one, so there "No such file" must mean a missing
// directory: 3 instead of 2.
std::uint16_t dosErrorFor(std::string_view reason, bool creating) {
  if (reason.find("No such file") != std::string_view::npos) return creating ? pathNotFound : fileNotFound;
  if (reason.find("Not a directory") != std::string_view::npos) return pathNotFound;
  if (reason.find("Too many open files") != std::string_view::npos) return tooManyOpenFiles;
  return accessDenied;
}

PcServices::PcServices(PcMachine& machine, Console& console) : machine_(machine), console_(console) {
  // The handler holds this object's address, so the services must stay in place for as long as the
  // machine can run.
  machine_.setInterruptHandler([this](int number) { return serve(number); });
}

// Handlers call this before they look at the function number, so refused functions are counted
// too. The key reads like "INT 10h AH=09h".
void PcServices::note(int number, std::uint8_t function) {
  ++calls_["INT " + hex2(static_cast<unsigned>(number)) + " AH=" + hex2(function)];
}

// Always returns false, so a handler can end with "return unserved(...)". The address in the
// message is decimal, unlike the interrupt and function numbers.
bool PcServices::unserved(int number, std::uint8_t function) {
  machine_.stop(RunResult{Ending::fault, 0,
                          "INT " + hex2(static_cast<unsigned>(number)) + " function " + hex2(function) +
                              " is not served (at " + std::to_string(machine_.reg(Reg::cs)) + ":" +
                              std::to_string(machine_.reg(Reg::ip)) + ")"});
  return false;
}

bool PcServices::serve(int number) {
  switch (number) {
    case videoInterrupt: return serveVideo();
    case keyboardInterrupt: return serveKeyboard();
    case timerInterrupt: return serveTimer();
    case dosInterrupt: return serveDos();
    case terminateInterrupt:
      // INT 20h has no function number, so it is counted under AH=00h whatever AH holds.
      note(number, 0);
      machine_.stop(RunResult{Ending::terminated, console_.terminateProgram(), {}});
      return false;
    // CPU exceptions arrive here as well as unknown INT numbers; neither is counted.
    default:
      machine_.stop(RunResult{Ending::fault, 0,
                              "interrupt " + hex2(static_cast<unsigned>(number)) + " raised at " +
                                  std::to_string(machine_.reg(Reg::cs)) + ":" +
                                  std::to_string(machine_.reg(Reg::ip))});
      return false;
  }
}

// CH and CL hold the upper left row and column, DH and DL the lower right, both corners inside the
// window. CX=0105h with DX=0A4Fh spans rows 1 to 10 and columns 5 to 79.
Window PcServices::windowFromRegisters() const {
  const std::uint16_t cx = machine_.reg(Reg::cx);
  const std::uint16_t dx = machine_.reg(Reg::dx);
  return Window{high(cx), low(cx), high(dx), low(dx)};
}

// Functions 06h and 07h: AL lines (0: the whole window), BH the attribute.
void PcServices::scroll(bool up) {
  const Window window = windowFromRegisters();
  const std::uint8_t lines = low(machine_.reg(Reg::ax));
  const std::uint8_t attribute = high(machine_.reg(Reg::bx));
  // The difference is one less than the window's height, so scrolling by the full height already
  // clears. For rows 1 to 3 it is 2: AL=2 scrolls twice, AL=3 clears.
  if (lines == 0 || lines > window.bottom - window.top) {
    console_.clearWindow(window, attribute);
    return;
  }
  for (int i = 0; i < lines; ++i) {
    if (up) console_.scrollWindowUp(window, attribute);
    else console_.scrollWindowDown(window, attribute);
  }
}

bool PcServices::serveVideo() {
  const std::uint16_t ax = machine_.reg(Reg::ax);
  const std::uint8_t function = high(ax);
  note(videoInterrupt, function);
  switch (function) {
    case 0x01:  // cursor shape: the emulated screen has none to change
    case 0x05:  // display page: only page 0 is shown
      return true;
    case 0x02: {
      const std::uint16_t dx = machine_.reg(Reg::dx);
      // BH is the page; a cursor move on another page is accepted but must not disturb the visible
      // one.
      if (high(machine_.reg(Reg::bx)) == 0) console_.setCursor(high(dx), low(dx));
      return true;
    }
    case 0x03: {
      const Position at = console_.getCursor();
      machine_.setReg(Reg::dx, pair(static_cast<std::uint8_t>(at.row), static_cast<std::uint8_t>(at.column)));
      machine_.setReg(Reg::cx, cursorShape);
      return true;
    }
    case 0x06:
    case 0x07:
      scroll(function == 0x06);
      return true;
    case 0x08: {
      const Position at = console_.getCursor();
      // The column is clamped so that a cursor beyond the last column still reads a cell of its
      // own row.
      const Cell& cell = console_.screen().cell(at.row, std::min(at.column, PcScreen::columns - 1));
      machine_.setReg(Reg::ax, pair(cell.attribute, cell.character));
      return true;
    }
    case 0x09:
      console_.writeCells(low(ax), low(machine_.reg(Reg::bx)), machine_.reg(Reg::cx));
      return true;
    case 0x0E:
      console_.teletype(low(ax));
      return true;
    case 0x10:  // the palette's functions: only 03h, blinking or bright backgrounds (BL)
      if (low(ax) != 0x03) return unserved(videoInterrupt, function);
      console_.setBlinking(low(machine_.reg(Reg::bx)) != 0);
      return true;
    case 0x0F:
      machine_.setReg(Reg::ax, pair(PcScreen::columns, static_cast<std::uint8_t>(console_.getVideoMode())));
      // BH becomes 0, the active page, while BL keeps the caller's value.
      machine_.setReg(Reg::bx, static_cast<std::uint16_t>(machine_.reg(Reg::bx) & 0x00FF));
      return true;
    default:
      return unserved(videoInterrupt, function);
  }
}

bool PcServices::serveKeyboard() {
  const std::uint8_t function = high(machine_.reg(Reg::ax));
  note(keyboardInterrupt, function);
  switch (function) {
    case 0x00:
    case 0x10: {
      const Key key = console_.readKey();
      // Waiting for a key is not a runaway loop, so a key read restarts the instruction count.
      machine_.noteProgress();
      machine_.setReg(Reg::ax, pair(key.scan, key.ascii));
      return true;
    }
    case 0x01:
    case 0x11: {
      const std::optional<Key> key = console_.keyWaiting();
      // The zero flag set means no key, and AX then keeps its old value. A poll by itself is not
      // noted as progress.
      machine_.setZero(!key);
      if (key) machine_.setReg(Reg::ax, pair(key->scan, key->ascii));
      return true;
    }
    case 0x02:
      // AL=0 reports no shift key or lock as active; AH is kept.
      machine_.setReg(Reg::ax, static_cast<std::uint16_t>(machine_.reg(Reg::ax) & 0xFF00));
      return true;
    default:
      return unserved(keyboardInterrupt, function);
  }
}

bool PcServices::serveTimer() {
  const std::uint8_t function = high(machine_.reg(Reg::ax));
  note(timerInterrupt, function);
  if (function != 0x00) return unserved(timerInterrupt, function);
  const std::uint32_t ticks = console_.readTicks();
  // Only a changed count is progress. With ticks 5, 5, 6 the second call leaves the runaway count
  // running and the third restarts it.
  if (lastTicks_ != ticks) machine_.noteProgress();
  lastTicks_ = ticks;
  machine_.setReg(Reg::cx, static_cast<std::uint16_t>(ticks >> 16));
  machine_.setReg(Reg::dx, static_cast<std::uint16_t>(ticks & 0xFFFF));
  // AL=0 says that midnight has not passed since the last read.
  machine_.setReg(Reg::ax, static_cast<std::uint16_t>(machine_.reg(Reg::ax) & 0xFF00));
  return true;
}

bool PcServices::serveDos() {
  const std::uint16_t ax = machine_.reg(Reg::ax);
  const std::uint8_t function = high(ax);
  const std::uint16_t ds = machine_.reg(Reg::ds);
  const std::uint16_t dx = machine_.reg(Reg::dx);
  const std::uint16_t bx = machine_.reg(Reg::bx);
  note(dosInterrupt, function);
  // Returns true because a DOS error is an answer to the program, which sees the carry flag and
  // the code in AX and runs on.
  const auto fail = [&](std::uint16_t code) {
    machine_.setReg(Reg::ax, code);
    machine_.setCarry(true);
    return true;
  };
  const auto succeed = [&](std::uint16_t value) {
    machine_.setReg(Reg::ax, value);
    machine_.setCarry(false);
    return true;
  };
  switch (function) {
    case 0x02:
      console_.teletype(low(dx));
      return true;
    case 0x09: {
      std::vector<std::uint8_t> text = machine_.bytesUntil(ds, dx, '$', printLimit).value_or(std::vector<std::uint8_t>{});
      // bytesUntil leaves the terminator out, so it is put back; a text without one within the
      // limit prints as empty.
      text.push_back('$');
      console_.printString(text);
      return true;
    }
    case 0x30:
      // AL is the major and AH the minor version, so the program sees DOS 5.0.
      machine_.setReg(Reg::ax, pair(0, 5));
      machine_.setReg(Reg::bx, 0);
      machine_.setReg(Reg::cx, 0);
      return true;
    case 0x51:
    case 0x62:
      machine_.setReg(Reg::bx, machine_.program().psp);
      return true;
    case 0x3C:
    case 0x3D: {
      const auto name = machine_.bytesUntil(ds, dx, 0, nameLimit);
      if (!name) return fail(pathNotFound);
      const bool creating = function == 0x3C;
      const OpenResult opened = creating ? console_.createFile(nameOf(*name)) : console_.openFile(nameOf(*name));
      if (!opened.handle) return fail(dosErrorFor(opened.reason, creating));
      // Handles 0 to 4 are the standard ones, so files start at 5 and take the lowest free number:
      // with 5 and 7 open, the next is 6.
      std::uint16_t handle = 5;
      while (handles_.count(handle) != 0) ++handle;
      if (handle > 0xFE) return fail(tooManyOpenFiles);
      handles_[handle] = *opened.handle;
      // Looked up after the open, when a newly created file exists, and kept for function 44h.
      devices_[handle] = console_.lookUpFile(nameOf(*name)).kind == FileFacts::Kind::other;
      return succeed(handle);
    }
    case 0x44: {  // IOCTL: only "get device information", bit 7 for a device
      if (low(machine_.reg(Reg::ax)) != 0) return unserved(dosInterrupt, function);
      const auto it = devices_.find(bx);
      // Handles above 4 must be known here, since the next line reads the entry for them.
      if (bx > 4 && it == devices_.end()) return fail(invalidHandle);
      const bool device = bx <= 4 || it->second;  // the standard handles are the console and the printer
      machine_.setReg(Reg::dx, device ? 0x80 : 0x00);
      return succeed(0);
    }
    case 0x3E: {
      const auto it = handles_.find(bx);
      // Closing a standard handle that is not in the map succeeds and does nothing.
      if (it == handles_.end()) return bx <= 4 ? succeed(0) : fail(invalidHandle);
      const FileStatus closed = console_.closeFile(it->second);
      // The device entry goes first, because erasing from handles_ invalidates the iterator that
      // supplies the key. Both go even if the close failed, which frees the number.
      devices_.erase(it->first);
      handles_.erase(it);
      return closed.ok ? succeed(0) : fail(accessDenied);
    }
    case 0x40: {
      const std::uint16_t count = machine_.reg(Reg::cx);
      const std::vector<std::uint8_t> data = machine_.bytes(ds, dx, count);
      // Standard output and error go straight to the screen. Handles 0, 3 and 4 are never in the
      // map, so writing to them fails as invalid.
      if (bx == 1 || bx == 2) {
        for (std::uint8_t b : data) console_.teletype(b);
        return succeed(count);
      }
      const auto it = handles_.find(bx);
      if (it == handles_.end()) return fail(invalidHandle);
      const FileStatus written = console_.writeFile(it->second, data);
      // A write that did not take every byte reports fewer written, as a full disk does.
      return written.ok ? succeed(count) : succeed(0);
    }
    case 0x4A: {
      const std::uint16_t segment = machine_.reg(Reg::es);
      // Sizes are in paragraphs of 16 bytes: a PSP at 0900h and a top of A000h allow 9700h. Only
      // the program's own block can be resized.
      const std::uint16_t largest = static_cast<std::uint16_t>(machine_.program().memoryTop - segment);
      if (segment != machine_.program().psp) return fail(invalidFunction);
      if (bx > largest) {
        // BX tells the caller the largest size it can ask for instead.
        machine_.setReg(Reg::bx, largest);
        return fail(insufficientMemory);
      }
      console_.resizeMemory(bx);
      // Hands AX back its own value, so only the carry flag changes.
      return succeed(machine_.reg(Reg::ax));
    }
    case 0x4B:
      return serveExec();
    case 0x4C:
      machine_.stop(RunResult{Ending::exited, console_.exitProcess(low(ax)), {}});
      return false;
    case 0x4D:
      // AH=0 means the child ended normally; AL is the low byte of its exit code.
      return succeed(static_cast<std::uint16_t>(childExitCode_ & 0xFF));
    default:
      return unserved(dosInterrupt, function);
  }
}

// Function 4Bh subfunction 00h: DS:DX the program's path, ES:BX the parameter
// block (environment segment, then far pointers to the command tail and the
// two FCBs). The tail "/C command" becomes the arguments "/C" and the command.
bool PcServices::serveExec() {
  const std::uint16_t ax = machine_.reg(Reg::ax);
  if (low(ax) != 0x00) return unserved(dosInterrupt, high(ax));
  const auto path = machine_.bytesUntil(machine_.reg(Reg::ds), machine_.reg(Reg::dx), 0, nameLimit);
  const std::uint16_t es = machine_.reg(Reg::es);
  const std::uint16_t bx = machine_.reg(Reg::bx);
  const std::uint16_t tailOffset = machine_.word(es, static_cast<std::uint16_t>(bx + 2));
  const std::uint16_t tailSegment = machine_.word(es, static_cast<std::uint16_t>(bx + 4));
  // The tail starts with its length byte, and the text follows it. A carriage return or zero byte
  // ends the text early.
  const std::uint8_t tailSize = machine_.byte(tailSegment, tailOffset);
  std::vector<std::uint8_t> tail;
  for (int i = 0; i < tailSize; ++i) {
    const std::uint8_t b = machine_.byte(tailSegment, static_cast<std::uint16_t>(tailOffset + 1 + i));
    if (b == '\r' || b == 0) break;
    tail.push_back(b);
  }
  // The tail " /C echo hi" gives start 1 and end 3, so the arguments are "/C" and "echo hi". A
  // blank tail gives none.
  std::size_t start = 0;
  while (start < tail.size() && tail[start] == ' ') ++start;
  std::vector<std::string> arguments;
  if (start < tail.size()) {
    std::size_t end = start;
    while (end < tail.size() && tail[end] != ' ') ++end;
    arguments.push_back(hostText({tail.begin() + static_cast<std::ptrdiff_t>(start),
                                  tail.begin() + static_cast<std::ptrdiff_t>(end)}));
    if (end < tail.size()) {
      // Skips just the one separating space; the rest stays a single argument with its inner
      // spaces.
      arguments.push_back(hostText({tail.begin() + static_cast<std::ptrdiff_t>(end + 1), tail.end()}));
    }
  }
  if (!path) {
    machine_.setReg(Reg::ax, fileNotFound);
    machine_.setCarry(true);
    return true;
  }
  const ProgramResult result = console_.execProgram(nameOf(*path), arguments);
  // DOS keeps only CS:IP and SS:SP across a program run; the caller restores
  // the rest, so the other registers come back changed.
  for (const Reg r : {Reg::bx, Reg::cx, Reg::dx, Reg::si, Reg::di, Reg::bp, Reg::ds, Reg::es}) {
    // A conspicuous value makes a caller that relies on an unsaved register go wrong visibly. It
    // is set even when the program did not start.
    machine_.setReg(r, 0xDEAD);
  }
  if (!result.started) {
    machine_.setReg(Reg::ax, fileNotFound);
    machine_.setCarry(true);
    return true;
  }
  // Kept for function 4Dh; a program that fails to start leaves the previous code in place.
  childExitCode_ = result.exitCode;
  machine_.setReg(Reg::ax, 0);
  machine_.setCarry(false);
  return true;
}

}  // namespace selfdoc::dos
