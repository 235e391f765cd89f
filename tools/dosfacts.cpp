// Build-time tool: writes the nasm include (facts.inc) of what the DOS
// viewer in dos/ shares with the C++ viewer, read from the C++ headers
// themselves: the screen geometry and attributes, the prompt field's keys,
// the document commands that repeat, the texts of the question and the
// messages, and the list of code areas as nasm sections. A fact changed in
// a header changes the assembled viewer; one renamed or removed there stops
// this tool's build.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "console/key.hpp"
#include "image/command_tables.hpp"
#include "image/dos_viewer.hpp"
#include "output/run_command.hpp"
#include "render/status_message.hpp"
#include "search/goto_line.hpp"
#include "search/prompt_field.hpp"
#include "search/search.hpp"
#include "tools/nasm_text.hpp"
#include "core/viewer_core.hpp"

namespace {

namespace sd = selfdoc;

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: selfdoc_dosfacts FACTS.inc\n");
    return 2;
  }
  Include inc;
  inc.line("; Generated from the C++ headers by selfdoc_dosfacts (tools/dosfacts.cpp) at build time;");
  inc.line("; do not edit.");

  inc.comment("The screen and its frame (core/viewer_core.hpp).");
  inc.value("titleRow", sd::titleRow);
  inc.value("textWindowTop", sd::textWindowTop);
  inc.value("textWindowBottom", sd::textWindowBottom);
  inc.value("pageLines", sd::pageLines);
  inc.value("statusRow", sd::statusRow);
  inc.code("frameAttribute", sd::frameAttribute);
  inc.code("quitAttribute", sd::quitAttribute);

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

  inc.comment("F1 to F10, and the document commands that repeat (image/command_tables.hpp).");
  inc.code("labelKeyFirstScan", sd::labelKeyFirstScan);
  inc.code("labelKeyLastScan", sd::labelKeyLastScan);
  std::string repeating;
  for (const sd::PresentationCommand& row : sd::presentationCommands) {
    if (!row.repeats) continue;
    for (int c = row.first; c <= row.last; ++c) repeating += static_cast<char>(c);
  }
  inc.text("repeatingCommands", repeating);

  inc.comment("The question before a command runs (output/run_command.hpp).");
  inc.code("askAttribute", sd::askAttribute);
  inc.text("askHeader", sd::askHeader);
  inc.text("askHeaderEnd", sd::askHeaderEnd);
  inc.text("askQuestion", sd::askQuestion);
  inc.text("comspec", sd::comspec);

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

  std::ofstream out(argv[1], std::ios::binary);
  out << inc.str();
  return out ? 0 : 1;
}
