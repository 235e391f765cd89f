// Reporting and small helpers shared by the sub-commands.
#include <cstdio>

#include "app/cli.hpp"
#include "app/commands.hpp"

namespace selfdoc {

int usageError(const std::string& message) {
  std::fprintf(stderr, "selfdoc: %s\n", message.c_str());
  std::fprintf(stderr, "Try 'selfdoc --help' for more information.\n");
  return exitUsage;
}

int fileError(const std::string& path, const std::string& message) {
  std::fprintf(stderr, "selfdoc: %s: %s\n", path.c_str(), message.c_str());
  return exitUsage;
}

int documentError(const std::optional<std::string>& path, const std::string& message) {
  if (path) return fileError(*path, message);
  std::fprintf(stderr, "selfdoc: %s\n", message.c_str());
  return exitUsage;
}

void fileWarning(const std::string& path, const std::string& message) {
  std::fprintf(stderr, "selfdoc: %s: warning: %s\n", path.c_str(), message.c_str());
}

std::string documentTextUtf8(const OpenedDocument& document) {
  if (document.origin == DocumentOrigin::text) return textFileToUtf8(document.source);
  return storedTextToUtf8(document.image.text());
}

}  // namespace selfdoc
