// Finding, counting, encoding and searching the lines of a text of any size.
#include "text/text_lines.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "image/format.hpp"
#include "image/markup_walk.hpp"
#include "text/utf8.hpp"

namespace selfdoc {

namespace {

using format::cr;
using format::lf;
using format::tab;
// Counting runs in chunks of this size, so that a checkpoint is found by
// walking one chunk line by line.
constexpr std::size_t chunkSize = 4096;

std::uint8_t upperCase(std::uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - 0x20) : b; }

std::uint64_t loadWord(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// 16 bytes compared at once, as every processor's vector unit does it.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
// 32 bytes at once for the loops that read a whole text: on x86-64 made
// twice, for the processors with 32-byte vectors and for the others (as two
// halves of 16), the one that fits chosen when the program starts.
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
#if defined(__x86_64__) && defined(__linux__) && !defined(__EMSCRIPTEN__)
#define SELFDOC_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define SELFDOC_WIDE_VECTORS
#endif

// Whether any lane of the vector is not zero.
inline bool anyLane(const Bytes32& v) {
  std::uint64_t quarters[4];
  std::memcpy(quarters, &v, sizeof quarters);
  return (quarters[0] | quarters[1] | quarters[2] | quarters[3]) != 0;
}

// Whether the bytes are valid UTF-8 as decodeUtf8 takes it (no overlong
// forms, no surrogates, nothing beyond U+10FFFF), without decoding them.
bool isValidUtf8(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && (loadWord(bytes.data() + i) & 0x8080808080808080ull) == 0) {
      i += 8;
      continue;
    }
    const Utf8Step step = decodeUtf8At(bytes.subspan(i));
    if (step.kind != Utf8Step::Kind::character) return false;
    i += step.length;
  }
  return true;
}

// A line of printable ASCII without tildes: its stored form is itself.
bool isStoredAsItStands(std::span<const std::uint8_t> line) {
  return std::all_of(line.begin(), line.end(), [](std::uint8_t b) { return b >= 0x20 && b < 0x7F && b != format::tilde; });
}

// The line index reads this much at a time, or borrows this much in place.
constexpr std::size_t indexPiece = 128 * 1024;
constexpr std::size_t lentPiece = 16u << 20;

// The decision between UTF-8 and code page 437 looks at this much of the text.
constexpr std::size_t encodingSample = 64 * 1024;

// How far ahead of a scan its bytes are asked for.
constexpr std::size_t prefetchAhead = 2048;

// The line ends in [p, p + n): every LF, and every CR that no LF follows;
// `lfAfter` says whether the byte after the range is an LF (a CR as the
// range's last byte then begins a CR LF whose end is counted with that LF).
// One pass, 32 bytes at a time: a CR is looked at beside the byte after it.
SELFDOC_WIDE_VECTORS std::size_t countLineEnds(const std::uint8_t* p, std::size_t n, bool lfAfter) {
  std::size_t count = 0;
  std::size_t i = 0;
  const Bytes32 newline = Bytes32{} + lf;
  const Bytes32 carriage = Bytes32{} + cr;
  while (i + 33 <= n) {
    // Each lane counts up to 255 ends before the lanes are added up.
    Bytes32 lanes{};
    const std::size_t rounds = std::min<std::size_t>((n - 1 - i) / 32, 255);
    for (std::size_t r = 0; r < rounds; ++r, i += 32) {
      // Asked for ahead: the processor's own fetching ahead stops at each page.
      __builtin_prefetch(p + i + prefetchAhead);
      Bytes32 v;
      Bytes32 next;
      std::memcpy(&v, p + i, sizeof v);
      std::memcpy(&next, p + i + 1, sizeof next);
      // A match is all ones: minus -1.
      lanes -= reinterpret_cast<Bytes32>((v == newline) | ((v == carriage) & (next != newline)));
    }
    // The lanes added up in pairs, wider each time, so that none overflows.
    using Words16 = std::uint16_t __attribute__((vector_size(32)));
    const auto words = reinterpret_cast<Words16>(lanes);
    const Words16 pairs = (words >> 8) + (words & 0xFF);
    for (int k = 0; k < 16; ++k) count += pairs[k];
  }
  for (; i < n; ++i) {
    if (p[i] == lf) {
      ++count;
    } else if (p[i] == cr) {
      const bool lfNext = i + 1 < n ? p[i + 1] == lf : lfAfter;
      count += lfNext ? 0 : 1;
    }
  }
  return count;
}

