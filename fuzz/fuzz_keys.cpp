// Fuzz target: terminal input bytes, read in pieces at moments of time, into
// keys. No input may crash the decoder; an escape byte never reaches a key
// other than Esc itself or Ctrl+[; a sequence left waiting is always
// settled once its deadline passes; and how a read is cut into pieces does
// not change the keys when no time passes between them. Inputs with an odd
// first byte are decoded with key codes from a description as well (st's,
// and some that overlap the fixed table and each other).
//
// Input: records of one header byte and the bytes of one read. The header's
// low four bits give the read's length (0: time passes with no input), its
// high four bits the time since the last read in tens of milliseconds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "console/terminal/key_decoder.hpp"

namespace {

using selfdoc::Key;
using selfdoc::KeyDecoder;
using Time = KeyDecoder::Time;

std::vector<selfdoc::KeyCode> describedCodes() {
  using selfdoc::DescribedKey;
  return {{"\x1b[P", DescribedKey::del},   {"\x1b[4h", DescribedKey::insert}, {"\x1b[1~", DescribedKey::home},
          {"\x1b[4~", DescribedKey::end},  {"\x1bOA", DescribedKey::up},      {"\x1b[11;2~", DescribedKey::f10},
          {"\x1b[1", DescribedKey::f5}};
}

void describe(KeyDecoder& decoder, bool described) {
  if (described) decoder.describeKeys(describedCodes());
}

struct Read {
  Time gap;
  std::span<const std::uint8_t> bytes;
};

std::vector<Read> readsOf(std::span<const std::uint8_t> data) {
  std::vector<Read> reads;
  for (std::size_t at = 0; at < data.size();) {
    const std::uint8_t header = data[at++];
    const std::size_t length = std::min<std::size_t>(header & 0x0F, data.size() - at);
    reads.push_back(Read{Time{(header >> 4) * 10}, data.subspan(at, length)});
    at += length;
  }
  return reads;
}

void drainInto(KeyDecoder& decoder, std::vector<Key>& keys) {
  while (const auto key = decoder.takeKey()) {
    // Only the Esc key (scan 01h) and Ctrl+[ (scan 1Ah) carry an escape byte.
    if (key->ascii == 0x1B && key->scan != 0x01 && key->scan != 0x1A) std::abort();
    keys.push_back(*key);
  }
}

// Settles whatever waits, long after the last read.
void settle(KeyDecoder& decoder, Time now, std::vector<Key>& keys) {
  decoder.elapse(now + Time{1000});
  if (decoder.deadline()) std::abort();
  drainInto(decoder, keys);
}

// The reads as they came, with time passing between them.
void decodeTimed(const std::vector<Read>& reads, bool described) {
  KeyDecoder decoder;
  describe(decoder, described);
  std::vector<Key> keys;
  Time now{0};
  for (const Read& read : reads) {
    now += read.gap;
    if (read.bytes.empty()) {
      decoder.elapse(now);
      // Once its deadline has passed, nothing may still wait.
      if (const auto due = decoder.deadline(); due && *due <= now) std::abort();
    } else {
      decoder.feed(read.bytes, now);
      if (const auto due = decoder.deadline(); due && *due <= now) std::abort();
    }
    drainInto(decoder, keys);
  }
  settle(decoder, now, keys);
}

// The same bytes in the same pieces, all at one moment, against one read of
// them all.
void compareCuts(const std::vector<Read>& reads, bool described) {
  KeyDecoder pieces;
  KeyDecoder whole;
  describe(pieces, described);
  describe(whole, described);
  std::vector<Key> piecesKeys;
  std::vector<Key> wholeKeys;
  std::vector<std::uint8_t> all;
  for (const Read& read : reads) {
    pieces.feed(read.bytes, Time{0});
    all.insert(all.end(), read.bytes.begin(), read.bytes.end());
  }
  whole.feed(all, Time{0});
  settle(pieces, Time{0}, piecesKeys);
  settle(whole, Time{0}, wholeKeys);
  if (piecesKeys != wholeKeys) std::abort();
  const auto& a = pieces.answers();
  const auto& b = whole.answers();
  if (a.keyboardFlags != b.keyboardFlags || a.deviceAttributes != b.deviceAttributes || a.colours != b.colours) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Read> reads = readsOf(std::span<const std::uint8_t>(data, size));
  const bool described = size > 0 && (data[0] & 1) != 0;
  decodeTimed(reads, described);
  compareCuts(reads, described);
  return 0;
}
