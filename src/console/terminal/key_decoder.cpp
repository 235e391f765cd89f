// Decoding terminal input: plain bytes, UTF-8 characters, Esc-prefixed
// (Alt) keys and the cursor, editing and function key sequences of xterm,
// VT220, rxvt and the Linux console; the progressive keyboard protocol's
// CSI u keys; mouse wheel reports; the answers to the start-up queries.
#include "console/terminal/key_decoder.hpp"

#include <array>
#include <string_view>

#include "console/pc_keyboard.hpp"
#include "text/cp437.hpp"
#include "text/utf8.hpp"

namespace selfdoc {

namespace {

constexpr std::uint8_t esc = 0x1B;

// Keys that terminals send as sequences, before modifiers are applied.
enum class Named : std::uint8_t {
  up, down, left, right, home, end, pageUp, pageDown, insert, del,  // the editing keys
  backTab,                                                          // Shift+Tab
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  pad0, pad1, pad2, pad3, pad4, pad5, pad6, pad7, pad8, pad9,  // keypad, application mode
  padEnter, padMultiply, padPlus, padMinus, padPoint, padDivide, padEqual,
};

// Modifier bits as xterm counts them in its modifier parameter (value - 1).
namespace mods {
constexpr unsigned shift = 1;
constexpr unsigned alt = 2;
constexpr unsigned control = 4;
constexpr unsigned meta = 8;
}  // namespace mods

// One sequence: the bytes after ESC up to the parameters ("[" for CSI, "O"
// for SS3, "[[" for the Linux console's F1 to F5), the first parameter
// (1 when absent) and the final byte; some forms imply a modifier.
struct Sequence {
  std::string_view head;
  int number;
  char final;
  Named key;
  unsigned modifiers = 0;
};

constexpr std::array sequences = {
    // Cursor keys: CSI (normal mode) and SS3 (application mode).
    Sequence{"[", 1, 'A', Named::up}, Sequence{"[", 1, 'B', Named::down},
    Sequence{"[", 1, 'C', Named::right}, Sequence{"[", 1, 'D', Named::left},
    Sequence{"[", 1, 'H', Named::home}, Sequence{"[", 1, 'F', Named::end},
    Sequence{"O", 1, 'A', Named::up}, Sequence{"O", 1, 'B', Named::down},
    Sequence{"O", 1, 'C', Named::right}, Sequence{"O", 1, 'D', Named::left},
    Sequence{"O", 1, 'H', Named::home}, Sequence{"O", 1, 'F', Named::end},
    // rxvt: Shift+arrows as CSI a to d, Ctrl+arrows as SS3 a to d.
    Sequence{"[", 1, 'a', Named::up, mods::shift}, Sequence{"[", 1, 'b', Named::down, mods::shift},
    Sequence{"[", 1, 'c', Named::right, mods::shift}, Sequence{"[", 1, 'd', Named::left, mods::shift},
    Sequence{"O", 1, 'a', Named::up, mods::control}, Sequence{"O", 1, 'b', Named::down, mods::control},
    Sequence{"O", 1, 'c', Named::right, mods::control}, Sequence{"O", 1, 'd', Named::left, mods::control},
    Sequence{"[", 1, 'Z', Named::backTab},
    // VT220 editing keys (rxvt's Home and End are 7 and 8).
    Sequence{"[", 1, '~', Named::home}, Sequence{"[", 2, '~', Named::insert},
    Sequence{"[", 3, '~', Named::del}, Sequence{"[", 4, '~', Named::end},
    Sequence{"[", 5, '~', Named::pageUp}, Sequence{"[", 6, '~', Named::pageDown},
    Sequence{"[", 7, '~', Named::home}, Sequence{"[", 8, '~', Named::end},
    // F1 to F4: SS3 P to S (xterm), CSI 1;m P to S with modifiers, CSI 11~ to 14~ (VT220, rxvt).
    Sequence{"O", 1, 'P', Named::f1}, Sequence{"O", 1, 'Q', Named::f2},
    Sequence{"O", 1, 'R', Named::f3}, Sequence{"O", 1, 'S', Named::f4},
    Sequence{"[", 1, 'P', Named::f1}, Sequence{"[", 1, 'Q', Named::f2},
    Sequence{"[", 1, 'R', Named::f3}, Sequence{"[", 1, 'S', Named::f4},
    Sequence{"[", 11, '~', Named::f1}, Sequence{"[", 12, '~', Named::f2},
    Sequence{"[", 13, '~', Named::f3}, Sequence{"[", 14, '~', Named::f4},
    Sequence{"[", 15, '~', Named::f5}, Sequence{"[", 17, '~', Named::f6},
    Sequence{"[", 18, '~', Named::f7}, Sequence{"[", 19, '~', Named::f8},
    Sequence{"[", 20, '~', Named::f9}, Sequence{"[", 21, '~', Named::f10},
    Sequence{"[", 23, '~', Named::f11}, Sequence{"[", 24, '~', Named::f12},
    // rxvt and the Linux console: Shift+F3 to Shift+F10 as F13 to F20.
    Sequence{"[", 25, '~', Named::f3, mods::shift}, Sequence{"[", 26, '~', Named::f4, mods::shift},
    Sequence{"[", 28, '~', Named::f5, mods::shift}, Sequence{"[", 29, '~', Named::f6, mods::shift},
    Sequence{"[", 31, '~', Named::f7, mods::shift}, Sequence{"[", 32, '~', Named::f8, mods::shift},
    Sequence{"[", 33, '~', Named::f9, mods::shift}, Sequence{"[", 34, '~', Named::f10, mods::shift},
    // The Linux console's F1 to F5.
    Sequence{"[[", 1, 'A', Named::f1}, Sequence{"[[", 1, 'B', Named::f2},
    Sequence{"[[", 1, 'C', Named::f3}, Sequence{"[[", 1, 'D', Named::f4},
    Sequence{"[[", 1, 'E', Named::f5},
    // The keypad in application mode.
    Sequence{"O", 1, 'p', Named::pad0}, Sequence{"O", 1, 'q', Named::pad1},
    Sequence{"O", 1, 'r', Named::pad2}, Sequence{"O", 1, 's', Named::pad3},
    Sequence{"O", 1, 't', Named::pad4}, Sequence{"O", 1, 'u', Named::pad5},
    Sequence{"O", 1, 'v', Named::pad6}, Sequence{"O", 1, 'w', Named::pad7},
    Sequence{"O", 1, 'x', Named::pad8}, Sequence{"O", 1, 'y', Named::pad9},
    Sequence{"O", 1, 'M', Named::padEnter}, Sequence{"O", 1, 'j', Named::padMultiply},
    Sequence{"O", 1, 'k', Named::padPlus}, Sequence{"O", 1, 'm', Named::padMinus},
    Sequence{"O", 1, 'n', Named::padPoint}, Sequence{"O", 1, 'o', Named::padDivide},
    Sequence{"O", 1, 'X', Named::padEqual},
};

// The PC keeps Alt before Ctrl before Shift when one key has several.
Modifier pcModifier(unsigned bits) {
  if (bits & (mods::alt | mods::meta)) return Modifier::alt;
  if (bits & mods::control) return Modifier::control;
  if (bits & mods::shift) return Modifier::shift;
  return Modifier::none;
}

// Scan codes of the editing keys plain (Shift gives the same), with Ctrl and with Alt.
struct EditingScans {
  std::uint8_t plain, control, alt;
};

constexpr std::array<EditingScans, 10> editingScans = {{
    {0x48, 0x8D, 0x98},  // up
    {0x50, 0x91, 0xA0},  // down
    {0x4B, 0x73, 0x9B},  // left
    {0x4D, 0x74, 0x9D},  // right
    {0x47, 0x77, 0x97},  // home
    {0x4F, 0x75, 0x9F},  // end
    {0x49, 0x84, 0x99},  // page up
    {0x51, 0x76, 0xA1},  // page down
    {0x52, 0x92, 0xA2},  // insert
    {0x53, 0x93, 0xA3},  // delete
}};

// The keypad keys with Num Lock on: their characters with the keypad's scan codes.
constexpr std::array<Key, 17> padKeys = {{
    {'0', 0x52}, {'1', 0x4F}, {'2', 0x50}, {'3', 0x51}, {'4', 0x4B}, {'5', 0x4C},
    {'6', 0x4D}, {'7', 0x47}, {'8', 0x48}, {'9', 0x49}, {0x0D, 0x1C}, {'*', 0x37},
    {'+', 0x4E}, {'-', 0x4A}, {'.', 0x53}, {'/', 0x35}, {'=', 0x0D},
}};

Key pcKey(Named key, Modifier modifier) {
  const auto k = static_cast<int>(key);
  if (key <= Named::del) {
    const EditingScans& s = editingScans[static_cast<std::size_t>(k)];
    const std::uint8_t code = modifier == Modifier::alt       ? s.alt
                              : modifier == Modifier::control ? s.control
                                                              : s.plain;
    return Key{0x00, code};
  }
  if (key == Named::backTab) return Key{0x00, 0x0F};
  if (key <= Named::f12) return functionKey(k - static_cast<int>(Named::f1) + 1, modifier);
  return padKeys[static_cast<std::size_t>(k - static_cast<int>(Named::pad0))];
}

// A byte typed on its own. The terminal's Backspace sends 7Fh or 08h; both
// are the PC's Backspace key.
Key plainKey(std::uint8_t b) {
  if (b == 0x7F || b == 0x08) return keys::backspace;
  return keyForCharacter(b);
}

// A byte that came after ESC: the key typed with Alt held.
std::optional<Key> altKey(std::uint8_t b) {
  switch (b) {
    case 0x20: return Key{0x20, 0x39};  // Alt+Space keeps its character
    case 0x08:
    case 0x7F: return Key{0x00, 0x0E};  // Alt+Backspace
    case 0x09: return Key{0x00, 0xA5};  // Alt+Tab
    case 0x0D: return Key{0x00, 0x1C};  // Alt+Enter
    case 0x00: return altKeyFor('2');   // Ctrl+Alt+@
    case 0x1C: return altKeyFor('\\');
    case 0x1D: return altKeyFor(']');
    case 0x1E: return altKeyFor('6');
    case 0x1F: return altKeyFor('-');
    default: break;
  }
  // Ctrl+Alt+letter: the PC gives Alt+letter.
  if (b >= 0x01 && b <= 0x1A) return altKeyFor(static_cast<std::uint8_t>('a' + b - 1));
  return altKeyFor(b);
}

// An answer of the terminal to a query, found among the keys.
enum class Answer { none, keyboardFlags, deviceAttributes, colours, directColour };
// The brackets of a paste: CSI 200 ~ before the pasted text, CSI 201 ~ after it.
enum class Paste { none, start, end };
constexpr int pasteStartNumber = 200;
constexpr int pasteEndNumber = 201;

struct Parsed {
  bool complete = false;
  std::size_t consumed = 0;  // at least 1 when complete
  std::optional<Key> key;    // empty: the bytes are dropped
  Answer answer = Answer::none;
  unsigned answerValue = 0;  // the flags of Answer::keyboardFlags, the count of Answer::colours
  Paste paste = Paste::none;
  int repeat = 1;  // how many times the key comes: a wheel notch is several lines
};

// The lines a notch of the mouse wheel scrolls, as pagers scroll them.
constexpr int wheelLines = 3;

constexpr Parsed incomplete{};
Parsed done(std::size_t consumed, std::optional<Key> key) { return Parsed{true, consumed, key}; }
Parsed answered(std::size_t consumed, Answer answer, unsigned value = 0) {
  return Parsed{true, consumed, std::nullopt, answer, value};
}
Parsed bracket(std::size_t consumed, Paste paste) {
  return Parsed{true, consumed, std::nullopt, Answer::none, 0, paste};
}
Parsed wheel(std::size_t consumed, std::optional<Key> key) {
  return Parsed{true, consumed, key, Answer::none, 0, Paste::none, wheelLines};
}

// The progressive keyboard protocol's modifier bits (its value - 1).
namespace kitty {
constexpr unsigned shift = 1;
constexpr unsigned alt = 2;
constexpr unsigned control = 4;
constexpr unsigned meta = 32;
constexpr unsigned capsLock = 64;
constexpr unsigned numLock = 128;
// Its key numbers in the private use area: the keypad, and where that
// area's keys begin (F13 and up, media, lone modifiers, locks).
constexpr unsigned keypadFirst = 57399;  // KP_0
constexpr unsigned keypadLast = 57427;   // KP_BEGIN
constexpr unsigned privateFirst = 57344;
}  // namespace kitty

// A character with Shift on a US keyboard.
char32_t usShifted(char32_t c) {
  constexpr std::string_view plain = "`1234567890-=[]\\;',./";
  constexpr std::string_view shifted = "~!@#$%^&*()_+{}|:\"<>?";
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (const auto at = plain.find(static_cast<char>(c)); c < 0x80 && at != std::string_view::npos) {
    return static_cast<char32_t>(shifted[at]);
  }
  return c;
}

// Ctrl with a key: the control codes the PC gives; nothing for the keys
// (most digits and punctuation) with which it gives nothing.
std::optional<Key> controlKey(char32_t c) {
  // Ctrl+H, Ctrl+I and Ctrl+M with their letters' scan codes, as the PC
  // tells them from Backspace, Tab and Enter.
  if (c >= 'a' && c <= 'z') {
    return Key{static_cast<std::uint8_t>(c - 0x60), keyForCharacter(static_cast<std::uint8_t>(c)).scan};
  }
  switch (c) {
    case '[': return Key{0x1B, 0x1A};  // not the Esc key: that one's scan code is 01h
    case '\\': return keyForCharacter(0x1C);
    case ']': return keyForCharacter(0x1D);
    case '6': return keyForCharacter(0x1E);
    case '-': return keyForCharacter(0x1F);
    case '2': return keyForCharacter(0x00);
    default: return std::nullopt;
  }
}

// A keypad key by its protocol number. Num Lock (and Shift, which inverts
// it, as on the PC) decides whether 0 to 9 and the point give their
// characters with the keypad's scan codes or act as the editing keys.
std::optional<Key> keypadKey(unsigned code, unsigned bits) {
  const unsigned k = code - kitty::keypadFirst;
  const bool alt = (bits & (kitty::alt | kitty::meta)) != 0;
  const bool control = (bits & kitty::control) != 0;
  if (k <= 10) {
    // Alt with the keypad digits composes a character code on the PC: no key yet.
    if (alt) return std::nullopt;
    const bool digits = ((bits & kitty::numLock) != 0) != ((bits & kitty::shift) != 0);
    if (digits && !control) return padKeys[k == 10 ? 14 : k];
    // Keypad 0 to 9 and the point without Num Lock; 5 is no key then.
    constexpr std::array<std::optional<Named>, 11> byDigit = {
        Named::insert, Named::end,  Named::down, Named::pageDown, Named::left, std::nullopt,
        Named::right,  Named::home, Named::up,   Named::pageUp,   Named::del};
    if (!byDigit[k]) return std::nullopt;
    return pcKey(*byDigit[k], control ? Modifier::control : Modifier::none);
  }
  switch (code) {
    case 57410: return padKeys[15];  // divide
    case 57411: return padKeys[11];  // multiply
    case 57412: return padKeys[13];  // subtract
    case 57413: return padKeys[12];  // add
    case 57414: return alt ? Key{0x00, 0x1C} : control ? Key{0x0A, 0x1C} : keys::enter;
    case 57415: return padKeys[16];  // equal
    case 57416: return keyForCharacter(',');  // separator
    default: break;
  }
  constexpr std::array<Named, 10> arrows = {Named::left,   Named::right,    Named::up,   Named::down,
                                            Named::pageUp, Named::pageDown, Named::home, Named::end,
                                            Named::insert, Named::del};
  if (code >= 57417 && code <= 57426) {
    const Modifier modifier = alt       ? Modifier::alt
                              : control ? Modifier::control
                                        : Modifier::none;
    return pcKey(arrows[code - 57417], modifier);
  }
  return std::nullopt;  // KP_BEGIN, keypad 5 without Num Lock: the PC gives nothing
}

// Splits text at sep into at most max parts; empty when there are more.
std::optional<std::vector<std::string_view>> split(std::string_view text, char sep, std::size_t max) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (parts.size() > max) return std::nullopt;
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// A decimal number of up to seven digits; fallback when empty.
std::optional<unsigned> number(std::string_view digits, unsigned fallback) {
  if (digits.empty()) return fallback;
  if (digits.size() > 7) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// CSI key:alternates ; modifiers:event ; text u, the protocol's one form
// for keys: the key as the PC keyboard gives it, or nothing.
std::optional<Key> protocolKey(std::string_view params) {
  const auto fields = split(params, ';', 3);
  if (!fields) return std::nullopt;
  const auto keyParts = split((*fields)[0], ':', 3);
  if (!keyParts) return std::nullopt;
  const auto code = number((*keyParts)[0], 0);
  unsigned modifiers = 1;
  unsigned event = 1;
  if (fields->size() > 1) {
    const auto modifierParts = split((*fields)[1], ':', 2);
    if (!modifierParts) return std::nullopt;
    const auto m = number((*modifierParts)[0], 1);
    const auto e = modifierParts->size() > 1 ? number((*modifierParts)[1], 1) : std::optional<unsigned>(1);
    if (!m || !e) return std::nullopt;
    modifiers = *m;
    event = *e;
  }
  std::vector<char32_t> text;
  if (fields->size() > 2 && !(*fields)[2].empty()) {
    const auto codepoints = split((*fields)[2], ':', 16);
    if (!codepoints) return std::nullopt;
    for (std::string_view c : *codepoints) {
      const auto value = number(c, 0);
      if (!value) return std::nullopt;
      text.push_back(static_cast<char32_t>(*value));
    }
  }
  if (!code || event == 3 || modifiers == 0) return std::nullopt;  // a release is no key
  const unsigned bits = modifiers - 1;
  const bool shift = (bits & kitty::shift) != 0;
  const bool alt = (bits & (kitty::alt | kitty::meta)) != 0;
  const bool control = (bits & kitty::control) != 0;
  const char32_t c = *code;
  switch (c) {
    case 27: return alt ? Key{0x00, 0x01} : keys::escape;
    case 13: return alt ? Key{0x00, 0x1C} : control ? Key{0x0A, 0x1C} : keys::enter;
    case 9: return alt ? Key{0x00, 0xA5} : control ? Key{0x00, 0x94} : shift ? Key{0x00, 0x0F} : Key{0x09, 0x0F};
    case 127:
    case 8: return alt ? Key{0x00, 0x0E} : control ? Key{0x7F, 0x0E} : keys::backspace;
    case 32: return keys::space;
    default: break;
  }
  if (c >= kitty::keypadFirst && c <= kitty::keypadLast) return keypadKey(c, bits);
  if (c >= kitty::privateFirst && c < 0xF900) return std::nullopt;  // F13 up, media, lone modifiers
  if (alt) {
    if (c >= 0x80) return std::nullopt;
    return altKeyFor(static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c + 0x20 : c));
  }
  if (control) return controlKey(c);
  // The key's character: the text it gave, or the key with Shift and Caps Lock.
  char32_t character = c;
  if (text.size() == 1) {
    character = text[0];
  } else if (!text.empty() || c == 0) {
    return std::nullopt;
  } else if (c < 0x80) {
    if (shift) character = usShifted(c);
    if ((bits & kitty::capsLock) != 0 && ((character >= 'a' && character <= 'z') ||
                                          (character >= 'A' && character <= 'Z'))) {
      character ^= 0x20;
    }
  }
  if (character < 0x20) return std::nullopt;
  if (character < 0x80) return keyForCharacter(static_cast<std::uint8_t>(character));
  if (const auto b = unicodeToCp437(character)) return Key{*b, 0x00};
  return std::nullopt;
}

// A mouse report in the SGR form: the wheel scrolls by lines as the Up and
// Down keys do (wheelLines a notch); buttons and their releases are no keys.
std::optional<Key> mouseKey(const std::vector<int>& params, std::uint8_t final) {
  if (final != 'M' || params.empty()) return std::nullopt;
  const int button = params[0] & ~(4 | 8 | 16);  // Shift, Alt, Ctrl held or not
  if (button == 64) return keys::up;
  if (button == 65) return keys::down;
  return std::nullopt;
}

// The key of a complete sequence, or nothing when no table entry matches.
std::optional<Key> lookUp(std::string_view head, const std::vector<int>& params,
                          bool intermediates, std::uint8_t final, unsigned extra) {
  if (intermediates) return std::nullopt;
  int number = 1;
  int modifierParam = 1;
  if (head == "O") {
    // SS3 has no number; a parameter, where one is sent, is the modifier.
    if (!params.empty()) modifierParam = params.back();
  } else {
    if (!params.empty() && params[0] > 0) number = params[0];
    if (params.size() > 1) modifierParam = params[1];
    if (params.size() > 2) return std::nullopt;
  }
  unsigned bits = extra | (modifierParam > 1 ? static_cast<unsigned>(modifierParam - 1) : 0u);
  // rxvt ends the VT220 sequences with ^ for Ctrl, $ for Shift, @ for both.
  if (head == "[" && (final == '^' || final == '$' || final == '@')) {
    bits |= final == '^' ? mods::control : final == '$' ? mods::shift : mods::control | mods::shift;
    final = '~';
  }
  for (const Sequence& s : sequences) {
    if (s.head == head && s.number == number && static_cast<std::uint8_t>(s.final) == final) {
      return pcKey(s.key, pcModifier(bits | s.modifiers));
    }
  }
  return std::nullopt;
}

// in[0] is ESC and in[1] is "[" or "O". The sequence runs to its final byte;
// extra holds the modifiers of an ESC that stood before it.
Parsed parseSequence(std::span<const std::uint8_t> in, bool settle, unsigned extra) {
  if (in.size() == 2) {
    // ESC [ or ESC O and nothing after it: Alt with that key.
    return settle ? done(2, altKey(in[1])) : incomplete;
  }
  if (in[1] == '[' && in[2] == 'M') {
    // A mouse report in the X10 form: three bytes of button and position.
    if (in.size() < 6) return settle ? done(in.size(), std::nullopt) : incomplete;
    const int button = (in[3] - 32) & ~(4 | 8 | 16);
    return wheel(6, button == 64 ? std::optional(keys::up) : button == 65 ? std::optional(keys::down)
                                                                          : std::nullopt);
  }
  std::size_t i = 2;
  std::string head(1, static_cast<char>(in[1]));
  if (in[1] == '[' && (in[2] == '[' || (in[2] >= '<' && in[2] <= '?'))) {
    head += static_cast<char>(in[2]);  // the Linux console's "[[", or a private leader
    i = 3;
  }
  const std::size_t paramsStart = i;
  std::vector<int> params;
  bool inParam = false;
  bool intermediates = false;
  for (; i < in.size(); ++i) {
    const std::uint8_t b = in[i];
    if (b >= '0' && b <= '9' && !intermediates) {
      if (!inParam) params.push_back(0);
      inParam = true;
      int& p = params.back();
      p = p > 9999 ? p : p * 10 + (b - '0');  // no key has a larger number
    } else if ((b == ';' || b == ':') && !intermediates) {
      if (!inParam) params.push_back(0);
      inParam = false;
    } else if (b >= 0x3C && b <= 0x3F && !intermediates) {
      intermediates = true;  // a leader in the wrong place: no key of ours
    } else if (b >= 0x20 && b <= 0x2F && b != '$') {
      intermediates = true;
    } else if ((b >= 0x40 && b <= 0x7E) || b == '$') {
      if (!intermediates) {
        const std::string_view raw(reinterpret_cast<const char*>(in.data()) + paramsStart, i - paramsStart);
        if (head == "[" && b == 'u') return done(i + 1, protocolKey(raw));
        if (head == "[?" && b == 'u') {
          return answered(i + 1, Answer::keyboardFlags, params.empty() ? 0u : static_cast<unsigned>(params[0]));
        }
        if (head == "[?" && b == 'c') return answered(i + 1, Answer::deviceAttributes);
        if (head == "[<") return wheel(i + 1, mouseKey(params, b));
        if (head == "[" && b == '~' && params.size() == 1) {
          if (params[0] == pasteStartNumber) return bracket(i + 1, Paste::start);
          if (params[0] == pasteEndNumber) return bracket(i + 1, Paste::end);
        }
      }
      // rxvt's Shift forms end in $, which stands among the intermediates.
      return done(i + 1, lookUp(head, params, intermediates, b, extra));
    } else {
      // A control or non-ASCII byte cannot stand inside a sequence: the
      // part before it is dropped and the byte is decoded afresh.
      return done(i, std::nullopt);
    }
  }
  return settle ? done(in.size(), std::nullopt) : incomplete;
}

// The value of a hexadecimal text ("323536" is "256") as a number; none
// when it is no such text.
std::optional<unsigned> hexDecimal(std::string_view hex) {
  if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 16) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned byte = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      const char c = hex[k];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return std::nullopt;
      byte = byte * 16 + static_cast<unsigned>(digit);
    }
    if (byte < '0' || byte > '9') return std::nullopt;
    value = value * 10 + (byte - '0');
  }
  return value;
}

