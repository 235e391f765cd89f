// Running an external command: the command tail, the reader's consent, the
// interpreter from COMSPEC, the run and the key wait after it.
#include "output/run_command.hpp"

#include <algorithm>
#include <string_view>

#include "text/cp437.hpp"
#include "image/format.hpp"
#include "text/outside_text.hpp"
#include "render/video_call.hpp"

namespace selfdoc {

namespace {

using format::cr;
constexpr std::uint8_t commandScreenAttribute = 0x1F;
constexpr std::size_t searchedBytes = 255;
// What runs a command when the environment names no interpreter.
constexpr std::string_view hostShell = "/bin/sh";

// An interpreter's name longer than this many rows of the question is cut.
constexpr int interpreterRowsShown = 3;
constexpr std::string_view cutMark = "...";
// Control characters in a refused command stand out from the rest of it.
constexpr std::uint8_t escapeAttribute = 0x74;

// A control character as the host's interpreter is handed it: the command's
// ASCII bytes as they are, the code page's others as their characters.
bool isHostControl(std::uint8_t b) { return isControlCharacter(b < 0x80 ? char32_t{b} : cp437ToUnicode(b)); }

// A character that the screen shows as a blank (or as nothing) while the
// interpreter reads it as part of a word: the no-break space (code page
// 437's FFh), the other spaces and the invisible format characters.
bool isBlankLookAlike(char32_t c) {
  return c == 0xA0 || c == 0xAD || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
         (c >= 0x205F && c <= 0x2064) || c == 0x3000 || c == 0xFEFF;
}

// A byte that the question shows as its escape, because the interpreter
// would read it otherwise than the screen shows it: a control character, or
// a code page character from 80h up that shows no mark of its own.
bool shownAsEscape(std::uint8_t b) { return isHostControl(b) || (b >= 0x80 && isBlankLookAlike(cp437ToUnicode(b))); }

// The command characters kept in the tail, up to a NUL, which would end the
// command for the host anyway: what the reader is shown is what runs.
std::vector<std::uint8_t> keptCommand(const DocumentImage& image) {
  const int count = image.byte(layout::commandTail) - 3;
  std::vector<std::uint8_t> command;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t b = image.byte(static_cast<Address>(layout::commandTail + 4 + i));
    if (b == 0) break;
    command.push_back(b);
  }
  return command;
}

// The command as the host's interpreter reads it: ASCII as it stands, the
// other code page 437 characters in UTF-8.
std::string hostCommand(const std::vector<std::uint8_t>& command) {
  std::string text;
  for (std::uint8_t b : command) {
    if (b < 0x80) text += static_cast<char>(b);
    else appendUtf8(text, cp437ToUnicode(b));
  }
  return text;
}

// A cell of the question: its character and attribute.
struct AskCell {
  std::uint8_t character;
  std::uint8_t attribute = askAttribute;
};

void writeRow(Console& console, int row, std::span<const AskCell> cells) {
  for (std::size_t column = 0; column < cells.size() && column < screenColumns; ++column) {
    console.setCursor(row, static_cast<int>(column));
    console.writeCells(cells[column].character, cells[column].attribute, 1);
  }
}

std::vector<AskCell> cellsOf(std::span<const std::uint8_t> bytes) {
  std::vector<AskCell> cells;
  for (std::uint8_t b : bytes) cells.push_back(AskCell{b});
  return cells;
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The command as the question shows it: one cell a byte, and with the
// host's guards each control character and each blank look-alike as its
// escape (\n, \e, \x7f, \xff...) in a colour of its own, so that what looks
// like one command is one command, and a space is a space.
std::vector<AskCell> commandCells(const std::vector<std::uint8_t>& command, bool guarded) {
  std::vector<AskCell> cells;
  for (std::uint8_t b : command) {
    if (!guarded || !shownAsEscape(b)) {
      cells.push_back(AskCell{b});
      continue;
    }
    for (char c : controlEscape(b)) cells.push_back(AskCell{static_cast<std::uint8_t>(c), escapeAttribute});
  }
  return cells;
}

// The question's first rows: which interpreter would run the command.
std::vector<std::uint8_t> headerOf(const std::string& interpreter) {
  std::vector<std::uint8_t> header(askHeader.begin(), askHeader.end());
  // The name comes from the environment: its control bytes as escapes too.
  for (const char c : interpreter) {
    const auto b = static_cast<std::uint8_t>(c);
    const std::string shown = b < 0x20 || b == 0x7F ? controlEscape(b) : std::string(1, c);
    header.insert(header.end(), shown.begin(), shown.end());
  }
  header.insert(header.end(), askHeaderEnd.begin(), askHeaderEnd.end());
  constexpr std::size_t shown = interpreterRowsShown * screenColumns;
  if (header.size() > shown) {
    header.resize(shown - cutMark.size());
    header.insert(header.end(), cutMark.begin(), cutMark.end());
  }
  return header;
}

int rowsOf(std::size_t cells) {
  return std::max<int>(1, static_cast<int>((cells + screenColumns - 1) / screenColumns));
}

// Writes cells row after row from row top on; returns the row after them.
int writeRows(Console& console, int top, std::span<const AskCell> cells) {
  const int rows = rowsOf(cells.size());
  for (int r = 0; r < rows; ++r) {
    const std::size_t from = std::min(static_cast<std::size_t>(r) * screenColumns, cells.size());
    writeRow(console, top + r, cells.subspan(from, std::min<std::size_t>(screenColumns, cells.size() - from)));
  }
  return top + rows;
}

// The first key pressed once the screen has been in view for more than
// questionSeenTicks whole ticks. Every key before is dropped: typed ahead,
// typed behind a notice that hid the screen, or typed in the moment the
// question came, it was meant for what the reader saw before. Each return
// of the screen (after a stop, a child program, the notice) starts the
// count again from there: a key is judged by how long the screen had been
// in view when it was read, so one typed straight after a continue that
// came while this waited does not count the time before the stop.
// The cursor shows which: at the start of the status row while keys are
// dropped, after the text there (answerColumn) once a key answers.
Key keySeenAfter(Console& console, int answerColumn) {
  bool cursorAtAnswer = false;
  console.setCursor(statusRow, 0);
  console.emptyKeyboardBuffer();
  std::optional<std::uint32_t> inViewSince;
  std::uint64_t returns = console.screenReturns();
  const auto seen = [&] {
    const std::uint32_t now = console.readTicks();
    // The count starts again at midnight: so does the wait.
    if (!console.screenInView() || console.screenReturns() != returns || (inViewSince && now < *inViewSince)) {
      inViewSince.reset();
      returns = console.screenReturns();
    }
    if (!inViewSince && console.screenInView()) inViewSince = now;
    const bool answers = inViewSince && now - *inViewSince > questionSeenTicks;
    if (answers != cursorAtAnswer) {
      cursorAtAnswer = answers;
      console.setCursor(statusRow, answers ? answerColumn : 0);
    }
    return answers;
  };
  while (true) {
    seen();
    while (console.keyWaiting()) {
      const Key key = console.readKey();
      if (seen()) return key;
    }
    console.keyWaiting();  // the second look in a row sleeps until a key or a tick
  }
}

// Shows the interpreter and the whole command at the bottom of the screen
// above the status row's text.
void showCommand(Viewer& viewer, const std::vector<std::uint8_t>& command, const std::string& interpreter,
                 std::string_view statusText) {
  Console& console = viewer.console;
  const std::vector<AskCell> header = cellsOf(headerOf(interpreter));
  const std::vector<AskCell> shown = commandCells(command, viewer.options.commandGuards);
  const int top = statusRow - rowsOf(header.size()) - rowsOf(shown.size());
  console.clearWindow(Window{top, 0, statusRow, screenColumns - 1}, askAttribute);
  writeRows(console, writeRows(console, top, header), shown);
  writeRow(console, statusRow, cellsOf(bytesOf(statusText)));
  console.setCursor(statusRow, static_cast<int>(statusText.size()));
}

// Asks whether to run the command; only y or Y agrees. With the host's
// guards it must be pressed with the question in view for a moment; the
// PC's rule takes the first key pressed after the question came.
bool readerAgrees(Viewer& viewer, const std::vector<std::uint8_t>& command, const std::string& interpreter) {
  showCommand(viewer, command, interpreter, askQuestion);
  Key answer{};
  if (viewer.options.commandGuards) {
    answer = keySeenAfter(viewer.console, static_cast<int>(askQuestion.size()));
  } else {
    viewer.console.emptyKeyboardBuffer();
    answer = viewer.console.readKey();
  }
  return answer.ascii == 'y' || answer.ascii == 'Y';
}

// Where no program can run: the command is shown with the reason, until a key.
void showRefused(Viewer& viewer, const std::vector<std::uint8_t>& command) {
  Console& console = viewer.console;
  const std::vector<AskCell> shown = commandCells(command, viewer.options.commandGuards);
  const int top = statusRow - rowsOf(refusedHeader.size()) - rowsOf(shown.size());
  console.clearWindow(Window{top, 0, statusRow, screenColumns - 1}, askAttribute);
  writeRows(console, writeRows(console, top, cellsOf(bytesOf(refusedHeader))), shown);
  writeRow(console, statusRow, cellsOf(bytesOf(refusedNotice)));
  console.setCursor(statusRow, static_cast<int>(refusedNotice.size()));
  console.emptyKeyboardBuffer();
  console.readKey();
}

// The reader has said no (or was shown why it cannot run): the command is
// not asked again in this run, and the keys typed with the answer are
// dropped, so that nothing of the question is left to act in the viewer.
void declined(Viewer& viewer, const std::vector<std::uint8_t>& command) {
  viewer.declinedCommands.insert(command);
  viewer.console.emptyKeyboardBuffer();
}

bool mayRun(Viewer& viewer, const std::vector<std::uint8_t>& command, const std::string& interpreter) {
  switch (viewer.options.commands) {
    case CommandPolicy::deny:
      return false;
    case CommandPolicy::showRefused:
      showRefused(viewer, command);
      return false;
    case CommandPolicy::allow:
    case CommandPolicy::ask:
      break;
  }
  // A command with a control character is not what it looks like (an LF
  // begins a second command): it never runs, and the reader is told why.
  if (viewer.options.commandGuards && std::any_of(command.begin(), command.end(), isHostControl)) {
    showCommand(viewer, command, interpreter, controlCharactersNotice);
    keySeenAfter(viewer.console, static_cast<int>(controlCharactersNotice.size()));
    declined(viewer, command);
    return false;
  }
  if (viewer.options.commands == CommandPolicy::allow) return true;
  if (readerAgrees(viewer, command, interpreter)) return true;
  if (viewer.options.commandGuards) declined(viewer, command);
  return false;
}

}  // namespace

std::vector<std::uint8_t> environmentBlock(const std::vector<std::string>& environment) {
  std::vector<std::uint8_t> block;
  for (const std::string& entry : environment) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(0);
  }
  block.push_back(0);
  return block;
}

