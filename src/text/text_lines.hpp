// The lines of a plain text of any size, read from its source in blocks:
// found and counted as the stored form splits them, any of them brought into
// the stored form, and searched in the order of the document's scan.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/text_encoding.hpp"

namespace selfdoc {

// Where a text's bytes come from: a file, or standard input spooled as it is
// read. readAt fills `into` from `offset` on and returns fewer bytes only at
// the end of the text.
class TextSource {
 public:
  virtual ~TextSource() = default;
  virtual std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
  // A source that can show its bytes in place (a file mapped into memory)
  // lends up to `size` of them from `offset`, fewer only at the end, and
  // saves the copy; the loan lasts until giveBack.
  virtual std::optional<std::span<const std::uint8_t>> lend(std::uint64_t, std::size_t) { return std::nullopt; }
  virtual void giveBack(std::span<const std::uint8_t>) {}
  // A source that is still growing (input still arriving): a short read is
  // the end for now, not the text's end, and a line without its end yet is
  // no line.
  virtual bool growing() const { return false; }
  // Why the input was cut before its end (a limit, a full file system), as
  // the status row says it; none when it was not.
  virtual std::optional<std::string> cutNote() const { return std::nullopt; }
  // The reader asked that the text grow no more (Esc while it arrives):
  // what has come stays, nothing more is read.
  virtual void stopGrowing() {}

  // What became of the source since it was opened or last taken as it is:
  // written (it shrank, grew or changed: what was read no longer holds), or
  // replaced (its name leads to another file or to none; what is read is
  // still what was there, and this is told once).
  enum class Change { none, written, replaced };
  virtual Change lookForChange() { return Change::none; }
  // The source as it is now is the one compared with from now on.
  virtual void takeAsItIs() {}
};

// A text held in memory, for tests and for input that was read whole.
class MemoryTextSource final : public TextSource {
 public:
  explicit MemoryTextSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
  std::optional<std::span<const std::uint8_t>> lend(std::uint64_t offset, std::size_t size) override;

 private:
  std::vector<std::uint8_t> bytes_;
};

// The lines of the text as encodeText splits them: a line ends at LF, CR LF
// or a lone CR; a last line without an end is a line; a 1Ah that ends the
// text is no part of it. Line numbers start at 0.
class TextLines {
 public:
  // How much of the source is read at a time.
  static constexpr std::size_t blockSize = std::size_t{1} << 20;
  // Every this many lines the index keeps the offset of a line start.
  static constexpr std::uint64_t checkpointEvery = 4096;
  // A stored line in a window holds at most this many bytes: enough for the
  // columns of several screens, few enough that three pages of the longest
  // lines fit one image.
  static constexpr std::size_t windowLineLimit = 800;

  // `options` as for encodeText; when it does not force code page 437, the
  // text's first block decides: valid UTF-8 there makes every valid UTF-8
  // line UTF-8, otherwise the whole text is code page 437.
  // Tests give smaller blocks and checkpoints to reach their edges.
  TextLines(TextSource& source, TextInputOptions options, std::size_t block = blockSize,
            std::uint64_t checkpoint = checkpointEvery);

  // Finds lines until `lines` are known or the text ends; whether the text
  // has that many.
  bool reach(std::uint64_t lines);
  // The number of lines of the whole text (reads it to its end once).
  std::uint64_t count();
  // Indexes what the source holds for about `budget` at most; whether all
  // it holds now is indexed (a text still arriving is indexed in such steps,
  // so that the keys never wait long).
  bool indexFor(std::chrono::steady_clock::duration budget);
  // The number of lines known so far, and whether that is all of them.
  std::uint64_t known() const { return indexedLines_ + (ended_ && tail_ ? 1 : 0); }
  bool ended() const { return ended_; }
  // Whether more lines may still come (the source grows).
  bool growing() const { return source_.growing(); }

  // Forgets every line found, to find them again in the source as it is
  // now (after it was written); the choice of encoding stays.
  void startOver();

  // The source offset where line L starts, for L <= count().
  std::uint64_t lineOffset(std::uint64_t line);

  // The stored form of the raw line (its line end included), ended with CR
  // LF; with `limit`, cut to at most that many bytes where no escape is split.
  std::vector<std::uint8_t> storedLine(std::span<const std::uint8_t> raw,
                                       std::optional<std::size_t> limit = std::nullopt) const;
  // The same for line `line`, whose raw bytes are `raw`, in the colours its
  // text's terminal colours give it: the SGR state at its start is the one
  // the lines before it leave (looked for at most `colourLookback` bytes
  // back, so that a line always comes out the same), carried on from the
  // line before when that was the last one stored.
  std::vector<std::uint8_t> storedLineAt(std::uint64_t line, std::span<const std::uint8_t> raw,
                                         std::optional<std::size_t> limit = std::nullopt);
  static constexpr std::size_t colourLookback = 256 * 1024;