// Whether the stored text, from `from` up to the next CR, holds the string.
bool storedMatch(std::span<const std::uint8_t> stored, std::span<const std::uint8_t> string, std::size_t from,
                 bool foldCase) {
  if (string.empty()) return false;
  const std::size_t size = stored.size();
  const auto folded = [foldCase](std::uint8_t b) { return foldCase ? upperCase(b) : b; };
  for (std::size_t at = from; at < size; ++at) {
    if (stored[at] == cr) return false;
    if (folded(stored[at]) != string[0]) continue;
    std::size_t i = 1;
    for (; i < string.size(); ++i) {
      if (at + i >= size || stored[at + i] == cr) return false;
      if (folded(stored[at + i]) != string[i]) break;
    }
    if (i == string.size()) return true;
  }
  return false;
}

// A piece lent by the source, given back when it goes out of scope.
struct Loan {
  Loan(TextSource& from, std::optional<std::span<const std::uint8_t>> lent) : source(from), piece(lent) {}
  TextSource& source;
  std::optional<std::span<const std::uint8_t>> piece;
  Loan(const Loan&) = delete;
  Loan& operator=(const Loan&) = delete;
  ~Loan() {
    if (piece) source.giveBack(*piece);
  }
};

// A string whose every match in a stored line is a match in the raw line
// and the other way round, apart from lines with the bytes that the stored
// form changes: printable ASCII, no tilde (stored doubled) and no "?" (what
// an unmapped character becomes).
bool isPlainString(std::span<const std::uint8_t> string) {
  return std::all_of(string.begin(), string.end(), [](std::uint8_t b) { return b >= 0x20 && b < 0x7F && b != '~' && b != '?'; });
}

// What a search for a plain string looks for in a block: the string, "a" to
// "z" of the text folded onto its upper case, and the bytes that the stored
// form may change in a way the string could match: a TAB or a tilde (spaces
// and "~# " appear) when the string holds a space or "#", any byte beyond
// ASCII of a UTF-8 text, and with terminal colours the ESC and BS bytes and
// tildes (escape sequences, overstrike and colour codes stand between the
// characters shown).
struct PlainScan {
  PlainScan(std::span<const std::uint8_t> sought, bool tabsAndTildes, bool highBytes, bool colours, bool folding)
      : string(sought), beyondAscii(highBytes), foldCase(folding) {
    const auto foldOf = [folding](std::uint8_t b) {
      return static_cast<std::uint8_t>(folding && b >= 'A' && b <= 'Z' ? 0x20 : 0);
    };
    firstFold = foldOf(string.front());
    lastFold = foldOf(string.back());
    first = static_cast<std::uint8_t>(string.front() | firstFold);
    last = static_cast<std::uint8_t>(string.back() | lastFold);
    const auto mark = [&](std::uint8_t b) { marks[markCount++] = b; };
    if (colours) {
      mark(format::esc);
      mark(0x08);
      mark(format::tilde);
    }
    if (tabsAndTildes) {
      mark(tab);
      if (!colours) mark(format::tilde);
    }
    for (std::size_t k = 0; k < markCount; ++k) changed[marks[k]] = true;
    if (highBytes) std::fill(changed.begin() + 0x80, changed.end(), true);
  }

  bool matchesAt(const std::uint8_t* at) const {
    if (!foldCase) return std::equal(string.begin(), string.end(), at);
    for (std::size_t i = 0; i < string.size(); ++i) {
      if (upperCase(at[i]) != string[i]) return false;
    }
    return true;
  }

  std::span<const std::uint8_t> string;
  bool beyondAscii;
  bool foldCase;
  std::uint8_t firstFold;  // 20h when the first byte is a letter
  std::uint8_t lastFold;
  std::uint8_t first;  // the first byte, folded
  std::uint8_t last;
  std::array<std::uint8_t, 4> marks{};  // the changed bytes below 80h
  std::size_t markCount = 0;
  std::array<bool, 256> changed{};
};

