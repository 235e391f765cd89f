// The web page around a document: one file holding the viewer, the image
// and the title, whatever the title holds.
#include "document/web_page.hpp"

#include <gtest/gtest.h>

#include <string>

#include "image/image_builder.hpp"

namespace selfdoc {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

TEST(WebPage, HoldsTheViewerTheImageAndTheTitleAsText) {
  if (!hasWebViewer()) GTEST_SKIP() << "skipped: this build has no web viewer";
  PackOptions options;
  options.title = "A <b>\"title\"</b> & @SELFDOC_WASM@ \x1B[2J \x9B";
  const std::string text = "Hello\r\n";
  auto image = buildImage({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, options);
  ASSERT_TRUE(image) << image.error();
  const auto page = makeWebPage(*image, WebPageOptions{.nineColumns = true});
  ASSERT_TRUE(page) << page.error();
  // Every mark of the template is filled, once; none is left.
  EXPECT_EQ(count(*page, "@SELFDOC_"), 0u);
  EXPECT_EQ(count(*page, "const flags = 1;"), 1u);
  EXPECT_EQ(count(*page, "<title>A &lt;b&gt;&quot;title&quot;&lt;/b&gt; &amp; &#64;SELFDOC_WASM&#64;"), 1u);
  EXPECT_EQ(count(*page, "\x1B"), 0u);  // control characters become spaces
  EXPECT_EQ(count(*page, "<script>"), 1u);
  // No address outside the page: nothing is loaded from anywhere.
  EXPECT_EQ(count(*page, "http:"), 0u);
  EXPECT_EQ(count(*page, "https:"), 0u);
  EXPECT_EQ(count(*page, " src="), 0u);
}

}  // namespace
}  // namespace selfdoc
