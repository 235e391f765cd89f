// The console of a web page: keys from the browser, ticks from its clock,
// the screen drawn by the page whenever the viewer waits, a write-out
// offered as a download. A page runs no program and has no printer.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

namespace selfdoc {

// What the page does for the console. In the browser these are the page
// script's functions; tests stand in for them.
class WebHost {
 public:
  virtual ~WebHost() = default;
  // Milliseconds since local midnight.
  virtual double now() = 0;
  // Shows the screen as it stands, then waits until a key comes or the
  // milliseconds have passed (negative: until a key comes). Keys that come
  // meanwhile are handed to WebConsole::pushKey.
  virtual void wait(double milliseconds) = 0;
  // Offers the bytes to the reader as a file of that name.
  virtual void download(std::string_view name, std::span<const std::uint8_t> bytes) = 0;
};

// Why a write-out to LPT1 or LPT2 fails in a page.
inline constexpr std::string_view webCannotPrint = "a web page cannot print";
// Why a program cannot start from a page.
inline constexpr std::string_view webRunsNoProgram = "Commands do not run in a web page";

class WebConsole : public Console {
 public:
  explicit WebConsole(WebHost& host) : host_(host) {}

  // A key from the browser, in the order typed.
  void pushKey(Key key) { keys_.push_back(key); }

  int getVideoMode() override { return 3; }
  // Every name but a printer's is a new file, handed over when closed.
  OpenResult createFile(std::string_view name) override;
  OpenResult openFile(std::string_view name) override { return createFile(name); }
  FileStatus writeFile(FileHandle handle, std::span<const std::uint8_t> bytes) override;
  FileStatus closeFile(FileHandle handle) override;
  ProgramResult execProgram(const std::string& program, const std::vector<std::string>& arguments) override;
  std::vector<std::string> environment() const override { return {}; }
  int exitProcess(int code) override { return code; }
  int terminateProgram() override { return 0; }

 protected:
  Key waitForKey() override;
  std::optional<Key> lookForKey() override;
  std::optional<Key> sleepForKey() override;
  std::uint32_t lookAtTicks() override;
  void sleepForTick() override;

 private:
  struct Download {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };

  // Milliseconds from now to the next tick of the PC's timer.
  double untilNextTick();

  WebHost& host_;
  std::deque<Key> keys_;
  std::map<FileHandle, Download> downloads_;
  FileHandle nextHandle_ = 5;  // after the handles DOS keeps for itself
};

}  // namespace selfdoc
