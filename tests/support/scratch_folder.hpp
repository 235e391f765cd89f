// A fresh folder under the system's temporary folder for one test, removed
// afterwards, with small helpers for the files in it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <random>
#include <string>

namespace selfdoc::test {

struct ScratchFolder {
  std::filesystem::path path;

  ScratchFolder() {
    std::random_device seed;
    path = std::filesystem::temp_directory_path() /
           ("selfdoc-test-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  void put(const std::string& name, const std::string& content) const {
    std::ofstream(path / name, std::ios::binary) << content;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // An executable shell script in the folder; returns its path.
  std::string script(const std::string& name, const std::string& body) const {
    put(name, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(path / name, std::filesystem::perms::owner_all);
    return (path / name).string();
  }
};

// A small file system of its own (a tmpfs of 64 KiB) in a scratch folder,
// so that a write can really meet a full disk; not mounted where mounting
// is not allowed (a test then skips).
struct SmallDisk {
  ScratchFolder scratch;
  std::filesystem::path path = scratch.path / "disk";
  bool mounted = false;

  SmallDisk() {
    std::filesystem::create_directory(path);
    const std::string command = "mount -t tmpfs -o size=64k tmpfs '" + path.string() + "' 2>/dev/null";
    mounted = ::geteuid() == 0 && std::system(command.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted && std::system(("umount '" + path.string() + "'").c_str()) != 0) {
      std::filesystem::remove_all(path);
    }
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  void put(const std::string& name, const std::string& content) const {
    std::ofstream(path / name, std::ios::binary) << content;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

}  // namespace selfdoc::test
