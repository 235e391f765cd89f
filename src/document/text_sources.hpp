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

#include "image/result.hpp"
#include "image/text_lines.hpp"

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

// A stream (a pipe) read as far as a reader asks: what has been read stays
// in a temporary file that has no name, so any part can be read again.
class SpooledTextSource final : public TextSource {
 public:
  // Takes the descriptor of the stream and the bytes already read from it.
  static Result<std::unique_ptr<SpooledTextSource>> open(int stream, std::span<const std::uint8_t> head);
  ~SpooledTextSource() override;
  SpooledTextSource(const SpooledTextSource&) = delete;
  SpooledTextSource& operator=(const SpooledTextSource&) = delete;
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  SpooledTextSource(int stream, int spool) : stream_(stream), spool_(spool) {}
  // Reads one more piece of the stream into the spool; false at its end.
  bool pull();

  int stream_;
  int spool_;
  std::uint64_t spooled_ = 0;
  bool ended_ = false;
};

// Reads up to `limit` bytes from the descriptor, fewer only at its end; the
// message names the reason of a failure.
Result<std::vector<std::uint8_t>> readHead(int fd, std::size_t limit);

// Writes the text as UTF-8 with LF line ends, as textFileToUtf8 does, one
// block of whole lines at a time; the message of the first failure.
std::optional<std::string> streamTextAsUtf8(TextSource& source, int fd);

// The same for a stream: the bytes already read from it, then the rest.
std::optional<std::string> streamInputAsUtf8(int input, std::vector<std::uint8_t> head, int fd);

}  // namespace selfdoc
