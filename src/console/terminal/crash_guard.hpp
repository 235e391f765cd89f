// CrashGuard: the terminal given back when the program dies of a signal
// whose default action ends it at once (a fault: SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT; SIGTRAP, SIGSYS; and SIGQUIT). A handler on its own stack writes a restore
// sequence prepared beforehand, puts the saved terminal modes back, and
// raises the signal again with its default action, so that the program
// still ends as the signal says (core dump and status included).
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace selfdoc {

class CrashGuard {
 public:
  // The largest restore sequence that arm() keeps.
  static constexpr std::size_t maxRestore = 480;

  // Installs the handlers; the earlier ones come back on destruction.
  CrashGuard();
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;

  // While the terminal is in the program's modes: what to write to fd and
  // which modes to set on it should the program die. A sequence longer than
  // maxRestore is cut off there.
  void arm(int fd, std::string_view restore, const termios& modes);
  // The terminal is in the shell's modes again: nothing to do on a crash.
  void disarm();
  bool armed() const;
};

}  // namespace selfdoc