// The first place in text[from, to) where the string stands or a changed
// byte is (`to` when there is none), and in `ends` the line ends before it.
// One pass: the string's first and last bytes, the changed bytes and the
// line ends are looked for 32 places at a time, and the string compared
// only where its first and last bytes stand.
SELFDOC_WIDE_VECTORS std::size_t scanPlain(const PlainScan& scan, const std::uint8_t* text, std::size_t from,
                                           std::size_t to, std::size_t& ends) {
  const std::size_t m = scan.string.size();
  const Bytes32 firstFold = Bytes32{} + scan.firstFold;
  const Bytes32 lastFold = Bytes32{} + scan.lastFold;
  const Bytes32 first = Bytes32{} + scan.first;
  const Bytes32 last = Bytes32{} + scan.last;
  const Bytes32 newline = Bytes32{} + lf;
  const Bytes32 carriage = Bytes32{} + cr;
  const std::uint8_t highBit = scan.beyondAscii ? 0x80 : 0;
  const Bytes32 high = Bytes32{} + highBit;
  std::array<Bytes32, 4> marks{};
  std::array<Bytes32, 4> markOn{};
  for (std::size_t k = 0; k < scan.markCount; ++k) {
    marks[k] = Bytes32{} + scan.marks[k];
    markOn[k] = Bytes32{} + 0xFF;
  }
  std::size_t count = 0;
  Bytes32 lanes{};
  int rounds = 0;
  const auto addLanes = [&] {
    using Words16 = std::uint16_t __attribute__((vector_size(32)));
    const auto words = reinterpret_cast<Words16>(lanes);
    const Words16 pairs = (words >> 8) + (words & 0xFF);
    for (int k = 0; k < 16; ++k) count += pairs[k];
    lanes = Bytes32{};
    rounds = 0;
  };
  // The end of the scan at `at`: the line ends of the bytes before it that
  // the lanes have not counted, from `counted` on.
  const auto stopAt = [&](std::size_t counted, std::size_t at) {
    addLanes();
    ends = count + countLineEnds(text + counted, at - counted, at < to && text[at] == lf);
    return at;
  };
  std::size_t i = from;
  const std::size_t reach = std::max<std::size_t>(m - 1, 1) + 32;
  for (; i + reach <= to; i += 32) {
    __builtin_prefetch(text + i + prefetchAhead);
    Bytes32 v;
    Bytes32 tail;
    Bytes32 next;
    std::memcpy(&v, text + i, sizeof v);
    std::memcpy(&tail, text + i + m - 1, sizeof tail);
    std::memcpy(&next, text + i + 1, sizeof next);
    const auto both = reinterpret_cast<Bytes32>(((v | firstFold) == first) & ((tail | lastFold) == last));
    const auto changed = reinterpret_cast<Bytes32>(((v & high) != 0) | ((v == marks[0]) & markOn[0]) |
                                                   ((v == marks[1]) & markOn[1]) | ((v == marks[2]) & markOn[2]) |
                                                   ((v == marks[3]) & markOn[3]));
    if (anyLane(both | changed)) {
      for (std::size_t k = 0; k < 32; ++k) {
        if (changed[k] != 0 || (both[k] != 0 && scan.matchesAt(text + i + k))) return stopAt(i, i + k);
      }
    }
    lanes -= reinterpret_cast<Bytes32>((v == newline) | ((v == carriage) & (next != newline)));
    if (++rounds == 255) addLanes();
  }
  for (std::size_t at = i; at < to; ++at) {
    if (scan.changed[text[at]] || (at + m <= to && scan.matchesAt(text + at))) return stopAt(i, at);
  }
  return stopAt(i, to);
}

// The first byte of text[from, to) that a line's stored form may change (to
// when there is none): below a space but for CR and LF, a tilde, DEL, and
// with `highChanged` any byte from 80h up; 32 bytes at a time.
SELFDOC_WIDE_VECTORS std::size_t firstChangedByte(const std::uint8_t* text, std::size_t from, std::size_t to,
                                                  bool highChanged) {
  const Bytes32 space = Bytes32{} + 0x20;
  const Bytes32 carriage = Bytes32{} + cr;
  const Bytes32 newline = Bytes32{} + lf;
  const Bytes32 tilde = Bytes32{} + format::tilde;
  const Bytes32 del = Bytes32{} + 0x7F;
  const std::uint8_t highBit = highChanged ? 0x80 : 0;
  const Bytes32 high = Bytes32{} + highBit;
  for (; from + 32 <= to; from += 32) {
    Bytes32 v;
    std::memcpy(&v, text + from, sizeof v);
    const auto changed = reinterpret_cast<Bytes32>(((v < space) & (v != carriage) & (v != newline)) | (v == tilde) |
                                                   (v == del) | ((v & high) != 0));
    if (anyLane(changed)) break;
  }
  for (; from < to; ++from) {
    const std::uint8_t b = text[from];
    if ((b < 0x20 && b != cr && b != lf) || b == format::tilde || b == 0x7F || (highChanged && b >= 0x80)) break;
  }
  return from;
}

}  // namespace

