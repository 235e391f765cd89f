// The viewer as a Windows console program: the part of a document image
// that Windows runs. It reads the image from its own file (the DOS part at
// the start of it), and shows it on the console with the host viewer's
// keys and rules; a document's command runs only after the reader agrees.
#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/windows/windows_console.hpp"
#include "cycle/viewer.hpp"
#include "image/document_image.hpp"
#include "image/layout.hpp"
#include "text/cp437.hpp"

using namespace selfdoc;

namespace {

void say(const std::wstring& text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (!WriteConsoleW(error, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    // Not a console: the message as UTF-8 bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
}

std::wstring ownPath() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The start of the file: the image is never longer than its segment.
std::vector<std::uint8_t> readImagePart(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::vector<std::uint8_t> bytes(layout::segmentSize);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(file, bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled), &read, nullptr) ||
        read == 0) {
      break;
    }
    filled += read;
  }
  CloseHandle(file);
  bytes.resize(filled);
  return bytes;
}

// The title buffer's text, for the window's title.
std::wstring titleOf(const DocumentImage& image) {
  std::wstring title;
  for (std::uint8_t b : image.bytes(layout::titleBuffer, layout::titleBufferSize - 1)) {
    if (b != 0) title += static_cast<wchar_t>(cp437ToUnicode(b));
    else if (!title.empty() && title.back() != L' ') title += L' ';
  }
  while (!title.empty() && title.back() == L' ') title.pop_back();
  return title.empty() ? std::wstring(L"selfdoc") : title;
}

}  // namespace

int wmain() {
  const std::wstring path = ownPath();
  const std::vector<std::uint8_t> bytes = readImagePart(path);
  auto image = DocumentImage::load(bytes);
  if (!image) {
    const std::string reason = image.error();
    say(L"This document cannot be shown: its image is damaged (" + std::wstring(reason.begin(), reason.end()) +
        L").\r\n");
    return 1;
  }
  WindowsConsole console(titleOf(*image));
  if (!console.ready()) {
    say(L"This document needs a console window to show itself in.\r\n");
    return 1;
  }
  ViewerOptions options = hostViewerOptions();
  options.commands = CommandPolicy::ask;
  Viewer viewer(*image, console, options);
  viewer.source.file = WindowsConsole::identityOf(path);
  const int status = startUp(viewer);
  console.restore();
  return status;
}
