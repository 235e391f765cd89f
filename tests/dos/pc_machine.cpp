// The small PC: CPU, memory, video memory, ports and the EXE loader.
#include "dos/pc_machine.hpp"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <stdexcept>

#include "console/headless/headless_console.hpp"
#include "image/format.hpp"

namespace selfdoc::dos {

namespace {

namespace mz = format::mz;

// The window is half open: B0000h belongs to it, C0000h no longer does. It is kept out of plain
// memory so that each access the CPU makes there goes through the video callbacks.
constexpr std::uint32_t videoStart = 0xB0000;
constexpr std::uint32_t videoEnd = 0xC0000;
// A segment becomes a linear address by a shift of four bits, so B800h becomes B8000h.
constexpr std::uint32_t monoBase = std::uint32_t{format::monoVideoSegment} << 4;
constexpr std::uint32_t colourBase = std::uint32_t{format::colourVideoSegment} << 4;
using format::monoStatusPort;
using format::colourStatusPort;
// CLI and STI are recognised by their opcode in the instruction hook, which tells the console that
// interrupts are masked or allowed.
constexpr std::uint8_t cliOpcode = 0xFA;
constexpr std::uint8_t stiOpcode = 0xFB;
constexpr std::uint16_t carryFlag = 0x0001;
constexpr std::uint16_t zeroFlag = 0x0040;
constexpr std::uint16_t interruptFlag = 0x0200;

int unicornReg(Reg r) {
  switch (r) {
    case Reg::ax: return UC_X86_REG_AX;
    case Reg::bx: return UC_X86_REG_BX;
    case Reg::cx: return UC_X86_REG_CX;
    case Reg::dx: return UC_X86_REG_DX;
    case Reg::si: return UC_X86_REG_SI;
    case Reg::di: return UC_X86_REG_DI;
    case Reg::bp: return UC_X86_REG_BP;
    case Reg::sp: return UC_X86_REG_SP;
    case Reg::cs: return UC_X86_REG_CS;
    case Reg::ds: return UC_X86_REG_DS;
    case Reg::es: return UC_X86_REG_ES;
    case Reg::ss: return UC_X86_REG_SS;
    case Reg::ip: return UC_X86_REG_IP;
    case Reg::flags: return UC_X86_REG_FLAGS;
  }
  return UC_X86_REG_INVALID;
}

// Reads a little-endian word: the bytes 34h 12h give 1234h. Nothing is checked here, so the caller
// must know that at + 1 lies inside the file.
std::uint16_t fileWord(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
}

// Turns a Unicorn error code into an exception. It serves the set-up calls, which run outside the
// emulator, where throwing is allowed.
void check(uc_err result, const char* what) {
  if (result != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(result));
}

}  // namespace

// The callbacks that unicorn calls; none lets an exception through the
// emulator: it is kept and the run stops.
struct PcMachine::Hooks {
  // Runs before each instruction. A limit of 0 switches the runaway check off; with a limit of
  // 1,000, the 1,001st instruction since the counter was last cleared ends the run.
  static void code(uc_engine* cpu, std::uint64_t address, std::uint32_t /*size*/, void* data) {
    auto& m = *static_cast<PcMachine*>(data);
    ++m.instructions_;
    if (m.runawayLimit_ != 0 && ++m.sinceProgress_ > m.runawayLimit_) {
      m.stopped_ = RunResult{Ending::runaway, 0, "no key read or tick for too long"};
      uc_emu_stop(cpu);
      return;
    }
    if (address >= m.memory_.size()) return;
    const std::uint8_t opcode = m.memory_[address];
    try {
      // The console hears of the change just before the CPU carries it out, because the hook comes
      // ahead of the instruction.
      if (opcode == cliOpcode) m.console_.maskInterrupts();
      if (opcode == stiOpcode) m.console_.unmaskInterrupts();
    } catch (...) {
      m.pending_ = std::current_exception();
      uc_emu_stop(cpu);
    }
  }