std::size_t MemoryTextSource::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - static_cast<std::size_t>(offset));
  std::memcpy(into.data(), bytes_.data() + offset, n);
  return n;
}

std::optional<std::span<const std::uint8_t>> MemoryTextSource::lend(std::uint64_t offset, std::size_t size) {
  if (offset >= bytes_.size()) return std::span<const std::uint8_t>();
  return std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(offset),
                                                       std::min<std::size_t>(size, bytes_.size() - offset));
}

TextLines::TextLines(TextSource& source, TextInputOptions options, std::size_t block, std::uint64_t checkpoint)
    : block_size_(std::max<std::size_t>(block, 4)),
      checkpoint_every_(std::max<std::uint64_t>(checkpoint, 1)),
      source_(source),
      options_(options),
      checkpoints_{0},
      block_(std::min(block_size_, indexPiece)) {
  if (!options_.forceCp437) {
    const std::size_t sample = std::min(block_.size(), encodingSample);
    const std::size_t got = read(0, std::span(block_).first(sample));
    std::span<const std::uint8_t> head(block_.data(), got);
    // The sample may end inside a character.
    bool valid = isValidUtf8(head);
    for (std::size_t cut = 1; !valid && got == sample && cut <= 3; ++cut) {
      valid = isValidUtf8(head.first(got - cut));
    }
    options_.forceCp437 = !valid;
  }
}

std::optional<std::size_t> TextLines::lineEnd(const std::uint8_t* block, std::size_t at, std::size_t size, bool last) {
  const auto* lfAt = static_cast<const std::uint8_t*>(std::memchr(block + at, lf, size - at));
  const std::size_t lfPos = lfAt ? static_cast<std::size_t>(lfAt - block) : size;
  const auto* crAt = static_cast<const std::uint8_t*>(std::memchr(block + at, cr, lfPos - at));
  if (crAt) {
    const auto crPos = static_cast<std::size_t>(crAt - block);
    if (crPos + 1 < size) return crPos + 1 + (block[crPos + 1] == lf ? 1 : 0);
    if (last) return crPos + 1;
    return std::nullopt;
  }
  if (lfAt) return lfPos + 1;
  return std::nullopt;
}

bool TextLines::indexBlock() {
  if (ended_) return false;
  // Pieces that stay in the processor's cache: counting is as fast as the copy.
  // A lent piece is counted where it lies; a copy is kept small, in cache.
  // The first pieces are copied: a view of the text's start needs no more.
  const std::optional<std::span<const std::uint8_t>> lent =
      scanned_ >= 4 * block_size_ ? source_.lend(scanned_, lentPiece) : std::nullopt;
  const std::size_t piece = lent ? lentPiece : block_.size();
  const bool growing = source_.growing();
  const std::size_t got = lent ? lent->size() : read(scanned_, std::span(block_).first(piece));
  const bool last = got < piece && !growing;
  const std::uint8_t* block = lent ? lent->data() : block_.data();
  // A CR as the block's last byte is looked at with the byte after it.
  const std::size_t size = !last && got > 0 && block[got - 1] == cr ? got - 1 : got;
  if (size == 0 && !last) {
    // Nothing new yet of a text still arriving.
    if (lent) source_.giveBack(*lent);
    return false;
  }
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t chunkEnd = std::min(pos + chunkSize, size);
    const std::uint64_t nextCheckpoint = checkpoints_.size() * checkpoint_every_;
    {
      // A CR LF across the chunk's end is counted at its LF, in the next chunk.
      const bool lfAfter = chunkEnd < got && block[chunkEnd] == lf;
      const std::size_t n = countLineEnds(block + pos, chunkEnd - pos, lfAfter);
      if (indexedLines_ + n < nextCheckpoint) {
        indexedLines_ += n;
        pos = chunkEnd;
        continue;
      }
    }
    // The chunk holds the next checkpoint: walked end by end.
    while (pos < chunkEnd) {
      // The whole block is looked at, so that a CR sees the byte after it.
      const std::optional<std::size_t> end = lineEnd(block, pos, got, last);
      if (!end || *end > chunkEnd) {
        pos = chunkEnd;
        break;
      }
      pos = *end;
      ++indexedLines_;
      if (indexedLines_ == checkpoints_.size() * checkpoint_every_) checkpoints_.push_back(scanned_ + pos);
    }
  }
  scanned_ += size;
  if (lent) source_.giveBack(*lent);
  if (last) {
    ended_ = true;
    end_ = scanned_;
    std::array<std::uint8_t, 2> lastBytes{};
    const std::size_t n = end_ >= 2 ? read(end_ - 2, lastBytes) : read(0, std::span(lastBytes).first(end_));
    std::span<const std::uint8_t> tail(lastBytes.data(), n);
    if (!tail.empty() && tail.back() == format::endOfFile) {
      --end_;
      tail = tail.first(tail.size() - 1);
    }
    tail_ = !tail.empty() && tail.back() != lf && tail.back() != cr;
  }
  return true;
}

