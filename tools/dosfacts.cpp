// Build-time tool: writes the nasm include (facts.inc) of what the DOS
// viewer in dos/ shares with the C++ viewer, read from the C++ headers
// themselves: the image's addresses and the format's values, the screen
// geometry and attributes, the prompt field's keys, the presentation
// commands, the texts of the question and the messages, and the list of
// code areas as nasm sections. A fact changed in a header changes the
// assembled viewer; one renamed or removed there, or one that the assembly
// needs and no header names, stops this tool's build with its name.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "console/key.hpp"
#include "core/viewer_core.hpp"
#include "image/command_tables.hpp"
#include "image/dos_viewer.hpp"
#include "image/format.hpp"
#include "image/layout.hpp"
#include "output/run_command.hpp"
#include "render/status_message.hpp"
#include "search/goto_line.hpp"
#include "search/prompt_field.hpp"
#include "search/search.hpp"
#include "tools/nasm_text.hpp"

namespace {

namespace sd = selfdoc;
namespace layout = selfdoc::layout;
namespace format = selfdoc::format;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "selfdoc_dosfacts: %s\n", message.c_str());
  std::exit(1);
}

std::string hex(long value, int width = 2) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%0*lXh", width, value);
  return (digits[0] > '9' ? "0" : "") + std::string(digits);
}

class Include {
 public:
  void comment(std::string_view text) { out_ << "\n; " << text << "\n"; }

  void value(std::string_view name, long value) { out_ << name << " equ " << value << "\n"; }
  // A code, an attribute or an address: in hex, as the assembly writes them.
  void code(std::string_view name, long value) { out_ << name << " equ " << hex(value) << "\n"; }

  // NAME.text: the operands of a db that give the text's bytes exactly.
  void text(std::string_view name, std::string_view bytes) {
    if (bytes.empty()) fail("the text " + std::string(name) + " is empty");
    out_ << "%define " << name << ".text " << selfdoc::tools::nasmBytes(bytes) << "\n";
  }

  void line(std::string_view text) { out_ << text << "\n"; }

