// Escapes and presentation commands.
#include "render/markup.hpp"

#include "image/markup_walk.hpp"
#include "output/run_command.hpp"
#include "render/frame.hpp"
#include "viewer/navigation.hpp"

namespace selfdoc {

namespace {

constexpr std::uint8_t cr = 0x0D;
constexpr std::uint8_t esc = 0x1B;
constexpr std::uint8_t space = 0x20;

constexpr std::uint8_t scrollForwardRequest = 0x01;
constexpr std::uint8_t scrollBackwardRequest = 0xFF;
constexpr std::uint8_t goToTopRequest = 0xFE;
constexpr std::uint8_t set = 0xFF;

constexpr int titleLimit = 80;
constexpr int footerLimit = layout::statusReplaceable;
constexpr int searchSlots = 63;

Address after(Address position, int n) { return static_cast<Address>(position + n); }

void fillSpaces(DocumentImage& image, Address from, int count) {
  for (int i = 0; i < count; ++i) image.setByte(after(from, i), space);
}

// What runCommand reads of "~/X" without running it: a "{" after the X, the
// argument and its terminator; a byte other than "{" stays unread.
void skipCommandArgument(Viewer& viewer, Address& position) {
  if (viewer.image.byte(position) != '{') return;
  ++position;
  readArgument(viewer, position, layout::searchField, 0);
}

// "H" and "F": the first `size` bytes of the buffer become spaces; then the
// braced argument replaces them and the row is drawn. Without a "{" the byte
// that stands there is dropped and nothing is drawn.
template <typename Draw>
void replaceRow(Viewer& viewer, Address& position, Address buffer, int size, int limit, Draw draw) {
  fillSpaces(viewer.image, buffer, size);
  if (viewer.image.byte(position++) != '{') return;
  readArgument(viewer, position, buffer, limit);
  draw(viewer);
}

// "W": the keys typed before the pause are dropped, then one key ends it.
EscapeOutcome waitForKey(Viewer& viewer) {
  Console& console = viewer.console;
  while (console.keyWaiting()) console.readKey();
  const Key key = console.readKey();
  if (key.ascii == esc) {
    viewer.continuation = ReentryPoint::quitViewer;
    return EscapeOutcome::leave;
  }
  viewer.guard.readerHadControl();
  return EscapeOutcome::nothingToPaint;
}

// "{": the argument becomes the search string, the view moves one line
// down, and the search starts from there.
EscapeOutcome searchFromCommand(Viewer& viewer, Address& position) {
  DocumentImage& image = viewer.image;
  const Address slots = after(layout::searchField, 1);
  const int stored = readArgument(viewer, position, slots, searchSlots);
  // Two NULs after the string; the field's own NUL after slot 63 bounds them.
  for (int i = stored; i < stored + 2 && i <= searchSlots; ++i) image.setByte(after(slots, i), 0);
  image.setTopLine(static_cast<std::int16_t>(image.topLine() + 1));
  viewer.continuation = stored == 0 ? ReentryPoint::redrawScreen : ReentryPoint::startSearch;
  return EscapeOutcome::leave;
}

// "U" and "D": the one-line scroll paints the line that comes in; an
// immediate command there decides where control goes on.
EscapeOutcome scrollOneThenRedraw(Viewer& viewer, PaintOutcome scrolled) {
  if (scrolled == PaintOutcome::leave) return EscapeOutcome::leave;
  viewer.continuation = ReentryPoint::redrawScreen;
  return EscapeOutcome::leave;
}

EscapeOutcome goToTopAndRestart(Viewer& viewer) {
  viewer.continuation = gotoTop(viewer);
  return EscapeOutcome::leave;
}

// The commands whose effect repaints the view they act from, and so could
// run again on every repaint without a key.
bool canRepeat(std::uint8_t command) {
  switch (command) {
    case 'U': case 'D': case 'T': case 'X': case 'Z': case '{':
      return true;
    default:
      return command >= '0' && command <= '9';
  }
}

// A repeating command that is refused consumes what it would have consumed.
EscapeOutcome skipCommand(Viewer& viewer, std::uint8_t command, Address& position) {
  if (command == 'X') skipCommandArgument(viewer, position);
  if (command == '{') readArgument(viewer, position, layout::searchField, 0);
  return EscapeOutcome::nothingToPaint;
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
    case '~':
      ++position;
      return EscapeOutcome::paintTilde;
    case '{':
      return EscapeOutcome::nothingToPaint;
    case '/':
      ++position;
      return runPresentationCommand(viewer, position);
    case '#':
      position = after(position, 2);
      return EscapeOutcome::nothingToPaint;
    default:
      break;
  }
  if (hexDigitValue(b) >= 0) {
    parseColour(viewer, position);
    return EscapeOutcome::nothingToPaint;
  }
  return EscapeOutcome::paintTilde;
}

EscapeOutcome runPresentationCommand(Viewer& viewer, layout::Address& position) {
  DocumentImage& image = viewer.image;
  const Address at = position;
  const std::uint8_t command = image.byte(position++);

  if (command == 'U' && image.topLine() == 0) return EscapeOutcome::nothingToPaint;
  if (canRepeat(command) && !viewer.guard.allow(at, image.topLine(), image.columnOffset())) {
    return skipCommand(viewer, command, position);
  }

  switch (command) {
    case 'S': image.setAutoScrollRequest(scrollForwardRequest); break;
    case 'B': image.setAutoScrollRequest(scrollBackwardRequest); break;
    case 'Z': image.setAutoScrollRequest(goToTopRequest); break;
    case 'Q': image.setQuitRequest(set); break;
    case 'O': image.setOutputHidden(set); break;
    case 'N': image.setOutputHidden(0); break;
    case 'P': image.setKeysRestricted(1); break;
    case 'R': image.setKeysRestricted(0); break;
    case 'H':
      replaceRow(viewer, position, layout::titleBuffer, layout::titleBufferSize, titleLimit,
                 drawTitleRow);
      break;
    case 'F':
      replaceRow(viewer, position, layout::statusTemplate, footerLimit, footerLimit,
                 drawStatusRow);
      break;
    case 'W': return waitForKey(viewer);
    case 'U': return scrollOneThenRedraw(viewer, scrollUpOne(viewer));
    case 'D': return scrollOneThenRedraw(viewer, scrollDownOne(viewer));
    case 'T': return goToTopAndRestart(viewer);
    case 'X':
      runCommand(viewer, position);
      return goToTopAndRestart(viewer);
    case '{': return searchFromCommand(viewer, position);
    default:
      if (command >= '0' && command <= '9') image.setPendingLabel(command);
      break;
  }
  return EscapeOutcome::nothingToPaint;
}

int readArgument(Viewer& viewer, layout::Address& position, layout::Address buffer, int limit) {
  int stored = 0;
  while (true) {
    const std::uint8_t b = viewer.image.byte(position++);
    if (b == '}' || b == cr) break;
    if (stored < limit) {
      viewer.image.setByte(static_cast<layout::Address>(buffer + stored), b);
      ++stored;
    }
  }
  return stored;
}

}  // namespace selfdoc
