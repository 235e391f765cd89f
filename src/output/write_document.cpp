// Writing the document text out: the T command.
#include "output/write_document.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "image/format.hpp"
#include "render/status_message.hpp"
#include "render/frame.hpp"
#include "search/prompt_field.hpp"
#include "core/text_window.hpp"

namespace selfdoc {

namespace {

// Why a name typed longer than the field is not written to.
std::string nameTooLong(const DocumentImage& image) {
  return "the name typed is longer than " + std::to_string(image.byte(layout::fileNameField)) + " characters";
}

// The field's content: its slots up to the first NUL.
std::string fieldText(const DocumentImage& image, Address field) {
  const std::uint8_t slots = image.byte(field);
  std::string text;
  for (int i = 1; i <= slots; ++i) {
    const std::uint8_t b = image.byte(static_cast<Address>(field + i));
    if (b == 0) break;
    text += static_cast<char>(b);
  }
  return text;
}

// Shows a text on the status row at once, the cursor just after it.
void showOnStatusRow(Viewer& viewer, const std::string& text) {
  showStatusMessage(viewer, text);
  drawStatusRow(viewer);
  viewer.console.setCursor(statusRow, static_cast<int>(std::min<std::size_t>(text.size(), screenColumns - 1)));
}

// Asks a question on the status row. Keys typed before the question are
// dropped; only y answers yes.
bool confirm(Viewer& viewer, const std::string& question) {
  Console& console = viewer.console;
  while (console.keyWaiting()) console.readKey();
  showOnStatusRow(viewer, question);
  const Key answer = console.readKey();
  viewer.statusMessage.reset();
  return answer.ascii == 'y' || answer.ascii == 'Y';
}

// Asks whether an existing file may be replaced.
bool confirmOverwrite(Viewer& viewer, const std::string& name) {
  return confirm(viewer, fitNameOnRow("", name, " exists. Overwrite? (y/N)"));
}

// Asks whether the file a symbolic link leads to may be written: the link
// stays, and what it leads to is made or replaced. When both names do not
// fit the row, the link's name is cut at its end to a few words and the
// target's path at its start, so that the file's own name shows.
bool confirmThroughLink(Viewer& viewer, const std::string& name, const std::string& target, bool exists) {
  const std::string_view question =
      exists ? ", which exists. Overwrite it? (y/N)" : ", which does not exist. Create it? (y/N)";
  constexpr std::string_view link = " is a link to ";
  constexpr std::string_view ellipsis = "...";
  constexpr std::size_t shortestName = 24;
  const auto tooLong = [&](std::size_t a, std::size_t b) {
    return a + link.size() + b + question.size() > screenColumns;
  };
  std::string shownName = name;
  if (tooLong(shownName.size(), target.size()) && shownName.size() > shortestName) {
    shownName = shownName.substr(0, shortestName - ellipsis.size()) + std::string(ellipsis);
  }
  std::string shownTarget = target;
  if (tooLong(shownName.size(), shownTarget.size())) {
    const std::size_t room = screenColumns - shownName.size() - link.size() - question.size() - ellipsis.size();
    shownTarget = std::string(ellipsis) + target.substr(target.size() - std::min(room, target.size()));
  }
  return confirm(viewer, shownName + std::string(link) + shownTarget + std::string(question));
}

// Asks what the name calls for and opens the target, or says why not
// (nothing when the reader declined). The target is opened only as it
// was when the reader was asked about it: a name that another program
// changes before the answer is asked about again, as it stands then.
std::optional<FileHandle> openAsAsked(Viewer& viewer, const std::string& name) {
  Console& console = viewer.console;
  constexpr int lookLimit = 8;
  for (int looks = 0; looks < lookLimit; ++looks) {
    const FileFacts facts = console.lookUpFile(name);
    if (facts.identity && facts.identity == viewer.source.file) {
      showWriteFailure(viewer, name, "it is the document being shown");
      return std::nullopt;
    }
    if (facts.linkTarget) {
      if (facts.kind != FileFacts::Kind::other &&
          !confirmThroughLink(viewer, name, *facts.linkTarget, facts.kind == FileFacts::Kind::regular)) {
        return std::nullopt;
      }
    } else if (facts.kind == FileFacts::Kind::regular && !confirmOverwrite(viewer, name)) {
      return std::nullopt;
    }
    const OpenResult created = console.createSeenFile(name, facts);
    if (created.changed) continue;
    if (created.handle) return created.handle;
    const OpenResult opened = console.openSeenFile(name, facts);
    if (opened.changed) continue;
    if (opened.handle) return opened.handle;
    // An empty name is the reader's way of giving up; it stays silent.
    if (!name.empty()) showWriteFailure(viewer, name, created.reason);
    return std::nullopt;
  }
  showWriteFailure(viewer, name, "it keeps changing");
  return std::nullopt;
}

// Ends an output that is still under way when the write-out is left by an
// exception (the end of the session): a print command does not outlive it.
class OutputInProgress {
 public:
  OutputInProgress(Console& console, FileHandle handle) : console_(console), handle_(handle) {}
  ~OutputInProgress() {
    if (active_) console_.cancelOutput(handle_);
  }
  OutputInProgress(const OutputInProgress&) = delete;
  OutputInProgress& operator=(const OutputInProgress&) = delete;
  void cancel() {
    active_ = false;
    console_.cancelOutput(handle_);
  }
  void ended() { active_ = false; }

