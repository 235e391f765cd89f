// Fuzz target: any text as a key script (render --keys). A refusal says
// why in plain text (no control byte of the script reaches the message);
// a script is its items one after another, so two scripts read apart give
// the events of the two joined by a comma; and the events written back as
// a script (each key by a name the parser gives it, typed characters
// quoted, pauses as wait:N) read as the same events.
//
// Input: a byte that says where the text is cut in two, then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/key_script.hpp"

namespace {

using selfdoc::HeadlessConsole;
using selfdoc::Key;

using Events = std::vector<HeadlessConsole::Event>;

bool sameEvents(const Events& a, const Events& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key || a[i].ticks != b[i].ticks) return false;
  }
  return true;
}

// A name for every key a script can give, found by reading each name.
const std::map<std::pair<std::uint8_t, std::uint8_t>, std::string>& keyNames() {
  static const auto names = [] {
    std::vector<std::string> candidates = {"Esc",  "Enter", "Tab", "Space", "Backspace", "Up", "Down", "Left",
                                           "Right", "Home", "End", "PgUp",  "PgDn",      "Ins", "Del", "Comma"};
    for (int f = 1; f <= 12; ++f) {
      for (const char* modifier : {"", "Shift+", "Ctrl+", "Alt+"}) candidates.push_back(modifier + ("F" + std::to_string(f)));
    }
    for (char c = 'A'; c <= 'Z'; ++c) candidates.push_back(std::string("Ctrl+") + c);
    for (int c = 0x21; c < 0x7F; ++c) {
      if (c != ',') candidates.push_back("Alt+" + std::string(1, static_cast<char>(c)));
    }
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::string> found;
    for (const std::string& name : candidates) {
      const auto events = selfdoc::parseKeyScript(name);
      if (!events) continue;                                              // Alt with a key that has none
      if (events->size() != 1 || !(*events)[0].key) std::abort();  // each name is one key
      const Key key = *(*events)[0].key;
      found.emplace(std::pair(key.ascii, key.scan), name);
    }
    return found;
  }();
  return names;
}

// The events as a script: the characters typed as the US keyboard types
// them in quotes, every other key by its name, pauses as wait:N.
std::string scriptOf(const Events& events) {
  std::string script;
  for (const auto& event : events) {
    if (!script.empty()) script += ',';
    if (!event.key) {
      script += "wait:" + std::to_string(event.ticks);
      continue;
    }
    const Key key = *event.key;
    if (const auto typed = selfdoc::parseKeyScript(std::string("\"") + (key.ascii == '"' || key.ascii == '\\' ? "\\" : "") +
                                                   static_cast<char>(key.ascii) + "\"");
        key.ascii >= 0x20 && key.ascii < 0x7F && typed && typed->size() == 1 && (*typed)[0].key == key) {
      script += '"';
      if (key.ascii == '"' || key.ascii == '\\') script += '\\';
      script += static_cast<char>(key.ascii);
      script += '"';
      continue;
    }
    const auto name = keyNames().find(std::pair(key.ascii, key.scan));
    if (name == keyNames().end()) std::abort();  // a key that no name gives
    script += name->second;
  }
  return script;
}

void checkRefusal(const std::string& message) {
  if (message.empty()) std::abort();
  for (const char c : message) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x20 || b == 0x7F) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto whole = selfdoc::parseKeyScript(text);
  if (!whole) {
    checkRefusal(whole.error());
  } else {
    for (const auto& event : *whole) {
      if (event.key.has_value() == (event.ticks != 0)) std::abort();  // a key, or a pause of some ticks
    }
    const auto again = selfdoc::parseKeyScript(scriptOf(*whole));
    if (!again || !sameEvents(*again, *whole)) std::abort();
  }
  // Two scripts joined by a comma give the events of both.
  const std::size_t cut = data[0] % (text.size() + 1);
  const auto first = selfdoc::parseKeyScript(std::string_view(text).substr(0, cut));
  const auto second = selfdoc::parseKeyScript(std::string_view(text).substr(cut));
  if (first && second) {
    const auto joined = selfdoc::parseKeyScript(text.substr(0, cut) + "," + text.substr(cut));
    Events both = *first;
    both.insert(both.end(), second->begin(), second->end());
    if (!joined || !sameEvents(*joined, both)) std::abort();
  }
  return 0;
}
