// The values of the document format: the bytes of the text and its markup,
// the values of the request and mode bytes, the sizes of the prompt fields
// and the limits of arguments, the PC video facts the viewer relies on, and
// the fields of the executable header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "image/layout.hpp"

namespace selfdoc::format {

// Bytes of the stored text: every line ends with CR LF.
inline constexpr std::uint8_t cr = 0x0D;
inline constexpr std::uint8_t lf = 0x0A;
inline constexpr std::uint8_t tab = 0x09;        // the TAB control of a text
inline constexpr std::uint8_t esc = 0x1B;        // the Esc key's ASCII code
inline constexpr std::uint8_t endOfFile = 0x1A;  // a DOS text file's last byte (Ctrl+Z)
inline constexpr std::uint8_t space = 0x20;
inline constexpr std::uint8_t stringEnd = '$';   // ends the messages that DOS prints

// The notice's fixed closing line, after its owner lines and one more LF.
inline constexpr std::string_view noticeClosingLine = "enter the name of the file from the DOS prompt.";

// The markup: "~" opens an escape, "~/" a presentation command, "~#" a
// label; arguments stand between "{" and "}".
inline constexpr std::uint8_t tilde = '~';
inline constexpr std::uint8_t commandMark = '/';
inline constexpr std::uint8_t labelMark = '#';
inline constexpr std::uint8_t argumentOpen = '{';
inline constexpr std::uint8_t argumentClose = '}';

// autoScrollRequest values.
inline constexpr std::uint8_t scrollForwardRequest = 0x01;
inline constexpr std::uint8_t scrollBackwardRequest = 0xFF;
inline constexpr std::uint8_t goToTopRequest = 0xFE;
// The value that sets quitRequest and outputHidden.
inline constexpr std::uint8_t requestSet = 0xFF;
// keysRestricted, directVideo and insertMode are 0 or this.
inline constexpr std::uint8_t switchOn = 1;
// A bit of videoRequests: attribute bit 7 is a bright background, not blink
// (art drawn with iCE colours); the viewers turn blinking off for the run.
inline constexpr std::uint8_t brightBackgrounds = 0x01;

// Character slots of the three prompt fields.
inline constexpr int fileNameSlots = 64;
inline constexpr int searchSlots = 63;
inline constexpr int lineNumberSlots = 4;
// A status-row prompt: a CR and 79 characters, then a NUL.
inline constexpr int promptBytes = 80;

// Argument limits of the presentation commands: bytes beyond them are read
// and dropped.
inline constexpr int titleLimit = 80;
inline constexpr int footerLimit = layout::statusReplaceable;
inline constexpr int searchLimit = searchSlots;
// The most command characters a tail keeps: "/C ", 123 characters and the
// CR fill the 127 bytes of a child's command tail.
inline constexpr int commandLimit = 123;

// The sideways shift of the view: steps of 20 columns, at most 1020.
inline constexpr int shiftStep = 20;
inline constexpr int shiftLimit = 1020;

// The text screen the viewer draws on: a painted line fills at most one row.
inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;

// Video: the text modes the viewer runs in, and where each keeps its video
// memory and its status port (bit 0 set during a retrace).
inline constexpr int greyTextMode = 2;  // 80x25 text without colour, on a colour card
inline constexpr int colourTextMode = 3;
inline constexpr int monoTextMode = 7;
inline constexpr bool isTextMode(int mode) {
  return mode == greyTextMode || mode == colourTextMode || mode == monoTextMode;
}
inline constexpr std::uint16_t colourVideoSegment = 0xB800;
inline constexpr std::uint16_t monoVideoSegment = 0xB000;
inline constexpr std::uint16_t colourStatusPort = 0x03DA;
inline constexpr std::uint16_t monoStatusPort = 0x03BA;

// The executable (MZ) header: offsets of its words and the values an image
// carries in them.
namespace mz {
inline constexpr std::uint8_t signature[2] = {'M', 'Z'};
inline constexpr std::uint32_t pageSize = 512;
inline constexpr std::size_t lastPageBytes = 0x02;
inline constexpr std::size_t pageCount = 0x04;
inline constexpr std::size_t relocationCount = 0x06;
inline constexpr std::size_t headerParagraphs = 0x08;
inline constexpr std::size_t minimumParagraphs = 0x0A;
inline constexpr std::size_t maximumParagraphs = 0x0C;
inline constexpr std::size_t initialSs = 0x0E;
inline constexpr std::size_t initialSp = 0x10;
inline constexpr std::size_t checksum = 0x12;
inline constexpr std::size_t initialIp = 0x14;
inline constexpr std::size_t initialCs = 0x16;
inline constexpr std::size_t relocationTable = 0x18;
inline constexpr std::size_t overlayNumber = 0x1A;
// SS:SP and CS:IP relative to the load segment: one segment below it, so
// that CS:0100h and SS:FFFEh address the image's own segment from its PSP.
inline constexpr std::uint16_t segmentBelowLoad = 0xFFF0;
inline constexpr std::uint16_t stackPointer = 0xFFFE;
inline constexpr std::uint16_t entryPoint = layout::loadBase;
inline constexpr std::uint16_t allParagraphs = 0xFFFF;
inline constexpr std::uint16_t segmentParagraphs = 0x1000;  // 64 KiB
// The fixed fields before the relocation table: the least a DOS program has.
inline constexpr std::size_t fixedFieldsSize = overlayNumber + 2;
// Whether bytes begin as a DOS program (and so as a document image) does.
constexpr bool hasSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == signature[0] && bytes[1] == signature[1];
}
}  // namespace mz

}  // namespace selfdoc::format
