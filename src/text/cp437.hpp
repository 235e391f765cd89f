// Code page 437: the character of every byte, for showing cells on a
// Unicode terminal and for converting text to and from UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace selfdoc {

// The character that byte b stands for: 00h is U+0000, 01h to 1Fh and 7Fh
// their graphic glyphs (01h is U+263A), FFh the no-break space.
char32_t cp437ToUnicode(std::uint8_t b);

// What a cell showing byte b looks like: as cp437ToUnicode, except that 00h
// and FFh show as a plain blank.
char32_t cp437Glyph(std::uint8_t b);

// The byte for a character: ASCII 20h to 7Eh and the control codes as
// themselves, every other character of the table (the glyphs of 01h to 1Fh
// and 7Fh included) as its byte. Empty when the code page has no such character.
std::optional<std::uint8_t> unicodeToCp437(char32_t c);

// Appends the UTF-8 form of c.
void appendUtf8(std::string& out, char32_t c);

}  // namespace selfdoc