void TextLines::startOver() {
  source_.takeAsItIs();
  checkpoints_ = {0};
  indexedLines_ = 0;
  scanned_ = 0;
  ended_ = false;
  tail_ = false;
  end_ = 0;
  colourLine_.reset();
  colourState_ = {};
}

bool TextLines::stopWanted() {
  if (interruptible_ && interrupted_) return true;
  const bool keys = interruptible_ && check_;
  if (!keys && !endCheck_) return false;
  // A look at the keys costs a system call: one every few milliseconds.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastCheck_ < every_) return false;
  lastCheck_ = now;
  if (endCheck_) endCheck_();
  if (!keys) return false;
  interrupted_ = check_();
  return interrupted_;
}

bool TextLines::reach(std::uint64_t lines) {
  while (known() < lines && scanned_ < scanLimit_ && !stopWanted() && indexBlock()) {
  }
  return known() >= lines;
}

std::uint64_t TextLines::count() {
  while (scanned_ < scanLimit_ && !stopWanted() && indexBlock()) {
  }
  return known();
}

bool TextLines::indexFor(std::chrono::steady_clock::duration budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  while (indexBlock()) {
    if (std::chrono::steady_clock::now() >= until) return false;
  }
  return true;
}

std::uint64_t TextLines::lineOffset(std::uint64_t line) {
  reach(line);
  if (line == 0) return 0;
  if (line > indexedLines_) return end_;
  const std::uint64_t k = line / checkpoint_every_;
  std::uint64_t offset = checkpoints_[k];
  std::uint64_t ends = line - k * checkpoint_every_;
  while (ends > 0) {
    const std::size_t got = read(offset, block_);
    const bool last = got < block_.size();
    std::size_t at = 0;
    while (ends > 0) {
      const std::optional<std::size_t> end = lineEnd(block_.data(), at, got, last);
      if (!end) break;
      at = *end;
      --ends;
    }
    if (at == 0 && ends > 0) {
      // A line longer than a block, or a CR LF across blocks.
      at = got > 1 ? got - 1 : got;
      if (at == 0) return end_;
    }
    offset += at;
  }
  return offset;
}

std::vector<std::uint8_t> TextLines::storedLine(std::span<const std::uint8_t> raw,
                                                std::optional<std::size_t> limit) const {
  SgrState state;
  return encodeLine(raw, limit, state);
}

std::vector<std::uint8_t> TextLines::storedLineAt(std::uint64_t line, std::span<const std::uint8_t> raw,
                                                  std::optional<std::size_t> limit) {
  if (!options_.terminalColours || !options_.plain) return storedLine(raw, limit);
  SgrState state = colourLine_ == line ? colourState_ : colourStateAt(line);
  auto stored = encodeLine(raw, limit, state);
  colourLine_ = line + 1;
  colourState_ = state;
  return stored;
}

SgrState TextLines::colourStateAt(std::uint64_t line) {
  if (line == 0) return SgrState{};
  const std::uint64_t offset = lineOffset(line);
  const std::uint64_t from = offset > colourLookback ? offset - colourLookback : 0;
  std::vector<std::uint8_t> before(static_cast<std::size_t>(offset - from));
  before.resize(read(from, before));
  return sgrStateAfter(SgrState{}, before);
}

