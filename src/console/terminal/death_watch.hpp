// DeathWatch: the terminal given back when the program dies without a
// chance to do it itself (SIGKILL, the out-of-memory killer). A small
// process, forked when the terminal is taken, holds the terminal and one
// end of a socket to the program and does nothing but wait on it. The
// program keeps it told what to write and which modes to set, whenever it
// arms the crash guard, and that nothing is left to do whenever it gives
// the terminal back. It is told too which children must not outlive the
// program (print commands' process groups, a document's program once it
// runs). When the socket closes (the program is gone, however it ended)
// while something is left to do, the watcher ends those children, as the
// crash handler does, gives the terminal back, and ends.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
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
  // From a crash handler that has given the terminal back and ended the
  // children itself: nothing is left for the watcher. Safe in a signal handler.
  static void restoredByHandler();

 private:
  // Sends what is left to do now: the restore, if armed, and the children.
  void send();
  static void childrenChanged();

  pid_t pid_ = -1;
  int socket_ = -1;
  bool armed_ = false;
  std::string restore_;
  termios modes_{};
};

}  // namespace selfdoc
