// Build-time packer: turns the guide's source (UTF-8 or code page 437, with
// markup) into a document image and writes it as a C++ source file that the
// selfdoc binary compiles in.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/image_builder.hpp"
#include "text/text_encoding.hpp"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: selfdoc_packtool SOURCE OUTPUT.cpp [TITLE]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "selfdoc_packtool: cannot read %s\n", argv[1]);
    return 2;
  }
  const std::vector<std::uint8_t> source((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  selfdoc::PackOptions options;
  options.title = selfdoc::utf8ToCp437(argc == 4 ? argv[3] : "selfdoc - the guide");
  const selfdoc::EncodedText text = selfdoc::encodeText(source, selfdoc::TextInputOptions{});
  // The guide must come out as written: no character may be lost.
  for (const auto& u : text.unmapped) {
    std::fprintf(stderr, "selfdoc_packtool: %s:%zu:%zu: U+%04X has no code page 437 form\n", argv[1], u.line,
                 u.column, static_cast<unsigned>(u.character));
  }
  if (!text.unmapped.empty()) return 2;
  auto image = selfdoc::buildImage(text.stored, options);
  if (!image) {
    std::fprintf(stderr, "selfdoc_packtool: %s: %s\n", argv[1], image.error().c_str());
    return 2;
  }
  const std::vector<std::uint8_t> file = image->fileBytes();
  std::ofstream out(argv[2], std::ios::binary);
  out << "// Generated from the guide's source at build time; do not edit.\n"
         "#include <cstddef>\n#include <cstdint>\n\nnamespace selfdoc {\n"
         "extern const std::uint8_t guideImage[];\nextern const std::size_t guideImageSize;\n"
         "const std::uint8_t guideImage[] = {";
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (i % 16 == 0) out << "\n ";
    out << ' ' << static_cast<unsigned>(file[i]) << ',';
  }
  out << "\n};\nconst std::size_t guideImageSize = sizeof guideImage;\n}  // namespace selfdoc\n";
  return out ? 0 : 1;
}
