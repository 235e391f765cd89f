// Helpers for the tests of the selfdoc command: scratch folders, files, and
// the built program run with its output captured (never on a terminal).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace selfdoc::test {

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string readString(const std::filesystem::path& path) {
  const auto bytes = readBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> corpusFile(const std::string& name) {
  return readBytes(std::filesystem::path(SELFDOC_CORPUS_DIR) / name);
}

// A fresh folder for one test, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("selfdoc-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program without a shell; standard input from /dev/null, the two
// outputs into files of the scratch folder.
inline RunResult runProgram(const ScratchFolder& scratch, const std::string& program,
                            const std::vector<std::string>& args) {
  const auto outPath = scratch / ".stdout";
  const auto errPath = scratch / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  RunResult result;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = readString(outPath);
  result.err = readString(errPath);
  return result;
}

inline RunResult runSelfdoc(const ScratchFolder& scratch, const std::vector<std::string>& args) {
  return runProgram(scratch, SELFDOC_BINARY, args);
}

// Lines of a text, split at LF.
inline int lineCount(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The options a help text lists in its option blocks ("-o, --output OUT"
// gives -o and --output). The main help's own block is the first one.
inline std::set<std::string> helpListedOptions(const std::string& help, bool firstBlockOnly) {
  std::set<std::string> options;
  std::istringstream lines(help);
  std::string line;
  bool inBlock = false;
  int blocks = 0;
  static const std::regex option(R"(^  (-[a-zA-Z]), (--[a-zA-Z0-9-]+)|^  (--[a-z0-9-]+))");
  while (std::getline(lines, line)) {
    if (line.starts_with("Options")) {
      inBlock = !firstBlockOnly || blocks == 0;
      ++blocks;
      continue;
    }
    if (line.empty()) inBlock = false;
    std::smatch m;
    if (!inBlock || !std::regex_search(line, m, option)) continue;
    for (int i = 1; i <= 3; ++i) {
      if (m[i].matched) options.insert(m[i]);
    }
  }
  return options;
}

}  // namespace selfdoc::test
