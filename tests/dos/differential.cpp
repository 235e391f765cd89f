// Running both viewers on one document and key script, and comparing them.
#include "dos/differential.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "dos/pc_machine.hpp"
#include "dos/pc_services.hpp"
#include "image/dos_viewer.hpp"
#include "support/scratch_folder.hpp"
#include "cycle/viewer.hpp"

namespace selfdoc::dos {

namespace {

// A headless console that takes a snapshot before every key read.
class SnapshotConsole : public HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  // Called on each key read; left empty, the console behaves like its base class. The run
  // functions set it only after the console is built, since it captures the run being filled.
  std::function<void()> beforeReadKey;

 protected:
  // Every key read waits here, whether it is the host viewer's or a DOS
  // program's through INT 16h.
  Key waitForKey() override {
    // The hook runs before the wait, so a snapshot shows what the viewer made of all earlier keys,
    // and it is already stored if the wait ends the session by an exception.
    if (beforeReadKey) beforeReadKey();
    return HeadlessConsole::waitForKey();
  }
};

// Gives both runs the same starting conditions. Script events are queued in order, each as a key
// if it has one and otherwise as a wait in ticks, so the two viewers see the same timing between
// keys.
void prepare(HeadlessConsole& console, const std::vector<HeadlessConsole::Event>& script,
             const RunSettings& settings) {
  for (const HeadlessConsole::Event& event : script) {
    if (event.key) console.pushKey(*event.key);
    else console.pushTicks(event.ticks);
  }
  console.setEnvironment(settings.environment);
  console.setProgramExitCode(settings.programExitCode);
  console.setOperationBudget(settings.operationBudget);
}

// Takes the screen from the console but the viewer's variables through byteAt, because the host
// keeps them in its document image and the DOS viewer in emulated memory. Both are read at the
// same addresses, which makes the state bytes comparable one by one.
ViewerSnapshot snapshotOf(const Console& console, const std::function<std::uint8_t(Address)>& byteAt) {
  ViewerSnapshot snapshot;
  const PcScreen& screen = console.screen();
  snapshot.cells.reserve(PcScreen::rows * PcScreen::columns);
  for (int r = 0; r < PcScreen::rows; ++r) {
    for (int c = 0; c < PcScreen::columns; ++c) snapshot.cells.push_back(screen.cell(r, c));
  }
  snapshot.cursor = screen.cursor();
  snapshot.hardwareCursor = screen.hardwareCursor();
  snapshot.blinking = console.blinking();
  // The regions are appended without separators, so a byte's meaning depends on the order of
  // stateRegions(). describeDifference walks the same list to find the name again.
  for (const StateRegion& region : stateRegions()) {
    for (std::uint16_t i = 0; i < region.size; ++i) {
      snapshot.state.push_back(byteAt(static_cast<Address>(region.address + i)));
    }
  }
  return snapshot;
}

// Termination is asked first and so wins over an exit code. The last text covers a viewer that
// simply returned with neither.
std::string endingOf(const HeadlessConsole& console) {
  if (console.terminated()) return "terminated";
  if (console.exitCode()) return "exit " + std::to_string(*console.exitCode());
  return "ended without an exit";
}

// Keys are bare file names, because each run has a scratch folder of its own and full paths would
// never match. Contents are read in binary, so line ends count as they were written.
std::map<std::string, std::string> filesIn(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return files;
}

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  return text;
}

std::string positionText(const Position& p) {
  return "row " + std::to_string(p.row) + " column " + std::to_string(p.column);
}

// Characters outside 20h to 7Eh become a dot, so control codes and line drawing cannot upset the
// printed map; their real codes appear in the cell list.
char shown(std::uint8_t character) { return character >= 0x20 && character < 0x7F ? static_cast<char>(character) : '.'; }

// The host viewer refuses a wrong video mode through terminateProgram, which
// the terminal reports with status 1; INT 20h carries no code, so the DOS
// viewer ends with function 4Ch and code 1 instead.
bool sameEnding(const std::string& host, const std::string& dos) {
  // The exception works one way only: a host that says "exit 1" does not match a DOS viewer that
  // says "terminated".
  return host == dos || (host == "terminated" && dos == "exit 1");
}

}  // namespace

