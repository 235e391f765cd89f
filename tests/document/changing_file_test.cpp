// A text larger than one image whose file changes while it is shown: cut
// short, grown, replaced or deleted, in every state of the view. The viewer
// never reads past the file's end, says once that the file changed, and
// shows the text as it is now (written in place) or as it was opened
// (replaced or deleted: the open file is unchanged).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/text_sources.hpp"
#include "image/image_builder.hpp"
#include "image/markup_walk.hpp"
#include "support/scratch_folder.hpp"
#include "support/test_support.hpp"
#include "core/text_window.hpp"
#include "cycle/viewer.hpp"

namespace selfdoc {
namespace {

namespace fs = std::filesystem;
using test::trimmedRow;

const std::string changedMessage = "The file changed; it is shown as it is now";
const std::string replacedMessage = "The file was replaced or deleted; it is shown as it was opened";

// Line n (from 1) of the text: "Line N" and some words, about 50 bytes.
std::string lineText(int n) { return "Line " + std::to_string(n) + " of a text larger than one image"; }

std::string numberedText(int lines, int from = 1) {
  std::string text;
  for (int n = from; n < from + lines; ++n) text += lineText(n) + "\n";
  return text;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file's source, with hooks that run before a chosen read or right
// after a piece is lent in place: a change made while a command reads the
// text, or while a lent piece is being read.
class WatchedSource final : public TextSource {
 public:
  WatchedSource(int fd, std::string path) : inner_(fd, std::move(path)) {}
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    ++reads_;
    if (hook_ && reads_ == hookAt_) std::exchange(hook_, nullptr)();
    return inner_.readAt(offset, into);
  }
  std::optional<std::span<const std::uint8_t>> lend(std::uint64_t offset, std::size_t size) override {
    const auto piece = inner_.lend(offset, size);
    if (piece && !piece->empty() && lendHook_) std::exchange(lendHook_, nullptr)();
    return piece;
  }
  void giveBack(std::span<const std::uint8_t> piece) override { inner_.giveBack(piece); }
  Change lookForChange() override { return inner_.lookForChange(); }
  void takeAsItIs() override { inner_.takeAsItIs(); }
  // Runs `hook` before the `after`-th read from now.
  void beforeRead(int after, std::function<void()> hook) {
    hookAt_ = reads_ + after;
    hook_ = std::move(hook);
  }
  void afterLend(std::function<void()> hook) { lendHook_ = std::move(hook); }

 private:
  FileTextSource inner_;
  int reads_ = 0;
  int hookAt_ = 0;
  std::function<void()> hook_;
  std::function<void()> lendHook_;
};

// The headless viewer over a text file of 120,000 lines (about 6 MB).
struct FileSession {
  test::ScratchFolder scratch;
  fs::path path = scratch.path / "shown.txt";
  std::unique_ptr<WatchedSource> source;
  std::unique_ptr<TextLines> lines;
  std::unique_ptr<TextWindow> window;
  DocumentImage image = *buildImage({}, PackOptions{});
  HeadlessConsole console{3, scratch.path};
  Viewer viewer{image, console};

