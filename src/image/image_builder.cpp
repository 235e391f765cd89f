// Building document images: the layout of the fixed area and the filled fields.
#include "image/image_builder.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "image/dos_viewer.hpp"
#include "image/command_tables.hpp"
#include "image/format.hpp"
#include "image/status_template.hpp"

namespace selfdoc {

namespace {

using format::cr;
using format::lf;

// Writes through setByte, so it wraps at the segment end instead of asserting. A string literal
// arrives without its closing NUL; texts that need one get it separately.
void put(DocumentImage& image, Address at, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    image.setByte(static_cast<Address>(at + i), static_cast<std::uint8_t>(bytes[i]));
  }
}

// The whole run must fit below the segment end, as bytes() requires.
void put(DocumentImage& image, Address at, std::span<const std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), image.bytes(at, bytes.size()).begin());
}

// A prompt field: the maximum-length byte, that many empty slots and a NUL.
void putField(DocumentImage& image, Address at, std::uint8_t slots) {
  image.setByte(at, slots);
  // Clears the slots and the NUL after them: with 4 slots, offsets 1 to 5 become zero and the
  // field takes 6 bytes.
  for (int i = 1; i <= slots + 1; ++i) image.setByte(static_cast<Address>(at + i), 0);
}

// A prompt that starts with CR and is padded with spaces to promptBytes, then NUL.
void putPaddedPrompt(DocumentImage& image, Address at, std::string_view words) {
  std::string prompt(1, static_cast<char>(format::cr));
  prompt += words;
  // The CR counts towards promptBytes, so "Enter string:" gets 66 spaces after its 14 bytes.
  // Longer words would be cut here, which keeps the NUL at offset 80.
  prompt.resize(format::promptBytes, ' ');
  put(image, at, prompt);
  image.setByte(static_cast<Address>(at + format::promptBytes), 0);
}


}  // namespace

namespace {

// The viewer for the PC: the entry stub and every code area, the state
// bytes between them left as they are.
void putDosViewer(DocumentImage& image) {
  // The parts do not cover scrollDirection and insertMode, which lie between the code areas;
  // writeFixedArea sets those itself.
  for (const DosViewerPart& part : dosViewerParts()) put(image, part.address, part.bytes);
}

}  // namespace

std::vector<std::uint8_t> normaliseText(std::span<const std::uint8_t> input) {
  std::size_t size = input.size();
  // Just one final 1Ah is dropped; any other stays in the text as an ordinary byte.
  if (size > 0 && input[size - 1] == format::endOfFile) --size;
  std::vector<std::uint8_t> out;
  // Leaves room for one added CR in about 32 bytes; the vector still grows if there are more.
  out.reserve(size + size / 32 + 2);
  bool lineOpen = false;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = input[i];
    if (b == cr) {
      // Skips the LF of a CR LF pair so that it does not count as a second line end. CR CR LF
      // therefore gives two line ends.
      if (i + 1 < size && input[i + 1] == lf) ++i;
      out.push_back(cr);
      out.push_back(lf);
      lineOpen = false;
    } else if (b == lf) {
      out.push_back(cr);
      out.push_back(lf);
      lineOpen = false;
    } else {
      out.push_back(b);
      lineOpen = true;
    }
  }
  // Adds an end only after an unfinished line: "a" becomes "a" CR LF, while "a" LF gains no blank
  // line and empty input stays empty.
  if (lineOpen) {
    out.push_back(cr);
    out.push_back(lf);
  }
  return out;
}