std::vector<std::uint8_t> TextLines::encodeLine(std::span<const std::uint8_t> raw, std::optional<std::size_t> limit,
                                                SgrState& state) const {
  std::vector<std::uint8_t> stored;
  std::span<const std::uint8_t> body = raw;
  while (!body.empty() && (body.back() == lf || body.back() == cr)) body = body.first(body.size() - 1);
  const bool colours = options_.plain && options_.terminalColours;
  if (linesAsStored_) {
    // Stored text already: its escapes stand as they are.
    stored.resize(body.size() + 2);
    std::copy(body.begin(), body.end(), stored.begin());
    stored[body.size()] = cr;
    stored[body.size() + 1] = lf;
  } else if (raw.size() - body.size() <= 2 && isStoredAsItStands(body) && (!colours || state == SgrState{})) {
    // The common line: nothing to convert (a raw line holds at most one line end).
    stored.reserve(body.size() + 2);
    stored.assign(body.begin(), body.end());
    stored.push_back(cr);
    stored.push_back(lf);
  } else if (colours && raw.size() - body.size() <= 2 &&
             (options_.forceCp437 || std::all_of(body.begin(), body.end(), [](std::uint8_t b) { return b < 0x80; }))) {
    // A line written for a terminal in code page 437 or ASCII: read as it stands.
    appendTerminalLine(body, options_, state, stored);
  } else if (raw.empty() || (raw.back() != lf && raw.back() != cr)) {
    // A line without its end (the last, or one cut): a 1Ah in it is a character.
    std::vector<std::uint8_t> ended(raw.begin(), raw.end());
    ended.push_back(lf);
    stored = encodeText(ended, options_, state).stored;
  } else {
    stored = encodeText(raw, options_, state).stored;
  }
  if (stored.size() < 2) stored = {cr, lf};
  if (limit && stored.size() > *limit) {
    std::size_t cut = *limit - (colours ? 5 : 2);
    // Never between a tilde and what it escapes (a tilde before a digit
    // begins a colour code: a shown tilde there is kept apart by "~# ").
    while (cut > 0 && (stored[cut - 1] == format::tilde ||
                       (cut >= 2 && stored[cut - 1] == format::labelMark && stored[cut - 2] == format::tilde) ||
                       (cut >= 2 && hexDigitValue(stored[cut - 1]) >= 0 && stored[cut - 2] == format::tilde))) {
      --cut;
    }
    stored.resize(cut);
    // A coloured line cut short goes back to the base attribute.
    if (colours && std::find(stored.begin(), stored.end(), format::tilde) != stored.end()) {
      const auto base = options_.terminalColours->base;
      constexpr std::string_view digits = "0123456789ABCDEF";
      stored.insert(stored.end(), {format::tilde, static_cast<std::uint8_t>(digits[base >> 4]),
                                   static_cast<std::uint8_t>(digits[base & 0x0F])});
    }
    stored.push_back(cr);
    stored.push_back(lf);
  }
  return stored;
}

bool TextLines::shownMatch(std::span<const std::uint8_t> stored, std::span<const std::uint8_t> string,
                           std::size_t from) const {
  // With terminal colours, what the reader sees: colour codes and the
  // tildes' own escapes stand between the characters.
  if (options_.plain && options_.terminalColours) return shownLineHolds(stored, from, string, foldCase_);
  return storedMatch(stored, string, from, foldCase_);
}

namespace {

// The cells an ASCII line written for a terminal shows (its raw bytes, line
// end included), upper-cased, found without its stored form: escape
// sequences out, overstrike resolved and TABs expanded as encodeText does;
// none for a line with a byte beyond ASCII (its characters take another way).
std::optional<std::vector<std::uint8_t>> shownAsciiLine(std::span<const std::uint8_t> raw, int tabSize, bool foldCase) {
  const auto folded = [foldCase](std::uint8_t c) { return foldCase ? upperCase(c) : c; };
  while (!raw.empty() && (raw.back() == lf || raw.back() == cr)) raw = raw.first(raw.size() - 1);
  constexpr std::uint8_t backspace = 0x08;
  const auto isControl = [](std::uint8_t b) {
    return b == tab || b == cr || b == lf || b == format::endOfFile || b == format::esc || b == backspace;
  };
  std::vector<std::uint8_t> cells;
  cells.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const std::uint8_t b = raw[i];
    if (b >= 0x80) return std::nullopt;
    if (b == format::esc) {
      i += escapeSequenceLength(raw.subspan(i)) - 1;
    } else if (b == backspace) {
      if (!cells.empty() && i + 1 < raw.size() && !isControl(raw[i + 1])) {
        const std::uint8_t next = raw[++i];
        if (next >= 0x80) return std::nullopt;
        if (cells.back() == '_' && next != '_') {
          cells.back() = folded(next);
        } else if (next != '_' && cells.back() != folded(next)) {
          cells.back() = folded(next);
        }
      }
    } else if (b == tab && tabSize > 0) {
      const std::size_t size = static_cast<std::size_t>(tabSize);
      cells.insert(cells.end(), (cells.size() / size + 1) * size - cells.size(), format::space);
    } else {
      cells.push_back(folded(b));
    }
  }
  return cells;
}

}  // namespace

