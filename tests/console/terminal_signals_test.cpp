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
#include <utility>
#include <vector>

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
  for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS}) {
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

// In a process of its own: how it ends (the signal, 0 for an exit) and its
// exit status.
template <typename Body>
std::pair<int, int> endingOf(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(SignalWatch, EverySignalThatWouldEndTheProgramIsARequestAndEndsItAfterwards) {
  const std::vector<int> signals = {SIGTERM, SIGHUP,  SIGINT,  SIGUSR1,   SIGUSR2,  SIGALRM,  SIGVTALRM,
                                    SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR,   SIGSTKFLT, SIGIO,    SIGRTMIN,
                                    SIGRTMIN + 3, SIGRTMAX};
  for (const int number : signals) {
    const auto [signal, status] = endingOf([number] {
      const rlimit none{0, 0};
      ::setrlimit(RLIMIT_CORE, &none);
      SignalWatch watch;
      ::raise(number);
      // Only recorded; the program goes on to give the terminal back.
      if (watch.endRequest() != number) ::_exit(3);
      SignalWatch::endBy(watch.endRequest());
    });
    EXPECT_EQ(signal, number) << strsignal(number);
  }
}

TEST(SignalWatch, ARequestIgnoredAtStartStaysIgnoredAlsoForAChild) {
  const auto [signal, status] = endingOf([] {
    ::signal(SIGUSR1, SIG_IGN);
    {
      SignalWatch watch;
      ::raise(SIGUSR1);
      if (watch.endRequest() != 0) ::_exit(3);
      // A child gets it ignored as the program got it; SIGUSR2 by default.
      const pid_t child = ::fork();
      if (child == 0) {
        SignalWatch::resetForChild();
        ::raise(SIGUSR1);
        ::raise(SIGUSR2);
        ::_exit(4);
      }
      int childStatus = 0;
      while (::waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
      }
      if (!WIFSIGNALED(childStatus) || WTERMSIG(childStatus) != SIGUSR2) ::_exit(5);
    }
    // And as it was after the watch.
    struct sigaction now {};
    ::sigaction(SIGUSR1, nullptr, &now);
    ::_exit(now.sa_handler == SIG_IGN ? 0 : 6);
  });
  EXPECT_EQ(signal, 0);
  EXPECT_EQ(status, 0);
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
