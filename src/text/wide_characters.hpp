// Characters that take two cells on the terminal that made a text.
#pragma once

namespace selfdoc {

// Whether the terminal that wrote c gave it two cells: the wide and
// fullwidth characters (CJK ideographs, kana, Hangul, most emoji).
bool isWideCharacter(char32_t c);

}  // namespace selfdoc
