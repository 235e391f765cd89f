// The built binary in a pseudo-terminal: T writes the document to a file or
// a printer, and a document's command runs only after the reader says yes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "e2e/pty_harness.hpp"
#include "e2e/screen_waits.hpp"
#include "e2e/shell_terminal.hpp"
#include "image/image_builder.hpp"

namespace selfdoc::e2e {
namespace {

namespace fs = std::filesystem;

// A folder of its own under /tmp (short paths: the name field holds 64).
struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = "/tmp/selfdoc-out-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Folder() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::string read(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // An executable shell script; returns its path.
  std::string script(const std::string& name, const std::string& body) const {
    std::ofstream(path / name) << "#!/bin/sh\n" << body << "\n";
    ::chmod(file(name).c_str(), 0700);
    return file(name);
  }
};

std::string stored(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::unique_ptr<TempFile> imageOf(const std::string& text) {
  PackOptions options;
  options.title = "Output test";
  auto image = buildImage(std::vector<std::uint8_t>(text.begin(), text.end()), options);
  if (!image) throw std::runtime_error(image.error());
  return std::make_unique<TempFile>(image->fileBytes(), ".exe");
}

// A process that is gone, or ended and not yet reaped by whoever inherited it.
bool hasEnded(const std::string& process) {
  std::ifstream stat(process + "/stat");
  std::string pid, name, state;
  return !(stat >> pid >> name >> state) || state == "Z";
}

bool fileHolds(const Folder& folder, const std::string& name, const std::string& text) {
  return fs::exists(folder.path / name) && folder.read(name) == text;
}

// The write-out key, sent after keys that must have done nothing: its
// prompt comes (a question in between would have taken the key, a quit
// would leave no viewer), and Esc takes it away again.
void expectWriteOutPromptThenClose(PtySession& pty) {
  pty.send("t");
  ASSERT_TRUE(waitForRow(pty, 5, "  ENTER:"));
  pty.press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(waitFor(pty, "the prompt gone", [&] { return pty.rowText(5).find("ENTER:") == std::string::npos; }));
}

// The viewer on a two-line document, with a print command for LPT1 that
// does not end by itself: its body writes a process number to the file its
// first argument names.
struct SlowPrint {
  Folder folder;
  std::unique_ptr<TempFile> image = imageOf(stored({"First line", "second line"}));
  std::unique_ptr<PtySession> session;

  // `large`: a plain text larger than one image in place of the image,
  // which goes out in pieces read from its file.
  explicit SlowPrint(const std::string& body, bool large = false) {
    const std::string printer = folder.script("slow.sh", body);
    std::string document = image->path();
    if (large) {
      std::ofstream text(folder.file("large.txt"), std::ios::binary);
      text << "First line\nsecond line\n";
      for (int i = 0; i < 60000; ++i) text << "line " << i << " of a text larger than one image, printed in pieces\n";
      document = folder.file("large.txt");
    }
    session = std::make_unique<PtySession>(
        SELFDOC_BINARY, std::vector<std::string>{"--pc-keys", "--lpt1", printer + " " + folder.file("pid"), document});
  }

  // T and LPT1 once the page shows; the /proc folder of the process the
  // command wrote down, empty (and a failure) when the print did not start.
  std::string start() {
    PtySession& pty = *session;
    ::testing::AssertionResult shown = waitForRow(pty, 1, "First line");
    if (shown) {
      pty.send("t");
      shown = waitForRow(pty, 5, "  ENTER:");
    }
    if (shown) {
      pty.send("LPT1\r");
      shown = waitForRow(pty, 24, "Printing on LPT1...");
    }
    if (shown) {
      shown = waitFor(pty, "the print command's process number",
                      [&] { return folder.read("pid").find('\n') != std::string::npos; });
    }
    if (!shown) {
      ADD_FAILURE() << shown.message();
      return "";
    }
    return "/proc/" + std::to_string(std::stoi(folder.read("pid")));
  }
};

TEST(OutputEndToEnd, WriteOutCopiesTheTextToAFileAndToAPrinter) {
  Folder folder;
  std::vector<std::string> lines = {"First line ~~ with a tilde", "~4Ecoloured~1F text",
                                    "code page 437: \xB0\xB1\xB2 \x01"};
  for (int i = 4; i <= 40; ++i) lines.push_back("line " + std::to_string(i));
  const std::string text = stored(lines);
  const auto image = imageOf(text);
  const std::string printer = folder.script("print.sh", "cat > \"$1\"");

  PtySession pty(SELFDOC_BINARY, {"--lpt1", printer + " " + folder.file("printed"), image->path()});
  ASSERT_TRUE(pty.waitForRow(1, "First line ~ with a tilde")) << pty.screenText();

  pty.send("t");
  ASSERT_TRUE(pty.waitForRow(5, "  ENTER:")) << pty.screenText();
  pty.send(folder.file("copy.txt") + "\r");
  ASSERT_TRUE(pty.waitUntil([&] { return fileHolds(folder, "copy.txt", text); })) << folder.read("copy.txt");
  ASSERT_TRUE(pty.waitForRow(1, "First line ~ with a tilde")) << pty.screenText();
  EXPECT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.trimmedRow(24);

  pty.send("t");
  ASSERT_TRUE(pty.waitForRow(5, "  ENTER: " + folder.file("copy.txt"))) << pty.screenText();
  pty.press(VTERM_KEY_HOME);  // empties the field
  pty.send("lpt1\r");
  EXPECT_TRUE(pty.waitUntil([&] { return fileHolds(folder, "printed", text); })) << folder.read("printed");
  EXPECT_FALSE(fs::exists("lpt1"));
  // Keys typed while the print command still runs are not commands: wait
  // until it has ended and the page is back.
  ASSERT_TRUE(pty.waitForRow(1, "First line ~ with a tilde")) << pty.screenText();
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.trimmedRow(24);

  // A name that cannot be written says why on the status row.
  pty.send("t");
  ASSERT_TRUE(pty.waitForRow(5, "  ENTER: lpt1")) << pty.screenText();
  pty.press(VTERM_KEY_HOME);
  pty.send(folder.path.string() + "\r");
  EXPECT_TRUE(pty.waitForRow(24, "Cannot write " + folder.path.string() + ": Is a directory"))
      << pty.screenText();

  // Esc takes the message away and does nothing more; the next Esc quits.
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(pty.waitForRow(24, "Esc=Quit")) << pty.trimmedRow(24);
  expectWriteOutPromptThenClose(pty);  // the viewer is still there
  EXPECT_TRUE(pty.waitForRow(1, "First line ~ with a tilde")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(OutputEndToEnd, AnExistingFileIsReplacedOnlyAfterYes) {
  Folder folder;
  const std::vector<std::string> lines = {"First line", "second line"};
  const auto image = imageOf(stored(lines));
  std::ofstream(folder.file("old.txt")) << "old";
  PtySession pty(SELFDOC_BINARY, {image->path()});
  ASSERT_TRUE(pty.waitForRow(1, "First line")) << pty.screenText();

  const std::string question = folder.file("old.txt") + " exists. Overwrite? (y/N)";
  pty.send("t");
  ASSERT_TRUE(pty.waitForRow(5, "  ENTER:")) << pty.screenText();
  pty.send(folder.file("old.txt") + "\r");
  ASSERT_TRUE(pty.waitForRow(24, question)) << pty.screenText();
  pty.send("n");
  ASSERT_TRUE(pty.waitForRow(24, "Esc=Quit")) << pty.screenText();
  EXPECT_TRUE(pty.waitForRow(1, "First line")) << pty.screenText();
  EXPECT_EQ(folder.read("old.txt"), "old");

  pty.send("t");
  ASSERT_TRUE(pty.waitForRow(5, "  ENTER: " + folder.file("old.txt"))) << pty.screenText();
  pty.send("\r");
  ASSERT_TRUE(pty.waitForRow(24, question)) << pty.screenText();
  pty.send("y");
  EXPECT_TRUE(pty.waitUntil([&] { return fileHolds(folder, "old.txt", stored(lines)); })) << folder.read("old.txt");
  EXPECT_TRUE(pty.waitForRow(24, "Esc=Quit")) << pty.screenText();

  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// Names that are not files: what would block or takes no text is refused
// with the reason, and the viewer goes on; the null device takes the text.
TEST(OutputEndToEnd, TargetsThatWouldBlockAreRefusedAndTheViewerGoesOn) {
  Folder folder;
  const auto image = imageOf(stored({"First line", "second line"}));
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = folder.file("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_directory(folder.path / "folder");

  const struct {
    std::string name;
    std::string status;  // empty: written, the key help comes back
  } cases[] = {
      {folder.file("pipe"), "Cannot write " + folder.file("pipe") + ": nothing reads from this pipe"},
      {folder.file("socket"), "Cannot write " + folder.file("socket") + ": it is a socket"},
      {folder.file("folder"), "Cannot write " + folder.file("folder") + ": Is a directory"},
      {"/dev/zero", "Cannot write /dev/zero: it is a device"},
      {"/dev/tty", "Cannot write /dev/tty: it is a device"},
      {"/dev/null", ""},
  };
  PtySession pty(SELFDOC_BINARY, {image->path()});
  ASSERT_TRUE(pty.waitForRow(1, "First line")) << pty.screenText();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    pty.send("t");
    ASSERT_TRUE(pty.waitForRow(5, "  ENTER:")) << pty.screenText();
    pty.press(VTERM_KEY_HOME);
    pty.send(k.name + "\r");
    if (k.status.empty()) {
      EXPECT_TRUE(pty.waitForRow(1, "First line")) << pty.screenText();
      EXPECT_TRUE(pty.waitForRow(24, "Esc=Quit")) << pty.screenText();
      continue;
    }
    EXPECT_TRUE(pty.waitForRow(24, k.status)) << pty.screenText();
    EXPECT_TRUE(pty.waitForRow(1, "First line")) << pty.screenText();
    // Esc takes the reason away and leaves the viewer running.
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_TRUE(pty.waitForRow(24, "Esc=Quit")) << pty.screenText();
  }
  ::close(sock);
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// A pipe with a reader takes the text, also when the reader is slow: the
// status row says so meanwhile, and the viewer comes back once it is read.
TEST(OutputEndToEnd, APipeWithASlowReaderTakesTheWholeText) {
  Folder folder;
  std::vector<std::string> lines;
  for (int i = 1; i <= 400; ++i) lines.push_back("line " + std::to_string(i) + std::string(40, '.'));
  const std::string text = stored(lines);
  const auto image = imageOf(text);
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
  const int reader = ::open(folder.file("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // A small pipe: the text does not fit at once.
  ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);

  PtySession pty(SELFDOC_BINARY, {image->path()});
  ASSERT_TRUE(pty.waitForRow(1, "line 1.")) << pty.screenText();
  pty.send("t");
  ASSERT_TRUE(pty.waitForRow(5, "  ENTER:")) << pty.screenText();
  pty.send(folder.file("pipe") + "\r");
  ASSERT_TRUE(pty.waitForRow(24, "Writing " + folder.file("pipe") + "...")) << pty.screenText();

  std::string received;
  char buffer[4096];
  EXPECT_TRUE(pty.waitUntil([&] {
    ssize_t n = 0;
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(n));
    return n == 0;  // the viewer closed its end
  }));
  ::close(reader);
  EXPECT_EQ(received, text);
  EXPECT_TRUE(pty.waitForRow(1, "line 1.")) << pty.screenText();
  EXPECT_TRUE(pty.waitForRow(24, "Esc=Quit")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// A text file: T writes its own bytes, and never over the file itself.
TEST(OutputEndToEnd, ATextFileIsWrittenAsItIsAndNotOverItself) {
  Folder folder;
  const std::string own = "caf\xC3\xA9\tcolumns\n\xE2\x80\x9Cquoted\xE2\x80\x9D\n";
  std::ofstream(folder.file("notes.txt"), std::ios::binary) << own;
  PtySession pty(SELFDOC_BINARY, {"--pc-keys", folder.file("notes.txt")});
  ASSERT_TRUE(pty.waitForRow(24, "Esc=Quit")) << pty.screenText();

  pty.send("t");
  ASSERT_TRUE(pty.waitForRow(5, "  ENTER:")) << pty.screenText();
  pty.send(folder.file("copy.txt") + "\r");
  EXPECT_TRUE(pty.waitUntil([&] { return fileHolds(folder, "copy.txt", own); })) << folder.read("copy.txt");

  pty.send("t");
  ASSERT_TRUE(pty.waitForRow(5, "  ENTER:")) << pty.screenText();
  pty.press(VTERM_KEY_HOME);
  pty.send(folder.path.string() + "/./notes.txt\r");
  EXPECT_TRUE(pty.waitForRow(24, "Cannot write " + folder.path.string() + "/./notes.txt: it is the document being shown"))
      << pty.screenText();
  EXPECT_EQ(folder.read("notes.txt"), own);
  pty.press(VTERM_KEY_ESCAPE);
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(OutputEndToEnd, ASlowPrintCommandCanBeCancelledWithEsc) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "a text larger than one image" : "a small image");
    // It never reads and never ends by itself.
    SlowPrint print("echo $$ > \"$1\"\nexec sleep 30", large);
    PtySession& pty = *print.session;
    const std::string command = print.start();
    ASSERT_FALSE(command.empty());
    // Keys other than Esc do not end it: after PgDn the Esc still finds
    // the print to stop (had the PgDn ended it, the Esc would end the viewer).
    pty.press(VTERM_KEY_PAGEDOWN);
    EXPECT_EQ(pty.trimmedRow(24), "Printing on LPT1...");

    pty.press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(pty.waitForRow(24, "Esc=Quit", 2s)) << pty.screenText();
    EXPECT_TRUE(pty.waitForRow(1, "First line")) << pty.screenText();
    EXPECT_TRUE(pty.waitUntil([&] { return !fs::exists(command); })) << command;

    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

// An end request while a print command runs ends the viewer as at any other
// time, and the print command with it: one that ends on the request, and one
// that ignores it and keeps a child of its own; SIGQUIT, which ends the
// viewer at once, too; and SIGKILL, after which the viewer's watcher ends
// the print command's group and gives the terminal back.
TEST(OutputEndToEnd, AnEndRequestDuringAPrintEndsThePrintCommandAndRestoresTheTerminal) {
  const std::vector<std::pair<std::string, std::string>> printers = {
      {"ends on the request", "echo $$ > \"$1\"\nexec sleep 30"},
      {"ignores it", "trap '' TERM\nsleep 30 &\necho $! > \"$1\"\nwait\nsleep 30"},
  };
  for (const bool large : {false, true}) {
    for (const auto& [what, body] : printers) {
      for (const int signal : {SIGTERM, SIGQUIT, SIGKILL}) {
        SCOPED_TRACE(std::string(large ? "a text larger than one image, " : "a small image, ") + what + ", signal " +
                     std::to_string(signal));
        SlowPrint print(body, large);
        PtySession& pty = *print.session;
        const std::string process = print.start();
        ASSERT_FALSE(process.empty());

        pty.signal(signal);
        EXPECT_EQ(pty.waitForExit(), 128 + signal);
        EXPECT_TRUE(pty.waitUntil([&] { return hasEnded(process); })) << process;
        // After SIGKILL the watcher gives the terminal back, once the print
        // is ended; then it is gone too, the last on the terminal.
        EXPECT_TRUE(pty.waitForHangUp()) << pty.screenText();
        expectShellTerminal(pty);
      }
    }
  }
}

// While a document's program runs: SIGINT and SIGQUIT from another process
// both end it and then the viewer, by that signal, with the terminal given
// back; after SIGKILL the viewer's watcher ends it.
TEST(OutputEndToEnd, AnEndRequestWhileADocumentsProgramRunsEndsItAndTheViewer) {
  const rlimit noCores{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCores);
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal);
    Folder folder;
    const auto image = imageOf(stored({"The first line", "~/X{echo $$ > " + folder.file("pid") + "; exec sleep 30}"}));
    PtyOptions options;
    options.environment = {"COMSPEC="};
    PtySession pty(SELFDOC_BINARY, {"--allow-commands", image->path()}, options);
    ASSERT_TRUE(waitFor(pty, "the program's process number",
                        [&] { return folder.read("pid").find('\n') != std::string::npos; }));
    const std::string process = "/proc/" + std::to_string(std::stoi(folder.read("pid")));
    pty.signal(signal);
    EXPECT_EQ(pty.waitForExit(), 128 + signal);
    EXPECT_TRUE(pty.waitUntil([&] { return hasEnded(process); })) << process;
    // Nobody is left on the terminal, which has its modes back.
    EXPECT_TRUE(pty.waitForHangUp());
    EXPECT_EQ(pty.modesNow().c_lflag, pty.modesBefore().c_lflag);
  }
}

// The stand-in interpreter records its arguments and says that it ran.
struct CommandDocument {
  Folder folder;
  std::string interpreter = folder.script("command.sh", "printf '%s|%s\\n' \"$1\" \"$2\" >> \"" +
                                                            folder.file("ran") + "\"\necho stand-in ran");
  std::unique_ptr<TempFile> image;

  explicit CommandDocument(const std::vector<std::string>& lines = {"The first line", "~/X{hello world}",
                                                                    "the third line"})
      : image(imageOf(stored(lines))) {}
  std::string question() const { return "This document wants to run a command with " + interpreter + ":"; }

  // Only the first 255 bytes of the environment are searched for COMSPEC,
  // so it has to come first: a bare environment with COMSPEC at its head.
  std::unique_ptr<PtySession> start(const std::vector<std::string>& options = {},
                                    const std::vector<std::string>& environment = {}) const {
    std::vector<std::string> arguments{"-i", "COMSPEC=" + interpreter, "TERM=xterm-256color",
                                       "LANG=C.UTF-8"};
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    arguments.push_back(SELFDOC_BINARY);
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(image->path());
    return std::make_unique<PtySession>("/usr/bin/env", arguments);
  }
};

// A question (or the notice of a command not run) takes no key until it has
// been on show for half a second; the cursor moves from the start of the
// status row to after its text when it takes one.
bool takesAnAnswer(const PtySession& pty) {
  const std::string text = pty.trimmedRow(24);
  return pty.cursor().row == 24 && !text.empty() && pty.cursor().col == static_cast<int>(text.size()) + 1;
}
void letTheQuestionBeSeen(PtySession& pty) {
  EXPECT_TRUE(waitFor(pty, "the question to take an answer", [&] { return takesAnAnswer(pty); }));
}

TEST(OutputEndToEnd, DocumentCommandRunsOnlyAfterYesAndTheFirstPageComesBack) {
  CommandDocument doc;
  const auto session = doc.start();
  PtySession& pty = *session;
  ASSERT_TRUE(pty.waitForText(doc.question())) << pty.screenText();
  EXPECT_EQ(pty.trimmedRow(23), "hello world");
  EXPECT_FALSE(fs::exists(doc.folder.path / "ran"));

  letTheQuestionBeSeen(pty);
  pty.send("y");
  ASSERT_TRUE(pty.waitForText("Press any key to continue.......")) << pty.screenText();
  EXPECT_NE(pty.screenText().find("stand-in ran"), std::string::npos) << pty.screenText() << pty.errorText();
  EXPECT_EQ(doc.folder.read("ran"), "/C|hello world\n");

  pty.send("q");
  ASSERT_TRUE(pty.waitForRow(1, "The first line")) << pty.screenText();
  EXPECT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.trimmedRow(24);
  EXPECT_TRUE(waitForRowIs(pty, 3, "the third line"));
  // It does not come back by itself: the viewer waits for a key.
  EXPECT_EQ(pty.screenText().find("wants to run"), std::string::npos);
  EXPECT_EQ(doc.folder.read("ran"), "/C|hello world\n");

  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// Under a shell with job control: a question that was seen, then stopped
// with Ctrl+Z and brought back with fg, is unseen again. A y typed at once
// after fg is dropped; one typed once the repainted question takes an
// answer runs the command.
TEST(OutputEndToEnd, AQuestionBroughtBackFromAStopIsUnseenAgain) {
  CommandDocument doc({"The first line", "~/X{touch RAN}", "the third line"});
  PtySession pty("/usr/bin/env",
                 {"-i", "TERM=xterm-256color", "LANG=C.UTF-8", "PS1=$ ", "HOME=" + doc.folder.path.string(),
                  "PATH=/usr/bin:/bin", "/bin/sh", "-c", "exec /bin/bash --norc --noprofile -i 2>&1"});
  ASSERT_TRUE(waitForText(pty, "$ "));
  pty.send("cd " + doc.folder.path.string() + " && " + SELFDOC_BINARY + " " + doc.image->path() + "\r");
  ASSERT_TRUE(waitForText(pty, "This document wants to run a command with /bin/sh:"));
  letTheQuestionBeSeen(pty);

  pty.send("\x1a");
  ASSERT_TRUE(waitForText(pty, "Stopped"));
  const std::size_t stoppedAt = pty.bytesWritten();
  pty.send("fg\r");
  pty.send("y");
  // The question comes back, takes no key at first, and then takes one.
  EXPECT_TRUE(waitFor(pty, "the question back, taking no answer yet", [&] {
    return pty.outputSince(stoppedAt).find("\x1b[?1049h") != std::string::npos && pty.alternateScreen() &&
           pty.cursor().row == 24 && pty.cursor().col == 0 && pty.trimmedRow(24).starts_with("Run it?");
  }));
  letTheQuestionBeSeen(pty);
  EXPECT_FALSE(fs::exists(doc.folder.path / "RAN"));

  pty.send("y");
  ASSERT_TRUE(waitForText(pty, "Press any key to continue......."));
  EXPECT_TRUE(fs::exists(doc.folder.path / "RAN"));
  pty.send(" ");
  ASSERT_TRUE(waitForRow(pty, 1, "The first line"));
  pty.press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(waitForText(pty, "$ "));
  pty.send("exit\r");
  EXPECT_TRUE(pty.waitForExit().has_value());
}

TEST(OutputEndToEnd, DeclinedOrRefusedCommandsRunNothing) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    const char* answer;  // nothing: no question is expected
  } cases[] = {
      {{}, {}, "n"},
      {{}, {}, "\x1B"},
      {{"--no-commands"}, {}, nullptr},
      {{"--allow-commands"}, {"SELFDOC_NO_COMMANDS=1"}, nullptr},
      // Set at all refuses, whatever --allow-commands says; only 0 does not.
      {{"--allow-commands"}, {"SELFDOC_NO_COMMANDS="}, nullptr},
      {{}, {"SELFDOC_NO_COMMANDS="}, nullptr},
      {{}, {"SELFDOC_NO_COMMANDS=no"}, nullptr},
      {{}, {"SELFDOC_NO_COMMANDS=0"}, "n"},
  };
  for (const auto& c : cases) {
    CommandDocument doc;
    const auto session = doc.start(c.arguments, c.environment);
    PtySession& pty = *session;
    const std::size_t start = pty.bytesWritten();
    if (c.answer != nullptr) {
      ASSERT_TRUE(pty.waitForText(doc.question())) << pty.screenText();
      letTheQuestionBeSeen(pty);
      pty.send(c.answer);
      // Declined once, it is not asked again: each paint of it says so.
      ASSERT_TRUE(waitForRowIs(pty, 24, "The document's command was declined and is not run: hello world"));
      pty.press(VTERM_KEY_PAGEDOWN);  // paints the page again
    }
    ASSERT_TRUE(pty.waitForRow(1, "The first line")) << pty.screenText();
    // The write-out key, after everything else: a question in between would
    // take it (or drop it), and its prompt would not come.
    pty.send("t");
    ASSERT_TRUE(waitForRow(pty, 5, "  ENTER:"));
    const std::string shown = pty.outputSince(start);
    EXPECT_EQ(shown.find("wants to run"), c.answer ? shown.rfind("wants to run") : std::string::npos);
    EXPECT_FALSE(fs::exists(doc.folder.path / "ran"));
    pty.press(VTERM_KEY_ESCAPE);  // the prompt goes
    ASSERT_TRUE(waitForRowIs(pty, 5, ""));
    pty.press(VTERM_KEY_ESCAPE);  // and the viewer ends, at the first Esc after the answer
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

// Keys typed ahead, a "y" among them, never answer a question the reader
// has not seen: the command waits for a key pressed after it is on show.
TEST(OutputEndToEnd, KeysTypedAheadNeverAnswerTheQuestion) {
  std::vector<std::string> onPageTwo;
  for (int n = 1; n <= 30; ++n) onPageTwo.push_back("Line " + std::to_string(n));
  onPageTwo.push_back("~/X{hello world}");
  const struct {
    const char* label;
    std::vector<std::string> lines;
    const char* before;  // on show before the keys are typed
    const char* typed;   // all in one go
  } cases[] = {
      {"y twice at a pause", {"The first line", "Press y to go on ~/W~/X{hello world}"}, "Press y to go on", "yy"},
      {"PgDn then y", onPageTwo, "Row=0001", "\x1b[6~y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandDocument doc(c.lines);
    const auto session = doc.start();
    PtySession& pty = *session;
    ASSERT_TRUE(pty.waitForText(c.before)) << pty.screenText();
    pty.send(c.typed);
    ASSERT_TRUE(pty.waitForText(doc.question())) << pty.screenText();
    letTheQuestionBeSeen(pty);  // a key taken as the answer would run the command in this moment
    EXPECT_FALSE(fs::exists(doc.folder.path / "ran"));
    EXPECT_EQ(pty.unreadInput(), 0u);  // read and dropped, not left for later
    pty.send("y");
    ASSERT_TRUE(pty.waitForText("Press any key to continue.......")) << pty.screenText();
    EXPECT_EQ(doc.folder.read("ran"), "/C|hello world\n");
    pty.send(" ");
    // The first page comes back (with the pause, if it has one).
    ASSERT_TRUE(pty.waitForRow(1, c.lines[0])) << pty.screenText();
    pty.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(pty.waitForExit(), 0);
  }
}

// Behind the notice of a terminal too small for the screen no key acts:
// PgDn does not bring the command's question, and a question that was on
// show counts as unanswered until it has been on show again at full size.
TEST(OutputEndToEnd, NoKeyActsBehindTheSizeNotice) {
  std::vector<std::string> onPageTwo;
  for (int n = 1; n <= 30; ++n) onPageTwo.push_back("Line " + std::to_string(n));
  onPageTwo.push_back("~/X{hello world}");
  const CommandDocument doc(onPageTwo);
  const auto session = doc.start();
  PtySession& pty = *session;
  const auto small = [&] {
    pty.resize(20, 70);
    ASSERT_TRUE(pty.waitForRow(0, "selfdoc needs 80x24")) << pty.screenText();
  };
  const auto large = [&] {
    pty.resize(25, 80);
    ASSERT_TRUE(pty.waitUntil([&] { return pty.rowText(0).find("selfdoc needs") == std::string::npos; }))
        << pty.screenText();
  };
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();

  // Small: PgDn and y, each in its own read, do nothing. That the viewer
  // has met them shows when they are read and a resize sent after them has
  // come through: the notice names the new width.
  int width = 70;
  const auto readByTheViewer = [&] {
    EXPECT_TRUE(waitFor(pty, "the keys read", [&] { return pty.unreadInput() == 0; }));
    width = width == 70 ? 71 : 70;
    pty.resize(20, width);
    EXPECT_TRUE(waitForRow(pty, 0, "the terminal is " + std::to_string(width) + "x20"));
  };
  small();
  pty.send("\x1b[6~");
  readByTheViewer();
  pty.send("y");
  readByTheViewer();
  large();
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001")) << pty.screenText();
  // The write-out key after them acts, on the first page: nothing of theirs
  // was kept for later.
  expectWriteOutPromptThenClose(pty);
  EXPECT_NE(pty.rowText(24).find("Row=0001"), std::string::npos) << pty.screenText();
  EXPECT_EQ(pty.screenText().find("wants to run"), std::string::npos) << pty.screenText();
  EXPECT_FALSE(fs::exists(doc.folder.path / "ran"));

  // At full size PgDn brings the question; once it takes an answer, made
  // small it takes no y, nor one typed at once when it is back.
  pty.send("\x1b[6~");
  ASSERT_TRUE(pty.waitForText(doc.question())) << pty.screenText();
  letTheQuestionBeSeen(pty);
  small();
  pty.send("y");
  readByTheViewer();
  large();
  pty.send("y");
  ASSERT_TRUE(pty.waitForText(doc.question())) << pty.screenText();
  // Seen for half a second at full size again, it takes its answer: the y
  // before did not run the command.
  letTheQuestionBeSeen(pty);
  EXPECT_FALSE(fs::exists(doc.folder.path / "ran"));
  EXPECT_EQ(pty.unreadInput(), 0u);
  pty.send("n");
  ASSERT_TRUE(pty.waitForRow(1, "Line 1")) << pty.screenText();
  // It does not come back: the write-out key after the answer acts.
  expectWriteOutPromptThenClose(pty);
  EXPECT_EQ(pty.screenText().find("wants to run"), std::string::npos) << pty.screenText();
  EXPECT_FALSE(fs::exists(doc.folder.path / "ran"));
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// A command holding an LF would be two commands to the interpreter: it is
// shown with the LF as \n and not run, whatever key follows.
TEST(OutputEndToEnd, ACommandWithControlCharactersIsShownAndNotRun) {
  const CommandDocument doc({"The first line", "~/X{echo shown\nid > f}", "the third line"});
  const auto session = doc.start();
  PtySession& pty = *session;
  ASSERT_TRUE(pty.waitForText("The command contains control characters and was not run. Press any key."))
      << pty.screenText();
  EXPECT_EQ(pty.trimmedRow(23), "echo shown\\nid > f");
  EXPECT_EQ(pty.screenText().find("Run it?"), std::string::npos);
  letTheQuestionBeSeen(pty);
  pty.send("y");
  ASSERT_TRUE(pty.waitForRow(1, "The first line")) << pty.screenText();
  // Nothing runs after it either: the page is painted past it.
  EXPECT_TRUE(waitForRow(pty, 24, "The document's command was declined and is not run: echo shown.id > f"));
  EXPECT_FALSE(fs::exists(doc.folder.path / "ran"));
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// Without COMSPEC the host's shell runs the command, and the question says so.
// A no-break space (FFh) shows as a blank but is part of a word to the
// interpreter: the question shows it as its escape, in a colour of its own.
TEST(OutputEndToEnd, ANoBreakSpaceInACommandIsShownAsItsEscape) {
  const CommandDocument doc({"The first line", "~/X{touch\xFFPATH}", "the third line"});
  const auto session = doc.start();
  PtySession& pty = *session;
  ASSERT_TRUE(pty.waitForText(doc.question())) << pty.screenText();
  EXPECT_EQ(pty.trimmedRow(23), "touch\\xffPATH");
  EXPECT_NE(pty.cell(23, 5).foreground, pty.cell(23, 4).foreground);
  EXPECT_EQ(pty.cell(23, 8).foreground, pty.cell(23, 5).foreground);
  EXPECT_EQ(pty.cell(23, 9).foreground, pty.cell(23, 4).foreground);
  letTheQuestionBeSeen(pty);
  pty.send("n");
  ASSERT_TRUE(waitForRowIs(pty, 24, "The document's command was declined and is not run: touch.PATH"));
  EXPECT_FALSE(fs::exists(doc.folder.path / "ran"));
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(OutputEndToEnd, WithoutComspecTheShellRunsTheCommand) {
  Folder folder;
  const auto image = imageOf(stored({"The first line", "~/X{echo by the shell > " + folder.file("ran") + "}"}));
  PtySession pty("/usr/bin/env", {"-i", "FILLER=" + std::string(300, 'x'), "TERM=xterm-256color",
                                  "LANG=C.UTF-8", SELFDOC_BINARY, image->path()});
  ASSERT_TRUE(pty.waitForText("This document wants to run a command with /bin/sh:")) << pty.screenText();
  letTheQuestionBeSeen(pty);
  pty.send("y");
  ASSERT_TRUE(pty.waitForText("Press any key to continue.......")) << pty.screenText() << pty.errorText();
  EXPECT_EQ(folder.read("ran"), "by the shell\n");
  pty.send(" ");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

// A COMSPEC the user sets is the interpreter however much of the
// environment comes before it: it heads the block that is searched.
TEST(OutputEndToEnd, ComspecAfterALongEnvironmentIsStillTheInterpreter) {
  const CommandDocument doc;
  PtySession pty("/usr/bin/env", {"-i", "FILLER=" + std::string(300, 'x'), "TERM=xterm-256color",
                                  "LANG=C.UTF-8", "COMSPEC=" + doc.interpreter, SELFDOC_BINARY,
                                  "--allow-commands", doc.image->path()});
  ASSERT_TRUE(pty.waitForText("Press any key to continue.......")) << pty.screenText() << pty.errorText();
  EXPECT_EQ(doc.folder.read("ran"), "/C|hello world\n");
  pty.send(" ");
  ASSERT_TRUE(pty.waitForRow(24, "Row=0001,Col=001")) << pty.screenText();
  pty.press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(pty.waitForExit(), 0);
}

}  // namespace
}  // namespace selfdoc::e2e
