// Text from outside the program (file names, arguments, environment values,
// a child's report) made fit to print on a terminal: control bytes shown as
// escapes, never sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace selfdoc {

// A byte that a terminal may act on rather than show: C0 (00h to 1Fh), DEL
// and, as the character of a UTF-8 form or as a bare byte, C1 (80h to 9Fh).
bool isControlCharacter(char32_t c);

// The escape that shows one control byte, as the shell's $'...' quoting
// writes it: \a \b \t \n \v \f \r \e, and \xHH for the others.
std::string controlEscape(std::uint8_t byte);

// How a text with nothing to escape is given: as it is (a file name that
// begins a message), or between single quotes (a name inside a sentence).
enum class QuoteStyle { whenNeeded, always };

// The text as it may be printed: when it holds only printable UTF-8, as the
// style says; otherwise the whole text in the shell's $'...' form, each
// control character (C0, DEL, C1) and each byte that is no part of valid
// UTF-8 as its escape, and a backslash or quote inside as \\ or \'. The
// result holds no control byte, and a shell reads it back as the same bytes.
std::string quoteOutsideText(std::string_view text, QuoteStyle style = QuoteStyle::whenNeeded);

}  // namespace selfdoc