// ESC P 1 + r NAME = VALUE ESC \ (or 0 + r for a name the terminal lacks):
// the answer to the capability query. Anything else after ESC P is Alt+P
// and what follows it, so a typed Alt+P never waits for a string's end.
std::optional<Parsed> parseCapabilityAnswer(std::span<const std::uint8_t> in, bool settle) {
  constexpr std::size_t longest = 128;
  const std::string_view text(reinterpret_cast<const char*>(in.data()), std::min(in.size(), longest));
  const auto startsAnswer = [](std::string_view t) {
    const std::string_view forms[] = {"\x1bP1+r", "\x1bP0+r"};
    for (std::string_view form : forms) {
      if (t.substr(0, std::min(t.size(), form.size())) == form.substr(0, std::min(t.size(), form.size()))) {
        return t.size() >= form.size() ? 1 : 0;
      }
    }
    return -1;
  };
  const int form = startsAnswer(text);
  if (form < 0) return std::nullopt;
  if (form == 0) {
    if (settle) return std::nullopt;
    return incomplete;
  }
  const auto end = text.find("\x1b\\");
  if (end == std::string_view::npos) {
    if (settle || in.size() >= longest) return done(std::min(in.size(), longest), std::nullopt);
    return incomplete;
  }
  const std::string_view body = text.substr(5, end - 5);
  const auto equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  unsigned colours = 0;
  if (text[2] == '1' && equals != std::string_view::npos && (name == "436f" || name == "436F")) {
    colours = hexDecimal(body.substr(equals + 1)).value_or(0);
  }
  // "RGB" and "Tc": the terminal takes direct colours (with a value or none).
  const auto upper = [](std::string_view n) {
    std::string u(n);
    for (char& c : u) c = c >= 'a' && c <= 'f' ? static_cast<char>(c - 0x20) : c;
    return u;
  };
  if (text[2] == '1' && (upper(name) == "524742" || upper(name) == "5463")) {
    return answered(end + 2, Answer::directColour, 1);
  }
  return answered(end + 2, Answer::colours, colours);
}

