// SignalWatch: the signals a terminal program must answer (resize, the
// requests to end, a broken pipe, stop and continue) turned into flags and a
// wake-up byte on a self-pipe, so that the one wait of the console can act
// on them. The handlers only set a flag and write the pipe. Every signal
// whose default action ends the program and that it can go on after is a
// request to end (the end request of console/host/end_request.hpp): the program
// gives the terminal back, then ends by that signal (endBy).
#pragma once

#include <csignal>

namespace selfdoc {

class SignalWatch {
 public:
  // Installs the handlers; the earlier ones come back on destruction.
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The end of the self-pipe to poll for reading.
  int wakeFd() const;
  // Empties the pipe after a wake-up.
  void drain();

  // The first signal that asked the program to end (SIGTERM, SIGHUP,
  // SIGINT, SIGUSR1, SIGALRM, a real-time signal..., or SIGPIPE sent by
  // another process), or 0. A SIGPIPE that a write of this program caused
  // does not: the write fails with EPIPE. A request to end that the program
  // was started with ignored stays ignored.
  int endRequest() const;
  // Whether the terminal was resized since the last call; clears the flag.
  bool takeResize();
  // Whether SIGTSTP asked the program to stop since the last call.
  bool takeStopRequest();
  // Whether SIGCONT came since the last call (after a stop by SIGSTOP, say).
  bool takeContinued();
  // Stops the program's process group with SIGTSTP's default action;
  // returns when it is continued, or at once when the stop was dropped.
  // Clears the stop and continue flags.
  void stopProcessGroup();

  // While a child program runs: SIGINT and SIGQUIT from the keyboard belong
  // to the child, so the parent ignores them (either one that another
  // process sends is still a request to end, which ends the child and then
  // the program); SIGTSTP stops both.
  void ignoreKeyboardSignals(bool ignore);
  // For a freshly forked child: every watched signal back to what the
  // program was started with.
  static void resetForChild();
  // Ends the program by signal, with its default action, as if it had
  // never been caught: the parent sees it ended by that signal.
  [[noreturn]] static void endBy(int signal);
};

}  // namespace selfdoc
