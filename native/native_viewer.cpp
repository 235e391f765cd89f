// The program of a native document (`pack --native`): the viewer library on
// the terminal console, and the image appended to this program. Run on a
// terminal it shows the document; with its output to a pipe or a file it
// writes the document's text as UTF-8. Only what showing needs is in it:
// making and taking apart documents is selfdoc's.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "console/host/host_files.hpp"
#include "console/terminal/signal_watch.hpp"
#include "console/terminal/terminal_console.hpp"
#include "cycle/viewer.hpp"
#include "document/native_image.hpp"
#include "image/document_image.hpp"
#include "image/markup_walk.hpp"
#include "text/outside_text.hpp"
#include "text/text_encoding.hpp"

using namespace selfdoc;

// What runs when an exception leaves main: the reason and an abort, as the
// C++ runtime's own handler does, without the name demangler that handler
// brings into a statically linked runtime (about 47 KB of the program).
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::fputs("selfdoc: ended by an error it could not handle", stderr);
  try {
    if (std::current_exception()) throw;
  } catch (const std::exception& error) {
    std::fprintf(stderr, ": %s", error.what());
  } catch (...) {
  }
  std::fputs("\n", stderr);
  std::abort();
}
}  // namespace __gnu_cxx

namespace {

constexpr std::string_view helpText =
    "Usage: PROGRAM [--help] [--version]\n"
    "\n"
    "Shows the document this program carries, in selfdoc's viewer: an 80x25 PC\n"
    "text screen on the terminal (the keys are the PC's and a pager's; F1 shows\n"
    "them, Esc leaves). With its output to a pipe or a file it writes the\n"
    "document's text as UTF-8. selfdoc unpack, info and render read this file\n"
    "as any document.\n"
    "\n"
    "Exit status: 0 when the viewer ends normally, 1 when the terminal cannot\n"
    "show the screen, 2 for bad usage or a damaged file, 128 + N when signal N\n"
    "ended it.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "selfdoc: %s\n", message.c_str());
  return 2;
}

bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

int show(DocumentImage& image) {
  if (::isatty(STDIN_FILENO) == 0) {
    std::fprintf(stderr, "selfdoc: a terminal is needed for the keys: standard input is none\n");
    return 1;
  }
  std::unique_ptr<TerminalConsole> console;
  try {
    TerminalOptions terminal;
    terminal.printers = defaultPrintCommands();
    terminal.iceColours = image.asksBrightBackgrounds();
    console = std::make_unique<TerminalConsole>(std::move(terminal));
  } catch (const TerminalUnusable& unusable) {
    std::fprintf(stderr, "selfdoc: %s\n", unusable.reason.c_str());
    return 1;
  }
  ViewerOptions options = hostViewerOptions();
  Viewer viewer(image, *console, options);
  viewer.source.file = HostFiles().lookUp("/proc/self/exe").identity;
  int status = 0;
  int endSignal = 0;
  try {
    status = startUp(viewer);
  } catch (const SessionEnd& end) {
    status = end.status;
    endSignal = end.signal;
  } catch (const std::exception& error) {
    console->restore();
    // Such a message may name a file.
    std::fprintf(stderr, "selfdoc: %s\n", quoteOutsideText(error.what()).c_str());
    return 1;
  }
  console->restore();
  if (endSignal != 0) SignalWatch::endBy(endSignal);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-h" || argument == "--help") return writeAll(STDOUT_FILENO, helpText) ? 0 : 1;
    if (argument == "--version") return writeAll(STDOUT_FILENO, "selfdoc " SELFDOC_VERSION "\n") ? 0 : 1;
    // An argument is outside text: its control bytes are shown, never sent.
    std::fprintf(stderr, "selfdoc: unknown argument \"%s\" (--help tells what this program takes)\n",
                 quoteOutsideText(argument).c_str());
    return 2;
  }
  const auto own = ownImage();
  if (!own) return fail(own.error());
  if (!*own) return fail("this program carries no document");
  auto image = DocumentImage::load(**own);
  if (!image) return fail("the appended document is damaged: " + image.error());
  if (::isatty(STDOUT_FILENO) == 0) {
    // The text as it is shown, without its markup, as selfdoc writes it to a pipe.
    return writeAll(STDOUT_FILENO, storedTextToUtf8(shownText(image->text()))) ? 0 : 1;
  }
  return show(*image);
}
