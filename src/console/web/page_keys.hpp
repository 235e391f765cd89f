// The keys of a web page's keyboard as the PC's: the page names a key (or
// gives the character it types) and its modifiers; the PC's key follows.
#pragma once

#include <optional>

#include "console/key.hpp"

namespace selfdoc {

// What the page tells of a key press.
enum class PageKeyKind { character = 0, named = 1 };

// The named keys, by the number the page sends; F1 to F12 are functionKeys + 1 to + 12.
enum class PageKey {
  escape = 0, enter, tab, backspace, up, down, left, right, home, end, pageUp, pageDown, insert, del,
  functionKeys = 100,
};

// Modifier bits.
inline constexpr int pageShift = 1;
inline constexpr int pageControl = 2;
inline constexpr int pageAlt = 4;

// The PC key for a press: a character's code point (its code page 437 form
// beyond ASCII), with Ctrl or Alt; or a named key. None for a key the PC's
// keyboard does not give.
std::optional<Key> pcKeyFromPage(int kind, int value, int modifiers);

}  // namespace selfdoc
