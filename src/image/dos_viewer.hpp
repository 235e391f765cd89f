// The 8086 viewer that every image carries: its code areas as assembled
// from dos/ at build time, and the signature by which it is recognised.
#pragma once

#include <array>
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

// A code area of the image and the section of dos/viewer.asm that fills it.
struct DosViewerArea {
  std::string_view section;  // the section's name in the assembly
  std::string_view name;     // what the build calls it
  layout::Address address;   // its load address: the section's vstart
  int limit;                 // the most bytes of code it holds
  bool fill;                 // padded to its whole size in the image
};

// The stack must keep this much free below its deepest use, and this much
// is set aside for that use, where code and data share the stack area.
inline constexpr int dosStackFree = 256;
inline constexpr int dosStackReserve = 128;

// The areas in the order of their sections in the assembled file. The
// build declares the sections from this list (selfdoc_dosfacts) and splits
// the assembled file by it (selfdoc_dosembed).
inline constexpr std::array<DosViewerArea, 6> dosViewerAreas = {{
    {"stub", "entry stub", layout::entryStub, layout::noticeText - layout::entryStub, true},
    {"viewA", "viewer code before scrollDirection", layout::viewerCode,
     layout::scrollDirection - layout::viewerCode, true},
    {"viewB", "viewer code between scrollDirection and insertMode", layout::scrollDirection + 1,
     layout::insertMode - layout::scrollDirection - 1, true},
    {"viewC", "viewer code after insertMode", layout::insertMode + 1,
     layout::viewerCode + layout::viewerCodeSize - layout::insertMode - 1, true},
    {"low", "low part of the stack area", layout::stackArea,
     layout::stackTop - layout::stackArea - dosStackFree - dosStackReserve, false},
    {"runcmd", "command routine", layout::runCommandCode, layout::text - layout::runCommandCode, true},
}};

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