  static void interrupt(uc_engine* cpu, std::uint32_t number, void* data) {
    auto& m = *static_cast<PcMachine*>(data);
    // SP values can be compared only within one segment, so the low mark is taken only while the
    // stack segment is the program's PSP segment.
    if (m.reg(Reg::ss) == m.program_.psp) {
      const std::uint16_t sp = m.reg(Reg::sp);
      if (!m.lowestServiceStack_ || sp < *m.lowestServiceStack_) m.lowestServiceStack_ = sp;
    }
    try {
      // The handler answers false to end the run, and having no handler counts as the same. If it
      // has already given a reason through stop(), that reason is kept; the fault text is only for
      // a refusal without one.
      if (!m.interrupt_ || !m.interrupt_(static_cast<int>(number))) {
        if (!m.stopped_) {
          m.stopped_ = RunResult{Ending::fault, 0, "interrupt " + std::to_string(number) + " stopped the machine"};
        }
        uc_emu_stop(cpu);
      }
    } catch (...) {
      m.pending_ = std::current_exception();
      uc_emu_stop(cpu);
    }
  }

  static std::uint32_t in(uc_engine* cpu, std::uint32_t port, int /*size*/, void* data) {
    auto& m = *static_cast<PcMachine*>(data);
    // Ports other than the two video status ports read as FFh, with no call to the console.
    if (port != monoStatusPort && port != colourStatusPort) return 0xFF;
    try {
      return m.console_.readStatusPort(static_cast<std::uint16_t>(port));
    } catch (...) {
      m.pending_ = std::current_exception();
      uc_emu_stop(cpu);
      // This value has no effect on the outcome, since run() looks at the kept exception first.
      return 0;
    }
  }

  // Unicorn passes an offset from the start of the window, not an address. The bytes are put
  // together low byte first, so a character 41h with attribute 1Eh reads as the word 1E41h.
  static std::uint64_t videoRead(uc_engine* /*cpu*/, std::uint64_t offset, unsigned size, void* data) {
    auto& m = *static_cast<PcMachine*>(data);
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
      value |= std::uint64_t{m.videoByte(static_cast<std::uint32_t>(videoStart + offset + i))} << (8 * i);
    }
    return value;
  }

  static void videoWrite(uc_engine* cpu, std::uint64_t offset, unsigned size, std::uint64_t value,
                         void* data) {
    auto& m = *static_cast<PcMachine*>(data);
    try {
      const auto address = static_cast<std::uint32_t>(videoStart + offset);
      // An aligned word is one whole cell and reaches the console as a single store. For example,
      // 1E41h written at B8002h becomes segment B800h, offset 2. Sent as bytes it would be two
      // stores, the first pairing the new character with the old attribute.
      if (size == 2 && address % 2 == 0) {
        const std::uint32_t base = address >= colourBase ? colourBase : monoBase;
        const auto segment = static_cast<std::uint16_t>(base >> 4);
        const auto at = static_cast<std::uint16_t>(address - base);
        // The bytes are also kept here because videoByte() reads from this copy whatever lies
        // outside the page on show.
        m.hiddenVideo_[address - videoStart] = static_cast<std::uint8_t>(value);
        m.hiddenVideo_[address - videoStart + 1] = static_cast<std::uint8_t>(value >> 8);
        m.console_.storeVideoWord(segment, at, static_cast<std::uint16_t>(value));
        return;
      }
      // Single bytes, odd addresses and wider writes go byte by byte, and each byte is merged with
      // the other half of its cell.
      for (unsigned i = 0; i < size; ++i) {
        m.storeVideoByte(address + i, static_cast<std::uint8_t>(value >> (8 * i)));
      }
    } catch (...) {
      m.pending_ = std::current_exception();
      uc_emu_stop(cpu);
    }
  }

