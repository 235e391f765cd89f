// A pager's options on selfdoc's command line.
#include "app/pager_options.hpp"

#include <cctype>

namespace selfdoc {

// Turns the words a user gives a pager into arguments for the option parser and a list of less's
// letters to mention. A variable's value is first split into words; these go through the same
// steps as the command line's, ahead of them. Clusters are taken apart letter by letter against
// the lookup, and what lands in the ignored list can then be worded as a note.
std::vector<std::string> defaultOptionWords(std::string_view value) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < value.size()) {
    while (at < value.size() && std::isspace(static_cast<unsigned char>(value[at])) != 0) ++at;
    std::size_t end = at;
    while (end < value.size() && std::isspace(static_cast<unsigned char>(value[end])) == 0) ++end;
    // White space at the end of the value leaves an empty range here; skipping it also keeps
    // word[0] below valid.
    if (end > at) {
      std::string word(value.substr(at, end - at));
      if (words.empty() && word[0] != '-' && word[0] != '+') word.insert(0, "-");
      words.push_back(std::move(word));
    }
    at = end;
  }
  return words;
}

namespace {

// Takes one word of single letters ("-RSX", "-j4") apart into what the parser
// reads and what is set aside.
void splitLetters(const std::string& word, const OptionLookup& lookup, PagerArguments& out,
                  bool& valueFollows) {
  for (std::size_t i = 1; i < word.size(); ++i) {
    const char letter = word[i];
    const std::string spelling{'-', letter};
    // The lookup comes before less's letters, so a row wins over both lists. If -o takes a value,
    // "-Sofile" gives "-o" and "file" once S is dropped.
    if (const OptionRow* row = lookup(spelling)) {
      out.args.push_back(spelling);
      if (row->takesValue()) {
        // Its value is the rest of the word, or the next argument.
        if (i + 1 < word.size()) out.args.push_back(word.substr(i + 1));
        else valueFollows = true;
        return;
      }
      continue;
    }
    if (lettersAlreadyDone.find(letter) != std::string_view::npos) continue;
    if (lettersWithValue.find(letter) != std::string_view::npos ||
        std::isdigit(static_cast<unsigned char>(letter)) != 0) {
      // The rest goes along unread, so its characters are not taken for letters: "-Rj10" drops R
      // and sets aside "-j10".
      out.ignored.push_back("-" + word.substr(i));
      return;
    }
    out.ignored.push_back(spelling);
  }
}

}  // namespace

PagerArguments expandPagerOptions(const std::vector<std::string>& defaults, const std::vector<std::string>& args,
                                  const OptionLookup& lookup) {
  PagerArguments out;
  bool optionsEnded = false;
  bool valueFollows = false;
  const auto take = [&](const std::string& word) {
    // An awaited value is tested before its dash, so "-5" or even "--" after such an option passes
    // whole.
    if (optionsEnded || valueFollows || word.size() < 2 || word[0] != '-') {
      valueFollows = false;
      out.args.push_back(word);
      return;
    }
    if (word == "--") optionsEnded = true;
    // A whole word the lookup knows is not split.
    if (word.starts_with("--") || lookup(word) != nullptr) {
      const OptionRow* row = lookup(word);
      valueFollows = row != nullptr && row->takesValue();
      out.args.push_back(word);
      return;
    }
    splitLetters(word, lookup, out, valueFollows);
  };
  for (const std::string& word : defaults) {
    if (word != "--") take(word);
  }
  // A value or "--" left open by the defaults ends with them.
  valueFollows = false;
  optionsEnded = false;
  for (const std::string& word : args) take(word);
  return out;
}

// The entries carry their own dashes, so only spaces are put between them.
std::string ignoredOptionsNote(const std::vector<std::string>& ignored) {
  if (ignored.empty()) return {};
  std::string note = "Not used here:";
  for (const std::string& letter : ignored) note += " " + letter;
  return note + " (options of less)";
}

}  // namespace selfdoc