// Collects seven lines, then cuts or pads them so that body and closing tail together always fill
// noticeSize.
std::vector<std::uint8_t> noticeFor(const std::vector<std::string>& owners) {
  std::vector<std::string> lines = {
      "selfdoc document image: a text with its own full-screen viewer.",
      "Made by selfdoc pack, written by the selfdoc developers.",
  };
  static const std::array<std::string_view, 5> defaults = {
      "The document belongs to its authors.",
      "It may be reprinted as its authors allow.",
      "Ask them before changing it.",
      "",
      "To read it with its viewer,",
  };
  // Owner lines given replace all five: the ones not given stay empty.
  for (std::size_t i = 0; i < defaults.size(); ++i) {
    // One owner line gives that line and four empty ones; lines after the fifth are ignored.
    if (owners.empty()) lines.emplace_back(defaults[i]);
    else lines.emplace_back(i < owners.size() ? owners[i] : std::string());
  }
  // The 1Ah at the end is the DOS end-of-file mark, where TYPE stops before the bytes that follow.
  const std::string tail = "\n" + std::string(format::noticeClosingLine) + "\r\n\x1A";
  std::string body;
  for (const auto& line : lines) {
    std::string clean;
    // A line break or 1Ah inside an owner line would add a line or end the listing early, so each
    // becomes a space.
    for (char c : line) clean += (c == '\r' || c == '\n' || c == '\x1A') ? ' ' : c;
    body += clean;
    body += "\r\n";
  }
  // The tail takes 51 bytes, which leaves 338 of the 389 for the lines.
  const std::size_t room = layout::noticeSize - tail.size();
  if (body.size() > room) {
    // Keep the layout: cut the lines, and end the body with a line end.
    body.resize(room - 2);
    body += "\r\n";
  } else {
    // Pad the last line with spaces before its line end.
    body.insert(body.size() - 2, room - body.size(), ' ');
  }
  std::string notice = body + std::string(tail);
  return std::vector<std::uint8_t>(notice.begin(), notice.end());
}

void setCentredTitle(DocumentImage& image, std::string_view title) {
  if (title.size() > static_cast<std::size_t>(format::titleLimit)) title = title.substr(0, format::titleLimit);
  auto buffer = image.bytes(layout::titleBuffer, layout::titleBufferSize);
  // Clears the whole buffer first, so that a shorter title leaves nothing of an earlier one.
  std::fill(buffer.begin(), buffer.end(), 0);
  // An odd byte goes to the right: 4 characters get 38 NULs before and 39 after. The full 80 start
  // at offset 0 and keep one NUL behind them.
  const std::size_t left = (layout::titleBufferSize - title.size()) / 2;
  std::copy(title.begin(), title.end(), buffer.begin() + static_cast<std::ptrdiff_t>(left));
}

// Writes defaults for the notice, title and attribute too, so it must run before buildImage puts
// in the chosen ones.
void writeFixedArea(DocumentImage& image) {
  putDosViewer(image);
  put(image, layout::noticeText, noticeFor({}));
  put(image, layout::pressAnyKeyMessage, "\r\nPress any key to continue.......$");
  put(image, layout::wrongModeMessage, "\aWrong video mode, cannot display text\r\n$");
  image.setVideoSegment(format::monoVideoSegment);
  image.setStatusPort(format::monoStatusPort);
  image.setCellOffset(0);
  // Clears by address, so every byte from autoScrollRequest to directVideo is set to 0, whatever
  // field it belongs to.
  for (Address a = layout::autoScrollRequest; a <= layout::directVideo; ++a) image.setByte(a, 0);
  image.setScrollDirection(0);
  image.setInsertMode(0);
  put(image, layout::writeOutPrompt,
      "  If you want to write to a file enter the file name.\r\n"
      "  If you want to print the file enter LPT1 or LPT2\r\n\n  ENTER: $");
  putField(image, layout::fileNameField, format::fileNameSlots);
  // Bright white on blue, the same as the default in PackOptions.
  image.setTextAttribute(0x1F);

  put(image, layout::statusTemplate, statusTemplateBytes());

  // A scan code's position in the table is its key's index in commandKeys, so the order of that
  // list is part of the image.
  for (std::size_t p = 0; p < commandKeys.size(); ++p) {
    image.setByte(static_cast<Address>(layout::commandScanCodes + p), commandKeys[p].scan);
  }
  setCentredTitle(image, "");
  image.setSearchLength(0);
  putField(image, layout::searchField, format::searchSlots);
  putPaddedPrompt(image, layout::gotoLinePrompt, "Enter line number:");
  putField(image, layout::lineNumberField, format::lineNumberSlots);
  putPaddedPrompt(image, layout::findPrompt, "Enter string:");

  image.setTopLine(0);
  image.setColumnOffset(0);
  image.setPaintRow(0);
  // Words are stored low byte first, so E5 15 is 15E5h. Each pointer is an offset followed by a
  // segment, and the segments are 0 here.
  put(image, layout::execParameterBlock,
      std::array<std::uint8_t, layout::execParameterBlockSize>{0x00, 0x00,                  // environment: a copy of ours
                                   0xE5, 0x15, 0x00, 0x00,      // command tail at 15E5h
                                   0x5C, 0x00, 0x00, 0x00,      // first FCB at 5Ch
                                   0x6C, 0x00, 0x00, 0x00});    // second FCB at 6Ch
}