  // A write in the watched range counts as stack use when it lands at or
  // just below the stack pointer (a push stores before SP moves); writes far
  // below it are to variables that share the range.
  static void stackWrite(uc_engine* /*cpu*/, uc_mem_type /*type*/, std::uint64_t address, int /*size*/,
                         std::int64_t /*value*/, void* data) {
    // With SP at 0200h, a push that stores at 01FEh counts, because 01FEh + 8 is not below 0200h.
    // A store at 01F0h reaches only 01F8h and is taken for a variable.
    constexpr std::uint64_t pushReach = 8;
    auto& m = *static_cast<PcMachine*>(data);
    if (address < m.stackLow_ || address >= m.stackHigh_) return;
    if (m.reg(Reg::ss) != m.program_.psp) return;
    if (address + pushReach < linear(m.program_.psp, m.reg(Reg::sp))) return;
    const auto offset = static_cast<std::uint16_t>(address - (std::uint32_t{m.program_.psp} << 4));
    if (!m.lowestStackWrite_ || offset < *m.lowestStackWrite_) m.lowestStackWrite_ = offset;
  }
};

// Unicorn works directly on the buffer of memory_, so what setByte() stores there is seen by the
// CPU without copying. The vector must therefore never be resized, and the machine must stay at
// its address, as the callbacks hold a pointer to it.
PcMachine::PcMachine(Console& console)
    : console_(console), memory_(memorySize, 0), hiddenVideo_(videoEnd - videoStart, 0) {
  check(uc_open(UC_ARCH_X86, UC_MODE_16, &cpu_), "opening the CPU");
  check(uc_mem_map_ptr(cpu_, 0, videoStart, UC_PROT_ALL, memory_.data()), "mapping memory");
  // The callbacks take the place of memory for this range, so the bytes of memory_ at the same
  // addresses are not what the CPU sees there.
  check(uc_mmio_map(cpu_, videoStart, videoEnd - videoStart, &Hooks::videoRead, this, &Hooks::videoWrite, this),
        "mapping video memory");
  check(uc_mem_map_ptr(cpu_, videoEnd, memorySize - videoEnd, UC_PROT_ALL, memory_.data() + videoEnd),
        "mapping upper memory");
  uc_hook handle = 0;
  // A range that begins at 1 and ends at 0 tells Unicorn to call the hook for every address. The
  // handle can be reused because no hook is removed singly; they go with uc_close.
  check(uc_hook_add(cpu_, &handle, UC_HOOK_CODE, reinterpret_cast<void*>(&Hooks::code), this, 1, 0),
        "hooking instructions");
  check(uc_hook_add(cpu_, &handle, UC_HOOK_INTR, reinterpret_cast<void*>(&Hooks::interrupt), this, 1, 0),
        "hooking interrupts");
  check(uc_hook_add(cpu_, &handle, UC_HOOK_INSN, reinterpret_cast<void*>(&Hooks::in), this, 1, 0, UC_X86_INS_IN),
        "hooking port reads");
}

// The CPU is closed in the body, before the members are destroyed, so memory_ outlives the mapping
// that points into it.
PcMachine::~PcMachine() {
  if (cpu_) uc_close(cpu_);
}

// The offsets are relative to the PSP of the loaded program, so load() must come first. The upper
// bound is exclusive, while Unicorn's hook range includes its end, hence the 1 taken off below.
void PcMachine::watchStack(std::uint16_t low, std::uint16_t high) {
  const std::uint32_t base = std::uint32_t{program_.psp} << 4;
  stackLow_ = base + low;
  stackHigh_ = base + high;
  uc_hook handle = 0;
  check(uc_hook_add(cpu_, &handle, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&Hooks::stackWrite), this,
                    stackLow_, stackHigh_ - 1),
        "hooking stack writes");
}

std::uint16_t PcMachine::reg(Reg r) const {
  std::uint16_t value = 0;
  uc_reg_read(cpu_, unicornReg(r), &value);
  return value;
}

