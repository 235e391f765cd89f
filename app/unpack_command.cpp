// selfdoc unpack: the stored text of a document, byte for byte or as UTF-8.
#include <unistd.h>

#include "app/commands.hpp"
#include "app/file_io.hpp"

namespace selfdoc {

int runUnpack(const std::vector<std::string>& args) {
  std::optional<std::string> source;
  std::string output = "-";
  bool utf8 = false;
  TextSettings settings;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string error;
    if (parseTextOption(args, i, settings, error)) {
      if (!error.empty()) return usageError(error);
    } else if (a == "-o" || a == "--output") {
      const auto value = optionValue(args, i);
      if (!value || value->empty()) return usageError("option '" + a + "' needs a file name");
      output = *value;
    } else if (a == "--utf8") {
      utf8 = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usageError("unknown option '" + a + "' for unpack");
    } else if (!source) {
      source = a;
    } else {
      return usageError("unpack takes one document");
    }
  }
  const auto document = source ? openDocument(*source, settings) : openDefaultDocument();
  if (!document) return documentError(source, document.error());
  // Raw code page bytes would reach the terminal as controls: a terminal
  // gets the UTF-8 form.
  if (output == "-" && isTerminal(STDOUT_FILENO)) utf8 = true;
  const auto text = document->image.text();
  std::optional<std::string> failure;
  if (utf8) {
    const std::string converted = storedTextToUtf8(text);
    failure = writeWholeFile(output, std::span<const std::uint8_t>(
                                         reinterpret_cast<const std::uint8_t*>(converted.data()), converted.size()));
  } else {
    failure = writeWholeFile(output, text);
  }
  if (failure) return fileError(output == "-" ? std::string("standard output") : output, *failure);
  return 0;
}

}  // namespace selfdoc
