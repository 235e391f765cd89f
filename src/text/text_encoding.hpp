// Text files in and out of code page 437: UTF-8 input converted to the code
// page, tabs expanded, tildes escaped for plain text; stored text written
// back as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/terminal_colours.hpp"

namespace selfdoc {

struct TextInputOptions {
  bool plain = false;        // tildes are shown, never interpreted: each "~" stored as "~~",
                             // and before a byte that begins an escape as "~~~# "
  int tabSize = 8;           // tab stops every tabSize cells; 0 keeps a TAB as the 09h byte
  bool forceCp437 = false;   // take the bytes as code page 437 even when they read as UTF-8
  // With plain: the SGR sequences and overstrike of a text written for a
  // terminal become colour codes, every other escape sequence is dropped,
  // and each line starts from the base attribute (a line whose SGR state
  // goes on from the line before begins with its colour code).
  std::optional<TerminalColours> terminalColours = std::nullopt;
};

// A character of UTF-8 input that neither the code page nor a look-alike
// can show, stored as "?".
struct UnmappedCharacter {
  std::size_t line = 0;    // 1-based, as the input's line ends count
  std::size_t column = 0;  // 1-based, in characters of that line
  char32_t character = 0;
};

struct EncodedText {
  std::vector<std::uint8_t> stored;  // every line ended with CR LF, ready for buildImage
  bool fromUtf8 = false;             // the input was UTF-8 with characters beyond ASCII
  std::vector<UnmappedCharacter> unmapped;
};

// The characters of valid UTF-8 (no overlong forms, no surrogates); empty
// when the bytes are not valid UTF-8.
std::optional<std::u32string> decodeUtf8(std::span<const std::uint8_t> bytes);

// True when the bytes are valid UTF-8 and hold at least one character beyond ASCII.
bool isUtf8BeyondAscii(std::span<const std::uint8_t> bytes);

// Brings a text file into the stored form. Input that is valid UTF-8 with
// characters beyond ASCII is converted character by character (a leading
// byte order mark is dropped); anything else is taken as code page 437
// bytes. Line ends are those of normaliseText: LF, CR LF and a lone CR, a
// last line without one gets one, a 1Ah ending the input is dropped.
// Characters with no code page form are stored as their look-alikes
// (text/look_alike.hpp), a letter and a combining mark as the code page's
// letter with that mark; characters with neither, and the glyphs of CR and
// LF, which cannot stand inside a line, become "?" and are listed in
// `unmapped`.
EncodedText encodeText(std::span<const std::uint8_t> input, const TextInputOptions& options);
// The same, with terminal colours starting in SGR state `state`, which is
// left as the input's end leaves it.
EncodedText encodeText(std::span<const std::uint8_t> input, const TextInputOptions& options, SgrState& state);

// One line of code page 437 bytes written for a terminal (no CR or LF in
// it), appended to `stored` with its CR LF as encodeText stores it with
// terminal colours, from SGR state `state`, which is left as the line
// leaves it: the same bytes without the work of a whole text.
void appendTerminalLine(std::span<const std::uint8_t> line, const TextInputOptions& options, SgrState& state,
                        std::vector<std::uint8_t>& stored);

// Stored text as UTF-8: CR LF becomes LF, TAB stays a TAB, NUL stays NUL,
// and every other byte becomes the character of its code page 437 glyph, so
// no control byte but those three comes out raw.
std::string storedTextToUtf8(std::span<const std::uint8_t> storedText);

// The UTF-8 input characters for showing a text file as text: the file's
// own characters (UTF-8, or code page 437 bytes), lines ended with LF, a
// final 1Ah dropped, control characters other than TAB shown as their glyphs.
std::string textFileToUtf8(std::span<const std::uint8_t> input);

// Code page 437 bytes for a short UTF-8 string given on the command line
// (a title, a notice line); characters with no code page form become their
// look-alikes as in encodeText, the rest "?".
std::string utf8ToCp437(std::string_view text, std::size_t* unmapped = nullptr);

}  // namespace selfdoc
