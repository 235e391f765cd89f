// The check that a test's program gave the terminal back as the shell had
// it: the normal screen, the shell's text, its modes.
#pragma once

#include <gtest/gtest.h>

#include "e2e/pty_harness.hpp"

namespace selfdoc::e2e {

inline void expectShellTerminal(const PtySession& pty) {
  EXPECT_FALSE(pty.alternateScreen());
  EXPECT_TRUE(pty.cursorVisible());
  EXPECT_EQ(pty.trimmedRow(0), "$ selfdoc") << pty.screenText();
  const termios before = pty.modesBefore();
  const termios now = pty.modesNow();
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
}

}  // namespace selfdoc::e2e
