// The harness itself: a session torn down while its program runs ends the
// program and what it started in its process group (also a child that
// ignores the hangup of the terminal), with or without the stand-in shell,
// and leaves a process outside that group alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"

namespace selfdoc::e2e {
namespace {

// Gone, or ended and not yet reaped by whoever inherited it.
bool hasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string number, name, state;
  return !(stat >> number >> name >> state) || state == "Z";
}

TEST(PtyHarness, TeardownEndsTheProgramsGroupAndNothingElse) {
  for (const bool jobControl : {false, true}) {
    SCOPED_TRACE(jobControl ? "as a job of the stand-in shell" : "alone");
    // A process of the test's own, outside every session's group.
    const pid_t bystander = ::fork();
    ASSERT_GE(bystander, 0);
    if (bystander == 0) {
      ::pause();
      ::_exit(0);
    }
    char path[] = "/tmp/selfdoc-harness-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    pid_t shell = 0;
    pid_t child = 0;
    {
      PtyOptions options;
      options.jobControl = jobControl;
      PtySession pty("/bin/sh", {"-c", std::string("trap '' HUP; sleep 30 & echo $$ $! > ") + path + "; echo started; wait"},
                     options);
      ASSERT_TRUE(waitForText(pty, "started"));
      std::ifstream(path) >> shell >> child;
      ASSERT_GT(shell, 0);
      ASSERT_GT(child, 0);
    }
    std::remove(path);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while ((!hasEnded(shell) || !hasEnded(child)) && std::chrono::steady_clock::now() < end) ::usleep(10000);
    EXPECT_TRUE(hasEnded(shell));
    EXPECT_TRUE(hasEnded(child)) << "the program's child still runs";
    EXPECT_FALSE(hasEnded(bystander));
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, nullptr, 0);
  }
}

}  // namespace
}  // namespace selfdoc::e2e
