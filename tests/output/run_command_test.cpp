// Running a document's command: the tail, the parameter block, the
// interpreter search, the order of the steps, and the reader's consent.
#include "output/run_command.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "console/pc_keyboard.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

using test::rowAttributes;
using test::trimmedRow;

const std::map<std::uint8_t, char> legend = {{0x1F, '.'}, {0x70, 'T'}};

// Records the services runCommand uses, in order; consecutive teletype
// output is one "print" entry.
class RecordingConsole : public HeadlessConsole {
 public:
  std::vector<std::string> log;

  void resizeMemory(std::uint16_t paragraphs) override {
    log.push_back("resize " + std::to_string(paragraphs));
  }
  void clearWindow(Window w, std::uint8_t attribute) override {
    log.push_back("clear " + std::to_string(w.top) + "," + std::to_string(w.left) + "," +
                  std::to_string(w.bottom) + "," + std::to_string(w.right) + " " +
                  std::to_string(attribute));
    HeadlessConsole::clearWindow(w, attribute);
  }
  void setCursor(int row, int column) override {
    log.push_back("cursor " + std::to_string(row) + "," + std::to_string(column));
    HeadlessConsole::setCursor(row, column);
  }
  void teletype(std::uint8_t character) override {
    if (log.empty() || log.back() != "print") log.push_back("print");
    HeadlessConsole::teletype(character);
  }
  ProgramResult execProgram(const std::string& program,
                            const std::vector<std::string>& arguments) override {
    std::string entry = "exec " + program;
    for (const auto& a : arguments) entry += " [" + a + "]";
    log.push_back(entry);
    return HeadlessConsole::execProgram(program, arguments);
  }
  Key waitForKey() override {
    log.push_back("key");
    return HeadlessConsole::waitForKey();
  }
};

// One document line holding the command; runCommand starts after its X.
struct Command {
  DocumentImage image;
  RecordingConsole console;
  Viewer viewer;
  Address position;

  explicit Command(const std::string& afterX, CommandPolicy policy = CommandPolicy::allow)
      : image(test::makeImage({"go ~/X" + afterX, "next line"})),
        viewer(image, console, ViewerOptions{policy}),
        position(static_cast<Address>(image.lineStart(0) + 6)) {
    // A mark where the page would be, to see whether the screen was cleared.
    console.setCursor(5, 0);
    console.writeCells('P', 0x1F, 1);
    console.log.clear();
  }

  // Runs the command; false when the script ran out while it waited.
  bool run() {
    try {
      runCommand(viewer, position);
      return true;
    } catch (const SessionEnd&) {
      return false;
    }
  }
  std::string tail() const {
    const int count = image.byte(layout::commandTail);
    std::string t;
    for (int i = 0; i <= count; ++i) t += static_cast<char>(image.byte(static_cast<Address>(layout::commandTail + 1 + i)));
    return t;
  }
};

