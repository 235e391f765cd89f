// The options a pager's user brings along: the SELFDOC variable's defaults,
// single letters run together ("-RSX"), and less's letters that selfdoc has
// no use for, which are let through with a note instead of refused.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/option_parser.hpp"

namespace selfdoc {

// less's letters that selfdoc does already, and takes without a word: -R and
// -r (colours and overstrike are shown), -S (long lines are cut at the
// right edge), -c (every page is drawn from the top), -i and -I (a find
// matches either case). A letter that is an option of selfdoc's is that.
inline constexpr std::string_view lettersAlreadyDone = "RrSciI";

// less's letters whose value follows them in the same word ("-x4", "-j10"):
// the rest of the word goes with the letter.
inline constexpr std::string_view lettersWithValue = "bhjkoOpPtTxyz#D";

struct PagerArguments {
  std::vector<std::string> args;     // for the option parser
  std::vector<std::string> ignored;  // the letters let through, as written ("-j4")
};

// What the row of a spelling is, in the tables the command reads.
using OptionLookup = std::function<const OptionRow*(std::string_view spelling)>;

// The words of the SELFDOC variable's value, taken as options before the
// command line's: split at white space, a first word without "-" or "+" in
// front taken as letters ("FRX" as "-FRX", as the LESS variable is written).
std::vector<std::string> defaultOptionWords(std::string_view value);

// args with defaults in front, each cluster of single letters split into
// its letters, the letters already done dropped and the unknown ones set
// aside. A long option, "-", an operand, a value and everything after "--"
// stay as they are.
PagerArguments expandPagerOptions(const std::vector<std::string>& defaults, const std::vector<std::string>& args,
                                  const OptionLookup& lookup);

// The status row's note of letters let through, empty when none:
// "Not used here: -j4 -y (options of less)".
std::string ignoredOptionsNote(const std::vector<std::string>& ignored);

}  // namespace selfdoc
