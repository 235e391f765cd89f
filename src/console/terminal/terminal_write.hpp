// Sending bytes to the terminal: every byte, however many pieces the system
// takes them in. Async-signal-safe, so that the crash handler can use it.
#pragma once

#include <string_view>

namespace selfdoc {

// Writes all of bytes to fd, again after an interruption (but not after one
// by a request to end); false when the terminal is gone (an error or
// nothing written), with nothing more to tell it, or the rest was dropped.
bool sendToTerminal(int fd, std::string_view bytes);

}  // namespace selfdoc
