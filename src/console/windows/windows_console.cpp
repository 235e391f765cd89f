// The Windows console: screen buffer, input records, the local clock, files
// replaced whole, and the command interpreter.
#include "console/windows/windows_console.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/pc_keyboard.hpp"
#include "image/pc_palette.hpp"
#include "text/cp437.hpp"

namespace selfdoc {

namespace {

constexpr int screenColumns = PcScreen::columns;
constexpr int screenRows = PcScreen::rows;

// The longest one wait on the console's input lasts before it is asked again.
constexpr DWORD waitSlice = 100;

// The PC timer: 1193180/65536 ticks a second.
constexpr double ticksPerMillisecond = 1193180.0 / 65536.0 / 1000.0;

// Text as UTF-16, from UTF-8.
std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// Text as UTF-8, from UTF-16.
std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// A name typed in a prompt (code page 437) as the file system's characters.
std::wstring fileName(std::string_view name) {
  std::wstring out;
  for (char c : name) out += static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

// What went wrong, in the words the status row shows.
std::string reasonFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "no such folder";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "the file is in use";
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return "not a valid file name";
    case ERROR_FILENAME_EXCED_RANGE: return "the name is too long";
    default: return "Windows error " + std::to_string(error);
  }
}

// The names Windows keeps for devices (CON, NUL, COM1...), in any folder
// and with any extension: writing there is not writing a file.
bool isDeviceName(std::wstring_view name) {
  const std::size_t slash = name.find_last_of(L"\\/:");
  std::wstring base(slash == std::wstring_view::npos ? name : name.substr(slash + 1));
  base = base.substr(0, base.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = static_cast<wchar_t>(c >= L'a' && c <= L'z' ? c - 32 : c);
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
      base == L"CONOUT$") {
    return true;
  }
  return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) && base[3] >= L'0' &&
         base[3] <= L'9';
}

// While a program runs it has the console and answers Ctrl+C itself.
volatile LONG programRunning = 0;
// Set by Ctrl+C and Ctrl+Break: the viewer's thread gives the console back
// and ends. The handler itself asks the console nothing, since a console
// may answer nobody until the handler has returned.
HANDLE interruption = nullptr;

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (programRunning == 0 && interruption != nullptr) SetEvent(interruption);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The console goes with the window: nothing is left to give back.
      ExitProcess(STATUS_CONTROL_C_EXIT);
    default: return FALSE;
  }
}

bool interrupted() { return interruption != nullptr && WaitForSingleObject(interruption, 0) == WAIT_OBJECT_0; }

// Ctrl with the grey keys, as the PC's keyboard service gives them.
std::optional<Key> controlledKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_LEFT: return Key{0, 0x73};
    case VK_RIGHT: return Key{0, 0x74};
    case VK_END: return Key{0, 0x75};
    case VK_NEXT: return Key{0, 0x76};
    case VK_HOME: return Key{0, 0x77};
    case VK_PRIOR: return Key{0, 0x84};
    case VK_UP: return Key{0, 0x8D};
    case VK_DOWN: return Key{0, 0x91};
    default: return std::nullopt;
  }
}

