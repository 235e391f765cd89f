// Writing the document text out: the T command.
#include "output/write_document.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include "image/format.hpp"
#include "render/status_message.hpp"
#include "render/frame.hpp"
#include "search/prompt_field.hpp"
#include "viewer/core/text_window.hpp"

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

// Asks on the status row whether an existing file may be replaced. Keys
// typed before the question are dropped; only y answers yes.
bool confirmOverwrite(Viewer& viewer, const std::string& name) {
  Console& console = viewer.console;
  while (console.keyWaiting()) console.readKey();
  showOnStatusRow(viewer, fitNameOnRow("", name, " exists. Overwrite? (y/N)"));
  const Key answer = console.readKey();
  viewer.statusMessage.reset();
  return answer.ascii == 'y' || answer.ascii == 'Y';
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

// Writes the bytes and closes the target while the keyboard is watched: a
// target that takes its time (a print command) is shown on the status row,
// and Esc abandons it. Empty when the reader cancelled.
std::optional<FileStatus> watchOutput(Viewer& viewer, FileHandle handle, std::span<const std::uint8_t> bytes,
                                      const std::string& name) {
  Console& console = viewer.console;
  console.beginOutput(handle, bytes);
  OutputInProgress output(console, handle);
  bool shown = false;
  while (true) {
    if (std::optional<FileStatus> outcome = console.pollOutput(handle)) {
      output.ended();
      return outcome;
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
  const FileFacts facts = console.lookUpFile(name);
  if (facts.identity && facts.identity == viewer.source.file) {
    showWriteFailure(viewer, name, "it is the document being shown");
    return ReentryPoint::redrawScreen;
  }
  if (facts.kind == FileFacts::Kind::regular && !confirmOverwrite(viewer, name)) {
    return ReentryPoint::redrawScreen;
  }

  OpenResult target = console.createFile(name);
  if (!target.handle) {
    const OpenResult opened = console.openFile(name);
    if (!opened.handle) {
      // An empty name is the reader's way of giving up; it stays silent.
      if (!name.empty()) showWriteFailure(viewer, name, target.reason);
      return ReentryPoint::redrawScreen;
    }
    target = opened;
  }
  if (viewer.textWindow && !(viewer.source.ownBytes && !viewer.source.ownBytes->empty())) {
    // A text larger than one image: its own bytes, read piece by piece
    // (art larger than one image keeps its own bytes whole).
    const FileStatus written = writeWholeText(viewer, *target.handle);
    const FileStatus closed = console.closeFile(*target.handle);
    if (!written.ok) {
      showWriteFailure(viewer, name, written.reason);
    } else if (!closed.ok) {
      showWriteFailure(viewer, name, closed.reason);
    }
    return ReentryPoint::redrawScreen;
  }
  const std::span<const std::uint8_t> bytes = viewer.source.ownBytes.value_or(image.text());
  const std::optional<FileStatus> outcome = watchOutput(viewer, *target.handle, bytes, name);
  viewer.statusMessage.reset();
  if (outcome && !outcome->ok) showWriteFailure(viewer, name, outcome->reason);
  return ReentryPoint::redrawScreen;
}

}  // namespace selfdoc