// The viewer memory that must agree between the two runs. A region added here is at once both
// compared and named in reports, as snapshotOf and describeDifference both follow this list.
const std::vector<StateRegion>& stateRegions() {
  static const std::vector<StateRegion> regions = {
      {"videoSegment, statusPort, cellOffset", layout::videoSegment, 6},
      {"request and mode bytes", layout::autoScrollRequest, 7},
      {"scrollDirection", layout::scrollDirection, 1},
      {"insertMode", layout::insertMode, 1},
      {"fileNameField", layout::fileNameField, 66},
      {"textAttribute", layout::textAttribute, 1},
      {"statusTemplate", layout::statusTemplate, layout::statusTemplateSize},
      {"titleBuffer", layout::titleBuffer, layout::titleBufferSize},
      {"searchLength, searchField", layout::searchLength, 2 + 65},
      {"lineNumberField", layout::lineNumberField, 6},
      {"state record", layout::topLine, 12},
      {"commandTail", layout::commandTail, 129},
  };
  return regions;
}

// Runs the host viewer on a copy of the image, so the caller's image can be given unchanged to the
// other run. The copy also serves as the memory from which the snapshots take the viewer's state.
ViewerRun runHostViewer(const DocumentImage& image, const std::vector<HeadlessConsole::Event>& script,
                        const RunSettings& settings) {
  const test::ScratchFolder folder;
  SnapshotConsole console(settings.videoMode, folder.path);
  prepare(console, script, settings);
  DocumentImage own = image;
  // The host's guards on commands and on cut write-out names are not the
  // PC's: the DOS viewer has no room for them.
  ViewerOptions options;
  options.commandGuards = false;
  options.refuseCutNames = false;
  Viewer viewer(own, console, options);
  ViewerRun run;
  const auto byteAt = [&](Address a) { return own.byte(a); };
  console.beforeReadKey = [&] { run.snapshots.push_back(snapshotOf(console, byteAt)); };
  try {
    startUp(viewer);
    run.ending = endingOf(console);
  } catch (const SessionEnd&) {
    run.ending = "script ended";
  } catch (const RunawayViewer&) {
    run.ending = "runaway";
  }
  // One more snapshot follows every ending, exceptions included, so a run holds one more snapshot
  // than key reads. compareRuns counts on this when it names the place of a difference.
  run.snapshots.push_back(snapshotOf(console, byteAt));
  run.programCalls = console.programCalls();
  // The files must be collected here, while the scratch folder is still in scope.
  run.files = filesIn(folder.path);
  return run;
}

ViewerRun runDosViewer(const DocumentImage& image, const std::vector<HeadlessConsole::Event>& script,
                       const RunSettings& settings) {
  const test::ScratchFolder folder;
  SnapshotConsole console(settings.videoMode, folder.path);
  prepare(console, script, settings);
  PcMachine machine(console);
  PcServices services(machine, console);
  ViewerRun run;
  // A program that cannot be loaded returns at once with the fault as its ending: no snapshots, no
  // files and no instruction counts.
  if (const auto error = machine.load(image.fileBytes(), settings.environment)) {
    run.ending = "fault: " + *error;
    run.faulted = true;
    return run;
  }
  // The limit and the stack watch must be in place before run(), or the start of the program would
  // go unmeasured.
  machine.setRunawayLimit(settings.instructionBudget);
  machine.watchStack(layout::stackArea, layout::stackTop + 2);
  // The state addresses are offsets within the program's own segment, so each read needs the PSP
  // found by loading.
  const std::uint16_t psp = machine.program().psp;
  const auto byteAt = [&](Address a) { return machine.byte(psp, a); };
  console.beforeReadKey = [&] {
    run.snapshots.push_back(snapshotOf(console, byteAt));
    // Stays in step with the snapshots: entry i is the instruction count at snapshot i. The final
    // snapshot has no entry; the total goes into run.instructions.
    run.instructionsAtKeyRead.push_back(machine.instructions());
  };
  const RunResult result = machine.run();
  switch (result.ending) {
    case Ending::exited: run.ending = endingOf(console); break;
    case Ending::terminated: run.ending = "terminated"; break;
    case Ending::scriptEnded: run.ending = "script ended"; break;
    case Ending::runaway: run.ending = "runaway"; break;
    // Unlike a failed load, a fault while running still gets its last snapshot, files and stack
    // figures below.
    case Ending::fault:
      run.ending = "fault: " + result.fault;
      run.faulted = true;
      break;
  }
  run.snapshots.push_back(snapshotOf(console, byteAt));
  run.programCalls = console.programCalls();
  run.files = filesIn(folder.path);
  run.instructions = machine.instructions();
  run.lowestStackWrite = machine.lowestStackWrite();
  run.lowestServiceStack = machine.lowestServiceStack();
  return run;
}