bool TextLines::storedLineMatches(std::span<const std::uint8_t> raw, std::span<const std::uint8_t> string,
                                  std::uint32_t fromOffset) const {
  if (fromOffset == 0 && options_.plain && options_.terminalColours) {
    if (const auto shown = shownAsciiLine(raw, options_.tabSize, foldCase_)) {
      return !string.empty() && std::search(shown->begin(), shown->end(), string.begin(), string.end()) != shown->end();
    }
  }
  return shownMatch(storedLine(raw), string, fromOffset);
}

std::optional<std::uint64_t> TextLines::find(std::span<const std::uint8_t> string, std::uint64_t start,
                                             std::uint32_t startOffset, bool foldCase) {
  if (string.empty()) return std::nullopt;
  foldCase_ = foldCase;
  if (reach(start + 1)) {
    // As in an image, a start beyond the line's end reads on into the
    // lines after it, up to the next CR, and a match there is the line's.
    std::vector<std::uint8_t> stored;
    forEachLine(start, [&](std::uint64_t, std::span<const std::uint8_t> raw) {
      const auto line = storedLine(raw);
      stored.insert(stored.end(), line.begin(), line.end());
      return stored.size() <= startOffset + 1;
    });
    if (shownMatch(stored, string, startOffset)) return start;
  }
  if (reach(start + 2)) {
    if (auto hit = findInRange(string, start + 1, UINT64_MAX)) return hit;
  }
  const std::uint64_t wrapEnd = std::min(start, known() == 0 ? 0 : known() - 1);
  if (wrapEnd >= 1) return findInRange(string, 1, wrapEnd + 1);
  return std::nullopt;
}