TEST(RunCommand, CommandTailFromTheBracedText) {
  const std::string long130(130, 'a');
  const struct {
    std::string afterX;
    std::string tail;   // the tail with its CR
    int count;
    std::string host;   // the command the host interpreter gets; empty: none runs
  } cases[] = {
      {"{dir}", "/C dir\r", 6, "dir"},
      {"{}", "/C \r", 3, ""},
      {"{dir", "/C dir\r", 6, "dir"},  // ends at the CR of its line
      {"{dir /w} more", "/C dir /w\r", 9, "dir /w"},
      {"{a~/Q~~b}", "/C a~/Q~~b\r", 10, "a~/Q~~b"},
      {"{a\nb}", "/C a\nb\r", 6, ""},  // the tail is made; an LF keeps it from running
      {"{" + long130 + "}", "/C " + long130.substr(0, 123) + "\r", 126, long130.substr(0, 123)},
      {"{echo caf\x82}", "/C echo caf\x82\r", 12, "echo caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    Command command(c.afterX);
    command.console.pushTicks(questionSeenTicks + 1);
    command.console.pushKey(keys::escape);
    ASSERT_TRUE(command.run()) << c.afterX;
    EXPECT_EQ(command.image.byte(layout::commandTail), c.count) << c.afterX;
    EXPECT_EQ(command.tail(), c.tail) << c.afterX;
    if (c.host.empty() && c.count != 3) {
      EXPECT_TRUE(command.console.programCalls().empty()) << c.afterX;
      continue;
    }
    ASSERT_EQ(command.console.programCalls().size(), 1u) << c.afterX;
    const auto& call = command.console.programCalls()[0];
    EXPECT_EQ(call.program, "/bin/sh");
    EXPECT_EQ(call.arguments, (std::vector<std::string>{"-c", c.host})) << c.afterX;
  }
}

TEST(RunCommand, WithoutABraceNothingRuns) {
  Command command("dir");
  const PcScreen before = command.console.screen();
  EXPECT_TRUE(command.run());
  EXPECT_TRUE(command.console.programCalls().empty());
  EXPECT_EQ(command.console.keysRead(), 0u);
  // Only the memory step has happened; the byte after the X is left unread.
  ASSERT_EQ(command.console.log.size(), 1u);
  EXPECT_EQ(command.console.log[0].rfind("resize ", 0), 0u);
  EXPECT_EQ(command.position, command.image.lineStart(0) + 6);
  EXPECT_EQ(command.console.screen().cell(5, 0), before.cell(5, 0));
  EXPECT_EQ(before.cell(5, 0).character, 'P');
}

TEST(RunCommand, StepsInOrderAndTheScreenAfterwards) {
  Command command("{dir}");
  command.console.setEnvironment({"PATH=/bin", "COMSPEC=C:\\COMMAND.COM", "X=1"});
  command.console.pushKey(keys::escape);
  ASSERT_TRUE(command.run());

  const DocumentImage& image = command.image;
  const auto paragraphs = (layout::text + image.textLength() + 2 * image.lineCount() + 15) / 16;
  EXPECT_EQ(command.console.log,
            (std::vector<std::string>{"resize " + std::to_string(paragraphs), "clear 0,0,24,79 31",
                                      "cursor 0,0", "exec C:\\COMMAND.COM [/C] [dir]", "print",
                                      "key"}));
  // The parameter block: offsets as stored, segment words set.
  const std::uint16_t expected[] = {0, 0x15E5, viewerSegment, 0x5C, viewerSegment, 0x6C, viewerSegment};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(image.word(static_cast<Address>(layout::execParameterBlock + 2 * i)), expected[i]) << i;
  }
  EXPECT_EQ(image.word(layout::savedStackSegment), viewerSegment);

  const PcScreen& s = command.console.screen();
  EXPECT_EQ(trimmedRow(s, 0), "");
  EXPECT_EQ(trimmedRow(s, 1), "Press any key to continue.......");
  for (int row = 0; row < 25; ++row) EXPECT_EQ(rowAttributes(s, row, legend), std::string(80, '.')) << row;
  EXPECT_EQ(s.cursor(), (Position{1, 32}));
  // The key after the message is taken here; Esc did not quit.
  EXPECT_TRUE(command.console.scriptEmpty());
  EXPECT_EQ(image.quitRequest(), 0);
  EXPECT_EQ(image.topLine(), 0);
}

TEST(RunCommand, WithDirectVideoTheOutputStartsAtTheHardwareCursor) {
  Command command("{dir}");
  command.image.setDirectVideo(1);
  command.image.setCellOffset(1234);
  command.console.setCursor(23, 0);  // where a status-row draw leaves it
  command.console.pushKey(keys::space);
  ASSERT_TRUE(command.run());
  const PcScreen& s = command.console.screen();
  EXPECT_EQ(command.image.cellOffset(), 0);
  EXPECT_EQ(trimmedRow(s, 23), "");
  EXPECT_EQ(trimmedRow(s, 24), "Press any key to continue.......");
  EXPECT_EQ(s.hardwareCursor(), (Position{24, 32}));
  EXPECT_EQ(command.image.directVideo(), 1);
}

