// The sub-commands of selfdoc and the helpers they share for reporting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/text_options.hpp"
#include "document/open_document.hpp"
#include "document/web_page.hpp"

namespace selfdoc {

// Each takes the arguments after its name and returns the exit status.
int runPack(const std::vector<std::string>& args);
int runUnpack(const std::vector<std::string>& args);
int runInfo(const std::vector<std::string>& args);
int runRender(const std::vector<std::string>& args);
int runExport(const std::vector<std::string>& args);

// Writes the web page of a document (pack --web, export); the exit status.
int writeWebPage(const DocumentImage& image, const WebPageOptions& options, const std::string& output);

// "selfdoc: MESSAGE" and the hint to --help on stderr; returns exitUsage.
// The message, then where to read more: the sub-command's own help when
// it names one. Returns the usage exit status.
int usageError(const std::string& message, std::string_view command = {});
// "selfdoc: PATH: MESSAGE" on stderr; returns exitUsage.
int fileError(const std::string& path, const std::string& message);
// A document that could not be opened: fileError, or "selfdoc: MESSAGE"
// for the default document.
int documentError(const std::optional<std::string>& path, const std::string& message);
// An output that names the very file the command reads (however it is
// named) would destroy what it is made from: refused, "selfdoc: OUTPUT: ..."
// on stderr with exitUsage. Empty when they are different files.
std::optional<int> refuseOverwritingSource(const std::optional<std::string>& source, const std::string& output);
// Writes the text to standard output, all of it: 0, or when the write fails
// (a full disk, a closed pipe) "selfdoc: standard output: REASON" on stderr
// and exitUsage.
int writeStandardOutput(std::string_view text);
// "selfdoc: PATH: warning: MESSAGE" on stderr.
void fileWarning(const std::string& path, const std::string& message);

// An attribute as --attribute takes it: two hexadecimal digits.
std::optional<std::uint8_t> parseAttribute(std::string_view text);

// The document's text as UTF-8 with LF line ends: a text file's own
// characters, or the text a reader of an image sees, its markup taken out.
std::string documentTextUtf8(const OpenedDocument& document);

}  // namespace selfdoc
