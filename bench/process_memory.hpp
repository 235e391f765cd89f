// What a measured process holds in memory, read from /proc.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace selfdoc::bench {

// The peak resident set of process `pid` so far, in KiB; 0 when unknown.
inline long peakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace selfdoc::bench
