// One headless DOSBox start with keyfeed in front of the program.
#include "dos/dosbox_run.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include "support/scratch_folder.hpp"

namespace selfdoc::dos {

namespace {

// The records of KEYS.BIN start with one of these letters: K is followed by the ASCII and scan
// codes, M by nothing, and W by one byte of ticks. The program keyfeed.com reads them, so both
// sides must change together.
constexpr std::uint8_t keyRecord = 'K';
constexpr std::uint8_t markRecord = 'M';
constexpr std::uint8_t waitRecord = 'W';
// After the page come two bytes for the cursor and one that holds the blinking bit, as screenFrom
// reads them.
constexpr std::size_t screenFileBytes = PcScreen::pageBytes + 3;
constexpr int timeoutSeconds = 120;

// A mark goes before every key, so the screens are taken at the same moments as the snapshots of a
// ViewerRun: before each key and once at the end. A key followed by a wait of 300 ticks becomes M,
// K, ASCII, scan, W 255, W 45, M.
std::vector<std::uint8_t> scriptFile(const std::vector<HeadlessConsole::Event>& script) {
  std::vector<std::uint8_t> bytes;
  for (const HeadlessConsole::Event& event : script) {
    if (event.key) {
      bytes.insert(bytes.end(), {markRecord, keyRecord, event.key->ascii, event.key->scan});
    } else {
      // The count is a single byte, so a longer wait is split into parts of at most 255. A wait of
      // 0 adds no record.
      for (std::uint32_t left = event.ticks; left > 0;) {
        const auto part = static_cast<std::uint8_t>(std::min<std::uint32_t>(left, 255));
        bytes.insert(bytes.end(), {waitRecord, part});
        left -= part;
      }
    }
  }
  bytes.push_back(markRecord);  // the screen when the script is used up
  return bytes;
}

// The autoexec section does the whole run: it mounts the folder as drive C, starts keyfeed with
// the program's name, and leaves DOSBox with exit. Without that last line the emulator would stay
// at its prompt until the timeout.
std::string configuration(const std::filesystem::path& drive, DosBoxMachine machine, const std::string& name) {
  std::ostringstream text;
  text << "[sdl]\nfullscreen=false\noutput=surface\n"
       << "[dosbox]\nmachine=" << (machine == DosBoxMachine::hercules ? "hercules" : "svga_s3")
       << "\nmemsize=16\n"
       << "[cpu]\ncore=normal\ncycles=max\n"
       << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
       << "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n"
       << "[serial]\nserial1=disabled\nserial2=disabled\n"
       << "[dos]\nxms=true\nems=false\numb=false\n"
       << "[autoexec]\nmount c \"" << drive.string() << "\"\nc:\nKEYFEED.COM " << name << "\nexit\n";
  return text.str();
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that is missing gives an empty string, and the callers use that as their test for it.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Changes only the ASCII letters, whatever the locale; other bytes stay as they are.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Reads at fixed offsets without checking the length, so the caller must have compared it with
// screenFileBytes. Cell i is the character at 2 * i and the attribute after it: row 1 starts at i
// = 80, bytes 160 and 161.
DumpedScreen screenFrom(const std::string& bytes) {
  DumpedScreen screen;
  for (int i = 0; i < PcScreen::rows * PcScreen::columns; ++i) {
    screen.cells.push_back(Cell{static_cast<std::uint8_t>(bytes[2 * i]), static_cast<std::uint8_t>(bytes[2 * i + 1])});
  }
  screen.cursor = Position{static_cast<std::uint8_t>(bytes[PcScreen::pageBytes]),
                           static_cast<std::uint8_t>(bytes[PcScreen::pageBytes + 1])};
  screen.blinking = (static_cast<std::uint8_t>(bytes[PcScreen::pageBytes + 2]) & 0x08) != 0;
  return screen;
}

}  // namespace

// Goes through the folders in the order of the PATH and takes the first match, as a shell would;
// the fixed list serves only when the variable is not set.
std::optional<std::filesystem::path> findDosBox() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/usr/local/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / "dosbox";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Lays out a drive folder, runs DOSBox on it once and reads back what was left there. Each step
// that fails sets failure and returns at once, so the other results count only when failure is not
// set.
DosBoxRun runInDosBox(const std::vector<std::uint8_t>& program, const std::string& programName,
                      const std::vector<HeadlessConsole::Event>& script, DosBoxMachine machine,
                      const DriveFiles& extraFiles) {
  DosBoxRun run;
  const auto dosbox = findDosBox();
  if (!dosbox) {
    run.failure = "no dosbox on the PATH";
    return run;
  }
  const test::ScratchFolder folder;
  const std::filesystem::path drive = folder.path / "c";
  std::filesystem::create_directories(drive);
  const std::string keyfeed = readFile(std::filesystem::path(SELFDOC_DOS_PROGRAMS_DIR) / "keyfeed.com");
  if (keyfeed.empty()) {
    run.failure = "keyfeed.com was not assembled";
    return run;
  }
  writeFile(drive / "KEYFEED.COM", {keyfeed.begin(), keyfeed.end()});
  writeFile(drive / "KEYS.BIN", scriptFile(script));
  writeFile(drive / upper(programName), program);
  for (const auto& [name, bytes] : extraFiles) writeFile(drive / name, bytes);
  // The stream is a temporary and is closed at the end of the statement, so the configuration is
  // on disk before DOSBox starts.
  std::ofstream(folder.path / "dosbox.conf") << configuration(drive, machine, upper(programName));

  // Headless: SDL's dummy video and audio drivers; one start per run.
  const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout " +
                              std::to_string(timeoutSeconds) + " '" + dosbox->string() + "' -conf '" +
                              (folder.path / "dosbox.conf").string() + "' -noconsole >'" +
                              (folder.path / "dosbox.log").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  // This is the wait status and not the plain exit code: when timeout stops the emulator it exits
  // with 124, which shows here as 124 * 256 = 31744.
  if (status != 0) {
    run.failure = "dosbox ended with status " + std::to_string(status) + ": " + readFile(folder.path / "dosbox.log");
    return run;
  }
  // keyfeed numbers the screens from SCR000.BIN to SCR999.BIN.
  for (int i = 0; i < 1000; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "SCR%03d.BIN", i);
    const std::filesystem::path path = drive / name;
    // The numbers run without gaps, so the first one missing is the end.
    if (!std::filesystem::exists(path)) break;
    const std::string bytes = readFile(path);
    if (bytes.size() != screenFileBytes) {
      run.failure = std::string(name) + " holds " + std::to_string(bytes.size()) + " bytes";
      return run;
    }
    run.screens.push_back(screenFrom(bytes));
    // Removed once read, so that the sweep over the folder below does not list the screens among
    // the program's files.
    std::filesystem::remove(path);
  }
  const std::string exit = readFile(drive / "EXIT.BIN");
  // Only a file of exactly two bytes is taken, and its first byte is the exit code; otherwise
  // exitCode keeps its initial value.
  if (exit.size() == 2) run.exitCode = static_cast<std::uint8_t>(exit[0]);
  // Collects what is left under upper-case names. Only the three files of keyfeed are passed over,
  // so the program itself and the extra files appear too, if they are still there.
  for (const auto& entry : std::filesystem::directory_iterator(drive)) {
    const std::string name = upper(entry.path().filename().string());
    if (name == "KEYFEED.COM" || name == "KEYS.BIN" || name == "EXIT.BIN") continue;
    run.files[name] = readFile(entry.path());
  }
  return run;
}

}  // namespace selfdoc::dos
