// Reading the terminfo entry. Kept apart because term.h defines macros
// named after every capability (lines, columns...).
#include "console/terminal/terminal_description.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "text/outside_text.hpp"

#include <curses.h>
#include <term.h>

namespace selfdoc {

namespace {

// The string without its padding delays ("$<5>", "$<2*/>"): they are for
// terminals on slow lines, and sent as they stand they would show.
std::string withoutPadding(const char* value) {
  // Everything is copied through unchanged except complete delays: "\x1b[J$<50>" comes out as
  // "\x1b[J", and a delay in the middle of a string goes without disturbing what stands on either
  // side.
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      // The scan cannot run past the string: the terminating NUL is not among the characters it
      // accepts, so it stops there at the latest.
      const char* end = p + 2;
      while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/') ++end;
      if (*end == '>') {
        // Left on the '>', not after it, because the loop's own ++p takes the last step.
        p = end;
        continue;
      }
    }
    // Also reached by a "$<" with no closing '>' after its digits: the '$' is kept and the scan
    // goes on from the '<', so such text survives whole.
    out += *p;
  }
  return out;
}

// Reads the entry that setupterm made current, so it works only between the setupterm and
// del_curterm calls in describe. An empty result stands for absent, for a name that is no string
// capability, and for a string made of padding alone.
std::string stringCapability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  // (char*)-1 names no string capability; nullptr: absent.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return withoutPadding(value);
}

// tigetflag gives 0 for an absent flag and -1 for a name it does not know as a flag, so a plain
// test for non-zero would take the second for a yes.
bool flagCapability(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// Compares beginnings only, so variants count with their family: "xterm-256color" matches "xterm",
// while "linux" matches nothing. A type shorter than the family name just compares unequal.
bool titledFamily(std::string_view type) {
  for (std::string_view family : {"xterm", "rxvt", "st", "kitty", "alacritty", "foot", "wezterm", "tmux", "screen",
                                  "vte", "gnome", "konsole", "putty", "iterm", "contour"}) {
    if (type.substr(0, family.size()) == family) return true;
  }
  return false;
}

OutputCapabilities outputCapabilities(std::string_view type) {
  OutputCapabilities c;
  c.cursorAddress = stringCapability("cup");
  c.columnAddress = stringCapability("hpa");
  c.rowAddress = stringCapability("vpa");
  c.cursorRight = stringCapability("cuf");
  c.cursorLeft = stringCapability("cub");
  c.cursorRightOne = stringCapability("cuf1");
  c.cursorLeftOne = stringCapability("cub1");
  c.cursorUpOne = stringCapability("cuu1");
  c.cursorDownOne = stringCapability("cud1");
  c.carriageReturn = stringCapability("cr");
  c.scrollRegion = stringCapability("csr");
  c.scrollForward = stringCapability("ind");
  c.scrollReverse = stringCapability("ri");
  c.scrollForwardLines = stringCapability("indn");
  c.scrollReverseLines = stringCapability("rin");
  c.clearScreen = stringCapability("clear");
  c.clearToEndOfLine = stringCapability("el");
  c.eraseCharacters = stringCapability("ech");
  c.attributesOff = stringCapability("sgr0");
  c.foreground = stringCapability("setaf");
  c.background = stringCapability("setab");
  c.bold = stringCapability("bold");
  c.blink = stringCapability("blink");
  c.underline = stringCapability("smul");
  c.reverse = stringCapability("rev");
  c.cursorInvisible = stringCapability("civis");
  c.cursorNormal = stringCapability("cnorm");
  c.enterFullScreen = stringCapability("smcup");
  c.exitFullScreen = stringCapability("rmcup");
  c.autoMarginsOff = stringCapability("rmam");
  c.autoMarginsOn = stringCapability("smam");
  c.keypadTransmit = stringCapability("smkx");
  c.keypadLocal = stringCapability("rmkx");
  c.audibleBell = stringCapability("bel");
  c.autoMargins = flagCapability("am");
  c.newlineGlitch = flagCapability("xenl");
  c.backColourErase = flagCapability("bce");
  // The title: where the entry says so (xterm's extension flag, a status
  // line that is the title), or for a family of emulators that has one.
  // The Linux console would print the string.
  c.windowTitle = flagCapability("XT") || !stringCapability("tsl").empty() || titledFamily(type);
  return c;
}

// The codes come in table order, with keys the entry lacks left out, so a position in the result
// says nothing about which key it is.
std::vector<KeyCode> keyCodes() {
  static constexpr std::pair<const char*, DescribedKey> names[] = {
      {"kcuu1", DescribedKey::up},     {"kcud1", DescribedKey::down},     {"kcub1", DescribedKey::left},
      {"kcuf1", DescribedKey::right},  {"khome", DescribedKey::home},     {"kend", DescribedKey::end},
      {"kpp", DescribedKey::pageUp},   {"knp", DescribedKey::pageDown},   {"kich1", DescribedKey::insert},
      {"kdch1", DescribedKey::del},    {"kf1", DescribedKey::f1},         {"kf2", DescribedKey::f2},
      {"kf3", DescribedKey::f3},       {"kf4", DescribedKey::f4},         {"kf5", DescribedKey::f5},
      {"kf6", DescribedKey::f6},       {"kf7", DescribedKey::f7},         {"kf8", DescribedKey::f8},
      {"kf9", DescribedKey::f9},       {"kf10", DescribedKey::f10},
  };
  std::vector<KeyCode> codes;
  for (const auto& [name, key] : names) {
    // An absent key gives an empty string, which the size test below drops together with a lone
    // Esc.
    std::string sequence = stringCapability(name);
    // Only escape sequences: a key that sends a plain byte is that byte.
    if (sequence.size() >= 2 && sequence[0] == '\x1b') codes.push_back(KeyCode{std::move(sequence), key});
  }
  return codes;
}

Result<TerminalDescription> describe(const char* type, int fd) {
  int status = 0;
  // With a status pointer given, setupterm returns its failure; with a null one it would print a
  // message and exit the program.
  if (setupterm(const_cast<char*>(type), fd, &status) != OK) {
    return Error{"the terminal type " + quoteOutsideText(type, QuoteStyle::always) + " is not known"};
  }
  TerminalDescription description;
  // tigetnum answers absent or unknown numbers with -1 or -2; clamped to 0 they read as "none",
  // which TerminalScreen::start takes as the cue for its own default size.
  description.colours = std::max(0, tigetnum(const_cast<char*>("colors")));
  description.defaultRows = std::max(0, tigetnum(const_cast<char*>("lines")));
  description.defaultColumns = std::max(0, tigetnum(const_cast<char*>("cols")));
  description.output = outputCapabilities(type);
  description.keys = keyCodes();
  // Everything needed is copied out; the entry is done with.
  del_curterm(cur_term);
  return description;
}

}  // namespace