 private:
  Console& console_;
  FileHandle handle_;
  bool active_ = true;
};

// The bytes of a write-out, one piece at a time: the text the image
// holds, a plain text file's own bytes, or a text larger than one image
// read from its source.
class OutputPieces {
 public:
  explicit OutputPieces(Viewer& viewer) : viewer_(viewer) {}
  // The next piece; `last` says whether more follow.
  std::span<const std::uint8_t> next(bool& last) {
    // Art larger than one image keeps its own bytes whole.
    const bool ownBytes = viewer_.source.ownBytes && !viewer_.source.ownBytes->empty();
    if (viewer_.textWindow == nullptr || ownBytes) {
      last = true;
      return viewer_.source.ownBytes.value_or(viewer_.image.text());
    }
    buffer_.resize(TextLines::blockSize);
    const std::size_t got = readWholeText(viewer_, offset_, buffer_);
    offset_ += got;
    last = got < buffer_.size();
    return std::span<const std::uint8_t>(buffer_).first(got);
  }

 private:
  Viewer& viewer_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t offset_ = 0;
};

// Writes the pieces and closes the target while the keyboard is watched: a
// target that takes its time (a print command) is shown on the status row,
// and Esc abandons it. Empty when the reader cancelled.
std::optional<FileStatus> watchOutput(Viewer& viewer, FileHandle handle, OutputPieces& pieces,
                                      const std::string& name) {
  Console& console = viewer.console;
  bool last = false;
  const std::span<const std::uint8_t> first = pieces.next(last);
  console.beginOutput(handle, first, last);
  OutputInProgress output(console, handle);
  bool shown = false;
  while (true) {
    if (std::optional<FileStatus> outcome = console.pollOutput(handle)) {
      if (last) {
        output.ended();
        return outcome;
      }
      // After a failed piece, an empty last one ends the output with its outcome.
      const std::span<const std::uint8_t> piece = outcome->ok ? pieces.next(last) : std::span<const std::uint8_t>();
      if (!outcome->ok) last = true;
      console.beginOutput(handle, piece, last);
      continue;
    }
    if (!shown) {
      const int port = printerPort(name);
      showOnStatusRow(viewer, port != 0 ? "Printing on LPT" + std::to_string(port) + "..."
                                        : fitNameOnRow("Writing ", name, "..."));
      shown = true;
    }
    // Two looks in a row that find no key wait for the next tick.
    if (const std::optional<Key> key = console.keyWaiting()) {
      console.readKey();
      if (key->ascii == format::esc) {
        output.cancel();
        return std::nullopt;
      }
    }
  }
}

}  // namespace

ReentryPoint writeDocument(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  Console& console = viewer.console;
  clearTextWindow(viewer);
  // The prompt and its field always go through the BIOS, also with direct video.
  console.setCursor(2, 0);
  console.printString(image.bytes(layout::writeOutPrompt, layout::writeOutPromptSize));
  // A name longer than the field would be cut without a word, and a file of
  // another name written: the reader is told at once, and it is refused.
  bool nameCut = false;
  std::function<void()> onCharacterLost;
  if (viewer.options.refuseCutNames) {
    onCharacterLost = [&] {
      if (nameCut) return;
      nameCut = true;
      std::string said = nameTooLong(image) + " and will not be written";
      said[0] = 'T';
      showOnStatusRow(viewer, said);
    };
  }
  if (editField(viewer, layout::fileNameField, onCharacterLost) == format::esc) {
    viewer.statusMessage.reset();
    return ReentryPoint::redrawScreen;
  }

  const std::string name = fieldText(image, layout::fileNameField);
  if (nameCut) {
    showWriteFailure(viewer, name, nameTooLong(image));
    return ReentryPoint::redrawScreen;
  }
  const std::optional<FileHandle> target = openAsAsked(viewer, name);
  if (!target) return ReentryPoint::redrawScreen;
  OutputPieces pieces(viewer);
  const std::optional<FileStatus> outcome = watchOutput(viewer, *target, pieces, name);
  viewer.statusMessage.reset();
  if (outcome && !outcome->ok) showWriteFailure(viewer, name, outcome->reason);
  return ReentryPoint::redrawScreen;
}

}  // namespace selfdoc
