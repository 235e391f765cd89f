// Load addresses of every field, buffer and table of a document image.
#pragma once

#include <cstdint>

namespace selfdoc::layout {

using Address = std::uint16_t;

// File offset = load address - fileToLoad; the image is loaded at 0100h,
// directly after the 256-byte program segment prefix.
inline constexpr Address loadBase = 0x0100;
inline constexpr Address fileToLoad = 0x00C0;
inline constexpr std::uint32_t headerSize = 0x40;
inline constexpr std::uint32_t segmentSize = 0x10000;

inline constexpr Address entryStub = 0x0100;
inline constexpr std::uint16_t entryStubSize = 14;
inline constexpr Address noticeText = 0x010E;
inline constexpr std::uint16_t noticeSize = 389;
inline constexpr Address pressAnyKeyMessage = 0x0293;  // $-terminated
inline constexpr std::uint16_t pressAnyKeyMessageSize = 35;
inline constexpr Address wrongModeMessage = 0x02B6;  // $-terminated
inline constexpr std::uint16_t wrongModeMessageSize = 41;

inline constexpr Address videoSegment = 0x02DF;
inline constexpr Address statusPort = 0x02E1;
inline constexpr Address cellOffset = 0x02E3;

// The seven request and mode bytes, in the order of the state record.
inline constexpr Address autoScrollRequest = 0x02E5;
inline constexpr Address quitRequest = 0x02E6;
inline constexpr Address outputHidden = 0x02E7;
inline constexpr Address pendingLabel = 0x02E8;
inline constexpr Address reservedByte = 0x02E9;
inline constexpr Address keysRestricted = 0x02EA;
inline constexpr Address directVideo = 0x02EB;

inline constexpr Address viewerCode = 0x02EC;
inline constexpr std::uint16_t viewerCodeSize = 3172;
inline constexpr Address scrollDirection = 0x0968;  // inside the viewer code area
inline constexpr Address insertMode = 0x0DA0;       // inside the viewer code area

// The first of the four zero bytes after the viewer code: what the document
// asks of the PC's video (format::brightBackgrounds).
inline constexpr Address videoRequests = 0x0F50;

inline constexpr Address writeOutPrompt = 0x0F54;  // $-terminated
inline constexpr std::uint16_t writeOutPromptSize = 118;
inline constexpr Address fileNameField = 0x0FCA;   // max 64
inline constexpr Address textAttribute = 0x100D;
inline constexpr Address statusTemplate = 0x100E;  // 119 bytes
inline constexpr std::uint16_t statusTemplateSize = 119;
inline constexpr Address commandScanCodes = 0x1085;  // 15 bytes
inline constexpr std::uint16_t commandScanCodeCount = 15;
inline constexpr Address titleBuffer = 0x1095;  // 81 bytes
inline constexpr std::uint16_t titleBufferSize = 81;
inline constexpr Address searchLength = 0x10E6;
inline constexpr Address searchField = 0x10E8;      // max 63
inline constexpr Address gotoLinePrompt = 0x1129;   // 80 bytes and a NUL
inline constexpr Address lineNumberField = 0x117A;  // max 4
inline constexpr Address findPrompt = 0x1180;       // 80 bytes and a NUL

// The six words of the state record.
inline constexpr Address topLine = 0x11D1;
inline constexpr Address columnOffset = 0x11D3;
inline constexpr Address paintRow = 0x11D5;
inline constexpr Address textLength = 0x11D7;
inline constexpr Address lineCount = 0x11D9;
inline constexpr Address lineTableAddress = 0x11DB;

inline constexpr Address stackArea = 0x11DD;
inline constexpr Address stackTop = 0x15DB;
inline constexpr Address savedStackSegment = 0x15DD;
inline constexpr Address savedStackPointer = 0x15DF;
inline constexpr Address commandTail = 0x15E5;  // count byte and 128 bytes
inline constexpr Address execParameterBlock = 0x1666;
inline constexpr std::uint16_t execParameterBlockSize = 14;
inline constexpr Address runCommandCode = 0x1674;      // 244 bytes

inline constexpr Address text = 0x1768;

// Offsets inside the status template.
inline constexpr int statusReplaceable = 63;  // bytes a document footer may replace
inline constexpr int statusRowDigits = 67;  // the row digits, 67 to 70
inline constexpr int statusRowDigitCount = 4;
inline constexpr int statusColumnDigits = 76;  // the column digits, 76 to 78
inline constexpr int statusColumnDigitCount = 3;

}  // namespace selfdoc::layout