Result<TerminalDescription> describeTerminal(int fd) {
  const char* type = std::getenv("TERM");
  // setupterm given a null name would look up TERM itself, so the unset case is settled here with
  // its own message.
  if (type == nullptr || *type == '\0') return Error{"TERM is not set"};
  return describe(type, fd);
}

ColourEnvironment colourEnvironment() {
  const char* noColour = std::getenv("NO_COLOR");
  const char* type = std::getenv("TERM");
  ColourEnvironment environment;
  // Any non-empty value refuses colour, "0" included.
  environment.refused = noColour != nullptr && *noColour != '\0';
  // A view into the environment's own string, not a copy: it holds only as long as TERM is not
  // changed. The null test comes first because a string_view cannot be built from a null pointer.
  environment.terminalType = type == nullptr ? std::string_view() : std::string_view(type);
  environment.colourlessTerminal = environment.terminalType.empty() || environment.terminalType == "dumb";
  return environment;
}

Result<TerminalDescription> describeTerminalType(const std::string& type) {
  return describe(type.c_str(), -1);
}

// Numbers count from 0 where the capability itself adds one: with an xterm-like csr, 0 and 24 give
// "\x1b[1;25r". A capability with one parameter ignores second.
std::string formatCapability(const std::string& capability, int first, int second) {
  // An absent capability stays empty, so callers such as restoreSequence can append the result
  // without asking first.
  if (capability.empty()) return {};
  const char* filled = tiparm(capability.c_str(), first, second);
  // Copied at once, since the library reuses its buffer on the next call.
  return filled == nullptr ? std::string() : std::string(filled);
}

}  // namespace selfdoc
