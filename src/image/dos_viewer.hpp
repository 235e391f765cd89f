// The 8086 viewer that every image carries: its code areas as assembled
// from dos/ at build time, and the signature by which it is recognised.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "image/layout.hpp"

namespace selfdoc {

// One run of the viewer's bytes at its load address in the image.
struct DosViewerPart {
  layout::Address address;
  std::span<const std::uint8_t> bytes;
};

// The entry stub, the three runs of viewer code around the two state bytes
// inside the viewer code area, the variables, texts and code in the low
// part of the stack area, and the command routine.
std::span<const DosViewerPart> dosViewerParts();

// At the start of the viewer code area: this text, then the version in
// decimal digits.
inline constexpr std::string_view dosViewerSignature = "selfdoc DOS viewer ";
inline constexpr layout::Address dosViewerSignatureAddress = layout::viewerCode;

// The version that the viewer built with this program carries.
int dosViewerVersion();

}  // namespace selfdoc
