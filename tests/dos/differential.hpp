// The differential run: the host viewer (startUp on a headless console) and
// the DOS viewer of the image (in the small PC, on the same kind of console)
// run the same document and key script; what each shows and keeps is taken
// at every key read and at the end, so the two can be compared.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/headless/headless_console.hpp"
#include "image/document_image.hpp"

namespace selfdoc::dos {

// What a viewer shows and keeps at one moment.
struct ViewerSnapshot {
  std::vector<Cell> cells;  // 25 rows of 80
  Position cursor;
  Position hardwareCursor;
  bool blinking = true;  // attribute bit 7 blinks (false: a bright background)
  // The ViewerState bytes and buffers, in the order of stateRegions().
  std::vector<std::uint8_t> state;
  friend bool operator==(const ViewerSnapshot&, const ViewerSnapshot&) = default;
};

// A named run of image bytes that both viewers keep alike.
struct StateRegion {
  const char* name;
  Address address;
  std::uint16_t size;
};
const std::vector<StateRegion>& stateRegions();

// The settings both viewers run with.
struct RunSettings {
  int videoMode = 3;
  std::vector<std::string> environment = {"COMSPEC=C:\\COMMAND.COM"};
  int programExitCode = 0;
  // Video operations allowed between two keys or ticks (0: no bound).
  std::uint64_t operationBudget = 2'000'000;
  // Instructions the DOS viewer may run without a key read or a tick.
  std::uint64_t instructionBudget = 50'000'000;
};

// One viewer's run.
struct ViewerRun {
  // Taken before every key read (with the count of instructions run so
  // far, for the DOS viewer), then once at the end.
  std::vector<ViewerSnapshot> snapshots;
  std::vector<std::uint64_t> instructionsAtKeyRead;
  std::string ending;  // "exit 0", "terminated", "script ended", "runaway", or a fault
  std::vector<HeadlessConsole::ProgramCall> programCalls;
  std::map<std::string, std::string> files;  // written by the viewer: name, bytes
  std::uint64_t instructions = 0;
  std::optional<std::uint16_t> lowestStackWrite;    // see PcMachine
  std::optional<std::uint16_t> lowestServiceStack;
  bool faulted = false;  // the DOS viewer made an unserved call or the CPU stopped
};

ViewerRun runHostViewer(const DocumentImage& image, const std::vector<HeadlessConsole::Event>& script,
                        const RunSettings& settings = {});
ViewerRun runDosViewer(const DocumentImage& image, const std::vector<HeadlessConsole::Event>& script,
                       const RunSettings& settings = {});

// Nothing when the runs agree; otherwise where and how they first differ,
// with both screens.
std::optional<std::string> compareRuns(const ViewerRun& host, const ViewerRun& dos);

// Nothing when the DOS viewer's stack kept at least 256 bytes free above
// whatever the viewer keeps in the low part of the stack area, with room
// for the frame (6 bytes) and own use (taken as 64 bytes) of a real BIOS or
// DOS service at its deepest call; otherwise by how much it fell short.
std::optional<std::string> stackRoomShortfall(const ViewerRun& dos);

// Both screens of a snapshot pair, side by side, for failure messages.
std::string describeDifference(const ViewerSnapshot& host, const ViewerSnapshot& dos);

}  // namespace selfdoc::dos
