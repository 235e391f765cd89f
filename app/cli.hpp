// The selfdoc command line: arguments, sub-commands and exit statuses.
#pragma once

namespace selfdoc {

// Exit statuses: 0 success, 1 the viewer could not show the document on this
// terminal, 2 bad usage or an unreadable or damaged file.
inline constexpr int exitUsage = 2;

int runCommandLine(int argc, char** argv);

}  // namespace selfdoc
