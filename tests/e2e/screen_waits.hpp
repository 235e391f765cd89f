// Waits for what an end-to-end test expects to see, up to a deadline: each
// reads the program's output until its condition holds, and when the time
// is up it fails saying what it waited for and showing the screen as it was.
// A test that checks that nothing happens waits for quiet (settle) instead.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "e2e/pty_harness.hpp"

namespace selfdoc::e2e {

inline ::testing::AssertionResult waitFor(PtySession& pty, std::string_view what,
                                          const std::function<bool()>& condition,
                                          std::chrono::milliseconds timeout = 5s) {
  if (pty.waitUntil(condition, timeout)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "waited " << timeout.count() << " ms for " << what
                                       << "; the screen:\n"
                                       << pty.screenText();
}

// The text anywhere on the screen.
inline ::testing::AssertionResult waitForText(PtySession& pty, std::string_view text,
                                              std::chrono::milliseconds timeout = 5s) {
  return waitFor(pty, "\"" + std::string(text) + "\" on the screen",
                 [&] { return pty.screenText().find(text) != std::string::npos; }, timeout);
}

// A row that holds text somewhere.
inline ::testing::AssertionResult waitForRow(PtySession& pty, int row, std::string_view text,
                                             std::chrono::milliseconds timeout = 5s) {
  return waitFor(pty, "\"" + std::string(text) + "\" on row " + std::to_string(row),
                 [&] { return pty.rowText(row).find(text) != std::string::npos; }, timeout);
}

// A row that is text and nothing else (trailing blanks aside).
inline ::testing::AssertionResult waitForRowIs(PtySession& pty, int row, std::string_view text,
                                               std::chrono::milliseconds timeout = 5s) {
  return waitFor(pty, "row " + std::to_string(row) + " to be \"" + std::string(text) + "\"",
                 [&] { return pty.trimmedRow(row) == text; }, timeout);
}

}  // namespace selfdoc::e2e
