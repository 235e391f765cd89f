// Which DOS viewer the code areas of an image carry: selfdoc's own (by the
// signature at the start of its code), the placeholder of earlier selfdoc
// images that only prints where the document can be shown, or another.
#pragma once

#include "image/document_image.hpp"

namespace selfdoc {

enum class DosViewerKind {
  selfdoc,      // selfdoc's DOS viewer; its version is known
  placeholder,  // earlier selfdoc images: one line printed, no viewer
  other,        // a viewer selfdoc did not write
};

struct DosViewerIdentity {
  DosViewerKind kind = DosViewerKind::other;
  int version = 0;  // for selfdoc's viewer
};

DosViewerIdentity identifyDosViewer(const DocumentImage& image);

}  // namespace selfdoc
