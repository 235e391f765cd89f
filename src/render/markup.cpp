// Escapes and presentation commands, acted on as the command table says.
#include "render/markup.hpp"

#include "image/command_tables.hpp"
#include "image/format.hpp"
#include "image/markup_walk.hpp"
#include "render/frame.hpp"
#include "render/line_scroll.hpp"
#include "render/status_message.hpp"
#include "core/navigation.hpp"

namespace selfdoc {

namespace {

Address after(Address position, int n) { return static_cast<Address>(position + n); }

void fillSpaces(DocumentImage& image, Address from, int count) {
  for (int i = 0; i < count; ++i) image.setByte(after(from, i), format::space);
}

// What runCommand reads of "~/X" without running it: a "{" after the X, the
// argument and its terminator; a byte other than "{" stays unread.
void skipBracedArgument(Viewer& viewer, Address& position) {
  if (viewer.image.byte(position) != format::argumentOpen) return;
  ++position;
  readArgument(viewer, position, layout::searchField, 0);
}

// "H" and "F": the first `size` bytes of the buffer become spaces; then the
// braced argument replaces them and the row is drawn. Without a "{" the byte
// that stands there is dropped and nothing is drawn.
template <typename Draw>
void replaceRow(Viewer& viewer, Address& position, Address buffer, int size, int limit, Draw draw) {
  fillSpaces(viewer.image, buffer, size);
  if (viewer.image.byte(position++) != format::argumentOpen) return;
  readArgument(viewer, position, buffer, limit);
  draw(viewer);
}

// One command: the viewer, its row, the command character, and the position
// after the character.
struct CommandCall {
  Viewer& viewer;
  const PresentationCommand& row;
  std::uint8_t character;
  Address& position;
};

EscapeOutcome setStateByte(CommandCall call) {
  call.viewer.image.setByte(call.row.stateByte, call.row.value);
  return EscapeOutcome::nothingToPaint();
}

EscapeOutcome requestLabel(CommandCall call) {
  call.viewer.image.setPendingLabel(call.character);
  return EscapeOutcome::nothingToPaint();
}

EscapeOutcome replaceTitle(CommandCall call) {
  replaceRow(call.viewer, call.position, layout::titleBuffer, layout::titleBufferSize,
             call.row.argumentLimit, drawTitleRow);
  return EscapeOutcome::nothingToPaint();
}

EscapeOutcome replaceFooter(CommandCall call) {
  replaceRow(call.viewer, call.position, layout::statusTemplate, format::footerLimit,
             call.row.argumentLimit, drawStatusRow);
  return EscapeOutcome::nothingToPaint();
}

// "W": the keys typed before the pause are dropped, then one key ends it.
EscapeOutcome waitForKey(CommandCall call) {
  Console& console = call.viewer.console;
  console.emptyKeyboardBuffer();
  const Key key = console.readKey();
  if (key.ascii == format::esc) return EscapeOutcome::leave(ReentryPoint::quitViewer);
  call.viewer.guard.readerHadControl();
  return EscapeOutcome::nothingToPaint();
}

// "U" and "D": the one-line scroll paints the line that comes in; an
// immediate command there decides where control goes on.
EscapeOutcome scrollThenRedraw(PaintOutcome scrolled) {
  return EscapeOutcome::leave(scrolled.destinationOr(ReentryPoint::redrawScreen));
}

EscapeOutcome scrollUp(CommandCall call) { return scrollThenRedraw(scrollUpOne(call.viewer)); }
EscapeOutcome scrollDown(CommandCall call) { return scrollThenRedraw(scrollDownOne(call.viewer)); }

EscapeOutcome goToTop(CommandCall call) { return EscapeOutcome::leave(gotoTop(call.viewer)); }

// The command characters that runCommand would keep from the braces at the
// position: up to "}" or CR, at most the tail's limit, cut at a NUL. Empty
// without a "{".
std::optional<std::vector<std::uint8_t>> commandAt(const DocumentImage& image, Address position) {
  if (image.byte(position) != format::argumentOpen) return std::nullopt;
  std::vector<std::uint8_t> command;
  bool cut = false;
  for (std::uint32_t steps = 0; steps < layout::segmentSize; ++steps) {
    position = after(position, 1);
    const std::uint8_t b = image.byte(position);
    if (b == format::argumentClose || b == format::cr) break;
    if (b == 0) cut = true;
    if (!cut && command.size() < format::commandLimit) command.push_back(b);
  }
  return command;
}

// With the host's guards a "~/X" command that the reader declined earlier
// is not asked again, however its line comes to be painted: the paint goes
// on past it, and the status row says that it did not run. True when the
// command at the position (after the X) was such a one, now consumed.
bool passDeclinedCommand(Viewer& viewer, Address& position) {
  if (!viewer.options.commandGuards || viewer.declinedCommands.empty()) return false;
  const auto command = commandAt(viewer.image, position);
  if (!command || !viewer.declinedCommands.contains(*command)) return false;
  skipBracedArgument(viewer, position);
  showCommandDeclined(viewer, *command);
  return true;
}

// "X": the paint is left, and the cycle runs the command (output/run_command.hpp)
// and goes on at the top.
EscapeOutcome runProgram(CommandCall call) {
  call.viewer.commandPosition = call.position;
  return EscapeOutcome::leave(ReentryPoint::runCommand);
}

// "{": the argument becomes the search string, the view moves one line
// down, and the search starts from there.
EscapeOutcome search(CommandCall call) {
  DocumentImage& image = call.viewer.image;
  const Address slots = after(layout::searchField, 1);
  const int limit = call.row.argumentLimit;
  const int stored = readArgument(call.viewer, call.position, slots, limit);
  // Two NULs after the string; the field's own NUL after the last slot bounds them.
  for (int i = stored; i < stored + 2 && i <= format::searchSlots; ++i) image.setByte(after(slots, i), 0);
  image.setTopLine(static_cast<std::int16_t>(image.topLine() + 1));
  return EscapeOutcome::leave(stored == 0 ? ReentryPoint::redrawScreen : ReentryPoint::startSearch);
}

// The handlers of the command table's actions, in CommandAction order.
constexpr std::array commandHandlers = {
    setStateByte, requestLabel, replaceTitle, replaceFooter, waitForKey,
    scrollUp,     scrollDown,   goToTop,      runProgram,    search,
};
static_assert(commandHandlers.size() == commandActionCount,
              "one handler for every CommandAction");

// A repeating command that is refused consumes what it would have consumed.
EscapeOutcome skipCommand(Viewer& viewer, const PresentationCommand& row, Address& position) {
  if (row.argument == ArgumentForm::braced) skipBracedArgument(viewer, position);
  if (row.argument == ArgumentForm::selfOpened) readArgument(viewer, position, layout::searchField, 0);
  return EscapeOutcome::nothingToPaint();
}

}  // namespace

bool parseColour(Viewer& viewer, layout::Address& position) {
  const int high = hexDigitValue(viewer.image.byte(position));
  const int low = hexDigitValue(viewer.image.byte(static_cast<layout::Address>(position + 1)));
  if (high < 0 || low < 0) return false;
  viewer.image.setTextAttribute(static_cast<std::uint8_t>(high * 16 + low));
  position = static_cast<layout::Address>(position + 2);
  return true;
}

EscapeOutcome interpretEscape(Viewer& viewer, layout::Address& position) {
  const std::uint8_t b = viewer.image.byte(position);
  switch (b) {
    case format::tilde:
      ++position;
      return EscapeOutcome::paintTilde();
    case format::argumentOpen:
      return EscapeOutcome::nothingToPaint();
    case format::commandMark:
      ++position;
      return runPresentationCommand(viewer, position);
    case format::labelMark:
      position = after(position, 2);
      return EscapeOutcome::nothingToPaint();
    default:
      break;
  }
  if (hexDigitValue(b) >= 0) {
    parseColour(viewer, position);
    return EscapeOutcome::nothingToPaint();
  }
  return EscapeOutcome::paintTilde();
}

EscapeOutcome runPresentationCommand(Viewer& viewer, layout::Address& position) {
  DocumentImage& image = viewer.image;
  const Address at = position;
  const std::uint8_t character = image.byte(position++);
  const PresentationCommand* row = findPresentationCommand(character);
  if (row == nullptr) return EscapeOutcome::nothingToPaint();

  // Up on the first line has nothing to scroll: the command does nothing.
  if (row->action == CommandAction::scrollUp && image.topLine() == 0) {
    return EscapeOutcome::nothingToPaint();
  }
  if (row->action == CommandAction::runProgram && passDeclinedCommand(viewer, position)) {
    return EscapeOutcome::nothingToPaint();
  }
  if (row->repeats && !viewer.guard.allow(at, image.topLine(), image.columnOffset())) {
    return skipCommand(viewer, *row, position);
  }
  return commandHandlers[static_cast<std::size_t>(row->action)](
      CommandCall{viewer, *row, character, position});
}

int readArgument(Viewer& viewer, layout::Address& position, layout::Address buffer, int limit) {
  int stored = 0;
  while (true) {
    const std::uint8_t b = viewer.image.byte(position++);
    if (b == format::argumentClose || b == format::cr) break;
    if (stored < limit) {
      viewer.image.setByte(static_cast<layout::Address>(buffer + stored), b);
      ++stored;
    }
  }
  return stored;
}

}  // namespace selfdoc