  std::string str() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

// Every address of layout.hpp, under its own name.
void writeLayout(Include& inc) {
  inc.comment("The image's load addresses and sizes (image/layout.hpp).");
  inc.code("loadBase", layout::loadBase);
  inc.code("fileToLoad", layout::fileToLoad);
  inc.code("headerSize", layout::headerSize);
  inc.code("segmentSize", layout::segmentSize);
  inc.code("entryStub", layout::entryStub);
  inc.value("entryStubSize", layout::entryStubSize);
  inc.code("noticeText", layout::noticeText);
  inc.value("noticeSize", layout::noticeSize);
  inc.code("pressAnyKeyMessage", layout::pressAnyKeyMessage);
  inc.value("pressAnyKeyMessageSize", layout::pressAnyKeyMessageSize);
  inc.code("wrongModeMessage", layout::wrongModeMessage);
  inc.value("wrongModeMessageSize", layout::wrongModeMessageSize);
  inc.code("videoSegment", layout::videoSegment);
  inc.code("statusPort", layout::statusPort);
  inc.code("cellOffset", layout::cellOffset);
  inc.code("autoScrollRequest", layout::autoScrollRequest);
  inc.code("quitRequest", layout::quitRequest);
  inc.code("outputHidden", layout::outputHidden);
  inc.code("pendingLabel", layout::pendingLabel);
  inc.code("reservedByte", layout::reservedByte);
  inc.code("keysRestricted", layout::keysRestricted);
  inc.code("directVideo", layout::directVideo);
  inc.code("viewerCode", layout::viewerCode);
  inc.value("viewerCodeSize", layout::viewerCodeSize);
  inc.code("scrollDirection", layout::scrollDirection);
  inc.code("insertMode", layout::insertMode);
  inc.code("videoRequests", layout::videoRequests);
  inc.code("writeOutPrompt", layout::writeOutPrompt);
  inc.value("writeOutPromptSize", layout::writeOutPromptSize);
  inc.code("fileNameField", layout::fileNameField);
  inc.code("textAttribute", layout::textAttribute);
  inc.code("statusTemplate", layout::statusTemplate);
  inc.value("statusTemplateSize", layout::statusTemplateSize);
  inc.code("commandScanCodes", layout::commandScanCodes);
  inc.value("commandScanCodeCount", layout::commandScanCodeCount);
  inc.code("titleBuffer", layout::titleBuffer);
  inc.value("titleBufferSize", layout::titleBufferSize);
  inc.code("searchLength", layout::searchLength);
  inc.code("searchField", layout::searchField);
  inc.code("gotoLinePrompt", layout::gotoLinePrompt);
  inc.code("lineNumberField", layout::lineNumberField);
  inc.code("findPrompt", layout::findPrompt);
  inc.code("topLine", layout::topLine);
  inc.code("columnOffset", layout::columnOffset);
  inc.code("paintRow", layout::paintRow);
  inc.code("textLength", layout::textLength);
  inc.code("lineCount", layout::lineCount);
  inc.code("lineTableAddress", layout::lineTableAddress);
  inc.code("stackArea", layout::stackArea);
  inc.code("stackTop", layout::stackTop);
  inc.code("savedStackSegment", layout::savedStackSegment);
  inc.code("savedStackPointer", layout::savedStackPointer);
  inc.code("commandTail", layout::commandTail);
  inc.code("execParameterBlock", layout::execParameterBlock);
  inc.value("execParameterBlockSize", layout::execParameterBlockSize);
  inc.code("runCommandCode", layout::runCommandCode);
  inc.code("text", layout::text);
  inc.value("statusReplaceable", layout::statusReplaceable);
  inc.value("statusRowDigits", layout::statusRowDigits);
  inc.value("statusRowDigitCount", layout::statusRowDigitCount);
  inc.value("statusColumnDigits", layout::statusColumnDigits);
  inc.value("statusColumnDigitCount", layout::statusColumnDigitCount);
}

// The values of format.hpp that the viewer reads; the executable header's
// fields are the image builder's alone.
void writeFormat(Include& inc) {
  inc.comment("The text's bytes and its markup (image/format.hpp).");
  inc.code("cr", format::cr);
  inc.code("lf", format::lf);
  inc.code("tab", format::tab);
  inc.code("esc", format::esc);
  inc.code("endOfFile", format::endOfFile);
  inc.code("space", format::space);
  inc.code("stringEnd", format::stringEnd);
  inc.code("tilde", format::tilde);
  inc.code("commandMark", format::commandMark);
  inc.code("labelMark", format::labelMark);
  inc.code("argumentOpen", format::argumentOpen);
  inc.code("argumentClose", format::argumentClose);

  inc.comment("The request and mode bytes' values, the fields' sizes and the arguments' limits.");
  inc.code("scrollForwardRequest", format::scrollForwardRequest);
  inc.code("scrollBackwardRequest", format::scrollBackwardRequest);
  inc.code("goToTopRequest", format::goToTopRequest);
  inc.code("requestSet", format::requestSet);
  inc.value("switchOn", format::switchOn);
  inc.code("brightBackgrounds", format::brightBackgrounds);
  inc.value("fileNameSlots", format::fileNameSlots);
  inc.value("searchSlots", format::searchSlots);
  inc.value("lineNumberSlots", format::lineNumberSlots);
  inc.value("promptBytes", format::promptBytes);
  inc.value("titleLimit", format::titleLimit);
  inc.value("footerLimit", format::footerLimit);
  inc.value("searchLimit", format::searchLimit);
  inc.value("commandLimit", format::commandLimit);
  inc.value("shiftStep", format::shiftStep);
  inc.value("shiftLimit", format::shiftLimit);

  inc.comment("The text screen and the video modes.");
  inc.value("screenRows", format::screenRows);
  inc.value("screenColumns", format::screenColumns);
  inc.value("greyTextMode", format::greyTextMode);
  inc.value("colourTextMode", format::colourTextMode);
  inc.value("monoTextMode", format::monoTextMode);
  inc.code("colourVideoSegment", format::colourVideoSegment);
  inc.code("monoVideoSegment", format::monoVideoSegment);
  inc.code("colourStatusPort", format::colourStatusPort);
  inc.code("monoStatusPort", format::monoStatusPort);
}

void writeFrame(Include& inc) {
  inc.comment("The screen and its frame (core/viewer_core.hpp).");
  inc.value("titleRow", sd::titleRow);
  inc.value("textWindowTop", sd::textWindowTop);
  inc.value("textWindowBottom", sd::textWindowBottom);
  inc.value("pageLines", sd::pageLines);
  inc.value("statusRow", sd::statusRow);
  inc.code("frameAttribute", sd::frameAttribute);
  inc.code("quitAttribute", sd::quitAttribute);
}

void writePrompts(Include& inc) {
  inc.comment("The prompt field (search/prompt_field.hpp) and its keys' scan codes (console/key.hpp).");
  inc.code("blankAttribute", sd::blankAttribute);
  inc.code("contentAttribute", sd::contentAttribute);
  inc.code("asciiBackspace", sd::asciiBackspace);
  inc.code("firstTyped", sd::firstTyped);
  inc.code("lastTyped", sd::lastTyped);
  inc.code("scan.home", sd::scan::home);
  inc.code("scan.left", sd::scan::left);
  inc.code("scan.right", sd::scan::right);
  inc.code("scan.end", sd::scan::end);
  inc.code("scan.insert", sd::scan::insert);
  inc.code("scan.del", sd::scan::del);

  inc.comment("Where the prompts' fields start (search/search.hpp, search/goto_line.hpp).");
  inc.value("searchFieldColumn", sd::searchFieldColumn);
  inc.value("lineNumberFieldColumn", sd::lineNumberFieldColumn);
}

// A command character as a part of a nasm name: a letter or a digit as
// itself, any other byte as x and its hex code.
std::string nameOfCharacter(std::uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    return std::string(1, static_cast<char>(c));
  }
  char digits[8];
  std::snprintf(digits, sizeof digits, "x%02X", c);
  return digits;
}