std::string describeDifference(const ViewerSnapshot& host, const ViewerSnapshot& dos) {
  // The 11 letters and 70 spaces put the bar after 81 characters, where it falls in the rows of an
  // 80-column screen.
  std::string text = "host viewer" + std::string(70, ' ') + "| DOS viewer\n";
  for (int r = 0; r < PcScreen::rows; ++r) {
    std::string left;
    std::string right;
    bool differs = false;
    for (int c = 0; c < PcScreen::columns; ++c) {
      const Cell& h = host.cells[r * PcScreen::columns + c];
      const Cell& d = dos.cells[r * PcScreen::columns + c];
      left += shown(h.character);
      right += shown(d.character);
      differs = differs || !(h == d);
    }
    text += left + (differs ? " *" : " |") + right + "\n";
  }
  int reported = 0;
  // The list stops after 8 cells, while the map above marks every differing row with a star. Rows
  // and columns count from 0: on 80 columns, index 165 is row 2, column 5.
  for (std::size_t i = 0; i < host.cells.size() && reported < 8; ++i) {
    const Cell& h = host.cells[i];
    const Cell& d = dos.cells[i];
    if (h == d) continue;
    ++reported;
    text += "  cell row " + std::to_string(i / PcScreen::columns) + " column " +
            std::to_string(i % PcScreen::columns) + ": host " + hex(h.character, 2) + "/" + hex(h.attribute, 2) +
            ", DOS " + hex(d.character, 2) + "/" + hex(d.attribute, 2) + "\n";
  }
  if (!(host.cursor == dos.cursor)) {
    text += "  cursor: host " + positionText(host.cursor) + ", DOS " + positionText(dos.cursor) + "\n";
  }
  if (!(host.hardwareCursor == dos.hardwareCursor)) {
    text += "  hardware cursor: host " + positionText(host.hardwareCursor) + ", DOS " +
            positionText(dos.hardwareCursor) + "\n";
  }
  if (host.blinking != dos.blinking) {
    text += std::string("  blinking: host ") + (host.blinking ? "on" : "off") + ", DOS " +
            (dos.blinking ? "on" : "off") + "\n";
  }
  // Runs on through all regions and is never reset, matching the flat state bytes; it also
  // advances past equal bytes, as the loop header steps it.
  std::size_t at = 0;
  for (const StateRegion& region : stateRegions()) {
    for (std::uint16_t i = 0; i < region.size; ++i, ++at) {
      if (at >= host.state.size() || at >= dos.state.size() || host.state[at] == dos.state[at]) continue;
      text += "  " + std::string(region.name) + " at " + hex(region.address + i, 4) + ": host " +
              hex(host.state[at], 2) + ", DOS " + hex(dos.state[at], 2) + "\n";
    }
  }
  return text;
}