TEST(RunCommand, InterpreterSearchCoversTheFirst255Bytes) {
  // A filler variable puts the "=" of COMSPEC at a chosen offset.
  const auto withEqualsAt = [](std::size_t offset) {
    return std::vector<std::string>{"F=" + std::string(offset - 10, 'x'), "COMSPEC=/i/cmd"};
  };
  using Found = std::optional<std::string>;
  const struct {
    std::vector<std::string> environment;
    Found interpreter;
  } cases[] = {
      {{"COMSPEC=/bin/cmd"}, "/bin/cmd"},
      {{"A=1", "PATH=/a=b", "COMSPEC=C:\\DOS\\COMMAND.COM"}, "C:\\DOS\\COMMAND.COM"},
      {{"comspec=/lower"}, std::nullopt},
      {{"COMSPE=/short"}, std::nullopt},
      {{"XCOMSPEC=/suffix"}, "/suffix"},
      {{"COMSPEC="}, ""},
      {{}, std::nullopt},
      {withEqualsAt(254), "/i/cmd"},
      {withEqualsAt(255), std::nullopt},
      {{"F=" + std::string(240, 'x'), "COMSPEC=/a/path/that/runs/past/the/end/of/the/searched/bytes"},
       "/a/path/that/runs/past/the/end/of/the/searched/bytes"},
  };
  for (const auto& c : cases) {
    const auto block = environmentBlock(c.environment);
    EXPECT_EQ(findInterpreter(block), c.interpreter) << (c.environment.empty() ? "" : c.environment.back());
  }
  EXPECT_EQ(environmentBlock({"A=1", "B=2"}), (std::vector<std::uint8_t>{'A', '=', '1', 0, 'B', '=', '2', 0, 0}));

  // The block is built with a COMSPEC that is set at its head, where the
  // search finds it however long the variables before it are.
  const struct {
    std::vector<std::string> environment;
    std::vector<std::string> ordered;
  } orders[] = {
      {{"A=1", "COMSPEC=/c", "B=2"}, {"COMSPEC=/c", "A=1", "B=2"}},
      {{"COMSPEC=/c", "A=1"}, {"COMSPEC=/c", "A=1"}},
      {{"A=1", "COMSPECX=/no", "comspec=/no", "XCOMSPEC=/no"}, {"A=1", "COMSPECX=/no", "comspec=/no", "XCOMSPEC=/no"}},
      {{"A=1", "COMSPEC=/first", "COMSPEC=/second"}, {"COMSPEC=/first", "A=1", "COMSPEC=/second"}},
      {{"A=1", "COMSPEC="}, {"COMSPEC=", "A=1"}},
      {{}, {}},
  };
  for (const auto& o : orders) EXPECT_EQ(comspecFirst(o.environment), o.ordered);

  const struct {
    std::vector<std::string> environment;
    std::string program;
    std::string flag;
  } runs[] = {
      {withEqualsAt(255), "/i/cmd", "/C"},
      {{"F=" + std::string(400, 'x'), "XCOMSPEC=/suffix"}, "/bin/sh", "-c"},  // its "=" lies too far on
      {{"F=1"}, "/bin/sh", "-c"},
  };
  for (const auto& r : runs) {
    Command command("{ls}");
    command.console.setEnvironment(r.environment);
    command.console.pushKey(keys::enter);
    ASSERT_TRUE(command.run());
    ASSERT_EQ(command.console.programCalls().size(), 1u);
    EXPECT_EQ(command.console.programCalls()[0].program, r.program);
    EXPECT_EQ(command.console.programCalls()[0].arguments, (std::vector<std::string>{r.flag, "ls"}));
  }
}

