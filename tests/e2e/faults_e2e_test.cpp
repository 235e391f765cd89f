// The built binary when things go wrong or the terminal changes under it:
// signals and crashes give the terminal back, Ctrl+Z and SIGTSTP stop it
// with the shell's terminal, a resize at any moment loses nothing, and the
// progressive keyboard protocol where the terminal has it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "e2e/shell_terminal.hpp"
#include "image/image_builder.hpp"

namespace selfdoc::e2e {
namespace {

// "Line 001 ..." to "Line NNN ...", lines of differing length.
std::vector<std::uint8_t> documentImage(int lines, const std::string& extra = "") {
  std::string text = extra;
  for (int n = 1; n <= lines; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", n);
    text += std::string("Line ") + number + " " + std::string(static_cast<std::size_t>(n % 50), '.') + "\r\n";
  }
  PackOptions options;
  options.title = "A document of " + std::to_string(lines) + " lines";
  auto image = buildImage(normaliseText(std::vector<std::uint8_t>(text.begin(), text.end())), options);
  if (!image) throw std::runtime_error(image.error());
  return image->fileBytes();
}

std::vector<std::uint8_t> imageOfText(const std::string& text) {
  auto image = buildImage(normaliseText(std::vector<std::uint8_t>(text.begin(), text.end())), PackOptions{});
  if (!image) throw std::runtime_error(image.error());
  return image->fileBytes();
}

std::string line(int n) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", n);
  return std::string("Line ") + number + " " + std::string(static_cast<std::size_t>(n % 50), '.');
}

// Core files of the crashes provoked here would only litter the disk.
void noCoreFiles() {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

// The protocol's key forms as a terminal that speaks it sends them.
std::string protocolKey(unsigned code, unsigned modifiers = 1) {
  if (modifiers == 1) return "\x1b[" + std::to_string(code) + "u";
  return "\x1b[" + std::to_string(code) + ";" + std::to_string(modifiers) + "u";
}
constexpr unsigned numLock = 128;

TEST(FaultsEndToEnd, SigpipeFromOutsideEndsTheViewerWithTheTerminalRestored) {
  PtySession pty(SELFDOC_BINARY, {});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.signal(SIGPIPE);
  EXPECT_EQ(pty.waitForExit(), 128 + SIGPIPE);
  expectShellTerminal(pty);
}

// The viewer with the keyboard protocol and mouse reports on, ended by a
// signal: it ends by that signal, so that its parent sees it so, and gives
// the terminal back (modes, screen, keyboard and mouse modes).
void expectEndedByWithTheTerminalBack(int number) {
  SCOPED_TRACE(std::to_string(number) + " " + strsignal(number));
  PtyOptions options;
  options.keyboardProtocol = true;
  PtySession pty(SELFDOC_BINARY, {"--mouse"}, options);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  ASSERT_TRUE(waitFor(pty, "the keyboard mode pushed", [&] { return pty.keyboardStackDepth(true) == 1u; }));
  const std::size_t mark = pty.bytesWritten();
  pty.signal(number);
  EXPECT_EQ(pty.waitForExit(), 128 + number);
  EXPECT_EQ(pty.endSignal(), number);
  expectShellTerminal(pty);
  // The keyboard mode popped on the alternate screen, mouse reports off.
  EXPECT_EQ(pty.keyboardStackDepth(true), 0u);
  EXPECT_EQ(pty.keyboardStackDepth(false), 0u);
  EXPECT_NE(pty.outputSince(mark).find("\x1b[?1000l"), std::string::npos);
  EXPECT_NE(pty.outputSince(mark).find("\x1b[?2004l"), std::string::npos);  // bracketed paste off
}

TEST(FaultsEndToEnd, CrashesGiveTheTerminalBackAndEndWithTheirSignal) {
  noCoreFiles();
  for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) expectEndedByWithTheTerminalBack(number);
}

// SIGKILL leaves the program no moment of its own: the watcher it forked
// at start gives the terminal back (screen, modes, keyboard protocol,
// mouse, keypad and cursor), once the program is gone.
TEST(FaultsEndToEnd, AKilledViewerLeavesTheTerminalToItsWatcherWhichRestoresIt) {
  PtyOptions options;
  options.keyboardProtocol = true;
  PtySession pty(SELFDOC_BINARY, {"--mouse"}, options);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  ASSERT_TRUE(waitFor(pty, "the keyboard mode pushed", [&] { return pty.keyboardStackDepth(true) == 1u; }));
  ASSERT_TRUE(pty.alternateScreen());
  ASSERT_TRUE(pty.mouseReporting());
  const std::size_t mark = pty.bytesWritten();
  pty.signal(SIGKILL);
  EXPECT_EQ(pty.waitForExit(), 128 + SIGKILL);
  // The watcher acts once the viewer is gone.
  EXPECT_TRUE(pty.waitUntil([&] {
    return !pty.alternateScreen() && pty.modesNow().c_lflag == pty.modesBefore().c_lflag;
  })) << pty.screenText();
  expectShellTerminal(pty);
  EXPECT_FALSE(pty.mouseReporting());
  EXPECT_EQ(pty.keyboardStackDepth(true), 0u);
  EXPECT_EQ(pty.keyboardStackDepth(false), 0u);
  const std::string restored = pty.outputSince(mark);
  EXPECT_NE(restored.find("\x1b[?1000l"), std::string::npos);
  EXPECT_NE(restored.find("\x1b[?2004l"), std::string::npos);  // bracketed paste off
  EXPECT_NE(restored.find("\x1b[?1l"), std::string::npos);     // the cursor keys' normal mode (keypad local)
}

// A viewer that ends as it should leaves its watcher nothing to do: nothing
// is written after the viewer's own restore.
TEST(FaultsEndToEnd, AViewerThatEndsItselfLeavesItsWatcherNothingToDo) {
  PtySession pty(SELFDOC_BINARY, {"--mouse"});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  const std::size_t mark = pty.bytesWritten();
  // Until the watcher, the last on the terminal, is gone too.
  ASSERT_TRUE(pty.waitForHangUp());
  EXPECT_EQ(pty.outputSince(mark), "");
  expectShellTerminal(pty);
}

// Every signal whose default action ends the program.
TEST(FaultsEndToEnd, EverySignalThatWouldEndTheProgramGivesTheTerminalBackAndEndsByIt) {
  noCoreFiles();
  const std::vector<int> signals = {SIGTERM, SIGHUP,  SIGINT,  SIGPIPE, SIGUSR1,   SIGUSR2,  SIGALRM,
                                    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR,   SIGSYS,   SIGTRAP,
                                    SIGSTKFLT, SIGIO,   SIGRTMIN, SIGRTMIN + 7, SIGRTMAX};
  for (const int number : signals) expectEndedByWithTheTerminalBack(number);
}

// A request to end that the program was started with ignored (nohup, a
// background job) stays ignored.
TEST(FaultsEndToEnd, ASignalIgnoredAtStartStaysIgnored) {
  PtyOptions options;
  options.ignoredSignals = {SIGUSR1, SIGHUP};
  PtySession pty(SELFDOC_BINARY, {}, options);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.signal(SIGUSR1);
  pty.signal(SIGHUP);
  // Both are pending before the key is sent, so the viewer meets them
  // before it reads the key: Down still acting shows they were ignored.
  pty.press(VTERM_KEY_DOWN);
  EXPECT_TRUE(pty.waitForRow(24, "Row=0002")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// An end request while a document's program runs: the program is ended
// with it (killed if it does not go) and the viewer ends at once by it.
TEST(FaultsEndToEnd, AnEndRequestWhileADocumentsProgramRunsEndsBoth) {
  const struct {
    const char* label;
    const char* command;  // writes its process number to the file named PIDFILE
    int signal;
  } cases[] = {
      {"a program that ends when asked", "echo $$ > PIDFILE; echo started; exec sleep 20", SIGTERM},
      {"a program that ignores the request",
       "trap '' TERM; echo $$ > PIDFILE; echo started; while :; do sleep 1; done", SIGTERM},
      // Sent by another process, not typed: the viewer's to act on.
      {"SIGINT from outside", "echo $$ > PIDFILE; echo started; exec sleep 20", SIGINT},
      {"SIGHUP", "echo $$ > PIDFILE; echo started; exec sleep 20", SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    char folder[] = "/tmp/selfdoc-end-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string pidFile = std::string(folder) + "/pid";
    std::string command = c.command;
    command.replace(command.find("PIDFILE"), 7, pidFile);
    const TempFile file(imageOfText("~/X{" + command + "}\r\nThe text\r\n"), ".exe");
    PtySession pty(SELFDOC_BINARY, {"--allow-commands", file.path()});
    ASSERT_TRUE(pty.waitForText("started")) << pty.screenText();
    int pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    pty.signal(c.signal);
    EXPECT_EQ(pty.waitForExit(2s), 128 + c.signal);
    EXPECT_EQ(pty.endSignal(), c.signal);
    expectShellTerminal(pty);
    EXPECT_NE(::kill(pid, 0), 0) << "the program still runs";
    std::filesystem::remove_all(folder);
  }
}

// Ctrl+C typed while a document's program runs interrupts that program,
// not the viewer, which goes on to its message.
TEST(FaultsEndToEnd, CtrlCTypedWhileADocumentsProgramRunsEndsOnlyIt) {
  char folder[] = "/tmp/selfdoc-ctrlc-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string pidFile = std::string(folder) + "/pid";
  const TempFile file(imageOfText("~/X{echo $$ > " + pidFile + "; exec sleep 20}\r\nThe text\r\n"), ".exe");
  PtySession pty(SELFDOC_BINARY, {"--allow-commands", file.path()});
  // Typed once the program is the sleep (a shell between its commands may
  // hold the interrupt back).
  ASSERT_TRUE(pty.waitUntil([&] {
    int pid = 0;
    std::ifstream(pidFile) >> pid;
    std::string command;
    if (pid > 0) std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> command;
    return command == "sleep";
  })) << pty.screenText();
  pty.send("\x03");
  ASSERT_TRUE(pty.waitForText("Press any key to continue", 3s)) << pty.screenText();
  pty.send("x");
  ASSERT_TRUE(pty.waitForRow(2, "The text")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  expectShellTerminal(pty);
  std::filesystem::remove_all(folder);
}

TEST(FaultsEndToEnd, CtrlZAndSigtstpStopTheViewerWithTheShellsTerminalAndContinuingRepaints) {
  struct Case {
    const char* name;
    bool protocol;
    std::string suspend;  // empty: SIGTSTP from outside
  };
  const Case cases[] = {
      {"Ctrl+Z", false, "\x1a"},
      {"Ctrl+Z in the keyboard protocol", true, protocolKey('z', 5)},
      {"SIGTSTP", false, ""},
  };
  const TempFile file(documentImage(214), ".exe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.jobControl = true;
    options.keyboardProtocol = c.protocol;
    PtySession pty(SELFDOC_BINARY, {file.path()}, options);
    ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
    pty.press(VTERM_KEY_PAGEDOWN);
    ASSERT_TRUE(pty.waitForRow(24, "Row=0024")) << pty.screenText();
    ASSERT_TRUE(waitForRowIs(pty, 23, line(46)));

    std::size_t mark = pty.bytesWritten();
    if (c.suspend.empty()) {
      pty.signal(SIGTSTP);
    } else {
      pty.send(c.suspend);
    }
    ASSERT_TRUE(pty.waitUntil([&] { return pty.stopped(); })) << pty.screenText();
    pty.drain();
    expectShellTerminal(pty);
    EXPECT_EQ(pty.keyboardStackDepth(true), 0u);
    EXPECT_NE(pty.outputSince(mark).find("\x1b[?2004l"), std::string::npos);  // bracketed paste off

    mark = pty.bytesWritten();
    pty.signal(SIGCONT);
    ASSERT_TRUE(pty.waitUntil([&] {
      return pty.alternateScreen() && pty.rowText(24).find("Row=0024") != std::string::npos;
    })) << pty.screenText();
    EXPECT_TRUE(waitFor(pty, "bracketed paste on again", [&] {
      return pty.outputSince(mark).find("\x1b[?2004h") != std::string::npos;
    }));
    EXPECT_FALSE(pty.stopped());
    EXPECT_TRUE(waitForRowIs(pty, 1, line(24)));
    EXPECT_TRUE(waitForRowIs(pty, 23, line(46)));
    EXPECT_TRUE(waitFor(pty, "the keyboard mode as before", [&] {
      return pty.keyboardStackDepth(true) == (c.protocol ? 1u : 0u);
    }));
    // The key went to nobody: the view is where it was, and keys act as before.
    pty.press(VTERM_KEY_DOWN);
    ASSERT_TRUE(pty.waitForRow(24, "Row=0025")) << pty.screenText();
    pty.send(c.protocol ? protocolKey(27) : "\x1b");
    EXPECT_EQ(pty.waitForExit(), 0);
    expectShellTerminal(pty);
  }
}

TEST(FaultsEndToEnd, StopAndContinueFromOutsideRepaintsTheScreen) {
  const TempFile file(documentImage(214), ".exe");
  PtyOptions options;
  options.jobControl = true;
  PtySession pty(SELFDOC_BINARY, {file.path()}, options);
  ASSERT_TRUE(waitForRowIs(pty, 23, line(23)));
  pty.signal(SIGSTOP);
  ASSERT_TRUE(pty.waitUntil([&] { return pty.stopped(); }));
  const std::size_t mark = pty.bytesWritten();
  pty.signal(SIGCONT);
  // Whatever the terminal showed meanwhile, the whole screen comes again.
  ASSERT_TRUE(pty.waitUntil([&] { return pty.outputSince(mark).find(line(23)) != std::string::npos; }))
      << pty.outputSince(mark);
  EXPECT_TRUE(pty.alternateScreen());
  EXPECT_TRUE(waitForRowIs(pty, 1, line(1)));
  EXPECT_TRUE(waitForRow(pty, 24, "Row=0001"));
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(FaultsEndToEnd, CtrlZWhereNoJobControlCouldResumeItCarriesOn) {
  // Without job control (an orphaned process group) the kernel drops the
  // stop: the viewer must not hang there, but take the terminal back.
  const TempFile file(documentImage(214), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.send("\x1a");
  // Down after it acts: the viewer is not stopped.
  pty.press(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0002")) << pty.screenText();
  EXPECT_FALSE(pty.stopped());
  EXPECT_TRUE(waitForRowIs(pty, 1, line(2)));
  EXPECT_TRUE(pty.alternateScreen());
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(FaultsEndToEnd, KeyboardProtocolWhereTheTerminalAnswersTellsTheKeypadApart) {
  const TempFile file(documentImage(214), ".exe");
  PtyOptions options;
  options.keyboardProtocol = true;
  PtySession pty(SELFDOC_BINARY, {file.path()}, options);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  // Asked once; pushed on the alternate screen only.
  ASSERT_TRUE(waitFor(pty, "the keyboard mode pushed", [&] { return pty.keyboardStackDepth(true) == 1u; }));
  EXPECT_EQ(pty.keyboardQueries(), 1);
  EXPECT_EQ(pty.keyboardStackDepth(false), 0u);
  EXPECT_EQ(pty.keyboardFlags(), 1u | 8u | 16u);

  // Go to line: 1, 2, then keypad 4 with Num Lock (Left, by its scan code)
  // and keypad 9 (types 9 over the 2): line 19. Taken as plain digits the
  // keypad would make 1249, which is no line.
  pty.send(protocolKey('n'));
  ASSERT_TRUE(pty.waitForRow(24, "Enter line number:")) << pty.screenText();
  pty.send(protocolKey('1') + protocolKey('2') + protocolKey(57403, 1 + numLock) +
           protocolKey(57408, 1 + numLock) + protocolKey(13));
  ASSERT_TRUE(pty.waitForRow(24, "Row=0019")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 1, line(19)));

  // Keypad 3 without Num Lock is PgDn; a lone Esc quits at once.
  pty.send(protocolKey(57402));
  ASSERT_TRUE(pty.waitForRow(24, "Row=0042")) << pty.screenText();
  pty.send(protocolKey(27));
  EXPECT_EQ(pty.waitForExit(), 0);
  expectShellTerminal(pty);
  EXPECT_EQ(pty.keyboardStackDepth(true), 0u);
  EXPECT_EQ(pty.keyboardStackDepth(false), 0u);
}

TEST(FaultsEndToEnd, KeyboardProtocolIsLeftAloneWhereTheTerminalDoesNotAnswer) {
  // libvterm answers the device attributes only: the keys stay as they were.
  const TempFile file(documentImage(214), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  ASSERT_TRUE(waitForRowIs(pty, 23, line(23)));
  const std::string all = pty.outputSince(0);
  EXPECT_NE(all.find("\x1b[?u\x1b[c"), std::string::npos);
  EXPECT_EQ(all.find("\x1b[>"), std::string::npos);
  // The keypad transmits: its 3 is the PC keypad's, whose scan code pages down.
  pty.press(VTERM_KEY_KP_3);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0024")) << pty.screenText();
  pty.press(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0047")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_EQ(pty.outputSince(0).find("\x1b[<u"), std::string::npos);
}

TEST(FaultsEndToEnd, KeyboardProtocolIsPoppedForAChildProgramAndPushedAgainAfter) {
  // The command is on the second page: the first is shown with the modes on.
  std::string text;
  for (int n = 1; n <= 30; ++n) text += "Line " + std::to_string(n) + "\r\n";
  text += "~/X{echo from the child}\r\nAfter the command\r\n";
  const TempFile file(imageOfText(text), ".exe");
  PtyOptions options;
  options.keyboardProtocol = true;
  PtySession pty(SELFDOC_BINARY, {"--allow-commands", "--mouse", file.path()}, options);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  ASSERT_TRUE(waitFor(pty, "the keyboard mode pushed", [&] { return pty.keyboardStackDepth(true) == 1u; }));
  pty.send(protocolKey(57422));  // keypad PgDn
  ASSERT_TRUE(pty.waitForText("Press any key to continue")) << pty.screenText();
  EXPECT_TRUE(pty.alternateScreen());  // the PC's screen, cleared for the child
  EXPECT_EQ(pty.keyboardStackDepth(true), 0u);
  EXPECT_EQ(pty.keyboardStackDepth(false), 0u);
  EXPECT_NE(pty.outputSince(0).find("\x1b[?1000l"), std::string::npos);
  pty.send("x");  // the shell's keys: the protocol is off meanwhile
  ASSERT_TRUE(pty.waitUntil([&] {
    return pty.alternateScreen() && pty.rowText(24).find("Row=0001") != std::string::npos;
  })) << pty.screenText();
  EXPECT_TRUE(waitFor(pty, "the keyboard mode pushed again", [&] { return pty.keyboardStackDepth(true) == 1u; }));
  pty.send(protocolKey(57420));  // keypad keys told apart again: Down
  ASSERT_TRUE(pty.waitForRow(24, "Row=0002")) << pty.screenText();
  pty.send(protocolKey(27));
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_EQ(pty.keyboardStackDepth(true), 0u);
}

TEST(FaultsEndToEnd, TheTerminalsAnswerNeverReachesAChildProgram) {
  // The command runs with the first paint, right after the query: the child
  // reads whatever input there is for a moment and shows it.
  const std::string text =
      "~/X{stty -icanon -echo min 0 time 3; head -c 32 | od -An -c; echo read done}\r\nThe text\r\n";
  const TempFile file(imageOfText(text), ".exe");
  PtySession pty(SELFDOC_BINARY, {"--allow-commands", file.path()});
  ASSERT_TRUE(pty.waitForText("Press any key to continue")) << pty.screenText();
  EXPECT_TRUE(waitForRowIs(pty, 0, "read done"));
  pty.send("x");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// A resize at any moment: the viewer's state is untouched and the screen
// comes back from PcScreen, also after a spell below 80x25.
// Too small, then the screen's own size again (a larger one centres the
// screen: PagerEndToEnd holds that).
void resizeAround(PtySession& pty) {
  pty.resize(20, 70);
  ASSERT_TRUE(pty.waitForRow(0, "selfdoc needs 80x24")) << pty.screenText();
  pty.resize(25, 80);
  ASSERT_TRUE(pty.waitUntil([&] { return pty.rowText(0).find("selfdoc needs") == std::string::npos; }))
      << pty.screenText();
}

TEST(FaultsEndToEnd, ResizeDuringThePromptsKeepsWhatWasTyped) {
  const TempFile file(documentImage(214), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();

  // Find: "Line 1", a resize, then "50" and Enter: line 150.
  pty.send("f");
  ASSERT_TRUE(pty.waitForRow(24, "Enter string:")) << pty.screenText();
  pty.send("Line 1");
  ASSERT_TRUE(pty.waitForRow(24, "Line 1")) << pty.screenText();
  resizeAround(pty);
  EXPECT_TRUE(waitForRow(pty, 24, "Enter string:"));
  EXPECT_TRUE(waitFor(pty, "\"Line 1\" in the field", [&] { return pty.rowText(24).substr(15, 6) == "Line 1"; }));
  EXPECT_EQ(pty.cursor().row, 24);
  EXPECT_EQ(pty.cursor().col, 21);
  pty.send("50\r");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0150")) << pty.screenText();

  // Go to line: "1", a resize, "2", Enter: line 12.
  pty.send("n");
  ASSERT_TRUE(pty.waitForRow(24, "Enter line number:")) << pty.screenText();
  pty.send("1");
  ASSERT_TRUE(waitForRow(pty, 24, "Enter line number: 1"));
  resizeAround(pty);
  EXPECT_TRUE(waitForRow(pty, 24, "Enter line number: 1"));
  pty.send("2\r");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0012")) << pty.screenText();

  // Write-out: half a name, a resize, the rest: the file is written.
  const std::string name = "/tmp/selfdoc-e2e-resize-" + std::to_string(::getpid()) + ".txt";
  pty.send("t");
  ASSERT_TRUE(pty.waitForRow(5, "  ENTER:")) << pty.screenText();
  pty.press(VTERM_KEY_HOME);
  pty.send(name.substr(0, 10));
  ASSERT_TRUE(waitForRow(pty, 5, "  ENTER: " + name.substr(0, 10)));
  resizeAround(pty);
  EXPECT_TRUE(waitForRow(pty, 5, "  ENTER: " + name.substr(0, 10)));
  EXPECT_TRUE(waitForRow(pty, 2, "If you want to write to a file"));
  pty.send(name.substr(10) + "\r");
  ASSERT_TRUE(pty.waitUntil([&] { return std::filesystem::exists(name) && std::filesystem::file_size(name) > 0; }));
  ASSERT_TRUE(pty.waitForRow(24, "Row=0012")) << pty.screenText();
  std::filesystem::remove(name);
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(FaultsEndToEnd, ResizeDuringAnAutoScrollRunLetsItGoOn) {
  const TempFile file(documentImage(214), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.send("\x13");  // Ctrl+S
  ASSERT_TRUE(pty.waitForRow(1, "Line 002", 5s)) << pty.screenText();
  resizeAround(pty);
  // The run goes on from where it was, on the repainted screen.
  ASSERT_TRUE(waitForRow(pty, 1, "Line "));
  const std::string top = pty.trimmedRow(1);
  const int at = std::stoi(top.substr(5, 3));
  ASSERT_TRUE(pty.waitForRow(1, line(at + 2), 5s)) << pty.screenText();
  EXPECT_EQ(pty.trimmedRow(23).substr(0, 8), line(at + 24).substr(0, 8));
  pty.send("x");  // ends the run
  ASSERT_TRUE(pty.waitUntil([&] { return pty.rowText(24).find("Row=0001") == std::string::npos; }))
      << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(FaultsEndToEnd, ResizeDuringAKeyPauseKeepsThePauseAndThePartPainted) {
  std::string text = "First line\r\nSecond line~/W\r\n";
  for (int n = 3; n <= 30; ++n) text += "Line " + std::to_string(n) + "\r\n";
  const TempFile file(imageOfText(text), ".exe");
  PtySession pty(SELFDOC_BINARY, {file.path()});
  // The frame goes out when the paint waits at the pause: nothing below it.
  ASSERT_TRUE(pty.waitForRow(2, "Second line")) << pty.screenText();
  EXPECT_EQ(pty.trimmedRow(3), "");
  resizeAround(pty);
  EXPECT_TRUE(waitForRowIs(pty, 1, "First line"));
  EXPECT_TRUE(waitForRowIs(pty, 2, "Second line"));
  EXPECT_EQ(pty.trimmedRow(3), "");
  // The pause still waits for its key; then the page is painted on.
  pty.send("x");
  ASSERT_TRUE(pty.waitForRow(3, "Line 3")) << pty.screenText();
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  EXPECT_EQ(pty.trimmedRow(23), "Line 23");
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(OptionsEndToEnd, KeepScreenLeavesTheLastScreenBelowTheShellsText) {
  const TempFile file(documentImage(214), ".exe");
  PtySession pty(SELFDOC_BINARY, {"--keep-screen", file.path()});
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  pty.press(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(pty.waitForRow(24, "Row=0024")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  // The shell's screen and modes, with the screen as the viewer's exit
  // leaves it: the title row and the text window as they were, the status
  // row cleared in light grey on blue, the cursor at the start of row 23.
  EXPECT_FALSE(pty.alternateScreen());
  EXPECT_TRUE(pty.cursorVisible());
  EXPECT_EQ(pty.modesNow().c_lflag, pty.modesBefore().c_lflag);
  EXPECT_NE(pty.rowText(0).find("A document of 214 lines"), std::string::npos) << pty.screenText();
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(pty.trimmedRow(row), line(row + 23)) << row;
  EXPECT_EQ(pty.trimmedRow(24), "");
  EXPECT_EQ(pty.cursor().row, 23);
  EXPECT_EQ(pty.cursor().col, 0);
  // In the PC's colours: black on light grey, white on blue.
  EXPECT_EQ(pty.cell(0, 0).backgroundIndex, 248);
  EXPECT_EQ(pty.cell(0, 79).foregroundIndex, 16);
  EXPECT_EQ(pty.cell(5, 0).foregroundIndex, 231);
  EXPECT_EQ(pty.cell(5, 79).backgroundIndex, 19);
  for (const int column : {0, 40, 79}) EXPECT_EQ(pty.cell(24, column).backgroundIndex, 19) << column;
}

TEST(OptionsEndToEnd, KeepScreenAlsoWhenTheDocumentEndsDuringItsFirstPaint) {
  const TempFile file(documentImage(214, "Ends ~/Qat once\r\n"), ".exe");
  PtySession pty(SELFDOC_BINARY, {"--keep-screen", file.path()});
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_FALSE(pty.alternateScreen());
  EXPECT_TRUE(pty.cursorVisible());
  EXPECT_NE(pty.rowText(0).find("A document of 214 lines"), std::string::npos) << pty.screenText();
  // The line that asked to end is painted; the rows below stay blank.
  EXPECT_EQ(pty.trimmedRow(1), "Ends at once") << pty.screenText();
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(pty.trimmedRow(row), "") << row;
    EXPECT_EQ(pty.cell(row, 79).backgroundIndex, 19) << row;
  }
  EXPECT_EQ(pty.cell(1, 0).foregroundIndex, 231);
  EXPECT_EQ(pty.cell(0, 0).backgroundIndex, 248);
  EXPECT_EQ(pty.cursor().row, 23);
  EXPECT_EQ(pty.cursor().col, 0);
}

TEST(OptionsEndToEnd, KeepScreenOnATallerTerminalKeepsTheShellsTextAbove) {
  const TempFile file(documentImage(214), ".exe");
  PtyOptions options;
  options.rows = 40;
  options.columns = 100;
  PtySession pty(SELFDOC_BINARY, {"--keep-screen", file.path()}, options);
  // The screen in the terminal's middle: rows 7 to 31.
  ASSERT_TRUE(pty.waitForRow(31, "Row=0001")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_FALSE(pty.alternateScreen());
  EXPECT_EQ(pty.trimmedRow(0), "$ selfdoc") << pty.screenText();
  EXPECT_NE(pty.rowText(1).find("A document of 214 lines"), std::string::npos) << pty.screenText();
  EXPECT_EQ(pty.trimmedRow(2), line(1));
  EXPECT_EQ(pty.trimmedRow(24), line(23));
  EXPECT_TRUE(pty.cell(5, 80).defaultBackground);  // nothing beyond the 80 columns
  // The status row, cleared as the viewer leaves it; the cursor on row 23.
  EXPECT_EQ(pty.trimmedRow(25), "");
  EXPECT_EQ(pty.cell(25, 0).backgroundIndex, 19);
  EXPECT_TRUE(pty.cell(25, 80).defaultBackground);
  EXPECT_EQ(pty.trimmedRow(26), "");
  EXPECT_EQ(pty.cursor().row, 24);
  EXPECT_EQ(pty.cursor().col, 0);
}

TEST(OptionsEndToEnd, MouseWheelScrollsByLinesOnlyWithMouse) {
  const TempFile file(documentImage(214), ".exe");
  {
    PtySession pty(SELFDOC_BINARY, {"--mouse", file.path()});
    ASSERT_TRUE(waitFor(pty, "mouse reports asked for", [&] { return pty.mouseReporting(); }));
    // Three lines a notch.
    pty.wheel(false);
    pty.wheel(false);
    ASSERT_TRUE(pty.waitForRow(24, "Row=0007")) << pty.screenText();
    pty.wheel(true);
    ASSERT_TRUE(pty.waitForRow(24, "Row=0004")) << pty.screenText();
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(), 0);
    // Reporting is off again for the shell.
    EXPECT_FALSE(pty.mouseReporting());
  }
  {
    // Without it the terminal keeps the mouse for its own selection.
    PtySession pty(SELFDOC_BINARY, {file.path()});
    ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
    ASSERT_TRUE(waitForRowIs(pty, 23, line(23)));  // the whole first screen
    EXPECT_FALSE(pty.mouseReporting());
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

TEST(OptionsEndToEnd, IceShowsBitSevenAsABrightBackground) {
  // 9Fh: white on blue that blinks, or white on light blue.
  const TempFile file(imageOfText("~9FBright or blinking\r\n"), ".exe");
  for (const bool ice : {false, true}) {
    SCOPED_TRACE(ice ? "--ice" : "blink");
    std::vector<std::string> arguments;
    if (ice) arguments.push_back("--ice");
    arguments.push_back(file.path());
    PtySession pty(SELFDOC_BINARY, arguments);
    ASSERT_TRUE(waitForRowIs(pty, 1, "Bright or blinking"));
    const ScreenCell cell = pty.cell(1, 0);
    EXPECT_EQ(cell.blink, !ice);
    EXPECT_EQ(cell.backgroundIndex, ice ? 63 : 19);  // 5555FF: 5F5FFF, 0000AA: 0000AF
    EXPECT_EQ(cell.foregroundIndex, 231);
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

}  // namespace
}  // namespace selfdoc::e2e
