// Standard input as it arrives: which streams are shown at once and which
// are read whole, the spool read on by its feed without waiting, and its
// limits said.
#include "document/text_sources.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "document/open_document.hpp"

namespace selfdoc {
namespace {

// A pipe whose write end the test holds.
struct Pipe {
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() { closeWrite(); }
  void put(const std::string& text) const {
    ASSERT_EQ(::write(write, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  int read = -1;  // handed to the code under test, which closes it
  int write = -1;
};

TextSettings liveSettings() {
  TextSettings settings;
  settings.windowed = true;
  settings.live = true;
  return settings;
}

TEST(ArrivingStream, AStreamStillOpenIsShownAtOnceOneThatEndsIsReadWhole) {
  struct Case {
    const char* what;
    std::string text;
    bool endsAtOnce;
    bool live;  // shown as it arrives, with a feed
  };
  const Case cases[] = {
      {"a line, the pipe open", "hi\n", false, true},
      {"a line, the pipe closed", "hi\n", true, false},
      {"an image's signature, the pipe open", "MZ", false, false},
      {"binary data, the pipe open", std::string("a\0b", 3), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipe pipe;
    pipe.put(c.text);
    if (c.endsAtOnce) pipe.closeWrite();
    // What is read whole waits for the end: it comes a moment later.
    std::thread closer;
    if (!c.live && !c.endsAtOnce) {
      closer = std::thread([&pipe] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pipe.closeWrite();
      });
    }
    const auto document = openStream(pipe.read, "-", liveSettings());
    if (closer.joinable()) closer.join();
    if (!c.live) {
      // Read whole: an image (refused, being damaged), binary data (refused) or the text packed.
      if (document) {
        EXPECT_FALSE(document->windowed);
      }
      continue;
    }
    ASSERT_TRUE(document) << document.error();
    ASSERT_TRUE(document->windowed);
    ASSERT_NE(document->windowed->feed, nullptr);
    TextLines& lines = *document->windowed->lines;
    EXPECT_TRUE(lines.growing());
    EXPECT_EQ(lines.count(), 1u);
    // More comes only through the feed, which never waits for it.
    pipe.put("there\n");
    EXPECT_EQ(lines.count(), 1u);
    InputFeed& feed = *document->windowed->feed;
    ASSERT_TRUE(feed.descriptor());
    EXPECT_TRUE(feed.takeInput());
    EXPECT_EQ(lines.count(), 2u);
    pipe.closeWrite();
    EXPECT_TRUE(feed.takeInput());
    EXPECT_FALSE(feed.open());
    EXPECT_EQ(lines.count(), 2u);
    EXPECT_TRUE(lines.ended());
    EXPECT_FALSE(document->windowed->source->cutNote());
  }
}

TEST(ArrivingStream, TheSpoolStopsAtItsLimitAndSaysSo) {
  Pipe pipe;
  SpoolLimits limits;
  limits.maxBytes = 10;  // as --max-input 10 sets it
  limits.maxChosen = true;
  auto spool = SpooledTextSource::open(pipe.read, {}, limits);
  ASSERT_TRUE(spool) << spool.error();
  (*spool)->goLive();
  pipe.put("12345678\nabcdef\n");
  EXPECT_TRUE((*spool)->takeInput());
  // What fits is kept, the rest dropped, the stream given up.
  EXPECT_EQ((*spool)->spooled(), 10u);
  EXPECT_FALSE((*spool)->growing());
  EXPECT_FALSE((*spool)->open());
  EXPECT_EQ((*spool)->cutNote(), "Input stopped at 10 bytes: the limit set by --max-input");
  std::vector<std::uint8_t> bytes(32);
  EXPECT_EQ((*spool)->readAt(0, bytes), 10u);
  // The writer learns that nobody reads on.
  const auto before = ::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(::write(pipe.write, "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::signal(SIGPIPE, before);
}

// Without --max-input a stream that never ends stops at a limit of its
// own, which the status row names with the option that raises it; the bytes
// read before the spool opened count too.
TEST(ArrivingStream, WithoutMaxInputTheSpoolStopsAtItsOwnLimit) {
  EXPECT_EQ(SpoolLimits{}.maxBytes, std::uint64_t{1} << 30);
  EXPECT_FALSE(SpoolLimits{}.maxChosen);
  for (const bool inHead : {false, true}) {
    SCOPED_TRACE(inHead ? "in the bytes read first" : "in the stream");
    Pipe pipe;
    SpoolLimits limits;
    limits.maxBytes = 2048;
    const std::vector<std::uint8_t> head(inHead ? 3000 : 100, 'h');
    auto spool = SpooledTextSource::open(pipe.read, head, limits);
    ASSERT_TRUE(spool) << spool.error();
    (*spool)->goLive();
    if (!inHead) {
      pipe.put(std::string(4000, 'x'));
      EXPECT_TRUE((*spool)->takeInput());
    }
    EXPECT_EQ((*spool)->spooled(), 2048u);
    EXPECT_FALSE((*spool)->open());
    EXPECT_EQ((*spool)->cutNote(), "Input stopped at 2 KiB: the limit of 2 KiB (--max-input raises it)");
  }
}

TEST(ArrivingStream, StoppedByTheReaderWhatCameStays) {
  Pipe pipe;
  auto spool = SpooledTextSource::open(pipe.read, {});
  ASSERT_TRUE(spool) << spool.error();
  (*spool)->goLive();
  pipe.put("one\n");
  (*spool)->takeInput();
  (*spool)->stopGrowing();
  EXPECT_FALSE((*spool)->growing());
  EXPECT_EQ((*spool)->spooled(), 4u);
  EXPECT_EQ((*spool)->cutNote(), "Input stopped at 4 bytes: stopped by Esc (Esc again leaves)");
}

TEST(ArrivingStream, SizesAsTheStatusRowSaysThem) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 bytes"},          {1, "1 byte"},          {1023, "1023 bytes"},     {1024, "1 KiB"},
      {(1u << 20) - 1, "1023 KiB"}, {1u << 20, "1 MiB"}, {(1ull << 30) - 1, "1023 MiB"},
      {1ull << 30, "1.0 GiB"}, {(5ull << 30) / 2, "2.5 GiB"}, {10ull << 30, "10 GiB"},
  };
  for (const Case& c : cases) EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace selfdoc