Parsed parseEscape(std::span<const std::uint8_t> in, bool settle) {
  if (in.size() == 1) return settle ? done(1, keys::escape) : incomplete;
  const std::uint8_t b = in[1];
  if (b == 'P') {
    if (const auto answer = parseCapabilityAnswer(in, settle)) return *answer;
  }
  if (b == '[' || b == 'O') return parseSequence(in, settle, 0);
  if (b == esc) {
    // ESC ESC: Alt with a key whose own sequence follows (rxvt), or Esc
    // typed twice.
    if (in.size() == 2) return settle ? done(1, keys::escape) : incomplete;
    if (in[2] != '[' && in[2] != 'O') return done(1, keys::escape);
    const Parsed inner = parseSequence(in.subspan(1), settle, mods::alt);
    if (!inner.complete) return incomplete;
    if (inner.consumed == 2) return done(1, keys::escape);  // Esc, then Alt+[ or Alt+O
    // Esc, then a paste's bracket (a paste that ends with Esc, say).
    if (inner.paste != Paste::none) return done(1, keys::escape);
    return done(inner.consumed + 1, inner.key);
  }
  if (b >= 0x80) return done(1, keys::escape);  // Esc, then a character
  return done(2, altKey(b));
}

Parsed parseUtf8(std::span<const std::uint8_t> in, bool settle) {
  const Utf8Step step = decodeUtf8At(in);
  switch (step.kind) {
    case Utf8Step::Kind::incomplete:
      // The rest of the character may still be arriving.
      return settle ? done(step.length, std::nullopt) : incomplete;
    case Utf8Step::Kind::invalid:
      // Not a lead byte, a form cut off (its next byte starts anew), an
      // overlong form, a surrogate or a value past U+10FFFF: dropped, so that
      // no control byte (Esc among them) comes in disguised.
      return done(step.length, std::nullopt);
    case Utf8Step::Kind::character:
      break;
  }
  // A character of the code page comes as the PC's Alt+keypad entry gives it.
  const auto b = unicodeToCp437(step.character);
  if (!b) return done(step.length, std::nullopt);
  return done(step.length, Key{*b, 0x00});
}

