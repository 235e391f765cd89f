// Look-alikes: how characters that code page 437 has no form for are shown
// with the bytes it has (a dash as "-", the euro sign as "EUR", an accented
// letter by its base letter, a zero-width space as nothing).
#pragma once

#include <optional>
#include <string_view>

namespace selfdoc {

// The code page 437 bytes that stand for c, a character the code page has
// no form for: one or more bytes that look like it, or an empty string for
// a character that shows as nothing (zero-width characters, the soft
// hyphen, combining marks). No value when no look-alike is known. The bytes
// are never CR, LF or "~", so they stand inside a line as they are and
// begin no escape; bytes below 20h stand for their glyphs, as the code
// page's own arrows do (1Ah is the right arrow).
std::optional<std::string_view> lookAlikeOf(char32_t c);

// The precomposed letter that a letter followed by a combining mark is
// written as, when code page 437 has that letter ("e" and U+0301 give
// U+00E9); no value otherwise.
std::optional<char32_t> composedWithMark(char32_t letter, char32_t mark);

}  // namespace selfdoc