TEST(RunCommand, AsksBeforeRunningAndShowsTheWholeCommand) {
  const std::string command123 = "echo [2J" + std::string(115, 'c');
  Command command("{" + command123 + "tail dropped}", CommandPolicy::ask);
  EXPECT_FALSE(command.run());  // the script ran out at the question

  const PcScreen& s = command.console.screen();
  EXPECT_TRUE(command.console.programCalls().empty());
  EXPECT_EQ(trimmedRow(s, 21), "This document wants to run a command with /bin/sh:");
  EXPECT_EQ(test::rowText(s, 22), command123.substr(0, 80));
  EXPECT_EQ(trimmedRow(s, 23), command123.substr(80));
  EXPECT_EQ(trimmedRow(s, 24), "Run it? Press Y to run it, any other key to go on without it.");
  for (int row = 21; row <= 24; ++row) EXPECT_EQ(rowAttributes(s, row, legend), std::string(80, 'T'));
  // The cursor comes after the question only once a key answers it.
  EXPECT_EQ(s.cursor(), (Position{24, 0}));
  Command seen("{dir}", CommandPolicy::ask);
  seen.console.pushTicks(questionSeenTicks);
  EXPECT_FALSE(seen.run());
  EXPECT_EQ(seen.console.screen().cursor(), (Position{24, 0}));
  Command answered("{dir}", CommandPolicy::ask);
  answered.console.pushTicks(questionSeenTicks + 1);
  EXPECT_FALSE(answered.run());
  EXPECT_EQ(answered.console.screen().cursor(), (Position{24, 62}));
  // The screen above the question is untouched until the reader agrees.
  EXPECT_EQ(command.console.log[1], "clear 21,0,24,79 112");

  Command shortOne("{dir}", CommandPolicy::ask);
  EXPECT_FALSE(shortOne.run());
  EXPECT_EQ(trimmedRow(shortOne.console.screen(), 22), "This document wants to run a command with /bin/sh:");
  EXPECT_EQ(trimmedRow(shortOne.console.screen(), 23), "dir");
}

TEST(RunCommand, WhereNoCommandRunsItIsShownRefusedUntilAKey) {
  Command command("{echo hello > hello.txt}", CommandPolicy::showRefused);
  command.console.pushKey(keys::enter);  // typed ahead: dropped
  command.console.pushTicks(1);
  command.console.pushKey(keys::space);
  EXPECT_TRUE(command.run());
  const PcScreen& s = command.console.screen();
  EXPECT_TRUE(command.console.programCalls().empty());
  EXPECT_EQ(trimmedRow(s, 22), "This document wants to run a command:");
  EXPECT_EQ(trimmedRow(s, 23), "echo hello > hello.txt");
  EXPECT_EQ(trimmedRow(s, 24), "Commands do not run in a web page. Press a key to go on.");
  for (int row = 22; row <= 24; ++row) EXPECT_EQ(rowAttributes(s, row, legend), std::string(80, 'T'));
  // The key typed ahead was dropped, the one after the notice went on.
  EXPECT_TRUE(command.console.scriptEmpty());
}

TEST(RunCommand, TheQuestionNamesTheInterpreterThatWouldRunIt) {
  const std::string longPath = "/" + std::string(300, 'p');
  const struct {
    std::vector<std::string> environment;
    std::vector<std::string> rows;  // from row 24 - rows.size() on, the question row left out
  } cases[] = {
      {{}, {"This document wants to run a command with /bin/sh:", "dir"}},
      {{"PATH=/bin", "COMSPEC=/usr/local/bin/cmd"},
       {"This document wants to run a command with /usr/local/bin/cmd:", "dir"}},
      {{"COMSPEC=/opt/a/rather/long/path/to/the/interpreter/that/runs/it"},
       {"This document wants to run a command with /opt/a/rather/long/path/to/the/interpr",
        "eter/that/runs/it:", "dir"}},
      // A name that would take the screen is cut after three rows.
      {{"COMSPEC=" + longPath},
       {"This document wants to run a command with " + longPath.substr(0, 38),
        longPath.substr(38, 80), longPath.substr(118, 77) + "...", "dir"}},
  };
  for (const auto& c : cases) {
    Command command("{dir}", CommandPolicy::ask);
    command.console.setEnvironment(c.environment);
    EXPECT_FALSE(command.run());
    const PcScreen& s = command.console.screen();
    const int top = 24 - static_cast<int>(c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(trimmedRow(s, top + static_cast<int>(i)), c.rows[i]) << i;
    }
    EXPECT_EQ(trimmedRow(s, top - 1), "") << test::screenText(s);
    EXPECT_EQ(rowAttributes(s, top, legend), std::string(80, 'T'));
  }
}