// Checks nothing itself: the text must be in stored form and fit, or the 16-bit sums below would
// wrap.
void placeText(DocumentImage& image, std::span<const std::uint8_t> storedText) {
  put(image, layout::text, storedText);
  const auto textLength = static_cast<std::uint16_t>(storedText.size());
  const auto tableAddress = static_cast<Address>(layout::text + textLength);
  std::uint16_t lines = 0;
  Address entry = tableAddress;
  // Entry 0 is written even for an empty text, where it is both the start and the end.
  image.setWord(entry, layout::text);
  for (std::size_t i = 0; i + 1 < storedText.size(); ++i) {
    if (storedText[i] == cr && storedText[i + 1] == lf) {
      ++lines;
      entry = static_cast<Address>(entry + 2);
      // The next line starts after the CR LF. For "a" CR LF "b" CR LF the entries are text, text +
      // 3 and text + 6, the last being the table address.
      image.setWord(entry, static_cast<Address>(layout::text + i + 2));
    }
  }
  image.setWord(layout::textLength, textLength);
  // Counts entries, not lines: two lines give 3. A line takes at least 4 bytes with its entry, so
  // a text that fits keeps this positive as a signed word.
  image.setWord(layout::lineCount, static_cast<std::uint16_t>(lines + 1));
  image.setWord(layout::lineTableAddress, tableAddress);
}

// Refuses before anything is built, then fills a zeroed image whose table has the form that load
// checks.
Result<DocumentImage> buildImage(std::span<const std::uint8_t> storedText,
                                 const PackOptions& options) {
  const std::size_t size = storedText.size();
  // An empty text is allowed. A single byte is refused by the size test, which also keeps size - 2
  // from wrapping.
  if (size > 0 && (size < 2 || storedText[size - 2] != cr || storedText[size - 1] != lf)) {
    return Error{"the text does not end with a line end"};
  }
  // Finds line ends just as placeText does, so the space reckoned here is the space used there.
  std::uint32_t lines = 0;
  for (std::size_t i = 0; i + 1 < storedText.size(); ++i) {
    if (storedText[i] == cr && storedText[i + 1] == lf) ++lines;
  }
  // The extra entry is the end of the text: 10 bytes in 2 lines need 10 + 6 = 16.
  const std::uint64_t needed = storedText.size() + 2ull * (lines + 1);
  if (needed > maxTextAndTable) {
    return Error{"the text of " + std::to_string(storedText.size()) + " bytes in " +
                 std::to_string(lines) + " lines needs " + std::to_string(needed) +
                 " bytes with its line table; an image holds at most " +
                 std::to_string(maxTextAndTable)};
  }
  DocumentImage image;
  writeFixedArea(image);
  // Replaces the default notice completely, since both have the same length.
  put(image, layout::noticeText, noticeFor(options.owners));
  setCentredTitle(image, options.title);
  image.setTextAttribute(options.attribute);
  image.setAsksBrightBackgrounds(options.brightBackgrounds);

  placeText(image, storedText);
  return image;
}

}  // namespace selfdoc
