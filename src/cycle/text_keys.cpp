// The keys a text is read with as a pager reads it.
#include "cycle/text_keys.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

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

// The document lines that the line filter shows, in order.
std::vector<int> filteredLines(const Viewer& viewer) {
  std::vector<int> shown;
  for (int line = 0; viewer.image.isDocumentLine(line); ++line) {
    if (lineShown(viewer, line)) shown.push_back(line);
  }
  return shown;
}

// Puts the top at the shown line `steps` shown lines on from the first shown
// line at or after `line` (with `before`, the last at or before it, where
// there is one; back with negative steps), no further than where the last
// page of shown lines begins.
void setFilteredTop(Viewer& viewer, int line, std::int64_t steps, bool before = false) {
  const std::vector<int> shown = filteredLines(viewer);
  if (shown.empty()) return;
  const auto size = static_cast<std::int64_t>(shown.size());
  std::int64_t from = std::lower_bound(shown.begin(), shown.end(), line) - shown.begin();
  if (before && from > 0 && (from == size || shown[static_cast<std::size_t>(from)] != line)) --from;
  const std::int64_t last = std::max<std::int64_t>(size - pageLines, 0);
  const std::int64_t at = std::clamp(std::min(from, size - 1) + steps, std::int64_t{0}, last);
  viewer.image.setTopLine(static_cast<std::int16_t>(shown[static_cast<std::size_t>(at)]));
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
    // With a filter, the last shown line up to there.
    if (viewer.lineFilter) {
      setFilteredTop(viewer, top, 0, true);
      return ReentryPoint::redrawScreen;
    }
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

std::optional<ReentryPoint> filteredMove(Viewer& viewer, KeyCommand command) {
  if (!viewer.lineFilter || viewer.textWindow != nullptr) return std::nullopt;
  const int top = viewer.image.topLine();
  switch (command) {
    case KeyCommand::lineDown: setFilteredTop(viewer, top, 1); break;
    case KeyCommand::lineUp: setFilteredTop(viewer, top, -1); break;
    case KeyCommand::pageDown: setFilteredTop(viewer, top, pageLines); break;
    case KeyCommand::pageUp: setFilteredTop(viewer, top, -pageLines); break;
    case KeyCommand::gotoTop: setFilteredTop(viewer, 0, 0); break;
    case KeyCommand::gotoEnd: setFilteredTop(viewer, INT16_MAX, pageLines); break;
    default: return std::nullopt;
  }
  viewer.image.setColumnOffset(0);
  return ReentryPoint::redrawScreen;
}

ReentryPoint moveTextLines(Viewer& viewer, std::uint64_t lines, bool up) {
  if (viewer.lineFilter && viewer.textWindow == nullptr) {
    const auto steps = static_cast<std::int64_t>(std::min<std::uint64_t>(lines, INT16_MAX));
    setFilteredTop(viewer, viewer.image.topLine(), up ? -steps : steps);
    return ReentryPoint::redrawScreen;
  }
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
  std::uint64_t last = std::min<std::uint64_t>(top + pageLines, total);
  std::uint64_t after = last;  // the line the bytes shown end before
  // With a filter, up to the last line shown; the bytes, up to the next
  // shown line (the end when there is none).
  if (viewer.lineFilter && viewer.textWindow == nullptr) {
    const std::vector<int> page = pageLinesShown(viewer);
    last = page.empty() ? top : static_cast<std::uint64_t>(page.back()) + 1;
    after = total;
    for (auto line = static_cast<int>(last); viewer.image.isDocumentLine(line); ++line) {
      if (lineShown(viewer, line)) {
        after = static_cast<std::uint64_t>(line);
        break;
      }
    }
  }
  const std::uint64_t bytes = lineByte(viewer, total);
  const std::uint64_t shown = lineByte(viewer, after);
  const std::uint64_t percent = bytes == 0 ? 100 : (shown * 100 + bytes / 2) / bytes;
  const std::string name = viewer.source.name.empty() ? std::string() : viewer.source.name + " ";
  say(viewer, name + "lines " + std::to_string(top + 1) + "-" + std::to_string(last) + "/" + std::to_string(total) +
                  " byte " + std::to_string(shown) + "/" + std::to_string(bytes) + " " +
                  (after == total ? std::string("(END)") : std::to_string(percent) + "%") + "  (q quits)");
  return ReentryPoint::mainLoop;
}

ReentryPoint editTextFile(Viewer& viewer) {
  if (viewer.source.editablePath.empty()) {
    say(viewer, "No file to edit: this text is not read from a file");
    return ReentryPoint::mainLoop;
  }
  std::string editor;
  for (const std::string_view name : {"VISUAL=", "EDITOR="}) {
    for (const std::string& variable : viewer.console.environment()) {
      if (editor.empty() && variable.starts_with(name) && variable.size() > name.size()) {
        editor = variable.substr(name.size());
      }
    }
  }
  std::vector<std::string> words;
  for (std::size_t at = 0; at < editor.size();) {
    const std::size_t end = std::min(editor.find_first_of(" \t", at), editor.size());
    if (end > at) words.push_back(editor.substr(at, end - at));
    at = end + 1;
  }
  if (words.empty()) words.emplace_back("vi");
  const std::uint64_t top = topTextLine(viewer);
  const std::string program = words.front();
  std::vector<std::string> arguments(words.begin() + 1, words.end());
  arguments.push_back("+" + std::to_string(top + 1));
  // A name that begins as an option would is given as a path, so that the
  // editor takes it as the file.
  const std::string& path = viewer.source.editablePath;
  arguments.push_back(path.starts_with('-') || path.starts_with('+') ? "./" + path : path);
  const ProgramResult result = viewer.console.execProgram(program, arguments);
  if (viewer.textWindow != nullptr) {
    reloadChangedText(viewer);
  } else if (viewer.source.reloadWhole) {
    if (const auto own = viewer.source.reloadWhole()) {
      viewer.source.ownBytes = *own;
    } else {
      say(viewer, "The file no longer fits one view: open it again to see it all");
    }
  }
  // Shown again from the same line (the last page, if the text is shorter
  // now); no jump the '' mark would go back from.
  const std::optional<std::uint64_t> jumpedFrom = viewer.pagerKeys.jumpedFrom;
  jumpToTextLine(viewer, top);
  viewer.pagerKeys.jumpedFrom = jumpedFrom;
  if (!result.started) say(viewer, "The editor did not start: " + result.reason);
  return ReentryPoint::redrawScreen;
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