void PcMachine::setReg(Reg r, std::uint16_t value) { uc_reg_write(cpu_, unicornReg(r), &value); }

// Changes this one bit of the live flags register and leaves the others, not a copy on the stack.
// DOS calls report failure through carry.
void PcMachine::setCarry(bool on) {
  const std::uint16_t flags = reg(Reg::flags);
  setReg(Reg::flags, static_cast<std::uint16_t>(on ? flags | carryFlag : flags & ~carryFlag));
}

// Works as setCarry() does, for the bit through which the BIOS keyboard status call tells whether
// a key is waiting.
void PcMachine::setZero(bool on) {
  const std::uint16_t flags = reg(Reg::flags);
  setReg(Reg::flags, static_cast<std::uint16_t>(on ? flags | zeroFlag : flags & ~zeroFlag));
}

// The page on show is read from the console's screen, so text the console put there itself is seen
// too. In colour, B80A2h is offset 162, cell 81: row 1, column 1, and the even offset selects the
// character. Every other address comes from the kept copy.
std::uint8_t PcMachine::videoByte(std::uint32_t address) const {
  // The mode is asked for on each read because it decides which of the two buffers is on show.
  const bool mono = console_.getVideoMode() == 7;
  const std::uint32_t shown = mono ? monoBase : colourBase;
  if (address >= shown && address - shown < PcScreen::pageBytes) {
    const auto offset = address - shown;
    const Cell& cell = console_.screen().cell(static_cast<int>(offset / 2 / PcScreen::columns),
                                              static_cast<int>(offset / 2 % PcScreen::columns));
    return offset % 2 == 0 ? cell.character : cell.attribute;
  }
  return hiddenVideo_[address - videoStart];
}

// The console takes whole cells only, so the other half is read back first. Storing 1Eh at B8001h
// over a cell whose character is 41h sends the word 1E41h for offset 0.
void PcMachine::storeVideoByte(std::uint32_t address, std::uint8_t value) {
  const std::uint32_t even = address & ~1u;
  const std::uint16_t low = address == even ? value : videoByte(even);
  const std::uint16_t high = address == even ? videoByte(even + 1) : value;
  hiddenVideo_[address - videoStart] = value;
  const std::uint32_t base = even >= colourBase ? colourBase : monoBase;
  console_.storeVideoWord(static_cast<std::uint16_t>(base >> 4), static_cast<std::uint16_t>(even - base),
                          static_cast<std::uint16_t>(low | (high << 8)));
}

// Goes round the CPU but keeps its view of memory: an address in the video window is answered from
// the screen, not from memory_.
std::uint8_t PcMachine::byte(std::uint16_t segment, std::uint16_t offset) const {
  const std::uint32_t address = linear(segment, offset);
  if (address >= videoStart && address < videoEnd) return videoByte(address);
  return memory_[address];
}

// A store into the video window must reach the console; put into memory_ instead, it would never
// appear on the screen.
void PcMachine::setByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  const std::uint32_t address = linear(segment, offset);
  if (address >= videoStart && address < videoEnd) {
    storeVideoByte(address, value);
    return;
  }
  memory_[address] = value;
}

// The offset wraps inside the segment, as on the 8086: a word at FFFFh takes its high byte from
// offset 0.
std::uint16_t PcMachine::word(std::uint16_t segment, std::uint16_t offset) const {
  return static_cast<std::uint16_t>(byte(segment, offset) |
                                    (byte(segment, static_cast<std::uint16_t>(offset + 1)) << 8));
}

// Stores the low byte first. In video memory this makes two console stores, unlike an aligned word
// written by the CPU.
void PcMachine::setWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  setByte(segment, offset, static_cast<std::uint8_t>(value & 0xFF));
  setByte(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}

std::vector<std::uint8_t> PcMachine::bytes(std::uint16_t segment, std::uint16_t offset, std::size_t size) const {
  std::vector<std::uint8_t> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = byte(segment, static_cast<std::uint16_t>(offset + i));
  return out;
}