  FileSession() {
    std::ofstream(path, std::ios::binary) << numberedText(120000);
    source = std::make_unique<WatchedSource>(::open(path.c_str(), O_RDONLY | O_CLOEXEC), path.string());
    lines = std::make_unique<TextLines>(*source, TextInputOptions{.plain = true});
    window = std::make_unique<TextWindow>(*lines);
    window->load(image, 0);
    viewer.textWindow = window.get();
    run();
  }
  void run() {
    try {
      runCycle(viewer, ReentryPoint::redrawScreen);
    } catch (const SessionEnd&) {
    }
  }
  // Typed keys wait for the key that ends them (key() runs them all).
  void keys(std::string_view typed) { console.pushText(typed); }
  void key(Key k) {
    console.pushKey(k);
    run();
  }
  std::string status() const { return trimmedRow(console.screen(), statusRow); }
  std::uint64_t top() const { return statusRowNumber(viewer) - 1; }
  // The page on the screen is the file's text as it is now from the top line.
  void expectFileShown(const std::string& step) const { expectShown(readFile(path), step); }
  void expectShown(const std::string& text, const std::string& step) const {
    const auto stored = encodeText(std::vector<std::uint8_t>(text.begin(), text.end()), {.plain = true}).stored;
    const auto all = storedLines(stored);
    ASSERT_LE(top(), all.size()) << step;
    for (int k = 0; k < pageLines; ++k) {
      const std::uint64_t l = top() + static_cast<std::uint64_t>(k);
      const std::string expected = l < all.size() ? std::string(all[l].begin(), all[l].end()).substr(0, 80) : "";
      ASSERT_EQ(trimmedRow(console.screen(), textWindowTop + k), expected) << step << ", row " << k + 1;
    }
  }
};

void cutTo(const fs::path& path, std::uintmax_t size) { fs::resize_file(path, size); }

TEST(ChangingFile, ACutFileIsShownAsItIsNowInEveryViewState) {
  // Each case: the keys that bring the view to its state, the change, and
  // the key that comes after it.
  const struct {
    const char* what;
    std::function<void(FileSession&)> before;
    std::function<void(FileSession&)> after;
  } cases[] = {
      {"after End, PgUp", [](FileSession& s) { s.key(keys::end); }, [](FileSession& s) { s.key(keys::pageUp); }},
      {"after End, a find", [](FileSession& s) { s.key(keys::end); },
       [](FileSession& s) {
         s.keys("fLine 1");
         s.key(keys::enter);
       }},
      {"after End, N", [](FileSession& s) { s.key(keys::end); },
       [](FileSession& s) {
         s.keys("n5");
         s.key(keys::enter);
       }},
      {"in the middle, Down", [](FileSession& s) {
         s.keys("n9000");
         s.key(keys::enter);
       },
       [](FileSession& s) { s.key(keys::down); }},
      {"at the top, End", [](FileSession&) {}, [](FileSession& s) { s.key(keys::end); }},
      {"at the top, Home", [](FileSession&) {}, [](FileSession& s) { s.key(keys::home); }},
  };
  for (const auto& c : cases) {
    for (const std::uintmax_t size : {std::uintmax_t{1000}, std::uintmax_t{0}, std::uintmax_t{3000000}}) {
      SCOPED_TRACE(std::string(c.what) + ", cut to " + std::to_string(size));
      FileSession s;
      c.before(s);
      cutTo(s.path, size);
      c.after(s);
      if (s.status().rfind("Not found", 0) != 0) {
        EXPECT_EQ(s.status(), changedMessage);
      }
      s.expectFileShown("after the change");
      if (testing::Test::HasFatalFailure()) return;
      // Said once: the next key shows the status row as before.
      s.key(keys::pageDown);
      EXPECT_NE(s.status(), changedMessage);
      s.expectFileShown("a key later");
    }
  }
}

TEST(ChangingFile, AFileCutWhileAFindReadsItEndsTheFindCleanly) {
  FileSession s;
  s.key(keys::end);
  // The find reads the text from the top; the file is cut after a few reads.
  s.source->beforeRead(3, [&] { cutTo(s.path, 2000); });
  s.keys("fnowhere to be found");
  s.key(keys::enter);
  EXPECT_EQ(s.status(), changedMessage);
  s.expectFileShown("after the find");
  // And the text can be searched as it is now (Esc empties the field first).
  s.keys("f");
  s.key(keys::escape);
  s.keys("fLine 3 ");
  s.key(keys::enter);
  EXPECT_EQ(s.top(), 2u);
  s.expectFileShown("found");
}

// A piece of the file is lent in place (mapped) while End counts the lines
// or a find searches them: cut under the loan, its lost pages read as
// zeros instead of faulting, and the file reads as changed.
TEST(ChangingFile, AFileCutUnderALentPieceReadsAsChanged) {
  for (const bool find : {false, true}) {
    SCOPED_TRACE(find ? "a find" : "End");
    FileSession s;
    if (find) s.key(keys::end);
    s.source->afterLend([&] { cutTo(s.path, 3000); });
    if (find) {
      s.keys("fnowhere to be found");
      s.key(keys::enter);
    } else {
      s.key(keys::end);
    }
    EXPECT_EQ(s.status(), changedMessage);
    s.expectFileShown("after the cut");
  }
}

TEST(ChangingFile, WriteOutWritesTheFileAsItIsNow) {
  FileSession s;
  s.key(keys::end);
  cutTo(s.path, 1000);
  s.keys("tcopy.txt");
  s.key(keys::enter);
  EXPECT_EQ(readFile(s.scratch.path / "copy.txt"), readFile(s.path));
  EXPECT_EQ(readFile(s.path).size(), 1000u);
  // Cut while the write-out reads it: what is written is what was there to
  // read, and the viewer says that the file changed.
  FileSession t;
  t.source->beforeRead(2, [&] { cutTo(t.path, 1500000); });
  t.keys("tcopy.txt");
  t.key(keys::enter);
  const std::string copy = readFile(t.scratch.path / "copy.txt");
  EXPECT_GE(copy.size(), 1000000u);
  EXPECT_LE(copy.size(), 1500000u);
  EXPECT_EQ(copy, numberedText(120000).substr(0, copy.size()));
  EXPECT_EQ(t.status(), changedMessage);
  t.expectFileShown("after the write-out");
}

TEST(ChangingFile, AGrownFileShowsItsNewEnd) {
  FileSession s;
  s.key(keys::end);
  std::ofstream(s.path, std::ios::binary | std::ios::app) << numberedText(500, 120001);
  s.key(keys::end);
  EXPECT_EQ(s.status(), changedMessage);
  EXPECT_EQ(s.top(), 120500u - pageLines);
  s.expectFileShown("at the new end");
}

TEST(ChangingFile, AReplacedOrDeletedFileIsShownAsItWasOpened) {
  const std::string opened = numberedText(120000);
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "replaced");
    FileSession s;
    s.key(keys::end);
    if (deleted) {
      fs::remove(s.path);
    } else {
      std::ofstream(s.scratch.path / "other.txt", std::ios::binary) << "another text\n";
      fs::rename(s.scratch.path / "other.txt", s.path);
    }
    s.key(keys::pageUp);
    EXPECT_EQ(s.status(), replacedMessage);
    s.expectShown(opened, "after the change");
    s.key(keys::home);
    EXPECT_NE(s.status(), replacedMessage);  // said once
    s.key(keys::end);
    s.expectShown(opened, "at the end");
  }
}

}  // namespace
}  // namespace selfdoc