// Keys typed before the question was on the screen, or in the first half
// second of it, answer nothing: only a key pressed after that does.
TEST(RunCommand, KeysTypedAheadOrTooSoonNeverAnswerTheQuestion) {
  const Key yes{'y', 0x15};
  const Key no{'n', 0x31};
  constexpr std::uint32_t seen = questionSeenTicks + 1;
  const struct {
    const char* label;
    std::vector<std::variant<Key, std::uint32_t>> script;  // keys, and ticks that pass
    bool runs;
  } cases[] = {
      {"y typed ahead, then n", {yes, seen, no}, false},
      {"y y typed ahead, then n", {yes, yes, seen, no}, false},
      {"PgDn y typed ahead, then n", {keys::pageDown, yes, seen, no}, false},
      {"n typed ahead, then y", {no, seen, yes, 1u, keys::space}, true},
      {"y a tick after the question, then n", {1u, yes, seen, no}, false},
      {"y at ten ticks, then n", {questionSeenTicks, yes, seen, no}, false},
      {"y after ten whole ticks", {seen, yes, 1u, keys::space}, true},
      {"y much later", {500u, yes, 1u, keys::space}, true},
  };
  for (const auto& c : cases) {
    Command command("{dir}", CommandPolicy::ask);
    for (const auto& step : c.script) {
      if (const Key* k = std::get_if<Key>(&step)) command.console.pushKey(*k);
      else command.console.pushTicks(std::get<std::uint32_t>(step));
    }
    EXPECT_TRUE(command.run()) << c.label;
    EXPECT_EQ(command.console.programCalls().size(), c.runs ? 1u : 0u) << c.label;
    EXPECT_TRUE(command.console.scriptEmpty()) << c.label;
  }
}

// While the screen is out of view (the terminal too small for it, its
// notice on show) no key answers: the question counts as unasked until it
// has been in view again for half a second.
TEST(RunCommand, AQuestionOutOfViewIsNotAnswered) {
  const Key yes{'y', 0x15};
  const Key no{'n', 0x31};
  constexpr std::uint32_t seen = questionSeenTicks + 1;
  enum View { hidden, shown };
  const struct {
    const char* label;
    std::vector<std::variant<Key, std::uint32_t, View>> script;
    bool runs;
    std::uint64_t dropped;  // keys that came out of view
  } cases[] = {
      {"asked out of view, y then, n after", {hidden, seen, yes, shown, seen, no}, false, 1},
      {"asked out of view, y at once in view, n after", {hidden, seen, yes, shown, yes, seen, no}, false, 1},
      {"hidden while asked, y on return", {seen, hidden, 5u, shown, yes, seen, no}, false, 0},
      {"hidden while asked, y half a second after", {5u, hidden, yes, 20u, shown, seen, yes, 1u, keys::space}, true, 1},
      {"out of view and back before the question", {hidden, shown, seen, yes, 1u, keys::space}, true, 0},
      // A stop and its continue: out of view and back within one wait, the
      // key typed straight after the continue.
      {"stopped and continued, y at once, n after", {seen, hidden, shown, yes, seen, no}, false, 0},
      {"stopped and continued, y half a second after", {seen, hidden, shown, seen, yes, 1u, keys::space}, true, 0},
      {"stopped twice, y at once after the second", {seen, hidden, shown, seen, hidden, shown, yes, seen, no}, false, 0},
  };
  for (const auto& c : cases) {
    Command command("{dir}", CommandPolicy::ask);
    for (const auto& step : c.script) {
      if (const Key* k = std::get_if<Key>(&step)) command.console.pushKey(*k);
      else if (const View* v = std::get_if<View>(&step)) command.console.pushScreenInView(*v == shown);
      else command.console.pushTicks(std::get<std::uint32_t>(step));
    }
    EXPECT_TRUE(command.run()) << c.label;
    EXPECT_EQ(command.console.programCalls().size(), c.runs ? 1u : 0u) << c.label;
    EXPECT_EQ(command.console.keysDropped(), c.dropped) << c.label;
    EXPECT_TRUE(command.console.scriptEmpty()) << c.label;
  }
}