Parsed parseOne(std::span<const std::uint8_t> in, bool settle) {
  const std::uint8_t b = in[0];
  if (b == esc) return parseEscape(in, settle);
  if (b < 0x80) return done(1, plainKey(b));
  return parseUtf8(in, settle);
}

// A key that the description names, as the PC gives it unmodified.
Key describedKey(DescribedKey key) {
  constexpr std::array<Named, 20> named = {Named::up,     Named::down,     Named::left,   Named::right,
                                           Named::home,   Named::end,      Named::pageUp, Named::pageDown,
                                           Named::insert, Named::del,      Named::f1,     Named::f2,
                                           Named::f3,     Named::f4,       Named::f5,     Named::f6,
                                           Named::f7,     Named::f8,       Named::f9,     Named::f10};
  return pcKey(named[static_cast<std::size_t>(key)], Modifier::none);
}

}  // namespace

void KeyDecoder::describeKeys(std::vector<KeyCode> codes) {
  described_.clear();
  for (KeyCode& code : codes) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(code.sequence.data()), code.sequence.size());
    if (bytes.size() < 2 || bytes[0] != esc) continue;
    const Parsed whole = parseOne(bytes, false);
    if (whole.complete && whole.consumed == bytes.size()) described_.push_back(std::move(code));
  }
}

