// The child processes that must not outlive the program: print commands
// (each in a process group of its own) and the programs a document runs.
// The program's end ends them, however it comes: the ordinary ends end
// them one by one, and a crash or a signal that ends the program at once
// (SIGQUIT) ends every one still known, from its signal handler.
#pragma once

#include <sys/types.h>

namespace selfdoc {

// Records a child to end with the program: `group` for a process group of
// its own, otherwise the process alone. Once it is reaped it is forgotten.
void rememberChild(pid_t pid, bool group);
void forgetChild(pid_t pid);

// Ends every child still known: SIGTERM, a short grace, SIGKILL. Safe in a
// signal handler (no allocation, no lock); the children are not reaped.
void endChildrenNow();

}  // namespace selfdoc
