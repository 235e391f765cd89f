// Telling the DOS viewers of images apart.
#include "image/viewer_identity.hpp"

#include <array>
#include <string_view>

#include "image/dos_viewer.hpp"

namespace selfdoc {

namespace {

// Recognises an image's DOS viewer by comparing bytes at known addresses, without changing the
// image. identifyDosViewer tries the signature with its decimal version first, then the
// placeholder's code and message; what matches neither is reported as other.
constexpr int versionDigits = 5;

// The cast keeps the address to 16 bits, so a text that runs past FFFFh goes on at 0.
bool holds(const DocumentImage& image, Address at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (image.byte(static_cast<Address>(at + i)) != static_cast<std::uint8_t>(text[i])) return false;
  }
  return true;
}

// The placeholder: MOV DX,message; MOV AH,09h; INT 21h; MOV AX,4C00h;
// INT 21h, with its message after the code.
bool isPlaceholder(const DocumentImage& image) {
  // These bytes follow the three of MOV DX, whose operand varies with the message's address and is
  // read separately.
  constexpr std::array<std::uint8_t, 9> code = {0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  if (image.byte(layout::viewerCode) != 0xBA) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (image.byte(static_cast<Address>(layout::viewerCode + 3 + i)) != code[i]) return false;
  }
  const auto message = static_cast<Address>(image.word(layout::viewerCode + 1));
  return holds(image, message, "This document is shown with selfdoc");
}

}  // namespace

DosViewerIdentity identifyDosViewer(const DocumentImage& image) {
  if (holds(image, dosViewerSignatureAddress, dosViewerSignature)) {
    int version = 0;
    int digits = 0;
    for (auto at = static_cast<Address>(dosViewerSignatureAddress + dosViewerSignature.size());
         digits < versionDigits;
         ++at, ++digits) {
      const std::uint8_t b = image.byte(at);
      // The version ends at the first byte that is no digit, or after five: "12x" gives 12.
      if (b < '0' || b > '9') break;
      version = version * 10 + (b - '0');
    }
    // A signature with no digit after it does not count, and the placeholder test still follows.
    if (digits > 0) return DosViewerIdentity{DosViewerKind::selfdoc, version};
  }
  if (isPlaceholder(image)) return DosViewerIdentity{DosViewerKind::placeholder, 0};
  return DosViewerIdentity{DosViewerKind::other, 0};
}

}  // namespace selfdoc
