// Files and spooled streams as text sources, and text streamed out as UTF-8.
#include "document/text_sources.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/host/end_request.hpp"
#include "document/file_io.hpp"

namespace selfdoc {

namespace {

// Serves text by offset from files, growing files and piped input, and converts text to UTF-8 as
// it is streamed out. The file sources read their descriptor at given positions, while the spooled
// source copies its stream into a nameless temporary file, so that earlier text stays readable. A
// piece of a file can also be lent as a memory mapping, one at a time in the whole process, with a
// SIGBUS handler in place until giveBack. The streaming functions convert block by block, cut at
// line ends where a block has one, and carry the rest into the next block.
std::string reason() { return std::strerror(errno); }

// One pread may return less than asked, so it is repeated until the buffer is full. End of file
// and a read error both show as a short count. The descriptor's own position is not moved.
std::size_t preadAll(int fd, std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t pageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// The pages of the piece lent now, for the fault handler; 0: none. The
// handler is ours only while a piece is lent, and the one before it (the
// crash guard's, or the default) takes every other fault.
std::atomic<std::uintptr_t> lentStart{0};
std::atomic<std::uintptr_t> lentEnd{0};
// Set by the fault handler; giveBack moves it into the source's pagesLost_.
std::atomic<bool> lentPagesLost{false};
// Filled by lend when it installs the handler, and put back by giveBack.
struct sigaction faultBefore {};

// A mapped page with no file behind it any more raises SIGBUS when touched. Inside the lent range
// the handler puts memory there and returns, and the interrupted access runs again; other faults
// go to the handler before it.
void onLentPageFault(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t start = lentStart.load();
  const std::uintptr_t end = lentEnd.load();
  if (start != 0 && address >= start && address < end) {
    // The file was cut under the loan: its lost pages read as zeros.
    const std::uintptr_t page = address - (address - start) % static_cast<std::uintptr_t>(::getpagesize());
    // Replaces everything from the faulting page to the loan's end, so one fault covers the whole
    // lost tail. With 4096-byte pages, a loan of 0x10000 to 0x14000 and a fault at 0x12345, the
    // 0x2000 bytes from 0x12000 become zeros and the pages before keep the file's text.
    void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      lentPagesLost = true;
      return;
    }
  }
  // The two handler fields may share storage, so the flag has to tell which one is set.
  if ((faultBefore.sa_flags & SA_SIGINFO) != 0 && faultBefore.sa_sigaction != nullptr) {
    faultBefore.sa_sigaction(signal, info, context);
  } else if (faultBefore.sa_handler != SIG_DFL && faultBefore.sa_handler != SIG_IGN) {
    faultBefore.sa_handler(signal);
  } else {
    // Back to the default; the access faults again and ends the program.
    ::sigaction(signal, &faultBefore, nullptr);
  }
}

// An unnamed file for the spool, in TMPDIR or /tmp.
int unnamedFile() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  // Not every file system supports O_TMPFILE; the named file below is the fallback.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/selfdoc-input-XXXXXX";
  const int made = ::mkostemp(name.data(), O_CLOEXEC);
  // The file lives on through its descriptor, and its space is freed when that closes.
  if (made >= 0) ::unlink(name.c_str());
  return made;
}

}  // namespace

FileTextSource::FileTextSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) { takeAsItIs(); }

FileTextSource::~FileTextSource() { ::close(fd_); }

// Sets the state that lend and lookForChange compare with. If fstat fails, the size is taken as 0
// and lend refuses.
void FileTextSource::takeAsItIs() {
  if (::fstat(fd_, &taken_) != 0) taken_ = {};
  pagesLost_ = false;
}

// No value means no loan: another piece is out, from whichever source, or the file is empty, not
// regular or of another size than taken. An empty span means the offset is at or past the end. A
// piece that is not empty must go back through giveBack.
std::optional<std::span<const std::uint8_t>> FileTextSource::lend(std::uint64_t offset, std::size_t size) {
  struct stat now {};
  if (lentStart.load() != 0 || ::fstat(fd_, &now) != 0 || !S_ISREG(now.st_mode) || now.st_size != taken_.st_size ||
      now.st_size == 0) {
    return std::nullopt;
  }
  const auto fileSize = static_cast<std::uint64_t>(now.st_size);
  if (offset >= fileSize) return std::span<const std::uint8_t>();
  // A mapping starts on a page: the loan starts inside it.
  const std::uint64_t skip = offset % pageSize();
  const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(size, fileSize - offset));
  void* mapped =
      ::mmap(nullptr, length + skip, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, static_cast<off_t>(offset - skip));
  if (mapped == MAP_FAILED) return std::nullopt;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  // Rounded up to whole pages, as the mapping is. Offset 10000 and size 5000 with 4096-byte pages:
  // the mapping starts at 8192, skip is 1808, and 6808 bytes round up to 8192.
  const std::size_t pages = (length + skip + pageSize() - 1) / pageSize() * pageSize();
  lentEnd = start + pages;
  // Stored after the end, since a start other than 0 is what marks a loan as out.
  lentStart = start;
  struct sigaction guard {};
  guard.sa_sigaction = onLentPageFault;
  sigemptyset(&guard.sa_mask);
  // SA_SIGINFO brings the faulting address, without which the handler could not tell its own
  // pages.
  guard.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigaction(SIGBUS, &guard, &faultBefore);
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(mapped) + skip, length);
}

