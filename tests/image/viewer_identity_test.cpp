// Telling which DOS viewer an image carries.
#include "image/viewer_identity.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "support/test_support.hpp"

namespace selfdoc {
namespace {

using namespace std::string_view_literals;

void put(DocumentImage& image, Address at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    image.setByte(static_cast<Address>(at + i), static_cast<std::uint8_t>(text[i]));
  }
}

TEST(ViewerIdentity, SignatureGivesSelfdocsViewerAndItsVersion) {
  DocumentImage image = test::numberedImage(3);
  put(image, layout::viewerCode, "selfdoc DOS viewer 12\x90");
  const DosViewerIdentity identity = identifyDosViewer(image);
  EXPECT_EQ(identity.kind, DosViewerKind::selfdoc);
  EXPECT_EQ(identity.version, 12);
}

TEST(ViewerIdentity, SignatureWithoutVersionIsNotOurs) {
  DocumentImage image = test::numberedImage(3);
  put(image, layout::viewerCode, "selfdoc DOS viewer x");
  EXPECT_EQ(identifyDosViewer(image).kind, DosViewerKind::other);
}

TEST(ViewerIdentity, OtherCodeIsAnotherViewer) {
  DocumentImage image = test::numberedImage(3);
  put(image, layout::viewerCode, "\x55\x8B\xEC\x50\x53\x51\x52");
  EXPECT_EQ(identifyDosViewer(image).kind, DosViewerKind::other);
}

TEST(ViewerIdentity, ThePlaceholderOfEarlierImages) {
  // MOV DX,02F9h; MOV AH,09h; INT 21h; MOV AX,4C00h; INT 21h; INT 3 and its message.
  DocumentImage image = test::numberedImage(3);
  put(image, layout::viewerCode, "\xBA\xF9\x02\xB4\x09\xCD\x21\xB8\x00\x4C\xCD\x21\xCC"sv);
  put(image, layout::viewerCode + 13, "This document is shown with selfdoc: run \"selfdoc FILE\".$");
  EXPECT_EQ(identifyDosViewer(image).kind, DosViewerKind::placeholder);
  put(image, layout::viewerCode + 13, "Something else$");
  EXPECT_EQ(identifyDosViewer(image).kind, DosViewerKind::other);
}

}  // namespace
}  // namespace selfdoc