std::optional<std::uint64_t> TextLines::scanLineBlocks(std::uint64_t& line, std::uint64_t endLine,
                                                       const LineMatch& longLine, const LineBlockVisit& visit) {
  std::vector<std::uint8_t> buffer;
  // Pieces lent in place save the copy; they are as large as the index's.
  const std::size_t pieceSize = block_size_ == blockSize ? lentPiece : block_size_;
  std::uint64_t offset = lineOffset(line);
  const std::uint64_t to = endLine == UINT64_MAX ? UINT64_MAX : lineOffset(endLine);
  while (offset < to && !stopWanted()) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize, to - offset));
    const Loan loan{source_, source_.lend(offset, wanted)};
    if (!loan.piece && buffer.empty()) buffer.resize(std::min(pieceSize, blockSize));
    const std::size_t got =
        loan.piece ? loan.piece->size() : read(offset, std::span(buffer).first(std::min(wanted, buffer.size())));
    if (got == 0) break;
    const std::uint8_t* block = loan.piece ? loan.piece->data() : buffer.data();
    // At the text's end, or at `to`, which is a line start.
    const bool last = got < std::min(wanted, loan.piece ? wanted : buffer.size()) || offset + got == to;
    // Only whole lines: the block is cut after its last line end.
    std::size_t cut = got;
    if (!last) {
      std::size_t i = block[got - 1] == cr ? got - 1 : got;  // a last CR may begin a CR LF
      while (i > 0 && block[i - 1] != lf && block[i - 1] != cr) --i;
      cut = i;
    }
    if (cut == 0) {
      // A line longer than a block is asked of longLine whole.
      bool hit = false;
      forEachLine(line, [&](std::uint64_t l, std::span<const std::uint8_t> raw) {
        hit = longLine(l, raw);
        return false;
      });
      if (hit) return line;
      ++line;
      if (!reach(line + 1)) return std::nullopt;
      offset = lineOffset(line);
      continue;
    }
    if (visit(block, cut, last)) return line;
    offset += cut;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> TextLines::findByBlocks(std::uint64_t line, std::uint64_t endLine,
                                                     const BlockMatch& inBlock, const LineMatch& inLine) {
  if (!reach(line + 1)) return std::nullopt;
  // Bytes from 80h up are kept as they are in a code page 437 text.
  const bool highChanged = !options_.forceCp437 || (options_.plain && options_.terminalColours);
  return scanLineBlocks(line, endLine, inLine, [&](const std::uint8_t* block, std::size_t cut, bool last) {
    const auto lineStartOf = [&](std::size_t at, std::size_t floor) {
      while (at > floor && block[at - 1] != lf && block[at - 1] != cr) --at;
      return at;
    };
    std::size_t pos = 0;  // the start of line `line` in the block
    std::size_t changed = 0;  // the first byte from `pos` on that a stored form changes (or cut)
    while (pos < cut) {
      if (changed < pos) changed = firstChangedByte(block, pos, cut, highChanged);
      const std::size_t runEnd = changed < cut ? lineStartOf(changed, pos) : cut;
      if (runEnd > pos) {
        const std::optional<std::size_t> match = inBlock(std::span<const std::uint8_t>(block + pos, runEnd - pos));
        if (!match) {
          line += countLineEnds(block + pos, runEnd - pos, false);
          pos = runEnd;
          continue;
        }
        // A match that starts at a line's end (its LF, or the CR before it)
        // is that line's.
        std::size_t at = pos + std::min(*match, runEnd - pos - 1);
        if (block[at] == lf && at > pos && block[at - 1] == cr) --at;
        const std::size_t start = lineStartOf(at, pos);
        line += countLineEnds(block + pos, start - pos, false);
        const std::size_t stop = lineEnd(block, start, runEnd, true).value_or(runEnd);
        if (inLine(line, std::span<const std::uint8_t>(block + start, stop - start))) return true;
        ++line;
        pos = stop;
        continue;
      }
      const std::optional<std::size_t> end = lineEnd(block, pos, cut, true);
      const std::size_t stop = end.value_or(cut);
      // The text's last line, as forEachLine gives it: without its end-of-file byte.
      std::size_t size = stop - pos;
      if (!end && last && size > 0 && block[stop - 1] == format::endOfFile) --size;
      if (size > 0 && inLine(line, std::span<const std::uint8_t>(block + pos, size))) return true;
      ++line;
      pos = stop;
    }
    return false;
  });
}

std::optional<std::uint64_t> TextLines::findInRange(std::span<const std::uint8_t> string, std::uint64_t line,
                                                    std::uint64_t endLine) {
  if (!isPlainString(string)) {
    std::optional<std::uint64_t> hit;
    forEachLine(line, [&](std::uint64_t l, std::span<const std::uint8_t> raw) {
      if (l >= endLine) return false;
      if (storedLineMatches(raw, string, 0)) hit = l;
      return !hit;
    });
    return hit;
  }
  const bool tabsAndTildes = std::any_of(string.begin(), string.end(), [](std::uint8_t b) { return b == ' ' || b == '#'; });
  const PlainScan scan(string, tabsAndTildes, !options_.forceCp437, options_.plain && options_.terminalColours.has_value(), foldCase_);
  const auto longLine = [&](std::uint64_t, std::span<const std::uint8_t> raw) {
    return storedLineMatches(raw, string, 0);
  };
  return scanLineBlocks(line, endLine, longLine, [&](const std::uint8_t* block, std::size_t cut, bool) {
    std::size_t pos = 0;  // a line start in the block, of line `line`
    while (pos < cut) {
      std::size_t ends = 0;
      const std::size_t candidate = scanPlain(scan, block, pos, cut, ends);
      line += ends;
      if (candidate >= cut) {
        pos = cut;
        break;
      }
      std::size_t lineStart = candidate;
      while (lineStart > pos && block[lineStart - 1] != lf && block[lineStart - 1] != cr) --lineStart;
      const std::size_t lineStop = lineEnd(block, candidate, cut, true).value_or(cut);
      if (storedLineMatches(std::span<const std::uint8_t>(block + lineStart, lineStop - lineStart), string, 0)) {
        return true;
      }
      ++line;
      pos = lineStop;
    }
    return false;
  });
}

}  // namespace selfdoc