// The terminator is not part of the result, so one at the very start gives an empty vector. No
// value means that none was found within limit bytes: with a limit of 3, a terminator in fourth
// place is not seen.
std::optional<std::vector<std::uint8_t>> PcMachine::bytesUntil(std::uint16_t segment, std::uint16_t offset,
                                                                std::uint8_t terminator,
                                                                std::size_t limit) const {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < limit; ++i) {
    const std::uint8_t b = byte(segment, static_cast<std::uint16_t>(offset + i));
    if (b == terminator) return out;
    out.push_back(b);
  }
  return std::nullopt;
}

// The entry A=B gives the bytes A=B, 0, then 0 to end the list, the word 1, the path and a last 0.
// The size is checked before anything is copied, as a longer block would run into the PSP.
void PcMachine::writeEnvironment(const std::vector<std::string>& environment, std::string_view programPath) {
  const std::size_t room = (std::size_t{pspSegment} - environmentSegment) * 16;
  std::vector<std::uint8_t> block;
  for (const std::string& entry : environment) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(0);
  }
  block.push_back(0);
  // After the strings: a count of 1 and the program's own path.
  block.push_back(1);
  block.push_back(0);
  block.insert(block.end(), programPath.begin(), programPath.end());
  block.push_back(0);
  if (block.size() > room) throw std::length_error("the environment does not fit below the program");
  std::copy(block.begin(), block.end(), memory_.begin() + linear(environmentSegment, 0));
}

