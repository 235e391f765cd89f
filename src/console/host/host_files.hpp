// HostFiles: the DOS file services (create, open, write, close) on the host
// file system, names used as typed relative to a base folder, and the two
// printer devices LPT1 and LPT2 as print commands fed on standard input.
// Only what takes bytes without freezing the viewer is opened: regular
// files, pipes that someone reads, the null device and the printers.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <optional>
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

// A command setting split on spaces into its program and arguments.
std::vector<std::string> splitCommand(std::string_view command);

class HostFiles {
 public:
  // An empty base means the current directory. A confined instance refuses
  // names that would leave the base folder (used by the headless console).
  explicit HostFiles(std::string base = {}, bool confined = false,
                     PrintCommands printers = {});
  ~HostFiles();
  HostFiles(const HostFiles&) = delete;
  HostFiles& operator=(const HostFiles&) = delete;

  void setPrintCommands(PrintCommands printers) { printers_ = std::move(printers); }

  // A printer name starts its print command and gives the pipe to it; any
  // other name is a file, created empty or opened for writing over its start.
  // Nothing that could block is waited for: a pipe that nobody reads, a
  // device, a socket or a folder is refused with the reason.
  // A regular file (or one to be made) is never written where it stands:
  // the bytes go to a new file beside it, which replaces it at the close
  // when every write went through, and is removed otherwise, so that a
  // failure (a full disk) leaves the old file as it was and no part of a
  // new one. The replacement keeps the old file's mode; for open, also its
  // bytes past the ones written. A symbolic link is followed: the file it
  // leads to is replaced, the link stays.
  // A file that may be written but not replaced (a mount point, another
  // user's file in a sticky folder, a file in a folder the user may not
  // write) is written where it stands at the close, and only once room
  // for all of the new text is reserved: a full disk refuses it and the
  // old text stays whole.
  // With `seen` (what lookUp said when the reader was asked), nothing is
  // opened when the name stands for something else now, and the result
  // says `changed`; the folder of the file is held from here to the close,
  // which puts nothing in place of a name that changed meanwhile.
  OpenResult create(std::string_view name, const FileFacts* seen = nullptr);
  OpenResult open(std::string_view name, const FileFacts* seen = nullptr);
  // What the name stands for, the way create and open would take it.
  FileFacts lookUp(std::string_view name) const;
  // Writes every byte, however many pieces the system takes them in.
  FileStatus write(FileHandle handle, std::span<const std::uint8_t> bytes);
  // For a printer, also waits for the print command and reports its failure.
  FileStatus close(FileHandle handle);

  // The write and the close in steps that never wait: each step writes what
  // the target takes at once, and gives the outcome when every byte is out
  // and the handle closed (for a printer: when its command has ended; a
  // failed command's reason comes before a failed write's). The bytes stay
  // the caller's and must outlive the output.
  // A piece that is not the last leaves the handle open once it is out.
  void beginOutput(FileHandle handle, std::span<const std::uint8_t> bytes, bool last = true);
  std::optional<FileStatus> stepOutput(FileHandle handle);
  // Abandons an output: the handle is closed, a print command and whatever
  // it started are ended (SIGTERM, then SIGKILL to its process group).
  void cancelOutput(FileHandle handle);

 private:
  // A print command running with its standard input on a pipe.
  struct PrintJob {
    pid_t pid = -1;
    int errors = -1;  // what the command wrote on its standard error
    std::string program;
  };

  // An output under way: how far it got and how the write went.
  struct Output {
    std::span<const std::uint8_t> bytes;
    std::size_t done = 0;
    FileStatus written;
    bool inputClosed = false;  // a printer's pipe is shut; its command runs on
    bool last = true;          // no piece follows these bytes
  };

  // A regular file being written through a new file beside it.
  struct Replacement {
    int folder = -1;                // the target's folder (links followed), held open
    std::string temporary;          // the new file in it, renamed over the target at the close;
                                    // empty: an unnamed file, written over the target
    std::string target;             // the name of the file replaced, in the folder
    std::optional<struct stat> old;  // the target as it was, if it existed
    int oldFile = -1;               // and held, so that its identity names no other file meanwhile
    bool keepTail = false;          // the old bytes past the new ones stay (open)
    std::optional<std::string> failure;  // the first write that failed
  };

  // The host path of a typed name, or why the name is refused.
  std::optional<std::string> pathOf(std::string_view name, std::string& refusal) const;
  OpenResult openWith(std::string_view name, int flags, const FileFacts* seen);
  OpenResult openReplacement(const std::string& target, bool keepTail, const FileFacts* seen);
  // Puts the new file in place of the target: renamed over it, or written
  // over it where it cannot be replaced. The failure, if any.
  std::optional<std::string> putInPlace(const Replacement& replacement, int handle);
  // A write on the handle failed: a replacement remembers it and is not made.
  void noteFailure(FileHandle handle, const FileStatus& status);
  // Closes a file handle; a replacement is put in place, or removed when
  // `commit` is false or a write failed.
  FileStatus closeFileHandle(FileHandle handle, bool commit = true);
  OpenResult startPrintJob(int port);
  FileStatus finishPrintJob(FileHandle handle, PrintJob job);
  // How an ended print command went, from its wait status and what it said.
  static FileStatus printOutcome(const PrintJob& job, int status);
  // Writes what the target takes now; false when more is left for later.
  bool writeWhatFits(FileHandle handle, Output& output);

  std::string base_;
  bool confined_;
  PrintCommands printers_;
  std::map<FileHandle, PrintJob> jobs_;
  std::map<FileHandle, Output> outputs_;
  std::map<FileHandle, Replacement> replacements_;
};

}  // namespace selfdoc