  // The longest raw line read whole; a longer one comes cut to this size.
  static constexpr std::size_t longestLine = std::size_t{1} << 20;

  // Calls fn(line, raw) for lines first, first + 1, ... until fn returns false
  // or the text ends.
  template <typename Fn>
  void forEachLine(std::uint64_t first, Fn fn);

  // The first line, in the scan order of search from line `start` (from
  // stored byte `startOffset` of that line, then the lines after it to the
  // last, then lines 1 to `start`), whose stored form holds `string` before
  // its CR; with `foldCase` the string is upper case already and the text's
  // "a" to "z" are folded onto "A" to "Z", without it letters compare exactly.
  std::optional<std::uint64_t> find(std::span<const std::uint8_t> string, std::uint64_t start,
                                    std::uint32_t startOffset, bool foldCase = true);

  // A find by a matcher of whole blocks: the first of lines [line, endLine)
  // for which `inLine(L, raw)` holds, where `inBlock(bytes)` gives where in
  // raw bytes of whole lines (their line ends included) a match may first
  // start. The blocks are matched where they lie; a line whose stored form
  // may differ from its raw bytes (a TAB, a tilde, a control byte, with
  // UTF-8 a byte beyond ASCII) is asked of `inLine` alone, as is a line
  // that a block's match starts in.
  using BlockMatch = std::function<std::optional<std::size_t>(std::span<const std::uint8_t>)>;
  using LineMatch = std::function<bool(std::uint64_t, std::span<const std::uint8_t>)>;
  std::optional<std::uint64_t> findByBlocks(std::uint64_t line, std::uint64_t endLine, const BlockMatch& inBlock,
                                            const LineMatch& inLine);

  const TextInputOptions& options() const { return options_; }
  TextSource& source() { return source_; }

  // Long work over a large text (counting it, finding in it) may be stopped
  // by the reader: inside an Interruptible scope, `check` is asked once the
  // work has gone on for `grace` and then every `every` (so that work a key
  // was typed after is left alone when it is short), and when it says so the
  // work stops where it is (reach and find then report nothing found) and
  // interrupted() holds until the next scope. Outside a scope nothing is asked.
  void setInterruption(std::function<bool()> check,
                       std::chrono::steady_clock::duration grace = std::chrono::milliseconds(20),
                       std::chrono::steady_clock::duration every = std::chrono::milliseconds(5)) {
    check_ = std::move(check);
    grace_ = grace;
    every_ = every;
  }
  bool interrupted() const { return interrupted_; }
  // A request to end the program is looked for as often during every scan,
  // in a scope or not: `check` ends the program (it throws) when one came.
  void setEndCheck(std::function<void()> check) { endCheck_ = std::move(check); }
  class Interruptible {
   public:
    explicit Interruptible(TextLines& lines) : lines_(lines) {
      lines_.interruptible_ = true;
      lines_.interrupted_ = false;
      lines_.lastCheck_ = std::chrono::steady_clock::now() + lines_.grace_ - lines_.every_;
    }
    ~Interruptible() { lines_.interruptible_ = false; }
    Interruptible(const Interruptible&) = delete;
    Interruptible& operator=(const Interruptible&) = delete;

   private:
    TextLines& lines_;
  };

  // Inside a ScanBound scope the index reads at most `bytes` more of the
  // source (reach and count then report what they found so far), so that
  // work that needs a few lines, such as loading a window, never waits on a
  // line of a size no one can read through.
  class ScanBound {
   public:
    ScanBound(TextLines& lines, std::uint64_t bytes) : lines_(lines), outer_(lines.scanLimit_) {
      lines_.scanLimit_ = std::min(outer_, lines_.scanned_ + std::min(bytes, UINT64_MAX - lines_.scanned_));
    }
    ~ScanBound() { lines_.scanLimit_ = outer_; }
    ScanBound(const ScanBound&) = delete;
    ScanBound& operator=(const ScanBound&) = delete;

   private:
    TextLines& lines_;
    std::uint64_t outer_;
  };
  // The source bytes the index has looked at so far.
  std::uint64_t scanned() const { return scanned_; }

  // The source holds stored text already (drawn art): each line is taken as
  // it stands, its CR LF and all, with no encoding.
  void takeLinesAsStored() { linesAsStored_ = true; }

