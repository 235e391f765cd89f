// PcMachine: a small real-mode PC on the unicorn CPU emulator, 1 MiB of
// memory with text video memory and the CRT status port served by a
// Console, a program loaded as DOS loads an EXE, and its interrupt calls
// handed to a service dispatcher (tests/dos/pc_services.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

struct uc_struct;

namespace selfdoc::dos {

// The 8086 registers that services read and write.
enum class Reg { ax, bx, cx, dx, si, di, bp, sp, cs, ds, es, ss, ip, flags };

// Where and how a program was loaded.
struct LoadedProgram {
  std::uint16_t psp = 0;          // segment of the program segment prefix
  std::uint16_t environment = 0;  // segment of the environment block
  std::uint16_t memoryTop = 0;    // first segment beyond the program's block
};

// How a run ended.
enum class Ending {
  exited,       // INT 21h function 4Ch
  terminated,   // INT 20h
  scriptEnded,  // the console had no more keys or ticks to give
  runaway,      // too many instructions without a key read or a tick
  fault,        // an unserved call, an exception or an emulator error
};

struct RunResult {
  Ending ending = Ending::fault;
  int exitCode = 0;
  std::string fault;  // what went wrong, for Ending::fault
};

class PcMachine {
 public:
  // Physical layout of the machine: where DOS would have put things.
  static constexpr std::uint32_t memorySize = 0x110000;  // 1 MiB and the wrap-around
  static constexpr std::uint16_t environmentSegment = 0x0100;
  static constexpr std::uint16_t pspSegment = 0x0900;
  static constexpr std::uint16_t memoryTopSegment = 0xA000;

  explicit PcMachine(Console& console);
  ~PcMachine();
  PcMachine(const PcMachine&) = delete;
  PcMachine& operator=(const PcMachine&) = delete;

  Console& console() { return console_; }

  // Loads a program as DOS does. Every program gets the environment block
  // (the strings, then a word 1 and the program's path) and the program
  // segment prefix (INT 20h, memory top, environment segment, two empty
  // FCBs, the command tail). An EXE's load module goes above the PSP with
  // its relocations applied, CS:IP and SS:SP from its header, DS = ES = the
  // PSP; a file without the MZ signature is a COM program at PSP:0100h with
  // every segment register on the PSP. Error: why the file cannot be loaded.
  std::optional<std::string> load(std::span<const std::uint8_t> exeFile,
                                  const std::vector<std::string>& environment,
                                  std::string_view programPath = "C:\\DOCUMENT.EXE",
                                  std::string_view commandTail = {});
  const LoadedProgram& program() const { return program_; }

  // Runs from the current CS:IP until the program ends or something stops it.
  RunResult run();

  // Called for every INT instruction and CPU exception, with its number; it
  // returns false to stop the machine. It may throw: the exception ends the
  // run and is turned into its Ending (SessionEnd, RunawayViewer) or rethrown.
  using InterruptHandler = std::function<bool(int number)>;
  void setInterruptHandler(InterruptHandler handler) { interrupt_ = std::move(handler); }
  // Ends the run from inside a handler with this result.
  void stop(RunResult result);

  std::uint16_t reg(Reg r) const;
  void setReg(Reg r, std::uint16_t value);
  void setCarry(bool on);
  void setZero(bool on);

  // Memory by segment and offset (the offset wraps inside the segment), and
  // by physical address. Video memory reads give what the console shows.
  std::uint8_t byte(std::uint16_t segment, std::uint16_t offset) const;
  void setByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
  std::uint16_t word(std::uint16_t segment, std::uint16_t offset) const;
  void setWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
  std::vector<std::uint8_t> bytes(std::uint16_t segment, std::uint16_t offset, std::size_t size) const;
  // The bytes from segment:offset up to the first terminator (not included),
  // at most limit of them; empty when no terminator comes within the limit.
  std::optional<std::vector<std::uint8_t>> bytesUntil(std::uint16_t segment, std::uint16_t offset,
                                                      std::uint8_t terminator, std::size_t limit) const;

  // Instructions executed in the program's own code: every instruction the
  // CPU ran (services run on the host and are not counted); a repeated
  // string instruction counts once for every element it moves.
  std::uint64_t instructions() const { return instructions_; }
  // The program waited for a key or a tick: restarts the runaway count.
  void noteProgress() { sinceProgress_ = 0; }
  // More instructions than this without progress end the run as a runaway.
  void setRunawayLimit(std::uint64_t instructions) { runawayLimit_ = instructions; }
  // The lowest offset of the watched range written as stack (at or just
  // below SP in the program's segment), so a test can tell how deep the
  // stack went; and the lowest SP at a service call, below which a real
  // BIOS or DOS would push its frame and use some stack of its own.
  std::optional<std::uint16_t> lowestStackWrite() const { return lowestStackWrite_; }
  std::optional<std::uint16_t> lowestServiceStack() const { return lowestServiceStack_; }
  // Watches the stack segment between these offsets (stack area, stack top).
  void watchStack(std::uint16_t low, std::uint16_t high);

 private:
  struct Hooks;
  friend struct Hooks;

  static std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
    return (std::uint32_t{segment} << 4) + offset;
  }
  std::optional<std::string> loadCom(std::span<const std::uint8_t> comFile,
                                     const std::vector<std::string>& environment,
                                     std::string_view programPath, std::string_view commandTail);
  std::uint8_t videoByte(std::uint32_t address) const;
  void storeVideoByte(std::uint32_t address, std::uint8_t value);
  void writeEnvironment(const std::vector<std::string>& environment, std::string_view programPath);
  void writePsp(std::string_view commandTail);

  Console& console_;
  uc_struct* cpu_ = nullptr;
  std::vector<std::uint8_t> memory_;
  // Video memory that the console does not show (other pages and segments).
  std::vector<std::uint8_t> hiddenVideo_;
  InterruptHandler interrupt_;
  LoadedProgram program_;
  std::optional<RunResult> stopped_;
  std::exception_ptr pending_;
  std::uint64_t instructions_ = 0;
  std::uint64_t sinceProgress_ = 0;
  std::uint64_t runawayLimit_ = 200'000'000;
  std::uint32_t stackLow_ = 0;
  std::uint32_t stackHigh_ = 0;
  std::optional<std::uint16_t> lowestStackWrite_;
  std::optional<std::uint16_t> lowestServiceStack_;
  std::vector<std::uint64_t> hookHandles_;
};

}  // namespace selfdoc::dos
