// A web page's key presses turned into the PC's (ASCII, scan code) pairs.
#include "console/web/page_keys.hpp"

#include <array>

#include "console/pc_keyboard.hpp"
#include "text/cp437.hpp"

namespace selfdoc {

namespace {

// Turns a press reported by the page into a PC key, or none. pcKeyFromPage sends a character
// through characterKey, which applies Alt or Ctrl, and looks up any other kind by its number,
// function keys first. This table is indexed by PageKey's values, so its order must stay that of
// the enum, from escape at 0 to del at 13.
constexpr std::array namedKeys = {
    keys::escape, keys::enter,   Key{0x09, scan::tab}, keys::backspace, keys::up,       keys::down,   keys::left,
    keys::right,  keys::home,    keys::end,            keys::pageUp,    keys::pageDown, keys::insert, keys::del,
};

// One modifier wins when several are held: Alt over Ctrl, Ctrl over Shift, so Ctrl+Shift (3) gives
// control.
Modifier modifierOf(int modifiers) {
  if ((modifiers & pageAlt) != 0) return Modifier::alt;
  if ((modifiers & pageControl) != 0) return Modifier::control;
  if ((modifiers & pageShift) != 0) return Modifier::shift;
  return Modifier::none;
}

std::optional<Key> characterKey(char32_t character, int modifiers) {
  if (character >= 0x80) {
    // The code page's characters beyond ASCII come with no scan code, as
    // the PC's keyboard drivers for other countries give them.
    const auto byte = unicodeToCp437(character);
    if (!byte || (modifiers & (pageControl | pageAlt)) != 0) return std::nullopt;
    return Key{*byte, 0};
  }
  const auto ascii = static_cast<std::uint8_t>(character);
  if ((modifiers & pageAlt) != 0) return altKeyFor(ascii);
  if ((modifiers & pageControl) != 0) {
    // Ctrl+c: 0x63 becomes 0x43, and less 0x40 gives control code 3. Characters outside @ to _,
    // such as digits, give no key.
    const auto upper = static_cast<std::uint8_t>(ascii >= 'a' && ascii <= 'z' ? ascii - 0x20 : ascii);
    if (upper < '@' || upper > '_') return std::nullopt;
    return keyForCharacter(static_cast<std::uint8_t>(upper - '@'));
  }
  if (ascii < 0x20 || ascii == 0x7F) return std::nullopt;
  return keyForCharacter(ascii);
}

}  // namespace

std::optional<Key> pcKeyFromPage(int kind, int value, int modifiers) {
  if (kind == static_cast<int>(PageKeyKind::character)) {
    // Tested before the cast, which would turn a negative value into a huge code point.
    if (value <= 0) return std::nullopt;
    return characterKey(static_cast<char32_t>(value), modifiers);
  }
  // 101 gives 1, F1; 100 and 113 fall through to the range check and give no key.
  const int function = value - static_cast<int>(PageKey::functionKeys);
  if (function >= 1 && function <= 12) return functionKey(function, modifierOf(modifiers));
  if (value < 0 || value >= static_cast<int>(namedKeys.size())) return std::nullopt;
  return namedKeys[static_cast<std::size_t>(value)];
}

}  // namespace selfdoc