// A command holding a control character is not what it shows (an LF begins
// a second command on the host): it is shown with them as escapes, is not
// run whatever the policy but "deny" (which shows nothing), and the reader
// is told why.
TEST(RunCommand, ACommandWithControlCharactersIsShownAndNotRun) {
  const struct {
    std::string command;
    std::string shown;  // row 23 as the reader sees it
    int escapeColumn;   // where the first escape begins
  } cases[] = {
      {"echo shown\nid > f", "echo shown\\nid > f", 10},
      {"a\x1B]0;PWN\x07", "a\\e]0;PWN\\a", 1},
      {"tab\there", "tab\\there", 3},
      {"\x01x", "\\x01x", 0},
      {"del\x7F", "del\\x7f", 3},
      {"nul\x1Fus", "nul\\x1fus", 3},
  };
  for (const CommandPolicy policy : {CommandPolicy::ask, CommandPolicy::allow}) {
    for (const auto& c : cases) {
      const std::string label = c.shown + (policy == CommandPolicy::ask ? " ask" : " allow");
      Command command("{" + c.command + "}", policy);
      command.console.pushKey(Key{'y', 0x15});  // typed ahead: dropped
      command.console.pushTicks(questionSeenTicks + 1);
      command.console.pushKey(Key{'y', 0x15});  // only ends the message
      ASSERT_TRUE(command.run()) << label;
      EXPECT_TRUE(command.console.programCalls().empty()) << label;
      EXPECT_TRUE(command.console.scriptEmpty()) << label;
      const PcScreen& s = command.console.screen();
      EXPECT_EQ(trimmedRow(s, 22), "This document wants to run a command with /bin/sh:") << label;
      EXPECT_EQ(trimmedRow(s, 23), c.shown) << label;
      EXPECT_EQ(trimmedRow(s, 24), "The command contains control characters and was not run. Press any key.")
          << label;
      // The escape stands out; the rest is the question's own colour.
      EXPECT_EQ(s.cell(23, c.escapeColumn).attribute, 0x74) << label;
      EXPECT_EQ(s.cell(23, c.escapeColumn + 1).attribute, 0x74) << label;
      if (c.escapeColumn > 0) {
        EXPECT_EQ(s.cell(23, c.escapeColumn - 1).attribute, 0x70) << label;
      }
      // The page above stays until the caller's redraw.
      EXPECT_EQ(s.cell(5, 0).character, 'P') << label;
    }
  }
  // Denied, nothing is shown or waited for.
  Command denied("{a\nb}", CommandPolicy::deny);
  ASSERT_TRUE(denied.run());
  EXPECT_EQ(denied.console.keysRead(), 0u);
  EXPECT_EQ(trimmedRow(denied.console.screen(), 24), "");

  // A no-break space (FFh) looks like a space but is part of a word to the
  // interpreter: it is shown as its escape, and runs as it is only after a y.
  Command blank("{touch\xFFPATH}", CommandPolicy::ask);
  EXPECT_FALSE(blank.run());
  EXPECT_EQ(trimmedRow(blank.console.screen(), 23), "touch\\xffPATH");
  EXPECT_EQ(blank.console.screen().cell(23, 5).attribute, 0x74);
  EXPECT_EQ(blank.console.screen().cell(23, 8).attribute, 0x74);
  EXPECT_EQ(blank.console.screen().cell(23, 9).attribute, 0x70);
  EXPECT_EQ(trimmedRow(blank.console.screen(), 24), "Run it? Press Y to run it, any other key to go on without it.");
  // What the interpreter is handed once the reader says y.
  const auto runAfterYes = [](const std::string& braced) {
    Command command(braced, CommandPolicy::ask);
    command.console.pushTicks(questionSeenTicks + 1);
    command.console.pushKey(Key{'y', 0x15});
    command.console.pushKey(keys::space);
    EXPECT_TRUE(command.run()) << braced;
    const auto& calls = command.console.programCalls();
    return calls.size() == 1 && calls[0].arguments.size() == 2 ? calls[0].arguments[1] : std::string("(not run)");
  };
  EXPECT_EQ(runAfterYes("{touch\xFFPATH}"), "touch\u00A0PATH");

  // The code page's other characters from 80h up are letters and signs to
  // the host (UTF-8), never C1 controls: such a command is asked about as
  // usual, and shown as it is.
  EXPECT_EQ(runAfterYes("{echo \x9B\x80}"), "echo \u00A2\u00C7");
  for (int b = 0x80; b < 0xFF; ++b) {
    Command letter("{a" + std::string(1, static_cast<char>(b)) + "b}", CommandPolicy::ask);
    EXPECT_FALSE(letter.run());
    EXPECT_EQ(letter.console.screen().cell(23, 1).character, b) << b;
    EXPECT_EQ(letter.console.screen().cell(23, 2).character, 'b') << b;
  }
}

