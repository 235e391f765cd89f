// The small PC on its own: test programs of ours call every service, and the
// console shows, records and keeps what they did.
#include "dos/pc_machine.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "console/pc_keyboard.hpp"
#include "dos/pc_services.hpp"
#include "image/image_builder.hpp"
#include "support/scratch_folder.hpp"
#include "support/test_support.hpp"

namespace selfdoc::dos {
namespace {

std::vector<std::uint8_t> program(const std::string& name) {
  std::ifstream in(std::string(SELFDOC_DOS_PROGRAMS_DIR) + "/" + name + ".com", std::ios::binary);
  EXPECT_TRUE(in) << name << ".com was not assembled";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Pc {
  explicit Pc(int mode = 3, std::filesystem::path files = {}) : console(mode, std::move(files)) {}
  RunResult run(const std::vector<std::uint8_t>& file, std::string_view tail = {}) {
    const auto error = machine.load(file, console.environment(), "C:\\TEST.COM", tail);
    EXPECT_FALSE(error) << *error;
    return machine.run();
  }
  HeadlessConsole console;
  PcMachine machine{console};
  PcServices services{machine, console};
};

std::string cellText(const PcScreen& screen, int row, int from, int count) {
  std::string text;
  for (int c = from; c < from + count; ++c) text += static_cast<char>(screen.cell(row, c).character);
  return text;
}

TEST(PcMachine, VideoServicesAndDirectVideoReachTheScreen) {
  for (const int mode : {3, 7}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Pc pc(mode);
    const RunResult result = pc.run(program("video"));
    ASSERT_EQ(result.ending, Ending::exited) << result.fault;
    EXPECT_EQ(result.exitCode, mode);
    const PcScreen& s = pc.console.screen();
    // Rows 1 to 3 columns 0 to 9 went up: "2", "3", then blank in 4Eh.
    EXPECT_EQ(s.cell(1, 0), (Cell{'2', 0x1F}));
    EXPECT_EQ(s.cell(2, 9), (Cell{'3', 0x1F}));
    EXPECT_EQ(s.cell(3, 0), (Cell{' ', 0x4E}));
    EXPECT_EQ(s.cell(3, 10), (Cell{'3', 0x1F}));
    // Columns 70 to 79 went down: blank in 2Ah, then "1", "2".
    EXPECT_EQ(s.cell(1, 75), (Cell{' ', 0x2A}));
    EXPECT_EQ(s.cell(2, 79), (Cell{'1', 0x1F}));
    EXPECT_EQ(s.cell(3, 70), (Cell{'2', 0x1F}));
    EXPECT_EQ(s.cell(5, 40), (Cell{' ', 0x70}));
    // Three cells written with the cursor left at column 20, then "hi" by
    // teletype over the first two, keeping their attribute.
    EXPECT_EQ(cellText(s, 2, 20, 3), "hiA");
    EXPECT_EQ(s.cell(2, 20).attribute, 0x1E);
    EXPECT_EQ(cellText(s, 7, 0, 2), "cu");  // the cursor read back: row 2, column 20
    EXPECT_EQ(cellText(s, 8, 0, 7), "printed");
    EXPECT_EQ(cellText(s, 9, 0, 4), "next");
    // Direct video: a word, a byte of attribute, and a word read back.
    EXPECT_EQ(s.cell(10, 0), (Cell{'Z', 0x2F}));
    EXPECT_EQ(s.cell(10, 1).attribute, 0x5C);
    EXPECT_EQ(s.cell(10, 2), (Cell{'Z', 0x2F}));
    EXPECT_EQ(pc.services.calls().at("INT 10h AH=09h"), 6u);
  }
}

TEST(PcMachine, KeysComeFromTheScriptAndTicksPassWhileItPolls) {
  Pc pc;
  pc.console.pushText("a");
  pc.console.pushTicks(5);
  pc.console.pushKeys({keys::pageDown, keys::escape});
  const RunResult result = pc.run(program("keyboard"));
  ASSERT_EQ(result.ending, Ending::exited) << result.fault;
  const PcScreen& s = pc.console.screen();
  EXPECT_EQ(s.cell(0, 0), (Cell{'a', 0x1E}));
  EXPECT_EQ(s.cell(0, 1), (Cell{0x00, scan::pageDown}));
  EXPECT_EQ(s.cell(0, 2), (Cell{0x1B, scan::escape}));
  EXPECT_EQ(result.exitCode, 5);  // the pause's ticks went by in the polls
  EXPECT_GT(pc.machine.instructions(), 20u);
}

TEST(PcMachine, AnEmptyScriptEndsTheRunWhileTheProgramWaits) {
  Pc pc;
  const RunResult result = pc.run(program("keyboard"));
  EXPECT_EQ(result.ending, Ending::scriptEnded);
}

TEST(PcMachine, DosServicesFilesAndProgramRuns) {
  test::ScratchFolder folder;
  Pc pc(3, folder.path);
  pc.console.setEnvironment({"PATH=C:\\", "COMSPEC=C:\\COMMAND.COM"});
  pc.console.setProgramExitCode(7);
  const RunResult result = pc.run(program("dos"), " abc");
  ASSERT_EQ(result.ending, Ending::exited) << result.fault;
  EXPECT_EQ(result.exitCode, 0) << "check " << result.exitCode << " failed";
  EXPECT_EQ(folder.get("OUT.TXT"), "abcst");
  ASSERT_EQ(pc.console.programCalls().size(), 1u);
  EXPECT_EQ(pc.console.programCalls()[0].program, "C:\\COMMAND.COM");
  EXPECT_EQ(pc.console.programCalls()[0].arguments, (std::vector<std::string>{"/C", "echo hi"}));
}

TEST(PcMachine, DosErrorCodesFromTheConsolesReasons) {
  EXPECT_EQ(dosErrorFor("No such file or directory", true), 3);
  EXPECT_EQ(dosErrorFor("No such file or directory", false), 2);
  EXPECT_EQ(dosErrorFor("Too many open files", false), 4);
  EXPECT_EQ(dosErrorFor("Permission denied", true), 5);
  EXPECT_EQ(dosErrorFor("no files here", true), 5);
}

TEST(PcMachine, ExeImagesLoadAsDosLoadsThem) {
  // Today's packed image: its entry stub and code at the load addresses,
  // CS = DS = ES = SS = the PSP, IP and SP from the header.
  auto image = buildImage(std::vector<std::uint8_t>{'x', '\r', '\n'}, PackOptions{});
  ASSERT_TRUE(image) << image.error();
  Pc pc;
  const auto file = image->fileBytes();
  ASSERT_FALSE(pc.machine.load(file, {"COMSPEC=C:\\COMMAND.COM"}));
  EXPECT_EQ(pc.machine.reg(Reg::cs), PcMachine::pspSegment);
  EXPECT_EQ(pc.machine.reg(Reg::ss), PcMachine::pspSegment);
  EXPECT_EQ(pc.machine.reg(Reg::ds), PcMachine::pspSegment);
  EXPECT_EQ(pc.machine.reg(Reg::ip), 0x0100);
  EXPECT_EQ(pc.machine.reg(Reg::sp), 0xFFFE);
  EXPECT_EQ(pc.machine.bytes(PcMachine::pspSegment, layout::loadBase, file.size() - layout::headerSize),
            std::vector<std::uint8_t>(file.begin() + layout::headerSize, file.end()));
  EXPECT_EQ(pc.machine.word(PcMachine::pspSegment, 0x2C), PcMachine::environmentSegment);
  const auto environment = pc.machine.bytesUntil(PcMachine::environmentSegment, 0, 0, 100);
  ASSERT_TRUE(environment);
  EXPECT_EQ(std::string(environment->begin(), environment->end()), "COMSPEC=C:\\COMMAND.COM");
}

TEST(PcMachine, CliAndStiMaskAndUnmaskTheConsolesInterrupts) {
  struct MaskCounting : HeadlessConsole {
    int masks = 0;
    int unmasks = 0;
    void maskInterrupts() override { ++masks; }
    void unmaskInterrupts() override { ++unmasks; }
  } console;
  PcMachine machine(console);
  PcServices services(machine, console);
  // CLI; STI; CLI; STI; MOV AX,4C00h; INT 21h
  ASSERT_FALSE(machine.load(std::vector<std::uint8_t>{0xFA, 0xFB, 0xFA, 0xFB, 0xB8, 0x00, 0x4C, 0xCD, 0x21}, {}));
  EXPECT_EQ(machine.run().ending, Ending::exited);
  EXPECT_EQ(console.masks, 2);
  EXPECT_EQ(console.unmasks, 2);
  EXPECT_EQ(machine.instructions(), 6u);
}

TEST(PcMachine, RefusesFilesThatCannotLoad) {
  Pc pc;
  EXPECT_TRUE(pc.machine.load(std::vector<std::uint8_t>{'M', 'Z', 0}, {}));
  std::vector<std::uint8_t> header(0x40, 0);
  header[0] = 'M';
  header[1] = 'Z';
  header[4] = 9;  // nine pages that the file does not have
  EXPECT_TRUE(pc.machine.load(header, {}));
}

TEST(PcMachine, UnservedCallsAndLoopsStopTheMachine) {
  {
    Pc pc;
    // MOV AH,0Ah; INT 10h: a video function the console does not serve.
    const RunResult result = pc.run({0xB4, 0x0A, 0xCD, 0x10});
    EXPECT_EQ(result.ending, Ending::fault);
    EXPECT_NE(result.fault.find("INT 10h function 0Ah"), std::string::npos) << result.fault;
  }
  {
    Pc pc;
    pc.machine.setRunawayLimit(10000);
    const RunResult result = pc.run({0xEB, 0xFE});  // JMP $
    EXPECT_EQ(result.ending, Ending::runaway);
  }
  {
    Pc pc;
    const RunResult result = pc.run({0xCC});  // INT 3
    EXPECT_EQ(result.ending, Ending::fault);
  }
}

}  // namespace
}  // namespace selfdoc::dos