std::optional<std::size_t> KeyDecoder::describedAt(std::span<const std::uint8_t> in, bool settle, Key& key) const {
  const std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
  std::size_t best = 0;
  bool couldGrow = false;
  for (const KeyCode& code : described_) {
    if (text.substr(0, code.sequence.size()) == code.sequence) {
      if (code.sequence.size() > best) {
        best = code.sequence.size();
        key = describedKey(code.key);
      }
    } else if (code.sequence.substr(0, text.size()) == text) {
      couldGrow = true;  // in is the start of this code
    }
  }
  if (best == 0 && couldGrow && !settle) return std::nullopt;
  return best;
}

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, Time now) {
  elapse(now);
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  if (!bytes.empty()) lastInput_ = now;
  decode(false);
}

void KeyDecoder::elapse(Time now) {
  if (!pending_.empty() && now >= lastInput_ + escapeTimeout) decode(true);
  // A paste whose end never came (cut off, or lost with a child program)
  // would keep every later key from acting.
  if (inPaste_ && now >= lastInput_ + pasteTimeout) inPaste_ = false;
}

std::optional<KeyDecoder::Time> KeyDecoder::deadline() const {
  if (!pending_.empty()) return lastInput_ + escapeTimeout;
  if (inPaste_) return lastInput_ + pasteTimeout;
  return std::nullopt;
}

