// Telling man's and git's texts from the environment and the parent processes.
#include "app/pager_environment.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace selfdoc {

namespace {

// A process's arguments, from /proc; none when they cannot be read.
std::vector<std::string> processArguments(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t end = all.find('\0', at);
    arguments.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return arguments;
}

// A process's parent, from /proc; 0 when it cannot be read.
long parentOf(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(file, stat);
  // The name in parentheses may hold spaces: the fields follow its last ")".
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long parent = 0;
  fields >> state >> parent;
  return parent;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> gitCommandOf(const std::vector<std::string>& arguments) {
  if (arguments.empty() || baseName(arguments[0]) != "git") return std::nullopt;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // git's own options before the command; these take the next argument.
    if (a == "-C" || a == "-c" || a == "--git-dir" || a == "--work-tree" || a == "--namespace") {
      ++i;
      continue;
    }
    if (!a.empty() && a[0] == '-') continue;
    return "git " + a;
  }
  return std::string("git");
}

std::optional<std::string> standardInputTitle() {
  if (const char* page = std::getenv("MAN_PN"); page != nullptr && *page != '\0') return std::string(page);
  // git runs its pager as its child, itself or through "sh -c", and takes
  // GIT_PAGER_IN_USE out of the pager's environment: the parent is asked.
  // Further up, a git is no pager's (a hook, an alias running a pipe).
  const long parent = ::getppid();
  const std::vector<std::string> arguments = processArguments(parent);
  if (auto command = gitCommandOf(arguments)) return command;
  const bool shell = !arguments.empty() && (baseName(arguments[0]) == "sh" || baseName(arguments[0]) == "dash" ||
                                            baseName(arguments[0]) == "bash");
  if (shell && arguments.size() > 1 && arguments[1] == "-c") return gitCommandOf(processArguments(parentOf(parent)));
  return std::nullopt;
}

std::string manWidthNote() {
  if (std::getenv("MAN_PN") == nullptr || std::getenv("MANWIDTH") != nullptr) return {};
  return std::string(manWidthAdvice);
}

}  // namespace selfdoc