std::optional<Key> greyKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_UP: return keys::up;
    case VK_DOWN: return keys::down;
    case VK_LEFT: return keys::left;
    case VK_RIGHT: return keys::right;
    case VK_HOME: return keys::home;
    case VK_END: return keys::end;
    case VK_PRIOR: return keys::pageUp;
    case VK_NEXT: return keys::pageDown;
    case VK_INSERT: return keys::insert;
    case VK_DELETE: return keys::del;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Key> keyFromRecord(const KEY_EVENT_RECORD& record) {
  if (!record.bKeyDown) return std::nullopt;
  const WORD virtualKey = record.wVirtualKeyCode;
  const DWORD state = record.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool control = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const wchar_t character = record.uChar.UnicodeChar;
  // AltGr is Ctrl and Alt together, and types a character.
  const bool altGr = alt && control && character >= 0x20;

  if (virtualKey >= VK_F1 && virtualKey <= VK_F12) {
    const Modifier modifier = alt       ? Modifier::alt
                              : control ? Modifier::control
                              : shift   ? Modifier::shift
                                        : Modifier::none;
    return functionKey(virtualKey - VK_F1 + 1, modifier);
  }
  if (const auto grey = greyKey(virtualKey)) {
    if (control && !alt) {
      if (const auto controlled = controlledKey(virtualKey)) return controlled;
    }
    // The keypad's keys with Num Lock on type their digits instead.
    if ((state & ENHANCED_KEY) == 0 && character >= L'0' && character <= L'9') {
      return keyForCharacter(static_cast<std::uint8_t>(character));
    }
    return grey;
  }
  switch (virtualKey) {
    case VK_ESCAPE: return keys::escape;
    case VK_RETURN: return keys::enter;
    case VK_BACK: return keys::backspace;
    case VK_TAB: return Key{0x09, scan::tab};
    default: break;
  }
  if (alt && !altGr) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return altKeyFor(static_cast<std::uint8_t>(virtualKey - 'A' + 'a'));
    if (virtualKey >= '0' && virtualKey <= '9') return altKeyFor(static_cast<std::uint8_t>(virtualKey));
    if (character > 0 && character < 0x80) return altKeyFor(static_cast<std::uint8_t>(character));
    return std::nullopt;
  }
  if (character == 0) return std::nullopt;  // Shift, Ctrl, Alt and the locks alone
  if (character < 0x80) return keyForCharacter(static_cast<std::uint8_t>(character));
  if (const auto byte = unicodeToCp437(character)) return Key{*byte, 0};
  return std::nullopt;
}

COORD screenOrigin(int windowColumns, int windowRows) {
  return COORD{static_cast<SHORT>(std::max(0, (windowColumns - screenColumns) / 2)),
               static_cast<SHORT>(std::max(0, (windowRows - screenRows) / 2))};
}

WindowsConsole::WindowsConsole(const std::wstring& title) {
  InitializeCriticalSection(&lock_);
  input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  original_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (input_ == INVALID_HANDLE_VALUE || original_ == INVALID_HANDLE_VALUE) return;
  GetConsoleMode(input_, &inputMode_);
  GetConsoleMode(original_, &outputMode_);
  originalInfo_.cbSize = sizeof originalInfo_;
  if (!GetConsoleScreenBufferInfoEx(original_, &originalInfo_)) return;
  GetConsoleCursorInfo(original_, &originalCursor_);
  std::array<wchar_t, 1024> oldTitle{};
  const DWORD titleLength = GetConsoleTitleW(oldTitle.data(), static_cast<DWORD>(oldTitle.size()));
  originalTitle_.assign(oldTitle.data(), titleLength);
  // A console that no other process shares was made for this one: Explorer
  // started it.
  DWORD processes[2];
  ownConsole_ = GetConsoleProcessList(processes, 2) == 1;

  buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer_ == INVALID_HANDLE_VALUE) return;
  if (ownConsole_) {
    // The window first, so that the buffer may shrink to it.
    SMALL_RECT window{0, 0, screenColumns - 1, screenRows - 1};
    SetConsoleWindowInfo(buffer_, TRUE, &window);
    SetConsoleScreenBufferSize(buffer_, COORD{screenColumns, screenRows});
    SetConsoleWindowInfo(buffer_, TRUE, &window);
    SetConsoleTitleW(title.c_str());
  }
  interruption = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControl, TRUE);
  take();
  ready_ = true;
}

WindowsConsole::~WindowsConsole() {
  restore();
  SetConsoleCtrlHandler(onControl, FALSE);
  if (interruption != nullptr) CloseHandle(interruption);
  interruption = nullptr;
  for (auto& [handle, file] : files_) {
    CloseHandle(file.handle);
    DeleteFileW(file.temporary.c_str());
  }
  if (buffer_ != INVALID_HANDLE_VALUE) CloseHandle(buffer_);
  if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  if (original_ != INVALID_HANDLE_VALUE) CloseHandle(original_);
  DeleteCriticalSection(&lock_);
}