// Programs find these fields by their fixed offsets. What is not set here keeps what memory held
// before.
void PcMachine::writePsp(std::string_view commandTail) {
  const std::uint16_t psp = pspSegment;
  setByte(psp, 0x00, 0xCD);  // INT 20h
  setByte(psp, 0x01, 0x20);
  setWord(psp, 0x02, memoryTopSegment);
  setWord(psp, 0x16, psp);  // parent: itself, as for a shell
  // The job file table: standard input, output, error, auxiliary, printer.
  const std::array<std::uint8_t, 20> handles = {1, 1, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (std::size_t i = 0; i < handles.size(); ++i) setByte(psp, static_cast<std::uint16_t>(0x18 + i), handles[i]);
  setWord(psp, 0x2C, environmentSegment);
  // The size of the job file table and a far pointer to it, which here leads back to the 20 bytes
  // at 18h.
  setWord(psp, 0x32, 20);
  setWord(psp, 0x34, 0x18);
  setWord(psp, 0x36, psp);
  setByte(psp, 0x50, 0xCD);  // INT 21h; RETF: the far-call entry to DOS
  setByte(psp, 0x51, 0x21);
  setByte(psp, 0x52, 0xCB);
  // Two unopened FCBs: default drive, blank name and extension.
  for (const std::uint16_t fcb : {std::uint16_t{0x5C}, std::uint16_t{0x6C}}) {
    setByte(psp, fcb, 0);
    for (int i = 1; i <= 11; ++i) setByte(psp, static_cast<std::uint16_t>(fcb + i), ' ');
  }
  // At most 126 characters fit: they start at 81h, so the carriage return then lands on FFh, the
  // last byte of the PSP. The count at 80h leaves the carriage return out.
  const std::size_t size = std::min<std::size_t>(commandTail.size(), 126);
  setByte(psp, 0x80, static_cast<std::uint8_t>(size));
  for (std::size_t i = 0; i < size; ++i) {
    setByte(psp, static_cast<std::uint16_t>(0x81 + i), static_cast<std::uint8_t>(commandTail[i]));
  }
  setByte(psp, static_cast<std::uint16_t>(0x81 + size), '\r');
}

// Gives no value on success and otherwise the reason for refusing the file. An environment that is
// too long is thrown as an exception instead. A file without the MZ signature, even an empty one,
// is treated as a COM program.
std::optional<std::string> PcMachine::load(std::span<const std::uint8_t> exeFile,
                                           const std::vector<std::string>& environment,
                                           std::string_view programPath, std::string_view commandTail) {
  if (exeFile.size() < 2 || exeFile[0] != 'M' || exeFile[1] != 'Z') {
    return loadCom(exeFile, environment, programPath, commandTail);
  }
  // Ensures that the header words read below lie inside the file.
  if (exeFile.size() < 0x1C) return "the file ends inside its MZ header";
  const std::uint32_t headerBytes = std::uint32_t{fileWord(exeFile, mz::headerParagraphs)} * 16;
  const std::uint16_t lastPage = fileWord(exeFile, mz::lastPageBytes);
  const std::uint16_t pages = fileWord(exeFile, mz::pageCount);
  std::uint32_t fileBytes = std::uint32_t{pages} * mz::pageSize;
  // The page count includes the last, partly filled page; 0 means that page is full. Three pages
  // with 100h bytes in the last give 1,536 - 256 = 1,280 bytes.
  if (lastPage != 0) fileBytes -= mz::pageSize - lastPage;
  // The file may be longer than the header says; the bytes after the load module are simply not
  // loaded.
  if (fileBytes > exeFile.size() || headerBytes > fileBytes) return "the header's sizes exceed the file";
  const std::uint32_t moduleBytes = fileBytes - headerBytes;
  // The module starts 10h paragraphs, 256 bytes, above the PSP.
  const std::uint16_t start = pspSegment + 0x10;
  const std::uint32_t minimum = std::uint32_t{fileWord(exeFile, mz::minimumParagraphs)};
  // The module is rounded up to whole paragraphs, so 1,000 bytes take 63, and the extra memory the
  // header demands is added.
  if (std::uint32_t{start} + (moduleBytes + 15) / 16 + minimum > memoryTopSegment) {
    return "the program does not fit in memory";
  }

  writeEnvironment(environment, programPath);
  writePsp(commandTail);
  std::copy(exeFile.begin() + headerBytes, exeFile.begin() + fileBytes, memory_.begin() + linear(start, 0));
  const std::uint16_t relocations = fileWord(exeFile, mz::relocationCount);
  const std::uint16_t table = fileWord(exeFile, mz::relocationTable);
  // By now the environment, PSP and module are in memory, so a refusal here leaves them there,
  // with the registers and program_ untouched.
  if (std::size_t{table} + 4u * relocations > exeFile.size()) return "the relocation table exceeds the file";
  for (std::uint16_t i = 0; i < relocations; ++i) {
    // An entry is an offset followed by a segment relative to the module. With the module at
    // 1010h, the entry 0005:0002 adds 1010h to the word at 1015h:0002h.
    const std::uint16_t offset = fileWord(exeFile, table + 4u * i);
    const auto segment = static_cast<std::uint16_t>(fileWord(exeFile, table + 4u * i + 2) + start);
    setWord(segment, offset, static_cast<std::uint16_t>(word(segment, offset) + start));
  }

  program_ = LoadedProgram{pspSegment, environmentSegment, memoryTopSegment};
  // The sum wraps at 16 bits, so a header can place the stack in the PSP's segment: 1010h + FFF0h
  // gives 1000h. The stack measurements depend on that arrangement.
  setReg(Reg::ss, static_cast<std::uint16_t>(start + fileWord(exeFile, mz::initialSs)));
  setReg(Reg::sp, fileWord(exeFile, mz::initialSp));
  setReg(Reg::cs, static_cast<std::uint16_t>(start + fileWord(exeFile, mz::initialCs)));
  setReg(Reg::ip, fileWord(exeFile, mz::initialIp));
  // DS and ES point to the PSP, not to the module, as DOS leaves them; the program reaches its
  // command tail and environment from there.
  setReg(Reg::ds, pspSegment);
  setReg(Reg::es, pspSegment);
  for (const Reg r : {Reg::ax, Reg::bx, Reg::cx, Reg::dx, Reg::si, Reg::di, Reg::bp}) setReg(r, 0);
  // Interrupts start enabled. Bit 1 of the flags always reads as 1 on x86.
  setReg(Reg::flags, interruptFlag | 0x0002);
  return std::nullopt;
}

std::optional<std::string> PcMachine::loadCom(std::span<const std::uint8_t> comFile,
                                              const std::vector<std::string>& environment,
                                              std::string_view programPath, std::string_view commandTail) {
  // From 100h to the end of the segment there are 65,280 bytes, and the last two are needed for
  // the stack word.
  constexpr std::size_t comLimit = 0xFF00 - 2;
  if (comFile.size() > comLimit) return "a COM program of more than 65,278 bytes";
  writeEnvironment(environment, programPath);
  writePsp(commandTail);
  std::copy(comFile.begin(), comFile.end(), memory_.begin() + linear(pspSegment, 0x100));
  program_ = LoadedProgram{pspSegment, environmentSegment, memoryTopSegment};
  // A word 0 on the stack: a RET at the top level goes to the INT 20h at PSP:0.
  setWord(pspSegment, 0xFFFE, 0);
  for (const Reg r : {Reg::cs, Reg::ds, Reg::es, Reg::ss}) setReg(r, pspSegment);
  // SP points at the zero word just stored, so the first push goes below it.
  setReg(Reg::sp, 0xFFFE);
  setReg(Reg::ip, 0x100);
  for (const Reg r : {Reg::ax, Reg::bx, Reg::cx, Reg::dx, Reg::si, Reg::di, Reg::bp}) setReg(r, 0);
  setReg(Reg::flags, interruptFlag | 0x0002);
  return std::nullopt;
}

// The result is kept for run() to return. Calling this before run() has no effect, because run()
// clears it first.
void PcMachine::stop(RunResult result) {
  stopped_ = std::move(result);
  uc_emu_stop(cpu_);
}

// Continues from the present CS:IP, since registers and memory are not reset. A kept exception
// decides the outcome first, then a recorded stop, then an error of the CPU itself.
RunResult PcMachine::run() {
  stopped_.reset();
  pending_ = nullptr;
  sinceProgress_ = 0;
  const std::uint32_t begin = linear(reg(Reg::cs), reg(Reg::ip));
  // The end address lies beyond memory, and the two zeros set no limit of time or instructions, so
  // runs normally end through a hook or a fault.
  const uc_err result = uc_emu_start(cpu_, begin, memorySize + 1, 0, 0);
  if (pending_) {
    try {
      // Rethrown now that the emulator has returned. The end of the script and a runaway viewer
      // become results; any other exception goes on to the caller.
      std::rethrow_exception(pending_);
    } catch (const SessionEnd&) {
      return RunResult{Ending::scriptEnded, 0, {}};
    } catch (const RunawayViewer&) {
      return RunResult{Ending::runaway, 0, "too many video operations without a key or a tick"};
    }
  }
  if (stopped_) return *stopped_;
  if (result != UC_ERR_OK) {
    return RunResult{Ending::fault, 0,
                     std::string("CPU stopped at ") + std::to_string(reg(Reg::cs)) + ":" +
                         std::to_string(reg(Reg::ip)) + ": " + uc_strerror(result)};
  }
  return RunResult{Ending::fault, 0, "the CPU ran off the end of memory"};
}

}  // namespace selfdoc::dos

// libunicorn 2.0.1 keeps a page's code bitmap (made when a program writes
// into a page it runs code from, as the viewer does with its variables)
// past uc_close. The leak checker is told about that leak of the library,
// and only that one.
extern "C" const char* __lsan_default_suppressions() { return "leak:tb_invalidate_phys_page_fast\n"; }
// Said once here rather than after every run of a fuzz target.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