std::vector<std::string> comspecFirst(std::vector<std::string> environment) {
  const auto named = std::find_if(environment.begin(), environment.end(), [](const std::string& entry) {
    return entry.size() > comspec.size() && entry.starts_with(comspec) && entry[comspec.size()] == '=';
  });
  if (named != environment.end()) std::rotate(environment.begin(), named, named + 1);
  return environment;
}

std::optional<std::string> findInterpreter(std::span<const std::uint8_t> block) {
  const std::size_t end = std::min(block.size(), searchedBytes);
  for (std::size_t i = 0; i < end; ++i) {
    if (block[i] != '=' || i < comspec.size()) continue;
    if (!std::equal(comspec.begin(), comspec.end(), block.begin() + static_cast<std::ptrdiff_t>(i - comspec.size()))) {
      continue;
    }
    std::string path;
    for (std::size_t j = i + 1; j < block.size() && block[j] != 0; ++j) {
      path += static_cast<char>(block[j]);
    }
    return path;
  }
  return std::nullopt;
}

void runCommand(Viewer& viewer, layout::Address& position) {
  DocumentImage& image = viewer.image;
  Console& console = viewer.console;

  // Only the image is kept; the rest of the memory block would go to the child.
  console.resizeMemory(static_cast<std::uint16_t>((image.imageEnd() + 15) / 16));

  const auto tailByte = [&](int i, std::uint8_t b) {
    image.setByte(static_cast<Address>(layout::commandTail + 1 + i), b);
  };
  tailByte(0, '/');
  tailByte(1, 'C');
  tailByte(2, ' ');
  if (image.byte(position) != format::argumentOpen) return;
  ++position;
  int kept = 0;
  // The text ends every line with CR; the bound only keeps a damaged
  // segment from turning this into an endless walk.
  for (std::uint32_t steps = 0; steps < layout::segmentSize; ++steps) {
    const std::uint8_t b = image.byte(position++);
    if (b == format::argumentClose || b == cr) break;
    if (kept < format::commandLimit) tailByte(3 + kept++, b);
  }
  tailByte(3 + kept, cr);
  image.setByte(layout::commandTail, static_cast<std::uint8_t>(3 + kept));

  const std::vector<std::uint8_t> environment = environmentBlock(comspecFirst(console.environment()));
  const std::optional<std::string> comspecPath = findInterpreter(environment);
  const std::string interpreter = comspecPath ? *comspecPath : std::string(hostShell);

  // The text is outside input: it runs only when the reader (or the
  // reader's settings) agree to it.
  const std::vector<std::uint8_t> command = keptCommand(image);
  if (!mayRun(viewer, command, interpreter)) return;

  console.clearWindow(Window{0, 0, screenRows - 1, screenColumns - 1}, commandScreenAttribute);
  videoCall(viewer, SetCursorRequest{0, 0});

  for (const int pointer : {4, 8, 12}) {
    image.setWord(static_cast<Address>(layout::execParameterBlock + pointer), viewerSegment);
  }

  // The host keeps its own stack across the run; the words record where the
  // viewer's stack stands, as they would on the PC.
  image.setWord(layout::savedStackSegment, viewerSegment);
  image.setWord(layout::savedStackPointer, layout::stackTop);
  if (comspecPath) {
    console.execProgram(interpreter, {"/C", hostCommand(command)});
  } else {
    console.execProgram(interpreter, {"-c", hostCommand(command)});
  }

  console.printString(image.bytes(layout::pressAnyKeyMessage, layout::pressAnyKeyMessageSize));
  console.readKey();
}

}  // namespace selfdoc