TEST(RunCommand, OnlyYesRunsAndThePolicyDecidesWithoutAsking) {
  const struct {
    CommandPolicy policy;
    std::optional<Key> answer;
    bool runs;
  } cases[] = {
      {CommandPolicy::ask, Key{'y', 0x15}, true},
      {CommandPolicy::ask, Key{'Y', 0x15}, true},
      {CommandPolicy::ask, Key{'n', 0x31}, false},
      {CommandPolicy::ask, keys::escape, false},
      {CommandPolicy::ask, keys::enter, false},
      {CommandPolicy::ask, Key{0x00, 0x15}, false},  // Alt+Y
      {CommandPolicy::ask, Key{'s', 0x1F}, false},
      {CommandPolicy::allow, std::nullopt, true},
      {CommandPolicy::deny, std::nullopt, false},
  };
  for (const auto& c : cases) {
    Command command("{dir}", c.policy);
    command.console.pushTicks(questionSeenTicks + 1);  // the answer comes after the question is seen
    if (c.answer) command.console.pushKey(*c.answer);
    command.console.pushKey(keys::space);  // for the wait after a run
    const std::string label = std::to_string(static_cast<int>(c.policy)) + " " +
                              std::to_string(c.answer ? c.answer->ascii : -1);
    ASSERT_TRUE(command.run()) << label;
    EXPECT_EQ(command.console.programCalls().size(), c.runs ? 1u : 0u) << label;
    // After an answer the space is read too: by the wait after the run, or
    // dropped with a declining answer, so that nothing is left to act.
    EXPECT_EQ(command.console.keysRead(), (c.answer ? 1u : 0u) + (c.runs || c.answer ? 1u : 0u)) << label;
    EXPECT_TRUE(command.console.scriptEmpty() || !c.answer) << label;
    // The tail is filled either way; a declined command leaves the page.
    EXPECT_EQ(command.image.byte(layout::commandTail), 6) << label;
    EXPECT_EQ(command.console.screen().cell(5, 0).character, c.runs ? ' ' : 'P') << label;
    EXPECT_EQ(command.image.directVideo(), 0);
  }
}

}  // namespace
}  // namespace selfdoc

namespace selfdoc {
namespace {

// "Line 1" to "Line 60", the one at index given in its place.
std::vector<std::string> sixtyLinesWith(std::size_t index, const std::string& line) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i) lines.push_back("Line " + std::to_string(i));
  lines[index] = line;
  return lines;
}

// How often a one-row command's question was drawn.
long questionsDrawn(const RecordingConsole& console) {
  return std::count(console.log.begin(), console.log.end(), "clear 22,0,24,79 112");
}

