// Maintenance tool: writes src/console/pc_glyphs.cpp, the PC's 8x16 glyphs,
// and src/art/art_font_data.cpp, the other fonts that art names (the Amiga's,
// the 8x8 font of 80x50, the code pages'), from the fonts that the system's
// libansilove exports as data, so that pictures drawn with them equal the
// ansilove command's. Run it after a libansilove update that changes a font:
//   cmake --build build --target selfdoc_glyph_table
//   build/selfdoc_glyph_table src/console/pc_glyphs.cpp src/art/art_font_data.cpp
// tests/console/pc_glyphs_test.cpp and tests/art/art_fonts_test.cpp hold the
// tables to the installed library.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "art/art_fonts.hpp"

namespace {

constexpr int glyphs = 256;
constexpr int glyphRows = 16;

const char* const pcHead =
    "// The PC's 8x16 glyphs of code page 437, as the VGA's character\n"
    "// generator shows them in 80x25 text mode: 16 rows a glyph, top to bottom,\n"
    "// bit 7 of a row its leftmost pixel. Written by tools/glyph_table.cpp from\n"
    "// the font that libansilove exports as font_pc_80x25; do not edit by hand.\n"
    "//\n";

const char* const artHead =
    "// The glyphs of the fonts that art names (art/art_fonts.hpp), font after\n"
    "// font, 256 glyphs each, a byte a row, bit 7 the leftmost pixel. Written by\n"
    "// tools/glyph_table.cpp from the fonts that libansilove exports; do not\n"
    "// edit by hand.\n"
    "//\n";

const char* const licence =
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
    "// POSSIBILITY OF SUCH DAMAGE.\n";

const unsigned char* exportedFont(void* library, std::string_view name) {
  const std::string symbol(name);
  const auto* font = static_cast<const unsigned char*>(::dlsym(library, symbol.c_str()));
  if (font == nullptr) std::fprintf(stderr, "selfdoc_glyph_table: libansilove.so.1 has no %s\n", symbol.c_str());
  return font;
}

std::string pcTable(const unsigned char* font) {
  std::string text = std::string(pcHead) + licence +
                     "#include \"console/pc_glyphs.hpp\"\n\n"
                     "namespace selfdoc {\n\n"
                     "const std::array<PcGlyph, 256> pcGlyphs = {{\n";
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
  return text + "}};\n\n}  // namespace selfdoc\n";
}

// One line a glyph, each font introduced by its name; none when a font is missing.
std::optional<std::string> artTable(void* library) {
  std::string text = std::string(artHead) + licence +
                     "#include \"art/art_fonts.hpp\"\n\n"
                     "namespace selfdoc {\n\n"
                     "const std::uint8_t artFontBytes[] = {\n";
  std::size_t total = 0;
  for (const selfdoc::NamedFont& named : selfdoc::namedFonts) {
    const unsigned char* font = exportedFont(library, named.exported);
    if (font == nullptr) return std::nullopt;
    text += "    // " + std::string(named.sauceName) + " (" + std::string(named.exported) + ")\n";
    for (int g = 0; g < glyphs; ++g) {
      text += "   ";
      for (int r = 0; r < named.height; ++r) {
        char byte[8];
        std::snprintf(byte, sizeof byte, " 0x%02X,", font[g * named.height + r]);
        text += byte;
      }
      text += "\n";
    }
    total += static_cast<std::size_t>(glyphs * named.height);
  }
  return text + "};\n\nconst std::size_t artFontBytesSize = " + std::to_string(total) +
         ";\n\n}  // namespace selfdoc\n";
}

bool writeFile(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (out.flush()) return true;
  std::fprintf(stderr, "selfdoc_glyph_table: cannot write %s\n", path);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: selfdoc_glyph_table PC_GLYPHS.cpp ART_FONT_DATA.cpp\n");
    return 2;
  }
  void* library = ::dlopen("libansilove.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "selfdoc_glyph_table: %s\n", ::dlerror());
    return 1;
  }
  const unsigned char* pc = exportedFont(library, selfdoc::pcFont.exported);
  if (pc == nullptr) return 1;
  const auto art = artTable(library);
  if (!art) return 1;
  return writeFile(argv[1], pcTable(pc)) && writeFile(argv[2], *art) ? 0 : 1;
}
