// The write loop of every byte sent to the terminal.
#include "console/terminal/terminal_write.hpp"

#include <unistd.h>

#include <cerrno>

#include "console/host/end_request.hpp"

namespace selfdoc {

bool sendToTerminal(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // Interrupted by a request to end: the terminal may not be taking bytes
    // at all, and the end must not wait for it.
    if (n < 0 && errno == EINTR && requestedEnd() == 0) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace selfdoc
