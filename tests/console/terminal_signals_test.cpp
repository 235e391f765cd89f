// The terminal console's signal handling in a process of its own: what the
// crash handler writes and how the process then ends, and which signals
// the watch turns into requests.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "console/terminal/crash_guard.hpp"
#include "console/terminal/signal_watch.hpp"

namespace selfdoc {
namespace {

struct Ending {
  std::string written;  // what the handler wrote
  int signal = 0;       // the signal that ended the process, 0 for an exit
};

int overflow(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return frame[0];  // never: the stack ends first
  return overflow(depth + 1) + frame[0];
}

// Runs how in a child with a guard armed (or not) to write "restore!" to a
// pipe, and reports what came through the pipe and how the child ended.
template <typename Crash>
Ending crashWith(bool armed, Crash how) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    CrashGuard guard;
    termios modes{};
    if (armed) guard.arm(pipeFds[1], "restore!", modes);
    how();
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  Ending ending;
  char buffer[64];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) ending.written.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  return ending;
}

TEST(CrashGuard, WritesTheRestoreAndEndsWithTheSameSignal) {
  for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
    const Ending ending = crashWith(true, [number] { ::raise(number); });
    EXPECT_EQ(ending.written, "restore!") << strsignal(number);
    EXPECT_EQ(ending.signal, number) << strsignal(number);
  }
}

TEST(CrashGuard, AnswersRealFaultsAndAStackOverflow) {
  const Ending fault = crashWith(true, [] {
    // A page that may not be touched: a fault, with no undefined behaviour
    // for the compiler (or a sanitizer) to step in before it.
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  });
  EXPECT_EQ(fault.written, "restore!");
  EXPECT_EQ(fault.signal, SIGSEGV);
  const Ending deep = crashWith(true, [] { overflow(0); });
  EXPECT_EQ(deep.written, "restore!");
  EXPECT_EQ(deep.signal, SIGSEGV);
}

TEST(CrashGuard, DisarmedWritesNothingAndTheSignalStillEnds) {
  const Ending ending = crashWith(false, [] { std::abort(); });
  EXPECT_EQ(ending.written, "");
  EXPECT_EQ(ending.signal, SIGABRT);
}

TEST(SignalWatch, SigpipeFromAWriteIsNoRequestButFromAnotherProcessIs) {
  SignalWatch watch;
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  const char byte = 'x';
  EXPECT_EQ(::write(pipeFds[1], &byte, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(pipeFds[1]);
  EXPECT_EQ(watch.endRequest(), 0);

  const pid_t child = ::fork();
  if (child == 0) {
    ::kill(::getppid(), SIGPIPE);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_EQ(watch.endRequest(), SIGPIPE);
}

TEST(SignalWatch, StopAndContinueBecomeFlagsTakenOnce) {
  SignalWatch watch;
  EXPECT_FALSE(watch.takeStopRequest());
  ::raise(SIGTSTP);
  ::raise(SIGCONT);
  EXPECT_TRUE(watch.takeStopRequest());
  EXPECT_FALSE(watch.takeStopRequest());
  EXPECT_TRUE(watch.takeContinued());
  EXPECT_FALSE(watch.takeContinued());
  EXPECT_EQ(watch.endRequest(), 0);
}

}  // namespace
}  // namespace selfdoc