void WindowsConsole::take() {
  EnterCriticalSection(&lock_);
  // Keys and window changes as records; Ctrl+C and Ctrl+Break stay the
  // system's, which the control handler answers.
  SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  SetConsoleMode(buffer_, ENABLE_PROCESSED_OUTPUT);
  // The PC's sixteen colours in place of the console's own table.
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (GetConsoleScreenBufferInfoEx(buffer_, &info)) {
    for (int c = 0; c < 16; ++c) {
      const std::uint32_t rgb = pcPalette[static_cast<std::size_t>(c)];
      info.ColorTable[c] = RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    }
    info.wAttributes = 0x07;
    // The call takes the window as one row and column smaller than it gives it.
    ++info.srWindow.Right;
    ++info.srWindow.Bottom;
    SetConsoleScreenBufferInfoEx(buffer_, &info);
  }
  SetConsoleActiveScreenBuffer(buffer_);
  taken_ = true;
  redraw_ = true;
  LeaveCriticalSection(&lock_);
  measure();
}

void WindowsConsole::giveBack() {
  EnterCriticalSection(&lock_);
  if (taken_) {
    taken_ = false;
    // The viewer's buffer left blank in the console's own colours.
    CONSOLE_SCREEN_BUFFER_INFO own{};
    if (GetConsoleScreenBufferInfo(buffer_, &own)) {
      const DWORD area = static_cast<DWORD>(own.dwSize.X) * static_cast<DWORD>(own.dwSize.Y);
      DWORD written = 0;
      FillConsoleOutputAttribute(buffer_, originalInfo_.wAttributes, area, COORD{0, 0}, &written);
      FillConsoleOutputCharacterW(buffer_, L' ', area, COORD{0, 0}, &written);
      shown_.clear();
    }
    SetConsoleActiveScreenBuffer(original_);
    CONSOLE_SCREEN_BUFFER_INFOEX info = originalInfo_;
    CONSOLE_SCREEN_BUFFER_INFOEX now{};
    now.cbSize = sizeof now;
    if (GetConsoleScreenBufferInfoEx(original_, &now)) {
      // The colours as they were; the window and cursor as they are now.
      std::memcpy(now.ColorTable, info.ColorTable, sizeof now.ColorTable);
      now.wAttributes = info.wAttributes;
      ++now.srWindow.Right;
      ++now.srWindow.Bottom;
      SetConsoleScreenBufferInfoEx(original_, &now);
    }
    SetConsoleTextAttribute(original_, info.wAttributes);
    SetConsoleCursorInfo(original_, &originalCursor_);
    SetConsoleMode(original_, outputMode_);
    SetConsoleMode(input_, inputMode_);
  }
  LeaveCriticalSection(&lock_);
}

void WindowsConsole::restore() {
  giveBack();
  EnterCriticalSection(&lock_);
  if (ownConsole_) SetConsoleTitleW(originalTitle_.c_str());
  LeaveCriticalSection(&lock_);
}

void WindowsConsole::measure() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer_, &info)) return;
  const COORD window{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                     static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  // The buffer as large as the window, so that nothing scrolls.
  const COORD size{std::max<SHORT>(window.X, screenColumns), std::max<SHORT>(window.Y, screenRows)};
  if (info.dwSize.X != size.X || info.dwSize.Y != size.Y) SetConsoleScreenBufferSize(buffer_, size);
  if (window.X != window_.X || window.Y != window_.Y) redraw_ = true;
  window_ = window;
  origin_ = screenOrigin(window.X, window.Y);
}

