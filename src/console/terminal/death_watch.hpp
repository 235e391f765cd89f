// DeathWatch: the terminal given back when the program dies without a
// chance to do it itself (SIGKILL, the out-of-memory killer). A small
// process, forked when the terminal is taken, holds the terminal and one
// end of a socket to the program and does nothing but wait on it. The
// program keeps it told what to write and which modes to set, whenever it
// arms the crash guard, and that nothing is left to do whenever it gives
// the terminal back. When the socket closes (the program is gone, however
// it ended) while something is left to do, the watcher does it and ends.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string_view>

namespace selfdoc {

class DeathWatch {
 public:
  DeathWatch() = default;
  // Nothing is left to do: the watcher is told so, and waited for.
  ~DeathWatch();
  DeathWatch(const DeathWatch&) = delete;
  DeathWatch& operator=(const DeathWatch&) = delete;

  // Forks the watcher over the terminal `fd` (once); false when it could
  // not be started, and the program goes on without one.
  bool start(int fd);
  // What to write to the terminal and which modes to set on it, should the
  // program die now; a sequence longer than the crash guard's is cut off.
  void arm(std::string_view restore, const termios& modes);
  void disarm();
  // From a crash handler that has given the terminal back itself: nothing
  // is left for the watcher. Safe in a signal handler.
  static void restoredByHandler();

 private:
  pid_t pid_ = -1;
  int socket_ = -1;
};

}  // namespace selfdoc