// Needs the very span that lend returned: the mapping's start and length are worked out from its
// address and size. An empty span had no mapping.
void FileTextSource::giveBack(std::span<const std::uint8_t> piece) {
  if (piece.empty()) return;
  const auto address = reinterpret_cast<std::uintptr_t>(piece.data());
  const std::uintptr_t skip = address % pageSize();
  ::sigaction(SIGBUS, &faultBefore, nullptr);
  lentStart = 0;
  lentEnd = 0;
  // Reading and clearing in one step lets the next loan start from false. The loss then shows as a
  // written file until takeAsItIs.
  if (lentPagesLost.exchange(false)) pagesLost_ = true;
  ::munmap(reinterpret_cast<void*>(address - skip), piece.size() + skip);
}

TextSource::Change FileTextSource::lookForChange() {
  struct stat now {};
  const bool fileChanged = ::fstat(fd_, &now) == 0 && S_ISREG(now.st_mode) &&
                           (now.st_size != taken_.st_size || now.st_mtim.tv_sec != taken_.st_mtim.tv_sec ||
                            now.st_mtim.tv_nsec != taken_.st_mtim.tv_nsec);
  // A changed content goes before a changed name, and is reported on each call until takeAsItIs.
  if (fileChanged || pagesLost_) return Change::written;
  if (path_.empty() || replacedTold_) return Change::none;
  struct stat named {};
  // A name that is gone counts as replaced, like one that leads to another device or inode. This
  // is told once.
  if (::stat(path_.c_str(), &named) != 0 || named.st_dev != now.st_dev || named.st_ino != now.st_ino) {
    replacedTold_ = true;
    return Change::replaced;
  }
  return Change::none;
}

std::size_t FileTextSource::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  return preadAll(fd_, offset, into);
}

// Owns the descriptor, and takes the size at once so that the present text is readable from the
// start.
FollowedFileSource::FollowedFileSource(int fd) : fd_(fd) { takeInput(); }

FollowedFileSource::~FollowedFileSource() { ::close(fd_); }

std::size_t FollowedFileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  // Text beyond size_ stays unseen until takeInput raises it: with size_ 1000, a read of 200 at
  // 900 gets at most 100 bytes.
  if (offset >= size_) return 0;
  return preadAll(fd_, offset, into.first(static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - offset))));
}

std::optional<std::string> FollowedFileSource::cutNote() const {
  if (!stopped_) return std::nullopt;
  return "The file is no longer followed at " + sizeText(size_) + " (Esc again leaves)";
}

bool FollowedFileSource::takeInput() {
  struct stat status {};
  // Only growth counts; a file that shrank leaves size_ as it was.
  if (::fstat(fd_, &status) != 0 || static_cast<std::uint64_t>(status.st_size) <= size_) return false;
  size_ = static_cast<std::uint64_t>(status.st_size);
  return true;
}

// Takes over the stream, which is closed on failure too. The head is what was already read from it
// and becomes the start of the spool.
Result<std::unique_ptr<SpooledTextSource>> SpooledTextSource::open(int stream, std::span<const std::uint8_t> head,
                                                                  SpoolLimits limits) {
  const int spool = unnamedFile();
  if (spool < 0) {
    // Saved before the close, which may change errno.
    const std::string why = reason();
    ::close(stream);
    return Error{"cannot keep the standard input: " + why};
  }
  std::unique_ptr<SpooledTextSource> source(new SpooledTextSource(stream, spool, limits));
  const bool cut = head.size() > limits.maxBytes;
  if (cut) head = head.first(static_cast<std::size_t>(limits.maxBytes));
  if (const auto failure = writeAll(spool, head)) return Error{"cannot keep the standard input: " + *failure};
  // Must be set before the cut, whose note names this size.
  source->spooled_ = head.size();
  if (cut) source->cutAtLimit();
  return source;
}