// Returns nothing when the runs agree, otherwise the first difference only. Snapshots come before
// counts, endings, programs and files, since the earliest wrong screen tells more than what
// followed from it.
std::optional<std::string> compareRuns(const ViewerRun& host, const ViewerRun& dos) {
  const std::size_t common = std::min(host.snapshots.size(), dos.snapshots.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (host.snapshots[i] == dos.snapshots[i]) continue;
    // Index 1 of 5 and 4 snapshots is reported as "before key read 2"; index 3 is the shorter
    // run's final snapshot and so "at the end of the run".
    const bool last = i + 1 == host.snapshots.size() || i + 1 == dos.snapshots.size();
    return (last ? std::string("at the end of the run") : "before key read " + std::to_string(i + 1)) +
           " (host: " + host.ending + ", DOS: " + dos.ending + "):\n" +
           describeDifference(host.snapshots[i], dos.snapshots[i]);
  }
  if (host.snapshots.size() != dos.snapshots.size()) {
    return "the host viewer read " + std::to_string(host.snapshots.size() - 1) + " keys, the DOS viewer " +
           std::to_string(dos.snapshots.size() - 1) + " (host: " + host.ending + ", DOS: " + dos.ending + ")";
  }
  if (!sameEnding(host.ending, dos.ending)) return "the host viewer ended with " + host.ending + ", the DOS viewer with " + dos.ending;
  if (host.programCalls.size() != dos.programCalls.size()) {
    return "the host viewer ran " + std::to_string(host.programCalls.size()) + " programs, the DOS viewer " +
           std::to_string(dos.programCalls.size());
  }
  for (std::size_t i = 0; i < host.programCalls.size(); ++i) {
    const auto& h = host.programCalls[i];
    const auto& d = dos.programCalls[i];
    if (h.program != d.program || h.arguments != d.arguments) {
      std::string text = "program " + std::to_string(i + 1) + " differs: host ran " + h.program;
      for (const auto& a : h.arguments) text += " [" + a + "]";
      text += ", DOS ran " + d.program;
      for (const auto& a : d.arguments) text += " [" + a + "]";
      return text;
    }
  }
  // Contents are compared but only sizes are printed, so files of equal length can differ and
  // still look alike in this message.
  if (host.files != dos.files) {
    std::string text = "the files written differ: host";
    for (const auto& [name, bytes] : host.files) text += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
    text += ", DOS";
    for (const auto& [name, bytes] : dos.files) text += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
    return text;
  }
  return std::nullopt;
}

// Checks how near the stack came to the viewer's own bytes, and returns nothing if enough room
// stayed free.
std::optional<std::string> stackRoomShortfall(const ViewerRun& dos) {
  constexpr int required = 256;
  constexpr int serviceUse = 6 + 64;
  // The free room starts at the stack area, or after the viewer part placed at that very address,
  // if there is one.
  Address lowEnd = layout::stackArea;
  for (const DosViewerPart& part : dosViewerParts()) {
    if (part.address == layout::stackArea) lowEnd = static_cast<Address>(part.address + part.bytes.size());
  }
  std::string shortfall;
  // Exactly 256 bytes is enough: with the low end at 1000h, a write at 1100h passes and one at
  // 10FEh is reported as 254. A run without a recorded write skips the test.
  if (dos.lowestStackWrite && *dos.lowestStackWrite - lowEnd < required) {
    shortfall += "stack writes reach " + hex(*dos.lowestStackWrite, 4) + ", " +
                 std::to_string(*dos.lowestStackWrite - lowEnd) + " bytes above the viewer's own part; ";
  }
  // A service call is charged 70 bytes below its SP. With the low end at 1000h, SP 1140h leaves
  // 320 - 70 = 250 bytes, which is too few.
  if (dos.lowestServiceStack && *dos.lowestServiceStack - serviceUse - lowEnd < required) {
    shortfall += "a service call at SP " + hex(*dos.lowestServiceStack, 4) + " leaves " +
                 std::to_string(*dos.lowestServiceStack - serviceUse - lowEnd) + " bytes; ";
  }
  if (shortfall.empty()) return std::nullopt;
  return shortfall + "at least " + std::to_string(required) + " must stay free";
}

}  // namespace selfdoc::dos
