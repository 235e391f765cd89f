// What the programs that pipe a text to their pager say of it: man's page
// name, git's command, and man's formatting width.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selfdoc {

// The title of a text on standard input where the program writing it can
// be told: the page under man ("ls(1)", from MAN_PN), the command under git
// ("git log": git is the parent process, or the parent of the "sh -c" that
// runs its pager); none otherwise.
std::optional<std::string> standardInputTitle();

// git's command in its arguments (argv[0] on): "git log" for
// "git -C dir log -p"; none when the arguments are no git's.
std::optional<std::string> gitCommandOf(const std::vector<std::string>& arguments);

// The width man formats for is the terminal's, so a page is cut on a
// terminal wider than 80 columns: the note that says how to fit it, to be
// said once when a line is wider than 80 cells, where man pipes the text
// (MAN_PN set) and MANWIDTH is not set; empty otherwise.
std::string manWidthNote();

// The note's text.
inline constexpr std::string_view manWidthAdvice = "Lines wider than 80: MANWIDTH=80 man ... fits the page";

}  // namespace selfdoc
