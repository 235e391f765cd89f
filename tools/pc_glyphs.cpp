// Build-time tool: writes the PC's 8x16 glyphs, as the installed libansilove
// holds them (font_pc_80x25), as a C++ table.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: selfdoc_pc_glyphs OUTPUT.cpp\n");
    return 2;
  }
  void* library = dlopen("libansilove.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "selfdoc_pc_glyphs: %s\n", dlerror());
    return 1;
  }
  const auto* glyphs = static_cast<const std::uint8_t*>(dlsym(library, "font_pc_80x25"));
  if (glyphs == nullptr) {
    std::fprintf(stderr, "selfdoc_pc_glyphs: libansilove has no font_pc_80x25\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "// Generated from libansilove's font_pc_80x25 at build time; do not edit.\n"
                    "#include <cstdint>\n\nnamespace selfdoc {\n\nextern const std::uint8_t pcGlyphs8x16[256 * 16] = {\n");
  for (int i = 0; i < 256 * 16; ++i) std::fprintf(out, "%s0x%02X,%s", i % 16 == 0 ? "    " : "", glyphs[i], i % 16 == 15 ? "\n" : " ");
  std::fprintf(out, "};\n\n}  // namespace selfdoc\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
