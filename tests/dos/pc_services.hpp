// PcServices: the BIOS and DOS interrupt calls of a program in the PcMachine
// (INT 10h video, 16h keyboard, 1Ah timer, 20h and 21h DOS), each register
// call translated into the Console operation that serves it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "dos/pc_machine.hpp"

namespace selfdoc::dos {

// The DOS error code for a failure that the console explains in words.
std::uint16_t dosErrorFor(std::string_view reason, bool creating);

class PcServices {
 public:
  // Installs itself as the machine's interrupt handler.
  PcServices(PcMachine& machine, Console& console);

  // Serves one interrupt; false when the machine is to stop.
  bool serve(int number);

  // Services that were called: "INT 10h AH=09h" and the like, with counts.
  const std::map<std::string, std::uint64_t>& calls() const { return calls_; }
  // The exit code of the last program run with function 4Bh.
  int childExitCode() const { return childExitCode_; }

 private:
  bool serveVideo();
  bool serveKeyboard();
  bool serveTimer();
  bool serveDos();
  bool serveExec();
  bool unserved(int number, std::uint8_t function);
  void note(int number, std::uint8_t function);
  Window windowFromRegisters() const;
  void scroll(bool up);

  PcMachine& machine_;
  Console& console_;
  std::map<std::string, std::uint64_t> calls_;
  // DOS handles (5 on) and the console's handles behind them.
  std::map<std::uint16_t, FileHandle> handles_;
  std::map<std::uint16_t, bool> devices_;  // by DOS handle: a device, not a file
  int childExitCode_ = 0;
  std::optional<std::uint32_t> lastTicks_;
};

}  // namespace selfdoc::dos
