// The child processes that must not outlive the program: print commands
// (each in a process group of its own) and the programs a document runs.
// The program's end ends them, however it comes: the ordinary ends end
// them one by one, and a crash or a signal that ends the program at once
// (SIGQUIT) ends every one still known, from its signal handler.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>

namespace selfdoc {

// Records a child to end with the program: `group` for a process group of
// its own, otherwise the process alone. Once it is reaped it is forgotten.
void rememberChild(pid_t pid, bool group);
void forgetChild(pid_t pid);

// Ends every child still known: SIGTERM, a short grace, SIGKILL. Safe in a
// signal handler (no allocation, no lock); the children are not reaped.
void endChildrenNow();

// The children known now, as kill() takes them: a process number, or minus
// the number of a process group; 0 for a free place.
inline constexpr std::size_t childPlaces = 16;
using ChildList = std::array<pid_t, childPlaces>;
ChildList childrenNow();
// Ends the children of the list as endChildrenNow does (for a process that
// holds a copy of the list: the program's watcher).
void endChildren(const ChildList& list);
// Called after every change of the children known (one listener; null for
// none), so that a copy of the list can be kept up to date.
void setChildrenListener(void (*listener)());

}  // namespace selfdoc