SpooledTextSource::~SpooledTextSource() {
  if (stream_ >= 0) ::close(stream_);
  ::close(spool_);
}

// Sizes are rounded down, with tenths only from 1 to below 10 GiB: 1536 gives "1 KiB", and
// 1610612736 gives "1.5 GiB".
std::string sizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kib = 1024;
  constexpr std::uint64_t mib = kib * 1024;
  constexpr std::uint64_t gib = mib * 1024;
  if (bytes < kib) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (bytes < mib) return std::to_string(bytes / kib) + " KiB";
  if (bytes < 10 * gib) {
    if (bytes < gib) return std::to_string(bytes / mib) + " MiB";
    const std::uint64_t tenths = bytes * 10 / gib;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GiB";
  }
  return std::to_string(bytes / gib) + " GiB";
}

void SpooledTextSource::cutAt(std::string reason) {
  // The first ending stands: a later cut leaves the note alone, and an input that ended by itself
  // gets none.
  if (!ended_) {
    cut_ = "Input stopped at " + sizeText(spooled_) + ": " + std::move(reason);
  }
  ended_ = true;
  // The writer learns at once that nobody reads on, instead of waiting on a full pipe.
  if (stream_ >= 0) ::close(stream_);
  // Keeps the destructor from closing the number again, which may by then belong to another file.
  stream_ = -1;
}

void SpooledTextSource::cutAtLimit() {
  cutAt(limits_.maxChosen ? std::string("the limit set by --max-input")
                          : "the limit of " + sizeText(limits_.maxBytes) + " (--max-input raises it)");
}

void SpooledTextSource::stopReading() {
  if (ended_) return;
  cutAt("stopped by Esc (Esc again leaves)");
}

// On false the text has already been ended through cutAt, so the caller just returns.
bool SpooledTextSource::roomFor(std::size_t more) {
  // The free space is asked every little while, and counted down between.
  constexpr std::uint64_t askEvery = 16u << 20;
  if (!freeAtCheck_ || spooled_ - spooledAtCheck_ >= askEvery) {
    struct statvfs space {};
    if (::fstatvfs(spool_, &space) == 0) {
      const std::uint64_t unit = space.f_frsize != 0 ? space.f_frsize : space.f_bsize;
      freeAtCheck_ = static_cast<std::uint64_t>(space.f_bavail) * unit;
      margin_ = std::min(static_cast<std::uint64_t>(space.f_blocks) * unit / SpoolLimits::freeMarginDivisor,
                         SpoolLimits::freeMarginCap);
    } else {
      freeAtCheck_ = UINT64_MAX;  // nothing known: the writes say when it is full
    }
    // Set even when the query failed, so that it too is repeated only after another 16 MiB.
    spooledAtCheck_ = spooled_;
  }
  const std::uint64_t used = spooled_ - spooledAtCheck_ + more;
  // The first comparison keeps the unsigned subtraction from wrapping.
  if (*freeAtCheck_ != UINT64_MAX && (*freeAtCheck_ < used || *freeAtCheck_ - used < margin_)) {
    cutAt("the temporary folder is nearly full (TMPDIR)");
    return false;
  }
  return true;
}

// Does one read, which may wait for the writer, and returns true only if all it got was kept.
// After false the text has ended.
bool SpooledTextSource::pull() {
  if (ended_) return false;
  if (buffer_.empty()) buffer_.resize(TextLines::blockSize);
  ssize_t n = 0;
  do {
    n = ::read(stream_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR && requestedEnd() == 0);
  // An error, or a signal that came with a request to end, finishes the text just as its natural
  // end does.
  if (n <= 0) {
    ended_ = true;
    ::close(stream_);
    stream_ = -1;
    return false;
  }
  // Up to the limit, the rest dropped.
  std::size_t keep = static_cast<std::size_t>(n);
  // spooled_ stays within the limit, so the difference cannot wrap. With a limit of 1000, 900
  // spooled and 300 read, 100 are kept and the text is cut. Input of exactly 1000 is not cut, as
  // no further byte arrives.
  keep = static_cast<std::size_t>(std::min<std::uint64_t>(keep, limits_.maxBytes - spooled_));
  if (keep > 0 && !roomFor(keep)) return false;
  if (keep > 0 && ::pwrite(spool_, buffer_.data(), keep, static_cast<off_t>(spooled_)) != static_cast<ssize_t>(keep)) {
    // A spool that cannot grow ends the text where it stands, and says so.
    cutAt("cannot keep more: " + reason());
    return false;
  }
  spooled_ += keep;
  if (keep < static_cast<std::size_t>(n)) {
    cutAtLimit();
    return false;
  }
  return true;
}

std::optional<int> SpooledTextSource::descriptor() const {
  // Too much unread text withholds the stream until readAt catches up. After the end the value is
  // -1.
  if (spooled_ - std::min(readUpTo_, spooled_) > backlogLimit) return std::nullopt;
  return stream_;
}

bool SpooledTextSource::takeInput() {
  if (ended_) return false;
  // Far behind: no reading, but a reminder to the reader.
  if (!descriptor()) return true;
  pull();
  // True even when the pull ended the text, so that the caller looks again.
  return true;
}

std::size_t SpooledTextSource::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  // Unless live, a read pulls until its range is spooled or the input ends; a live source answers
  // with what it has.
  while (!live_ && spooled_ < offset + into.size() && pull()) {
  }
  if (offset >= spooled_) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), spooled_ - offset));
  readUpTo_ = std::max(readUpTo_, offset + n);
  return preadAll(spool_, offset, into.first(n));
}