void WindowsConsole::show() {
  EnterCriticalSection(&lock_);
  if (!taken_) {
    LeaveCriticalSection(&lock_);
    return;
  }
  const PcScreen& screen = overlay() ? *overlay() : screen_;
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(screenRows * screenColumns));
  for (int row = 0; row < screenRows; ++row) {
    for (int column = 0; column < screenColumns; ++column) {
      const Cell& cell = screen.cell(row, column);
      CHAR_INFO& out = cells[static_cast<std::size_t>(row * screenColumns + column)];
      out.Char.UnicodeChar = static_cast<wchar_t>(cp437Glyph(cell.character));
      // The console has no blinking: while bit 7 blinks its cells show their
      // dark background; once it gives bright backgrounds it is the
      // console's own bright background bit.
      out.Attributes = static_cast<WORD>(blinking() ? cell.attribute & 0x7F : cell.attribute);
    }
  }
  if (!overlay()) {
    std::vector<Position> marks = foundOnScreen(screen_, found_);
    marks.insert(marks.end(), markedCells_.begin(), markedCells_.end());
    for (const Position& mark : marks) {
      CHAR_INFO& out = cells[static_cast<std::size_t>(mark.row * screenColumns + mark.column)];
      const WORD attribute = out.Attributes;
      out.Attributes = static_cast<WORD>((attribute >> 4 & 0x0F) | (attribute & 0x0F) << 4);
    }
  }
  if (redraw_) {
    // The window around the screen, blank.
    const DWORD area = static_cast<DWORD>(std::max<SHORT>(window_.X, screenColumns)) *
                       static_cast<DWORD>(std::max<SHORT>(window_.Y, screenRows));
    DWORD written = 0;
    FillConsoleOutputCharacterW(buffer_, L' ', area, COORD{0, 0}, &written);
    FillConsoleOutputAttribute(buffer_, 0x07, area, COORD{0, 0}, &written);
    shown_.clear();
  }
  if (cells.size() != shown_.size() ||
      std::memcmp(cells.data(), shown_.data(), cells.size() * sizeof(CHAR_INFO)) != 0) {
    // Only the rows that changed, so that a terminal behind the console
    // is sent little.
    for (int row = 0; row < screenRows; ++row) {
      const std::size_t first = static_cast<std::size_t>(row * screenColumns);
      if (shown_.size() == cells.size() &&
          std::memcmp(cells.data() + first, shown_.data() + first, screenColumns * sizeof(CHAR_INFO)) == 0) {
        continue;
      }
      SMALL_RECT region{origin_.X, static_cast<SHORT>(origin_.Y + row),
                        static_cast<SHORT>(origin_.X + screenColumns - 1), static_cast<SHORT>(origin_.Y + row)};
      WriteConsoleOutputW(buffer_, cells.data() + first, COORD{screenColumns, 1}, COORD{0, 0}, &region);
    }
    shown_ = std::move(cells);
  }
  redraw_ = false;
  const Position cursor = screen_.hardwareCursor();
  const bool onScreen = !overlay() && cursor.row >= 0 && cursor.row < screenRows && cursor.column >= 0 &&
                        cursor.column < screenColumns;
  CONSOLE_CURSOR_INFO shape{25, onScreen ? TRUE : FALSE};
  SetConsoleCursorInfo(buffer_, &shape);
  if (onScreen) {
    SetConsoleCursorPosition(buffer_, COORD{static_cast<SHORT>(origin_.X + cursor.column),
                                            static_cast<SHORT>(origin_.Y + cursor.row)});
  }
  LeaveCriticalSection(&lock_);
}

void WindowsConsole::takeRecords() {
  if (interrupted()) consoleGone();
  std::array<INPUT_RECORD, 64> records{};
  while (true) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting)) consoleGone();
    if (waiting == 0) return;
    DWORD read = 0;
    if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &read)) consoleGone();
    if (read == 0) return;
    for (DWORD i = 0; i < read; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == KEY_EVENT) {
        if (const auto key = keyFromRecord(record.Event.KeyEvent)) {
          for (WORD n = 0; n < std::max<WORD>(1, record.Event.KeyEvent.wRepeatCount); ++n) keys_.push_back(*key);
        }
      } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        measure();
      }
    }
  }
}