 private:
  // Walks lines [line, endLine) in blocks of whole lines, lent in place
  // where the source can: `visit(block, cut, last)` looks through a block's
  // first `cut` bytes, moving `line` on past what it passes, and says whether
  // `line` is the one found; a line longer than a block is asked of
  // `longLine` whole. A key or an end request stops the walk.
  using LineBlockVisit = std::function<bool(const std::uint8_t*, std::size_t, bool)>;
  std::optional<std::uint64_t> scanLineBlocks(std::uint64_t& line, std::uint64_t endLine, const LineMatch& longLine,
                                              const LineBlockVisit& visit);

  // The first of lines [line, endLine) whose stored form holds the string.
  std::optional<std::uint64_t> findInRange(std::span<const std::uint8_t> string, std::uint64_t line,
                                           std::uint64_t endLine);
  bool shownMatch(std::span<const std::uint8_t> stored, std::span<const std::uint8_t> string, std::size_t from) const;
  bool storedLineMatches(std::span<const std::uint8_t> raw, std::span<const std::uint8_t> string,
                         std::uint32_t fromOffset) const;
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) { return source_.readAt(offset, into); }
  std::vector<std::uint8_t> encodeLine(std::span<const std::uint8_t> raw, std::optional<std::size_t> limit,
                                       SgrState& state) const;
  // The SGR state at the start of line `line`.
  SgrState colourStateAt(std::uint64_t line);
  // One past the line end at or after `at` in a block of `size` bytes; none
  // when the block holds no complete end (a CR as its last byte may begin a
  // CR LF, unless the block is the text's last).
  static std::optional<std::size_t> lineEnd(const std::uint8_t* block, std::size_t at, std::size_t size, bool last);
  // Indexes one more block; false at the end of the source.
  bool indexBlock();

  std::size_t block_size_;
  std::uint64_t checkpoint_every_;
  TextSource& source_;
  TextInputOptions options_;
  std::vector<std::uint64_t> checkpoints_;  // offset of line k * checkpointEvery
  std::uint64_t indexedLines_ = 0;          // line ends found so far
  std::uint64_t scanned_ = 0;               // source bytes looked at so far
  bool ended_ = false;                      // the source's end was met
  bool tail_ = false;                       // bytes after the last line end make a line
  std::uint64_t end_ = 0;                   // the text's end (without a final 1Ah) once ended
  std::vector<std::uint8_t> block_;         // read buffer
  // Whether the work should stop now (asked every few milliseconds in a scope).
  bool stopWanted();
  std::function<bool()> check_;
  std::function<void()> endCheck_;
  std::uint64_t scanLimit_ = UINT64_MAX;    // see ScanBound
  bool interruptible_ = false;
  bool interrupted_ = false;
  std::chrono::steady_clock::time_point lastCheck_{};
  std::chrono::steady_clock::duration grace_{};
  std::chrono::steady_clock::duration every_{};
  bool linesAsStored_ = false;              // see takeLinesAsStored
  bool foldCase_ = true;                    // the find under way folds case
  // The line after the last one storedLineAt stored, and its SGR state.
  std::optional<std::uint64_t> colourLine_;
  SgrState colourState_;
};

template <typename Fn>
void TextLines::forEachLine(std::uint64_t first, Fn fn) {
  // Under a ScanBound the line's start is enough: its end is found as it is read.
  if (!reach(first + 1) && !reach(first)) return;
  std::uint64_t line = first;
  std::uint64_t offset = lineOffset(first);
  // Reads start small, for the few lines a window takes, and grow for long lines.
  std::vector<std::uint8_t> buffer(std::min<std::size_t>(block_size_, 64 * 1024));
  while (true) {
    const bool growing = source_.growing();
    const std::size_t got = read(offset, buffer);
    const bool last = got < buffer.size() && !growing;
    std::size_t at = 0;
    while (true) {
      const std::optional<std::size_t> end = lineEnd(buffer.data(), at, got, last);
      if (!end) {
        if (got < buffer.size() && !last) return;  // the rest is still arriving
        if (last) {
          std::size_t size = got - at;
          if (size > 0 && buffer[got - 1] == 0x1A) --size;  // the end-of-file byte
          if (size > 0) fn(line, std::span<const std::uint8_t>(buffer.data() + at, size));
          return;
        }
        if (at == 0 && buffer.size() < longestLine) {
          buffer.resize(std::min(buffer.size() * 2, longestLine));  // a long line: read again, whole
          break;
        }
        if (at == 0) {
          if (!fn(line, std::span<const std::uint8_t>(buffer.data(), got))) return;
          ++line;
          if (!reach(line + 1) && !reach(line)) return;
          offset = lineOffset(line);
        } else {
          offset += at;
        }
        break;
      }
      if (!fn(line, std::span<const std::uint8_t>(buffer.data() + at, *end - at))) return;
      ++line;
      at = *end;
    }
  }
}

}  // namespace selfdoc
