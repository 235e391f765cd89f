// Writing the document text out: the T command.
#include "output/write_document.hpp"

#include <string>

#include "image/format.hpp"
#include "output/status_message.hpp"
#include "render/frame.hpp"
#include "search/prompt_field.hpp"

namespace selfdoc {

namespace {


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

}  // namespace

ReentryPoint writeDocument(Viewer& viewer) {
  DocumentImage& image = viewer.image;
  Console& console = viewer.console;
  clearTextWindow(viewer);
  // The prompt and its field always go through the BIOS, also with direct video.
  console.setCursor(2, 0);
  console.printString(image.bytes(layout::writeOutPrompt, layout::writeOutPromptSize));
  if (editField(viewer, layout::fileNameField) == format::esc) return ReentryPoint::redrawScreen;

  const std::string name = fieldText(image, layout::fileNameField);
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
  const FileStatus written = console.writeFile(*target.handle, image.text());
  const FileStatus closed = console.closeFile(*target.handle);
  if (!written.ok) {
    showWriteFailure(viewer, name, written.reason);
  } else if (!closed.ok) {
    showWriteFailure(viewer, name, closed.reason);
  }
  return ReentryPoint::redrawScreen;
}

}  // namespace selfdoc