// A result shorter than the limit means the input ended. These bytes are gone from the stream, so
// they must be passed on as the head.
Result<std::vector<std::uint8_t>> readHead(int fd, std::size_t limit) {
  std::vector<std::uint8_t> bytes(limit);
  std::size_t done = 0;
  while (done < limit) {
    const ssize_t n = ::read(fd, bytes.data() + done, limit - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{reason()};
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

namespace {

// How much of a full block to convert: its whole lines, so that CR LF and
// characters stay together; a line longer than the block is cut before a
// character's first byte.
std::size_t wholeLines(std::span<const std::uint8_t> block) {
  const std::size_t got = block.size();
  // A final CR is held back, as its LF may open the next block: "ab", LF, "cd", CR is cut after
  // the LF, at 3.
  std::size_t i = block[got - 1] == '\r' ? got - 1 : got;
  while (i > 0 && block[i - 1] != '\n' && block[i - 1] != '\r') --i;
  if (i > 0) return i;
  i = got;
  while (i > 0 && i + 4 > got && (block[i - 1] & 0xC0) == 0x80) --i;
  // The first byte goes with its continuation bytes: a block ending in "a", E2, 82 is cut after
  // the "a".
  if (i > 0 && block[i - 1] >= 0xC0) --i;
  // Never 0, or the streaming loops would not advance.
  return i == 0 ? got : i;
}

std::optional<std::string> writeUtf8(int fd, std::span<const std::uint8_t> text) {
  const std::string utf8 = textFileToUtf8(text);
  return writeAll(fd, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()));
}

}  // namespace

std::optional<std::string> streamTextAsUtf8(TextSource& source, int fd) {
  std::vector<std::uint8_t> buffer(TextLines::blockSize);
  std::uint64_t offset = 0;
  while (true) {
    const std::size_t got = source.readAt(offset, buffer);
    if (got == 0) return std::nullopt;
    const auto block = std::span<const std::uint8_t>(buffer.data(), got);
    // A full buffer may have more behind it; a short read is taken as the end and converted whole.
    const std::size_t cut = got == buffer.size() ? wholeLines(block) : got;
    if (const auto failure = writeUtf8(fd, block.first(cut))) return failure;
    // Advances by what was converted, so the tail left over is read again at the head of the next
    // block.
    offset += cut;
  }
}

std::optional<std::string> streamInputAsUtf8(int input, std::vector<std::uint8_t> head, int fd) {
  std::vector<std::uint8_t> buffer = std::move(head);
  bool ended = false;
  while (!ended || !buffer.empty()) {
    std::size_t have = buffer.size();
    // A head longer than a block is kept whole.
    buffer.resize(std::max(have, TextLines::blockSize));
    while (!ended && have < buffer.size()) {
      const ssize_t n = ::read(input, buffer.data() + have, buffer.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return reason();
      if (n == 0) ended = true;
      have += static_cast<std::size_t>(n > 0 ? n : 0);
    }
    buffer.resize(have);
    if (buffer.empty()) break;
    const std::size_t cut = ended ? have : wholeLines(buffer);
    if (const auto failure = writeUtf8(fd, std::span<const std::uint8_t>(buffer).first(cut))) return failure;
    // Piped input cannot be read twice, so the unconverted tail moves to the front and the next
    // read adds to it.
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  return std::nullopt;
}

}  // namespace selfdoc
