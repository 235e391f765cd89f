// Runs a DOS program in DOSBox, headless, under our keyfeed program: the
// key script served through INT 16h, the screen written out before every
// key read, and the files the program left on its drive C: read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/headless/headless_console.hpp"

namespace selfdoc::dos {

// The DOSBox binary, when there is one.
std::optional<std::filesystem::path> findDosBox();

struct DumpedScreen {
  std::vector<Cell> cells;  // 25 rows of 80, from video memory page 0
  Position cursor;          // the BIOS cursor
  bool blinking = true;     // attribute bit 7 blinks (the VGA's attribute mode control)
};

struct DosBoxRun {
  std::string failure;                 // empty when DOSBox ran and ended
  std::vector<DumpedScreen> screens;   // before key read 1, 2, ...
  std::optional<int> exitCode;         // the program's, when it ended
  std::map<std::string, std::string> files;  // drive C: afterwards, names upper case
};

enum class DosBoxMachine { vga, hercules };

// Files on drive C: besides the program; name (8.3, upper case) and bytes.
using DriveFiles = std::map<std::string, std::vector<std::uint8_t>>;

// Starts DOSBox once: keyfeed runs PROGRAM.EXE (the given bytes) with the
// script; keys only, pauses are ticks of DOSBox's own clock.
DosBoxRun runInDosBox(const std::vector<std::uint8_t>& program, const std::string& programName,
                      const std::vector<HeadlessConsole::Event>& script, DosBoxMachine machine,
                      const DriveFiles& extraFiles = {});

}  // namespace selfdoc::dos