void WindowsConsole::consoleGone() {
  // Ctrl+C or Ctrl+Break, or no key can come any more (the console was
  // closed): the console is given back and the program ends.
  restore();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool WindowsConsole::pump(DWORD milliseconds) {
  takeRecords();
  if (!keys_.empty()) return true;
  show();
  // A wait for ever is one of slices that each ask the console again: a
  // console may hold a lone Esc back until it is asked whether it was a
  // key of its own or the start of a longer one.
  const DWORD slice = std::min<DWORD>(milliseconds, waitSlice);
  const HANDLE waits[2] = {input_, interruption};
  const DWORD waited = WaitForMultipleObjects(2, waits, FALSE, slice);
  if (waited == WAIT_FAILED) consoleGone();
  takeRecords();
  return !keys_.empty();
}

Key WindowsConsole::waitForKey() {
  while (!pump(INFINITE)) {
  }
  const Key key = keys_.front();
  keys_.pop_front();
  // The next key: the marks go.
  found_.clear();
  markedCells_.clear();
  return key;
}

void WindowsConsole::markCells(Position start, int count) {
  markedCells_.clear();
  for (int i = 0; i < count && start.column + i < screenColumns; ++i) {
    markedCells_.push_back(Position{start.row, start.column + i});
  }
}

std::optional<Key> WindowsConsole::lookForKey() {
  takeRecords();
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::optional<Key> WindowsConsole::sleepForKey() {
  pump(untilNextTick());
  return lookForKey();
}

void WindowsConsole::emptyKeyboardBuffer() {
  // The keys typed so far go first, and the screen is shown after: a key
  // read later was typed with the screen in view.
  takeRecords();
  keys_.clear();
  show();
}

namespace {

double millisecondsOfDay() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return ((now.wHour * 60.0 + now.wMinute) * 60.0 + now.wSecond) * 1000.0 + now.wMilliseconds;
}

}  // namespace

std::uint32_t WindowsConsole::lookAtTicks() {
  return static_cast<std::uint32_t>(millisecondsOfDay() * ticksPerMillisecond);
}

DWORD WindowsConsole::untilNextTick() const {
  const double now = millisecondsOfDay();
  const double next = (static_cast<double>(static_cast<std::uint64_t>(now * ticksPerMillisecond)) + 1) /
                      ticksPerMillisecond;
  // At least a millisecond, so that a clock that reads the same twice moves on.
  return static_cast<DWORD>(std::max(1.0, next - now + 0.5));
}

void WindowsConsole::sleepForTick() { pump(untilNextTick()); }

std::optional<FileIdentity> WindowsConsole::identityOf(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

FileFacts WindowsConsole::lookUpFile(std::string_view name) {
  FileFacts facts;
  const std::wstring path = fileName(name);
  if (printerPort(name) != 0 || isDeviceName(path)) {
    facts.kind = FileFacts::Kind::other;
    return facts;
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return facts;
  facts.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileFacts::Kind::other : FileFacts::Kind::regular;
  facts.identity = identityOf(path);
  return facts;
}

OpenResult WindowsConsole::open(std::string_view name, bool keepRest) {
  if (printerPort(name) != 0) return OpenResult{std::nullopt, std::string(windowsCannotPrint)};
  const std::wstring target = fileName(name);
  if (target.empty()) return OpenResult{std::nullopt, "not a valid file name"};
  if (isDeviceName(target)) return OpenResult{std::nullopt, "a device, not a file"};
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return OpenResult{std::nullopt, "a folder, not a file"};
  }
  // The bytes go to a new file beside the target, which replaces it whole
  // at the close when every write went through.
  static unsigned made = 0;
  const std::wstring temporary =
      target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made) + L".tmp";
  if (keepRest && attributes != INVALID_FILE_ATTRIBUTES && !CopyFileW(target.c_str(), temporary.c_str(), TRUE)) {
    return OpenResult{std::nullopt, reasonFor(GetLastError())};
  }
  HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, keepRest ? OPEN_ALWAYS : CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    return OpenResult{std::nullopt, reasonFor(error)};
  }
  const FileHandle number = nextHandle_++;
  files_[number] = OpenFile{handle, target, temporary, false, {}};
  return OpenResult{number, {}};
}

