// HostFiles: the DOS file services (create, open, write, close) on the host
// file system, names used as typed relative to a base folder, and the two
// printer devices LPT1 and LPT2 as print commands fed on standard input.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

namespace selfdoc {

// The command behind each printer port: a program and its arguments,
// separated by spaces, run without a shell. Empty: no printer on that port.
struct PrintCommands {
  std::string lpt1;
  std::string lpt2;
};

// What a printer port runs when nothing else is said: SELFDOC_LPT1 and
// SELFDOC_LPT2 from the environment, otherwise "lp".
PrintCommands defaultPrintCommands();

// 1 or 2 when the name is the device LPT1 or LPT2 (any case, with or
// without one trailing colon); 0 for every other name.
int printerPort(std::string_view name);

// A command setting split on spaces into its program and arguments.
std::vector<std::string> splitCommand(std::string_view command);

class HostFiles {
 public:
  // An empty base means the current directory. A confined instance refuses
  // names that would leave the base folder (used by the headless console).
  explicit HostFiles(std::filesystem::path base = {}, bool confined = false,
                     PrintCommands printers = {});
  ~HostFiles();
  HostFiles(const HostFiles&) = delete;
  HostFiles& operator=(const HostFiles&) = delete;

  void setPrintCommands(PrintCommands printers) { printers_ = std::move(printers); }

  // A printer name starts its print command and gives the pipe to it; any
  // other name is a file, created empty or opened for reading and writing.
  OpenResult create(std::string_view name);
  OpenResult open(std::string_view name);
  // Writes every byte, however many pieces the system takes them in.
  FileStatus write(FileHandle handle, std::span<const std::uint8_t> bytes);
  // For a printer, also waits for the print command and reports its failure.
  FileStatus close(FileHandle handle);

 private:
  // A print command running with its standard input on a pipe.
  struct PrintJob {
    pid_t pid = -1;
    int errors = -1;  // what the command wrote on its standard error
    std::string program;
  };

  OpenResult openWith(std::string_view name, int flags);
  OpenResult startPrintJob(int port);
  FileStatus finishPrintJob(FileHandle handle, PrintJob job);

  std::filesystem::path base_;
  bool confined_;
  PrintCommands printers_;
  std::map<FileHandle, PrintJob> jobs_;
};

}  // namespace selfdoc