// The presentation commands in the table's order: the one-character rows
// as the characters looked up and the table of their handlers, which the
// assembly names by character (commandAction.C), and the one range, the
// label digits, that the viewer compares instead.
void writePresentationCommands(Include& inc) {
  inc.comment("F1 to F10, and the presentation commands (image/command_tables.hpp).");
  inc.code("labelKeyFirstScan", sd::labelKeyFirstScan);
  inc.code("labelKeyLastScan", sd::labelKeyLastScan);
  std::string characters;
  std::string repeating;
  std::string actions;
  int ranges = 0;
  for (const sd::PresentationCommand& row : sd::presentationCommands) {
    if (row.repeats) {
      for (int c = row.first; c <= row.last; ++c) repeating += static_cast<char>(c);
    }
    if (row.first != row.last) {
      if (row.action != sd::CommandAction::requestLabel || ranges++ > 0) {
        fail("only the label digits may be a range of command characters");
      }
      inc.code("labelCommandFirst", row.first);
      inc.code("labelCommandLast", row.last);
      continue;
    }
    characters += static_cast<char>(row.first);
    actions += (actions.empty() ? "  dw " : ", ") + ("commandAction." + nameOfCharacter(row.first));
  }
  if (ranges != 1) fail("the label digits' row is missing from presentationCommands");
  inc.text("presentationCommandCharacters", characters);
  inc.line("%macro presentationCommandActions 0");
  inc.line(actions);
  inc.line("%endmacro");
  inc.text("repeatingCommands", repeating);
}

void writeQuestion(Include& inc) {
  inc.comment("The question before a command runs (output/run_command.hpp).");
  inc.code("askAttribute", sd::askAttribute);
  inc.text("askHeader", sd::askHeader);
  inc.text("askHeaderEnd", sd::askHeaderEnd);
  inc.text("askQuestion", sd::askQuestion);
  inc.text("comspec", sd::comspec);
}