FileStatus WindowsConsole::writeFile(FileHandle handle, std::span<const std::uint8_t> bytes) {
  const auto found = files_.find(handle);
  if (found == files_.end()) return FileStatus{false, "the file is not open"};
  OpenFile& file = found->second;
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(file.handle, bytes.data(), piece, &written, nullptr) || written == 0) {
      file.failed = true;
      file.reason = reasonFor(GetLastError());
      return FileStatus{false, file.reason};
    }
    bytes = bytes.subspan(written);
  }
  return {};
}

FileStatus WindowsConsole::closeFile(FileHandle handle) {
  const auto found = files_.find(handle);
  if (found == files_.end()) return FileStatus{false, "the file is not open"};
  OpenFile file = found->second;
  files_.erase(found);
  if (!file.failed && !FlushFileBuffers(file.handle)) {
    file.failed = true;
    file.reason = reasonFor(GetLastError());
  }
  CloseHandle(file.handle);
  if (file.failed) {
    DeleteFileW(file.temporary.c_str());
    return FileStatus{false, file.reason};
  }
  // An existing file is replaced keeping its attributes; a new one is moved in.
  const bool replaced =
      GetFileAttributesW(file.target.c_str()) != INVALID_FILE_ATTRIBUTES
          ? ReplaceFileW(file.target.c_str(), file.temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr) != 0
          : MoveFileExW(file.temporary.c_str(), file.target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  if (!replaced) {
    const DWORD error = GetLastError();
    DeleteFileW(file.temporary.c_str());
    return FileStatus{false, reasonFor(error)};
  }
  return {};
}

void WindowsConsole::abandonFile(FileHandle handle) {
  const auto found = files_.find(handle);
  if (found == files_.end()) return;
  CloseHandle(found->second.handle);
  DeleteFileW(found->second.temporary.c_str());
  files_.erase(found);
}

std::vector<std::string> WindowsConsole::environment() const {
  std::vector<std::string> variables;
  bool comspec = false;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      // Entries of the drive's own folders ("=C:=C:\...") are not variables.
      if (*entry == L'=') continue;
      std::string variable = narrow(entry);
      // Windows spells it ComSpec; DOS, whose environment the viewer reads,
      // keeps names in capitals.
      if (variable.size() > 8 && _strnicmp(variable.c_str(), "COMSPEC=", 8) == 0) {
        variable.replace(0, 8, "COMSPEC=");
        comspec = true;
      }
      variables.push_back(std::move(variable));
    }
    FreeEnvironmentStringsW(block);
  }
  if (!comspec) {
    std::array<wchar_t, MAX_PATH> system{};
    const UINT length = GetSystemDirectoryW(system.data(), static_cast<UINT>(system.size()));
    variables.push_back("COMSPEC=" + narrow(std::wstring_view(system.data(), length)) + "\\cmd.exe");
  }
  return variables;
}

ProgramResult WindowsConsole::execProgram(const std::string& program, const std::vector<std::string>& arguments) {
  // The interpreter takes the command as the reader was shown it: /S with
  // the command in quotes runs what stands between them, unchanged.
  std::wstring line = L"\"" + wide(program) + L"\"";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const bool last = i + 1 == arguments.size();
    if (last && arguments.size() > 1 && (arguments[0] == "/C" || arguments[0] == "/c")) {
      line += L" /S /C \"" + wide(arguments[i]) + L"\"";
    } else if (!(arguments.size() > 1 && i == 0 && (arguments[0] == "/C" || arguments[0] == "/c"))) {
      line += L" " + wide(arguments[i]);
    }
  }
  show();
  giveBack();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  InterlockedExchange(&programRunning, 1);
  const std::wstring application = wide(program);
  const BOOL started = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  ProgramResult result;
  if (!started) {
    result = ProgramResult{false, 0, reasonFor(GetLastError())};
  } else {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result = ProgramResult{true, static_cast<int>(code), {}};
  }
  InterlockedExchange(&programRunning, 0);
  // Keys typed for the program are its, not the viewer's.
  FlushConsoleInputBuffer(input_);
  take();
  return result;
}

int WindowsConsole::exitProcess(int code) {
  show();
  restore();
  return code;
}

int WindowsConsole::terminateProgram() {
  restore();
  return 0;
}

}  // namespace selfdoc
