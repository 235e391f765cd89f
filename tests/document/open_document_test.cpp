// What the viewer learns of an opened document for the write-out: the file
// it came from, and a text file's own bytes.
#include "document/open_document.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/scratch_folder.hpp"
#include "support/test_support.hpp"

namespace selfdoc {
namespace {

FileIdentity identityOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

TEST(DocumentSource, ATextFileGivesItsOwnBytesAndItsIdentity) {
  test::ScratchFolder scratch;
  // UTF-8, a tab and LF line ends: the stored form differs in every way.
  const std::string own = "caf\xC3\xA9\tx\n\xE2\x80\x94 dash\n";
  scratch.put("notes.txt", own);
  auto document = openDocument((scratch.path / "notes.txt").string(), TextSettings{});
  ASSERT_TRUE(document) << document.error();
  const DocumentSource source = sourceOf(*document);
  ASSERT_TRUE(source.ownBytes);
  EXPECT_EQ(std::string(source.ownBytes->begin(), source.ownBytes->end()), own);
  EXPECT_NE(std::string(document->image.text().begin(), document->image.text().end()), own);
  EXPECT_EQ(source.file, identityOf(scratch.path / "notes.txt"));
}

TEST(DocumentSource, AnImageWritesItsStoredTextAndTheGuideHasNoFile) {
  test::ScratchFolder scratch;
  const auto bytes = test::makeImage({"line"}).fileBytes();
  scratch.put("doc.exe", std::string(bytes.begin(), bytes.end()));
  auto document = openDocument((scratch.path / "doc.exe").string(), TextSettings{});
  ASSERT_TRUE(document) << document.error();
  const DocumentSource source = sourceOf(*document);
  EXPECT_FALSE(source.ownBytes);
  EXPECT_EQ(source.file, identityOf(scratch.path / "doc.exe"));

  auto guide = openDefaultDocument();
  ASSERT_TRUE(guide) << guide.error();
  EXPECT_FALSE(sourceOf(*guide).file);
  EXPECT_FALSE(sourceOf(*guide).ownBytes);
}

}  // namespace
}  // namespace selfdoc