// Through the viewer: the question interrupts the paint of the first page;
// whatever the answer, the first page comes back and waits for a key, and
// the command asks again only when a later key repaints its line.
TEST(RunCommand, FromTheDocumentTheFirstPageComesBackAfterTheAnswer) {
  const Key yes{'y', 0x15};
  const Key no{'n', 0x31};
  const struct {
    const char* label;
    std::vector<Key> keys;
    std::size_t runs;
    int questions;  // how often the question was drawn
    bool declinedSaid;  // the status row says the command was declined
  } cases[] = {
      {"yes", {yes, keys::space}, 1, 1, false},
      {"no", {no}, 0, 1, true},
      {"no, then a scroll", {no, keys::down}, 0, 1, false},
      // Declined once, it is not asked again: each paint of it says so.
      {"no, then a repaint", {no, keys::pageDown, keys::pageUp}, 0, 1, true},
      {"no, then a repaint from below", {no, keys::pageDown, keys::pageDown, keys::up, keys::home}, 0, 1, true},
      {"Esc, then a repaint", {keys::escape, keys::pageDown, keys::pageUp}, 0, 1, true},
      {"no, then a find that lands on it",
       {no, keyForCharacter('f'), keyForCharacter('r'), keyForCharacter('u'), keyForCharacter('n'), keys::enter},
       0, 1, true},
      {"yes, then a repaint", {yes, keys::escape, keys::pageDown, keys::pageUp, yes, keys::space}, 2, 2, false},
  };
  for (const auto& c : cases) {
    DocumentImage image = test::makeImage(sixtyLinesWith(9, "run ~/X{echo hi} here"));
    RecordingConsole console;
    Viewer viewer(image, console, ViewerOptions{CommandPolicy::ask});
    // Each key comes well after the one before: none is typed ahead.
    for (const Key& k : c.keys) {
      console.pushTicks(questionSeenTicks + 1);
      console.pushKey(k);
    }
    EXPECT_EQ(test::runViewer(viewer), -1) << c.label;

    EXPECT_EQ(console.programCalls().size(), c.runs) << c.label;
    EXPECT_EQ(questionsDrawn(console), c.questions) << c.label;
    const PcScreen& s = console.screen();
    const int top = image.topLine();
    if (top != 9) {
      EXPECT_EQ(trimmedRow(s, 1), "Line " + std::to_string(top + 1)) << c.label;
    }
    EXPECT_EQ(trimmedRow(s, 10 - top), "run  here") << c.label;
    EXPECT_EQ(rowAttributes(s, 23, legend), std::string(80, '.')) << c.label << test::screenText(s);
    if (c.declinedSaid) {
      EXPECT_EQ(trimmedRow(s, 24), "The document's command was declined and is not run: echo hi") << c.label;
    } else {
      EXPECT_NE(test::rowText(s, 24).find("Row=000" + std::to_string(top + 1)), std::string::npos)
          << c.label;
    }
    EXPECT_TRUE(console.scriptEmpty()) << c.label;
  }
}

// Esc at the question declines it and leaves nothing waiting: the next Esc
// leaves the viewer, and keys typed with the answer do not act.
TEST(RunCommand, EscAtTheQuestionDeclinesItOnce) {
  const std::vector<std::string> lines = sixtyLinesWith(2, "~/X{echo hi}");
  DocumentImage image = test::makeImage(lines);
  RecordingConsole console;
  Viewer viewer(image, console, ViewerOptions{CommandPolicy::ask});
  console.pushTicks(questionSeenTicks + 1);
  console.pushKeys({keys::escape, keys::pageDown});  // the PgDn comes with the answer: dropped
  console.pushTicks(1);
  console.pushKey(keys::escape);
  EXPECT_EQ(test::runViewer(viewer), 0);
  EXPECT_TRUE(console.programCalls().empty());
  EXPECT_EQ(questionsDrawn(console), 1);
  EXPECT_EQ(image.topLine(), 0);
  EXPECT_TRUE(console.scriptEmpty());

  // Under the PC's rule every paint asks again, as the PC's viewer does.
  DocumentImage again = test::makeImage(lines);
  RecordingConsole pc;
  ViewerOptions options{CommandPolicy::ask};
  options.commandGuards = false;
  Viewer plain(again, pc, options);
  for (const Key& k : {keys::escape, keys::pageDown, keys::pageUp, keys::escape}) {
    pc.pushTicks(1);
    pc.pushKey(k);
  }
  EXPECT_EQ(test::runViewer(plain), -1);
  EXPECT_EQ(questionsDrawn(pc), 2);
}

}  // namespace
}  // namespace selfdoc
