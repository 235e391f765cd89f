// The request to end the program that a signal made, readable anywhere in
// the console layer: a loop that retries a system call a signal interrupted
// asks it first, so that the request is acted on at once, also there.
#pragma once

namespace selfdoc {

// The signal that asked the program to end, or 0.
int requestedEnd();
// Records the request; the first one stays. Safe in a signal handler.
void requestEnd(int signal);
// Forgets it (a new session of watching signals begins).
void forgetEndRequest();

}  // namespace selfdoc
