// Maintenance tool: writes src/console/pc_glyphs.cpp, the PC's 8x16 glyphs,
// from the font that the system's libansilove exports as data
// (font_pc_80x25), so that pictures drawn with the table equal the ansilove
// command's. Run it after a libansilove update that changes the font:
//   cmake --build build --target selfdoc_glyph_table
//   build/selfdoc_glyph_table src/console/pc_glyphs.cpp
// tests/console/pc_glyphs_test.cpp holds the table to the installed library.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int glyphs = 256;
constexpr int glyphRows = 16;

const char* const header =
    "// The PC's 8x16 glyphs of code page 437, as the VGA's character\n"
    "// generator shows them in 80x25 text mode: 16 rows a glyph, top to bottom,\n"
    "// bit 7 of a row its leftmost pixel. Written by tools/glyph_table.cpp from\n"
    "// the font that libansilove exports as font_pc_80x25; do not edit by hand.\n"
    "//\n"
    "// The font data is libansilove's, under this licence:\n"
    "//\n"
    "// Copyright (c) 2011-2019 Stefan Vogt, Brian Cassidy\n"
    "// Copyright (c) 2011-2022 Frederic Cambus\n"
    "// All rights reserved.\n"
    "//\n"
    "// Redistribution and use in source and binary forms, with or without\n"
    "// modification, are permitted provided that the following conditions are met:\n"
    "//\n"
    "//  * Redistributions of source code must retain the above copyright\n"
    "//    notice, this list of conditions and the following disclaimer.\n"
    "//\n"
    "//  * Redistributions in binary form must reproduce the above copyright\n"
    "//    notice, this list of conditions and the following disclaimer in the\n"
    "//    documentation and/or other materials provided with the distribution.\n"
    "//\n"
    "// THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\"\n"
    "// AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE\n"
    "// IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE\n"
    "// ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS\n"
    "// BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR\n"
    "// CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF\n"
    "// SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS\n"
    "// INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN\n"
    "// CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE)\n"
    "// ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE\n"
    "// POSSIBILITY OF SUCH DAMAGE.\n"
    "#include \"console/pc_glyphs.hpp\"\n\n"
    "namespace selfdoc {\n\n"
    "const std::array<PcGlyph, 256> pcGlyphs = {{\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: selfdoc_glyph_table OUTPUT.cpp\n");
    return 2;
  }
  void* library = ::dlopen("libansilove.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "selfdoc_glyph_table: %s\n", ::dlerror());
    return 1;
  }
  const auto* font = static_cast<const unsigned char*>(::dlsym(library, "font_pc_80x25"));
  if (font == nullptr) {
    std::fprintf(stderr, "selfdoc_glyph_table: libansilove.so.1 has no font_pc_80x25\n");
    return 1;
  }
  std::string text = header;
  for (int g = 0; g < glyphs; ++g) {
    text += "    {";
    for (int r = 0; r < glyphRows; ++r) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", font[g * glyphRows + r]);
      text += byte;
      if (r + 1 < glyphRows) text += ", ";
    }
    char comment[16];
    std::snprintf(comment, sizeof comment, "},  // %02Xh\n", g);
    text += comment;
  }
  text += "}};\n\n}  // namespace selfdoc\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << text;
  if (!out.flush()) {
    std::fprintf(stderr, "selfdoc_glyph_table: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
