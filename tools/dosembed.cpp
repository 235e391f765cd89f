// Build-time tool: splits the assembled DOS viewer (dos/viewer.asm) into its
// code areas, prints each area's used and free bytes, refuses any part that
// overruns its area, and writes the parts as a C++ source that the image
// builder puts into every image.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "image/dos_viewer.hpp"

namespace {

using selfdoc::DosViewerArea;

// The sections of the assembled file, in their order there.
const DosViewerArea* const areas = selfdoc::dosViewerAreas.data();
constexpr int areaCount = static_cast<int>(selfdoc::dosViewerAreas.size());

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "selfdoc_dosembed: %s\n", message.c_str());
  std::exit(1);
}

std::string hex(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04Xh", value);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: selfdoc_dosembed VIEWER.BIN OUTPUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) fail(std::string("cannot read ") + argv[1]);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  const std::size_t table = static_cast<std::size_t>(areaCount) * 2;
  if (file.size() < table) fail("the assembled viewer has no size table");
  std::vector<int> sizes;
  std::size_t total = 0;
  for (int i = 0; i < areaCount; ++i) {
    const std::size_t at = file.size() - table + static_cast<std::size_t>(i) * 2;
    sizes.push_back(file[at] | file[at + 1] << 8);
    total += static_cast<std::size_t>(sizes.back());
  }
  if (total + table != file.size()) fail("the size table does not match the assembled viewer");

  bool over = false;
  for (int i = 0; i < areaCount; ++i) {
    const DosViewerArea& area = areas[i];
    if (sizes[i] > area.limit) {
      std::fprintf(stderr, "selfdoc_dosembed: the %.*s (%s, %d bytes) is %d bytes over: %d bytes of code\n",
                   static_cast<int>(area.name.size()), area.name.data(), hex(area.address).c_str(), area.limit,
                   sizes[i] - area.limit, sizes[i]);
      over = true;
    } else {
      std::printf("selfdoc_dosembed: %-6.*s %s %4d of %4d bytes used, %4d free (the %.*s)\n",
                  static_cast<int>(area.section.size()), area.section.data(), hex(area.address).c_str(),
                  sizes[i], area.limit, area.limit - sizes[i], static_cast<int>(area.name.size()),
                  area.name.data());
    }
  }
  if (over) return 1;

  const std::string_view signature = selfdoc::dosViewerSignature;
  const std::size_t viewerAt = static_cast<std::size_t>(sizes[0]);
  std::string version;
  if (std::string_view(reinterpret_cast<const char*>(file.data() + viewerAt),
                       std::min<std::size_t>(signature.size(), static_cast<std::size_t>(sizes[1]))) !=
      signature) {
    fail("the viewer code does not begin with its signature");
  }
  for (std::size_t i = viewerAt + signature.size(); i < viewerAt + static_cast<std::size_t>(sizes[1]); ++i) {
    if (file[i] < '0' || file[i] > '9') break;
    version += static_cast<char>(file[i]);
  }
  if (version.empty()) fail("the viewer's signature carries no version");

  std::ofstream out(argv[2], std::ios::binary);
  out << "// Generated from dos/*.asm at build time; do not edit.\n"
         "#include \"image/dos_viewer.hpp\"\n\nnamespace selfdoc {\n\nnamespace {\n\n";
  std::size_t from = 0;
  for (int i = 0; i < areaCount; ++i) {
    const int size = areas[i].fill ? areas[i].limit : sizes[i];
    out << "// " << areas[i].name << ": " << sizes[i] << " of " << areas[i].limit << " bytes\n";
    out << "const std::uint8_t part" << i << "[" << (size > 0 ? size : 1) << "] = {";
    for (int b = 0; b < size; ++b) {
      if (b % 16 == 0) out << "\n ";
      const unsigned value = b < sizes[i] ? file[from + static_cast<std::size_t>(b)] : 0u;
      out << ' ' << value << ',';
    }
    out << "\n};\n\n";
    from += static_cast<std::size_t>(sizes[i]);
  }
  out << "}  // namespace\n\n";
  out << "std::span<const DosViewerPart> dosViewerParts() {\n"
         "  static const DosViewerPart parts[] = {\n";
  for (int i = 0; i < areaCount; ++i) {
    const int size = areas[i].fill ? areas[i].limit : sizes[i];
    out << "      {" << areas[i].address << ", std::span<const std::uint8_t>(part" << i << ", " << size
        << ")},\n";
  }
  out << "  };\n  return parts;\n}\n\nint dosViewerVersion() { return " << version
      << "; }\n\n}  // namespace selfdoc\n";
  return out ? 0 : 1;
}