void writeWriteReasons(Include& inc) {
  inc.comment("A failed write-out's message (render/status_message.hpp): code, length, text a row.");
  inc.text("cannotWrite", sd::cannotWrite);
  // Stored with one word store: two bytes, the first in the low byte.
  if (sd::reasonSeparator.size() != 2) fail("the write reason's separator is not two bytes");
  inc.code("reasonSeparatorWord", static_cast<unsigned char>(sd::reasonSeparator[0]) |
                                      static_cast<unsigned char>(sd::reasonSeparator[1]) << 8);
  // The viewer looks a code up row by row and stops at the last, which
  // answers every code not listed.
  inc.code("otherDosError", sd::otherDosError);
  for (std::size_t i = 0; i < sd::dosWriteReasons.size(); ++i) {
    const bool last = i + 1 == sd::dosWriteReasons.size();
    if ((sd::dosWriteReasons[i].code == sd::otherDosError) != last) {
      fail("the write reason for otherDosError must be the last row, and only it");
    }
  }
  inc.line("%macro writeReasonRows 0");
  for (const sd::DosWriteReason& reason : sd::dosWriteReasons) {
    if (reason.text.empty() || reason.text.size() > 255) fail("a write reason's length is not a byte");
    inc.line("  db " + std::to_string(reason.code) + ", " + std::to_string(reason.text.size()) + ", " +
             selfdoc::tools::nasmBytes(reason.text));
  }
  inc.line("%endmacro");
}

void writeCodeAreas(Include& inc) {
  inc.comment("The viewer's signature (image/dos_viewer.hpp), before its version digits.");
  inc.text("dosViewerSignature", sd::dosViewerSignature);

  inc.comment(
      "The code areas (image/dos_viewer.hpp), a section each in image order, then the table of\n"
      "; their lengths. `area NAME` begins code in an area; areaSizeTable, once at the end, closes\n"
      "; every area and writes the table.");
  std::string previous;
  for (const sd::DosViewerArea& area : sd::dosViewerAreas) {
    const std::string section(area.section);
    inc.line("section " + section + (previous.empty() ? " start=0" : " follows=" + previous) +
             " vstart=" + hex(area.address, 4) + " align=1");
    previous = section;
  }
  inc.line("section sizes follows=" + previous + " vstart=0 align=1");
  for (const sd::DosViewerArea& area : sd::dosViewerAreas) {
    inc.line("%define area." + std::string(area.section) + ".known");
  }
  inc.line("%macro area 1");
  inc.line("%ifndef area.%1.known");
  inc.line("%error no code area is called %1 in dosViewerAreas");
  inc.line("%endif");
  inc.line("section %1");
  inc.line("%1_start:");
  inc.line("%endmacro");
  inc.line("%macro areaSizeTable 0");
  for (const sd::DosViewerArea& area : sd::dosViewerAreas) {
    inc.line("section " + std::string(area.section));
    inc.line(std::string(area.section) + "_end:");
  }
  inc.line("section sizes");
  for (const sd::DosViewerArea& area : sd::dosViewerAreas) {
    const std::string section(area.section);
    inc.line("  dw " + section + "_end - " + section + "_start");
  }
  inc.line("%endmacro");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: selfdoc_dosfacts FACTS.inc\n");
    return 2;
  }
  Include inc;
  inc.line("; Generated from the C++ headers by selfdoc_dosfacts (tools/dosfacts.cpp) at build time;");
  inc.line("; do not edit.");
  writeLayout(inc);
  writeFormat(inc);
  writeFrame(inc);
  writePrompts(inc);
  writePresentationCommands(inc);
  writeQuestion(inc);
  writeWriteReasons(inc);
  writeCodeAreas(inc);
  std::ofstream out(argv[1], std::ios::binary);
  out << inc.str();
  return out ? 0 : 1;
}
