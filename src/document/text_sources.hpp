// Where a text of any size is read from: a file read in blocks, or standard
// input spooled to an unnamed temporary file as far as it has been read.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "image/result.hpp"
#include "text/text_lines.hpp"

namespace selfdoc {

// A file read with pread, or lent in pieces mapped into memory; it owns the
// descriptor. A file that shrinks while a piece is lent would make a read
// of a page past its new end a fault: while a loan lasts, such a fault maps
// zeros in place of the pages lost, and the file reads as changed.
class FileTextSource final : public TextSource {
 public:
  // `path`: the name it was opened by, to tell when it is replaced.
  explicit FileTextSource(int fd, std::string path = {});
  ~FileTextSource() override;
  FileTextSource(const FileTextSource&) = delete;
  FileTextSource& operator=(const FileTextSource&) = delete;
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
  // Maps the piece, up to the file's size as it is now (none when it has
  // changed, or while another piece is lent); what a loan maps is unmapped
  // when it is given back, so that memory stays bounded whatever the size.
  std::optional<std::span<const std::uint8_t>> lend(std::uint64_t offset, std::size_t size) override;
  void giveBack(std::span<const std::uint8_t> piece) override;
  // Written: another size or modification time than when it was taken, or
  // a lent page lost to a cut;
  // replaced: the name leads to another file, or to none.
  Change lookForChange() override;
  void takeAsItIs() override;

 private:
  int fd_;
  std::string path_;
  struct stat taken_ {};   // the file as it was taken
  bool replacedTold_ = false;
  bool pagesLost_ = false;  // a lent piece met the file's new end
};

// A file followed as it grows (--follow): read up to the size it had when
// last looked at, which the console's waits look at once a tick. It owns
// the descriptor.
class FollowedFileSource final : public TextSource, public InputFeed {
 public:
  explicit FollowedFileSource(int fd);
  ~FollowedFileSource() override;
  FollowedFileSource(const FollowedFileSource&) = delete;
  FollowedFileSource& operator=(const FollowedFileSource&) = delete;
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
  bool growing() const override { return !stopped_; }
  std::optional<std::string> cutNote() const override;
  void stopGrowing() override { stopped_ = true; }

  // InputFeed: no descriptor, the size is looked at.
  bool open() const override { return !stopped_; }
  std::optional<int> descriptor() const override { return std::nullopt; }
  bool takeInput() override;

 private:
  int fd_;
  std::uint64_t size_ = 0;  // the size when last looked at; a file that shrinks keeps it
  bool stopped_ = false;    // the reader stopped the following
};

// How much of a stream a spool keeps at most.
struct SpoolLimits {
  // A stream that never ends (`yes | selfdoc`) stops here, not at the
  // free-space margin, unless --max-input says otherwise.
  static constexpr std::uint64_t defaultMaxBytes = std::uint64_t{1} << 30;
  std::uint64_t maxBytes = defaultMaxBytes;
  bool maxChosen = false;  // maxBytes is --max-input's
  // The spool stops before its file system's free space would fall below
  // this share of the file system (at most freeMarginCap).
  static constexpr std::uint64_t freeMarginDivisor = 10;
  static constexpr std::uint64_t freeMarginCap = std::uint64_t{1} << 30;
};

// A stream (a pipe) read as far as a reader asks: what has been read stays
// in a temporary file that has no name, so any part can be read again.
// Shown on a terminal it is live: a read never waits for the stream; the
// console's waits take what arrives (InputFeed), and the text grows.
class SpooledTextSource final : public TextSource, public InputFeed {
 public:
  // Takes the descriptor of the stream and the bytes already read from it.
  static Result<std::unique_ptr<SpooledTextSource>> open(int stream, std::span<const std::uint8_t> head,
                                                         SpoolLimits limits = {});
  ~SpooledTextSource() override;
  SpooledTextSource(const SpooledTextSource&) = delete;
  SpooledTextSource& operator=(const SpooledTextSource&) = delete;
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
  bool growing() const override { return live_ && !ended_; }
  std::optional<std::string> cutNote() const override { return cut_; }
  void stopGrowing() override { stopReading(); }

  // From now on reads give what is spooled and never wait; takeInput reads on.
  void goLive() { live_ = true; }
  // The stream is read no further (the reader asked): what is spooled stays.
  void stopReading();

  // InputFeed. While the reader is far behind what is spooled (a stream
  // that comes faster than its lines are indexed), the stream waits: the
  // feed is looked at once a tick, and asks the reader to catch up.
  bool open() const override { return live_ && !ended_; }
  std::optional<int> descriptor() const override;
  bool takeInput() override;
  static constexpr std::uint64_t backlogLimit = 8u << 20;

  std::uint64_t spooled() const { return spooled_; }
  // Why the stream was not read to its end, once it was cut: the spool's
  // limit or its file system (the message of the status row); none when it
  // ended of itself or is still read.
  const std::optional<std::string>& cut() const { return cut_; }

 private:
  SpooledTextSource(int stream, int spool, SpoolLimits limits) : stream_(stream), spool_(spool), limits_(limits) {}
  // Reads one more piece of the stream into the spool; false at its end.
  bool pull();
  // Ends the reading with the reason said on the status row.
  void cutAt(std::string reason);
  // Whether `more` bytes may still be spooled; cuts the stream when not.
  bool roomFor(std::size_t more);
  // Cuts the stream at maxBytes, saying whose limit it is.
  void cutAtLimit();

  int stream_;
  int spool_;
  SpoolLimits limits_;
  std::uint64_t spooled_ = 0;
  std::uint64_t readUpTo_ = 0;  // how far the reader has read the spool
  bool ended_ = false;
  bool live_ = false;
  std::optional<std::string> cut_;
  // Free space of the spool's file system when last asked, and the spool's size then.
  std::optional<std::uint64_t> freeAtCheck_;
  std::uint64_t spooledAtCheck_ = 0;
  std::uint64_t margin_ = 0;
  std::vector<std::uint8_t> buffer_;  // one read of the stream
};

// A size as the status row says it: "512 KiB", "3 MiB", "2.5 GiB".
std::string sizeText(std::uint64_t bytes);

// Reads up to `limit` bytes from the descriptor, fewer only at its end; the
// message names the reason of a failure.
Result<std::vector<std::uint8_t>> readHead(int fd, std::size_t limit);

// Writes the text as UTF-8 with LF line ends, as textFileToUtf8 does, one
// block of whole lines at a time; the message of the first failure.
std::optional<std::string> streamTextAsUtf8(TextSource& source, int fd);

// The same for a stream: the bytes already read from it, then the rest.
std::optional<std::string> streamInputAsUtf8(int input, std::vector<std::uint8_t> head, int fd);

}  // namespace selfdoc
