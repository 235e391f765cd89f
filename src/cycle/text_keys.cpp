// The keys a text is read with as a pager reads it.
#include "cycle/text_keys.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "console/pc_keyboard.hpp"
#include "core/navigation.hpp"
#include "core/text_window.hpp"
#include "render/frame.hpp"
#include "render/status_message.hpp"

namespace selfdoc {

namespace {

// The lines of the text: all of a window's (counted to the end), or the image's.
std::uint64_t textLines(Viewer& viewer) {
  if (viewer.textWindow == nullptr) return static_cast<std::uint64_t>(std::max(viewer.image.lineCount() - 1, 0));
  TextLines& lines = viewer.textWindow->lines();
  const TextLines::Interruptible work(lines);
  return lines.count();
}

// The byte of the text where line `line` (from 0) starts; the text's size
// for its line count. Without the file's own bytes, the stored text's (its
// lines end in CR LF).
std::uint64_t lineByte(Viewer& viewer, std::uint64_t line) {
  if (viewer.textWindow != nullptr) return viewer.textWindow->lines().lineOffset(line);
  // A plain text's own bytes, where the viewer has them: bytes as the file counts them.
  if (viewer.source.ownBytes) {
    const std::span<const std::uint8_t> own = *viewer.source.ownBytes;
    std::uint64_t at = 0;
    for (std::uint64_t n = 0; n < line && at < own.size(); ++n) {
      const auto* end = std::find(own.data() + at, own.data() + own.size(), std::uint8_t{'\n'});
      at = static_cast<std::uint64_t>(end - own.data()) + 1;
    }
    return std::min<std::uint64_t>(at, own.size());
  }
  const DocumentImage& image = viewer.image;
  const int last = std::max(image.lineCount() - 1, 0);
  const int at = static_cast<int>(std::min<std::uint64_t>(line, static_cast<std::uint64_t>(last)));
  return static_cast<std::uint64_t>(image.lineStart(at) - layout::text);
}

// Shows `text` on the status row at once.
void say(Viewer& viewer, std::string_view text) {
  showStatusMessage(viewer, text);
  updateStatus(viewer);
}

}  // namespace

std::uint64_t topTextLine(const Viewer& viewer) { return statusRowNumber(viewer) - 1; }

ReentryPoint jumpToTextLine(Viewer& viewer, std::uint64_t line) {
  viewer.pagerKeys.jumpedFrom = topTextLine(viewer);
  DocumentImage& image = viewer.image;
  image.setColumnOffset(0);
  if (viewer.textWindow == nullptr) {
    const int top = static_cast<int>(std::min<std::uint64_t>(line, static_cast<std::uint64_t>(INT16_MAX)));
    image.setTopLine(static_cast<std::int16_t>(std::clamp(top, 0, std::max(lastTopLine(image), 0))));
    return ReentryPoint::redrawScreen;
  }
  // Beyond the text's end: its last page.
  if (!showTextLine(viewer, line)) {
    if (textWorkStopped(viewer)) return ReentryPoint::redrawScreen;
    return gotoEnd(viewer);
  }
  if (viewer.textWindow->reachesEnd()) clampTopLine(viewer);
  return ReentryPoint::redrawScreen;
}

ReentryPoint moveTextLines(Viewer& viewer, std::uint64_t lines, bool up) {
  const std::uint64_t top = topTextLine(viewer);
  const std::optional<std::uint64_t> from = viewer.pagerKeys.jumpedFrom;
  const std::uint64_t to = up ? (lines > top ? 0 : top - lines)
                              : (lines > std::numeric_limits<std::uint64_t>::max() - top ? lines : top + lines);
  const ReentryPoint next = jumpToTextLine(viewer, to);
  // A move is no jump: '' still goes back to where the last jump started.
  viewer.pagerKeys.jumpedFrom = from;
  return next;
}

std::uint64_t lineAtPercent(Viewer& viewer, std::uint64_t percent) {
  const std::uint64_t total = textLines(viewer);
  if (total == 0) return 0;
  const std::uint64_t size = lineByte(viewer, total);
  const std::uint64_t target = size / 100 * percent + size % 100 * percent / 100;
  // The last line that starts at or before the byte.
  std::uint64_t low = 0;
  std::uint64_t high = total - 1;
  while (low < high) {
    const std::uint64_t middle = low + (high - low + 1) / 2;
    if (lineByte(viewer, middle) <= target) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

std::optional<std::uint64_t> takeCount(Viewer& viewer) { return std::exchange(viewer.pagerKeys.count, std::nullopt); }

void addCountDigit(Viewer& viewer, std::uint8_t digit) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / 10 - 1;
  const std::uint64_t count = viewer.pagerKeys.count.value_or(0);
  viewer.pagerKeys.count = count > most ? std::numeric_limits<std::uint64_t>::max() : count * 10 + (digit - '0');
}

ReentryPoint setMark(Viewer& viewer) {
  const Key key = viewer.console.readKey();
  if (key.ascii >= 'a' && key.ascii <= 'z') {
    viewer.pagerKeys.marks[static_cast<std::size_t>(key.ascii - 'a')] = topTextLine(viewer);
  }
  return ReentryPoint::mainLoop;
}

ReentryPoint goToMark(Viewer& viewer) {
  const Key key = viewer.console.readKey();
  std::optional<std::uint64_t> line;
  if (key.ascii == '\'') line = viewer.pagerKeys.jumpedFrom.value_or(0);
  if (key.ascii >= 'a' && key.ascii <= 'z') line = viewer.pagerKeys.marks[static_cast<std::size_t>(key.ascii - 'a')];
  if (!line) {
    if (key.ascii >= 'a' && key.ascii <= 'z') say(viewer, "Mark not set");
    return ReentryPoint::mainLoop;
  }
  return jumpToTextLine(viewer, *line);
}

ReentryPoint showFileInfo(Viewer& viewer) {
  const std::uint64_t total = textLines(viewer);
  const std::uint64_t top = topTextLine(viewer);
  const std::uint64_t last = std::min<std::uint64_t>(top + pageLines, total);
  const std::uint64_t bytes = lineByte(viewer, total);
  const std::uint64_t shown = lineByte(viewer, last);
  const std::uint64_t percent = bytes == 0 ? 100 : (shown * 100 + bytes / 2) / bytes;
  const std::string name = viewer.source.name.empty() ? std::string() : viewer.source.name + " ";
  say(viewer, name + "lines " + std::to_string(top + 1) + "-" + std::to_string(last) + "/" + std::to_string(total) +
                  " byte " + std::to_string(shown) + "/" + std::to_string(bytes) + " " +
                  (last == total ? std::string("(END)") : std::to_string(percent) + "%") + "  (q quits)");
  return ReentryPoint::mainLoop;
}

std::optional<const CharacterKeyRow*> readEscapeCommand(Viewer& viewer) {
  say(viewer, "Esc-u marks no more, Esc-Space a page down, Esc-v a page up; q quits");
  const Key key = viewer.console.readKey();
  if (const CharacterKeyRow* row = findCharacterKey(key.ascii, CharacterReach::afterEscape)) {
    dismissStatusMessage(viewer);
    return row;
  }
  // Esc with a key that is no Esc-command is nothing; the row keeps saying
  // how to quit until the next key.
  return std::nullopt;
}

ReentryPoint readColonCommand(Viewer& viewer) {
  std::string typed = ":";
  while (true) {
    say(viewer, typed);
    const Key key = viewer.console.readKey();
    if ((key.ascii == 'q' || key.ascii == 'Q') && typed.size() == 1) return ReentryPoint::quitViewer;
    if (key.ascii >= '0' && key.ascii <= '9' && typed.size() < 21) {
      typed += static_cast<char>(key.ascii);
      continue;
    }
    if (key.ascii == keys::backspace.ascii && typed.size() > 1) {
      typed.pop_back();
      continue;
    }
    dismissStatusMessage(viewer);
    if (key.ascii != keys::enter.ascii || typed.size() == 1) return ReentryPoint::redrawScreen;
    std::uint64_t line = 0;
    for (const char c : typed.substr(1)) line = line * 10 + static_cast<std::uint64_t>(c - '0');
    return jumpToTextLine(viewer, line == 0 ? 0 : line - 1);
  }
}

ReentryPoint readSecondZ(Viewer& viewer) {
  return viewer.console.readKey().ascii == 'Z' ? ReentryPoint::quitViewer : ReentryPoint::mainLoop;
}

}  // namespace selfdoc
