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
  EXPECT_EQ(count(*page, "const aspect = 1;"), 1u);
  EXPECT_EQ(count(*page, "<title>A &lt;b&gt;&quot;title&quot;&lt;/b&gt; &amp; &#64;SELFDOC_WASM&#64;"), 1u);
  EXPECT_EQ(count(*page, "\x1B"), 0u);  // control characters become spaces
  EXPECT_EQ(count(*page, "<script>"), 1u);
  // No address outside the page: nothing is loaded from anywhere.
  EXPECT_EQ(count(*page, "http:"), 0u);
  EXPECT_EQ(count(*page, "https:"), 0u);
  EXPECT_EQ(count(*page, " src="), 0u);
  // A screen of legacy aspect is shown as much taller as its pictures are stretched.
  const auto tall = makeWebPage(*image, WebPageOptions{.legacyAspect = true});
  ASSERT_TRUE(tall) << tall.error();
  EXPECT_EQ(count(*tall, "const aspect = 1.35;"), 1u);
  EXPECT_EQ(count(*tall, "const flags = 0;"), 1u);
}

// Without scripts the page shows what the reader sees of the text, as
// Unicode and as text: markup taken out, HTML's characters and the
// template's marks escaped, the code page's characters as they look.
TEST(WebPage, ShowsTheTextWithoutScriptsAsText) {
  if (!hasWebViewer()) GTEST_SKIP() << "skipped: this build has no web viewer";
  PackOptions options;
  const std::string text = "~1E</pre><script>alert(1)</script>\r\n\xC9\xCD\xBB @SELFDOC_IMAGE@ & ~#1label\r\n";
  auto image = buildImage({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, options);
  ASSERT_TRUE(image) << image.error();
  const auto page = makeWebPage(*image, WebPageOptions{});
  ASSERT_TRUE(page) << page.error();
  const std::size_t start = page->find("<noscript><pre>");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = page->find("</pre></noscript>", start);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(page->substr(start + 15, end - start - 15),
            "&lt;/pre&gt;&lt;script&gt;alert(1)&lt;/script&gt;\n\u2554\u2550\u2557 &#64;SELFDOC_IMAGE&#64; &amp; label\n");
  EXPECT_EQ(count(*page, "<script>"), 1u);
  // The page's own policy: its inline script and WebAssembly, nothing from outside.
  EXPECT_EQ(count(*page, "content=\"default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval';"), 1u);
}

}  // namespace
}  // namespace selfdoc
