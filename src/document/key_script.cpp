// Parsing key scripts.
#include "document/key_script.hpp"

#include <charconv>
#include <string>

#include "console/key.hpp"
#include "console/pc_keyboard.hpp"
#include "text/outside_text.hpp"

namespace selfdoc {

namespace {

// Turns a comma-separated script into console events and hands them on. parseKeyScript walks the
// script with one index: quoted text gives a key event per character, while other items are
// trimmed, tested for a wait and then looked up by namedKey. An event holds either a key or a tick
// count, and pushScript chooses the console call by which of them is there. The first bad item
// ends the parse with an error, so no partial list comes out.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The whole text must be the number: "12x", an empty text and a value too large for an int all
// give nothing. from_chars skips no spaces and takes a minus sign but no plus, so callers check
// the range themselves.
std::optional<int> number(std::string_view s) {
  int n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// F1 to F12 in a lower-case name such as "f5".
std::optional<int> functionNumber(std::string_view name) {
  // A lone "f" is too short to be a function key, which leaves it to be typed as a character.
  if (name.size() < 2 || name[0] != 'f') return std::nullopt;
  const auto n = number(name.substr(1));
  if (!n || *n < 1 || *n > 12) return std::nullopt;
  return n;
}

// Tries whole names first, then F keys, then a modifier with its key, and last a single character.
std::optional<Key> namedKey(std::string_view item) {
  const std::string name = lower(item);
  static const std::pair<std::string_view, Key> names[] = {
      {"esc", keys::escape},     {"escape", keys::escape},   {"enter", keys::enter},
      {"return", keys::enter},   {"tab", Key{0x09, scan::tab}}, {"space", keys::space},
      {"backspace", keys::backspace}, {"bs", keys::backspace}, {"up", keys::up},
      {"down", keys::down},      {"left", keys::left},       {"right", keys::right},
      {"home", keys::home},      {"end", keys::end},         {"pgup", keys::pageUp},
      {"pageup", keys::pageUp},  {"pgdn", keys::pageDown},   {"pagedown", keys::pageDown},
      {"ins", keys::insert},     {"insert", keys::insert},   {"del", keys::del},
      {"delete", keys::del},     {"comma", keyForCharacter(',')},
  };
  for (const auto& [n, key] : names) {
    if (name == n) return key;
  }
  if (const auto f = functionNumber(name)) return functionKey(*f, Modifier::none);
  const auto plus = name.find('+');
  // Both sides of the plus must hold something, so a lone "+" falls through and is typed as a
  // character. In "alt++" the first plus splits and the second is the key.
  if (plus != std::string::npos && plus > 0 && plus + 1 < name.size()) {
    const std::string modifier = name.substr(0, plus);
    const std::string_view rest = item.substr(plus + 1);
    const std::string restLower = lower(rest);
    if (const auto f = functionNumber(restLower)) {
      if (modifier == "shift") return functionKey(*f, Modifier::shift);
      if (modifier == "ctrl") return functionKey(*f, Modifier::control);
      if (modifier == "alt") return functionKey(*f, Modifier::alt);
      return std::nullopt;
    }
    if (rest.size() == 1) {
      const auto c = static_cast<std::uint8_t>(restLower[0]);
      // Ctrl with a letter becomes its control code: for "Ctrl+C", 'c' - 'a' + 1 is 3. The letter
      // was lowered before, so its case makes no difference.
      if (modifier == "ctrl" && c >= 'a' && c <= 'z') return keyForCharacter(static_cast<std::uint8_t>(c - 'a' + 1));
      if (modifier == "alt") return altKeyFor(c);
    }
    return std::nullopt;
  }
  // Looks at item, not at the lowered name, so that T and t stay different keys. The cast keeps
  // bytes from 80h up from comparing as negative where char is signed.
  if (item.size() == 1 && static_cast<std::uint8_t>(item[0]) >= 0x20 && static_cast<std::uint8_t>(item[0]) < 0x7F) {
    return keyForCharacter(static_cast<std::uint8_t>(item[0]));
  }
  return std::nullopt;
}

// The result is a view into the same characters, valid only as long as the script's own text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

Result<std::vector<HeadlessConsole::Event>> parseKeyScript(std::string_view script) {
  std::vector<HeadlessConsole::Event> events;
  std::size_t i = 0;
  // An index equal to the size still gets a pass, which finds an empty item and ends the loop by
  // moving past it. The condition also keeps substr below from being given a start beyond the end.
  while (i <= script.size()) {
    while (i < script.size() && (script[i] == ' ' || script[i] == '\t')) ++i;
    if (i < script.size() && script[i] == '"') {
      ++i;
      bool closed = false;
      while (i < script.size()) {
        char c = script[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash makes the next character literal, so an escaped quote does not close the
        // text. The check for what follows is made on the resulting character.
        if (c == '\\' && i < script.size()) c = script[i++];
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b >= 0x7F) return Error{"key scripts type ASCII text only"};
        events.push_back(HeadlessConsole::Event{keyForCharacter(b), 0});
      }
      if (!closed) return Error{"a quoted text in the key script has no closing quote"};
      while (i < script.size() && (script[i] == ' ' || script[i] == '\t')) ++i;
      if (i < script.size() && script[i] != ',') return Error{"a comma must follow a quoted text in the key script"};
      // Steps over the comma, or past the end after the last item, which stops the loop.
      ++i;
      continue;
    }
    // The comma key is written Comma or ",".
    std::size_t end = script.find(',', i);
    if (end == std::string_view::npos) end = script.size();
    const std::string_view item = trim(script.substr(i, end - i));
    i = end + 1;
    // Empty items are skipped: "a,,b" gives two keys, and an empty script gives no events.
    if (item.empty()) continue;
    const std::string name = lower(item);
    // rfind from position 0 matches only at the start of the name.
    if (name.rfind("wait:", 0) == 0) {
      const auto ticks = number(name.substr(5));
      if (!ticks || *ticks < 0) {
        return Error{quoteOutsideText(item, QuoteStyle::always) + " needs a number of ticks, such as wait:18"};
      }
      // wait:0 is valid but adds no event.
      if (*ticks > 0) events.push_back(HeadlessConsole::Event{std::nullopt, static_cast<std::uint32_t>(*ticks)});
      continue;
    }
    const auto key = namedKey(item);
    if (!key) return Error{"unknown key " + quoteOutsideText(item, QuoteStyle::always) + " in the key script"};
    events.push_back(HeadlessConsole::Event{*key, 0});
  }
  return events;
}

void pushScript(HeadlessConsole& console, const std::vector<HeadlessConsole::Event>& events) {
  for (const auto& event : events) {
    if (event.key) {
      console.pushKey(*event.key);
    } else {
      console.pushTicks(event.ticks);
    }
  }
}

}  // namespace selfdoc