std::optional<Key> KeyDecoder::peekKey() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front().key;
}

std::optional<Key> KeyDecoder::takeKey() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front().key;
  keys_.pop_front();
  return key;
}

void KeyDecoder::decode(bool settle) {
  std::size_t at = 0;
  while (at < pending_.size()) {
    const auto rest = std::span(pending_).subspan(at);
    if (rest[0] == esc && !described_.empty()) {
      Key key{};
      const auto length = describedAt(rest, settle, key);
      if (!length) break;
      if (*length > 0) {
        keys_.push_back(Decoded{key, inPaste_});
        at += *length;
        continue;
      }
    }
    const Parsed p = parseOne(rest, settle);
    if (!p.complete) break;
    for (int k = 0; p.key && k < p.repeat; ++k) keys_.push_back(Decoded{*p.key, inPaste_});
    if (p.paste != Paste::none) inPaste_ = p.paste == Paste::start;
    if (p.answer == Answer::deviceAttributes) answers_.deviceAttributes = true;
    if (p.answer == Answer::colours && !answers_.deviceAttributes && p.answerValue > 0) {
      answers_.colours = p.answerValue;
    }
    if (p.answer == Answer::directColour && !answers_.deviceAttributes) answers_.directColour = true;
    // Flags that come after the device attributes answer a later query, if any.
    if (p.answer == Answer::keyboardFlags && !answers_.deviceAttributes) answers_.keyboardFlags = p.answerValue;
    at += p.consumed;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace selfdoc
